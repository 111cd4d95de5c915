// The Python module vrl: descriptions read from a file or a text, their
// values as numpy arrays that can be changed, the evaluation of one
// description or of many on every core, against the scale's targets or
// those of a targets file and a temperament, the plausibility warnings, the
// tuner with the workshop's bounds and drills, the described report and the
// HTML page. Every real crosses as the float the library stored
// (numpy float32); the module does no arithmetic of its own on model
// values. Faults are raised as vrl.Error (a ValueError) with the library's
// message, its stream, line and kind. The GIL is released while the
// library works, and no state is shared between calls.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "description/plausibility.h"
#include "request/request.h"
#include "base/parallel.h"
#include "engine/run.h"
#include "programs/console_run.h"
#include "programs/input_file.h"
#include "programs/output_file.h"
#include "render/html/html_report.h"
#include "render/results.h"
#include "vrl/description.h"
#include "vrl/error.h"
#include "vrl/evaluation.h"
#include "vrl/model.h"
#include "vrl/rewrite.h"
#include "vrl/targets.h"
#ifdef VRL_PYTHON_TUNE
#include <glog/logging.h>

#include "render/tune_report.h"
#include "tuner/tuning.h"
#include "base/errors.h"
#include "base/trim.h"
#include "programs/value_lists.h"
#include "vrl/tune.h"
#endif

namespace py = pybind11;

namespace {

// What copies of one description share: the name it was read under, the
// bytes it was read from and the values those bytes hold.
struct Source {
  std::string name;
  std::string text;
  vrl::Description original;
};

// A description as Python holds it: the values, which may have been
// changed, beside the source they were read from.
struct PyDescription {
  std::shared_ptr<const Source> source;
  vrl::Description d;
};

py::object& float32_type() {
  static py::object* type = new py::object(py::module_::import("numpy").attr("float32"));
  return *type;
}

py::object real(float v) { return float32_type()(static_cast<double>(v)); }

py::array_t<float> real_array(const std::vector<float>& values) {
  py::array_t<float> a(static_cast<py::ssize_t>(values.size()));
  if (!values.empty()) std::memcpy(a.mutable_data(), values.data(), values.size() * sizeof(float));
  return a;
}

vrl::Error invalid(const std::string& detail) { return vrl::Error(vrl::Fault::kInvalid, "description", 0, detail); }
vrl::Error usage(const std::string& detail) { return vrl::Error(vrl::Fault::kUsage, detail); }

// --- Messages in Python's words.

// The library words its requests as the programs' options; a Python user
// gave them as these keyword arguments.
struct PythonWord {
  std::string_view option, argument;
};
constexpr PythonWord kPythonWords[] = {
    {"--min-diameter", "min_diameter"}, {"--max-diameter", "max_diameter"}, {"--temperament", "temperament"},
    {"--objective", "objective"},       {"--restarts", "restarts"},         {"--targets", "targets"},
    {"--degree", "degree"},             {"--drills", "drills"},             {"--bound", "bounds"},
    {"--holes", "holes"},               {"--range", "range"},               {"--tonic", "tonic"},
    {"--unit", "unit"},                 {"--vary", "vary"},
};

// text with each option named as its keyword argument. An option counts
// where it stands as a word: after the start, a blank or '(', and before
// the end, a blank or one of ":,)=". Quoted tokens (quote_token's, which
// hold no '"' of their own) are the user's text and are left as they are.
std::string in_python_words(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      const std::size_t close = text.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    const bool word_start = i == 0 || text[i - 1] == ' ' || text[i - 1] == '(';
    const PythonWord* found = nullptr;
    if (word_start && text.compare(i, 2, "--") == 0) {
      for (const PythonWord& w : kPythonWords) {
        const std::size_t after = i + w.option.size();
        if (text.compare(i, w.option.size(), w.option) == 0 &&
            (after == text.size() || std::string_view(" :,)=").find(text[after]) != std::string_view::npos)) {
          found = &w;
          break;
        }
      }
    }
    if (found != nullptr) {
      out.append(found->argument);
      i += found->option.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

// The message a Python user sees of e: its stream and line as they are,
// the rest in Python's words.
std::string python_message(const vrl::Error& e) {
  const std::string_view what = e.what();
  std::string prefix;
  if (!e.stream().empty()) {
    prefix = e.stream() + (e.line() > 0 ? ", line " + std::to_string(e.line()) : std::string()) + ": ";
  }
  if (what.substr(0, prefix.size()) != prefix) prefix.clear();
  return prefix + in_python_words(what.substr(prefix.size()));
}

// --- Values by record name.

// The dtype of what is assigned, as an array; a text is refused before
// numpy would read it as a number.
py::array as_array(py::handle value, const char* name) {
  if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value)) {
    throw invalid(std::string(name) + ": expected numbers, got a text");
  }
  try {
    return py::array::ensure(value);
  } catch (const py::error_already_set&) {
    throw invalid(std::string(name) + ": expected numbers");
  }
}

void check_shape(const py::array& a, const char* name, std::vector<py::ssize_t> shape, const std::string& counts) {
  bool same = a.ndim() == static_cast<py::ssize_t>(shape.size());
  for (std::size_t k = 0; same && k < shape.size(); ++k) same = a.shape(static_cast<py::ssize_t>(k)) == shape[k];
  if (same) return;
  std::string got;
  for (py::ssize_t k = 0; k < a.ndim(); ++k) got += (k ? " x " : "") + std::to_string(a.shape(k));
  if (a.ndim() == 0) got = "a single value";
  throw invalid(std::string(name) + ": " + got + " given, " + counts);
}

void check_kind(const py::array& a, const char* name, bool integers) {
  const char kind = a.dtype().kind();
  const bool ok = integers ? (kind == 'i' || kind == 'u') : (kind == 'i' || kind == 'u' || kind == 'f');
  if (!ok) {
    throw invalid(std::string(name) + ": expected " + (integers ? "integers" : "real numbers") + ", got " +
                  std::string(py::str(a.dtype())) + " values");
  }
}

// Reals of a list record: numpy's own rounding to float32.
void assign_reals(py::handle value, const char* name, std::vector<py::ssize_t> shape, const std::string& counts,
                  float* dest, std::size_t row_stride) {
  py::array a = as_array(value, name);
  check_shape(a, name, shape, counts);
  check_kind(a, name, false);
  auto f = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(a);
  const float* src = f.data();
  const py::ssize_t rows = shape.size() == 2 ? shape[0] : 1;
  const py::ssize_t cols = shape.back();
  for (py::ssize_t r = 0; r < rows; ++r) std::copy_n(src + r * cols, cols, dest + r * row_stride);
}

int checked_int(long long v, const char* name) {
  if (v < INT_MIN || v > INT_MAX) throw invalid(std::string(name) + ": " + std::to_string(v) + " is beyond an int");
  return static_cast<int>(v);
}

void assign_ints(py::handle value, const char* name, std::vector<py::ssize_t> shape, const std::string& counts,
                 int* dest, std::size_t row_stride) {
  py::array a = as_array(value, name);
  check_shape(a, name, shape, counts);
  check_kind(a, name, true);
  std::vector<int> values;
  if (a.dtype().kind() == 'u' && a.itemsize() == 8) {
    auto u = py::array_t<std::uint64_t, py::array::c_style | py::array::forcecast>::ensure(a);
    for (py::ssize_t k = 0; k < u.size(); ++k) {
      if (u.data()[k] > static_cast<std::uint64_t>(INT_MAX)) {
        throw invalid(std::string(name) + ": " + std::to_string(u.data()[k]) + " is beyond an int");
      }
      values.push_back(static_cast<int>(u.data()[k]));
    }
  } else {
    auto s = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(a);
    for (py::ssize_t k = 0; k < s.size(); ++k) values.push_back(checked_int(s.data()[k], name));
  }
  const py::ssize_t rows = shape.size() == 2 ? shape[0] : 1;
  const py::ssize_t cols = shape.back();
  for (py::ssize_t r = 0; r < rows; ++r) std::copy_n(values.data() + r * cols, cols, dest + r * row_stride);
}

float scalar_real(py::handle value, const char* name) {
  if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value) || !PyNumber_Check(value.ptr())) {
    throw invalid(std::string(name) + ": expected a real number, got " +
                  std::string(py::str(py::type::of(value).attr("__name__"))));
  }
  try {
    return static_cast<float>(py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>());
  } catch (const py::error_already_set&) {
    throw invalid(std::string(name) + ": expected a real number");
  }
}

long long scalar_int(py::handle value, const char* name) {
  if (!PyIndex_Check(value.ptr())) {
    throw invalid(std::string(name) + ": expected an integer, got " +
                  std::string(py::str(py::type::of(value).attr("__name__"))));
  }
  return py::int_(py::reinterpret_borrow<py::object>(value)).cast<long long>();
}

// A count of the description, held within the library's capacity: the
// message of a count beyond it is the one evaluate gives.
int count(py::handle value, const char* name, int capacity, const char* what) {
  const long long v = scalar_int(value, name);
  if (v < 0) throw invalid(std::string(name) + " = " + std::to_string(v) + ": a count cannot be negative");
  if (v > capacity) {
    throw invalid(std::string("too many ") + what + ": " + name + " = " + std::to_string(v) + " (at most " +
                  std::to_string(capacity) + ")");
  }
  return static_cast<int>(v);
}

template <typename T>
py::array list_view(py::object self, T* data, int n) {
  return py::array_t<T>({static_cast<py::ssize_t>(n)}, {static_cast<py::ssize_t>(sizeof(T))}, data, self);
}

std::string holes_counts(const vrl::Description& d) { return "NTROU is " + std::to_string(d.NTROU); }

template <std::size_t N>
void def_hole_reals(py::class_<PyDescription>& c, const char* name, std::array<float, N> vrl::Description::*member,
                    const char* doc) {
  c.def_property(
      name,
      [member](py::object self) {
        PyDescription& p = self.cast<PyDescription&>();
        return list_view(self, (p.d.*member).data(), p.d.NTROU);
      },
      [member, name](PyDescription& p, py::handle v) {
        assign_reals(v, name, {p.d.NTROU}, holes_counts(p.d), (p.d.*member).data(), 0);
      },
      doc);
}

template <typename T>
void def_real(py::class_<PyDescription>& c, const char* name, T vrl::Description::*member, const char* doc) {
  c.def_property(
      name, [member](const PyDescription& p) { return real(p.d.*member); },
      [member, name](PyDescription& p, py::handle v) { p.d.*member = scalar_real(v, name); }, doc);
}

void def_int(py::class_<PyDescription>& c, const char* name, int vrl::Description::*member, const char* doc) {
  c.def_property(
      name, [member](const PyDescription& p) { return p.d.*member; },
      [member, name](PyDescription& p, py::handle v) { p.d.*member = checked_int(scalar_int(v, name), name); },
      doc);
}

// --- Text of a changed description.

// The first record, outside those the rewrite writes again, whose values
// differ between a and b; null when there is none.
const char* unwritable_change(const vrl::Description& a, const vrl::Description& b) {
  if (a.NTROU != b.NTROU) return "NTROU";
  for (int i = 0; i < a.NTROU; ++i) {
    if (a.KTROU[i] != b.KTROU[i]) return "KTROU";
  }
  if (a.NTESS != b.NTESS) return "NTESS";
  if (a.IDECAL != b.IDECAL) return "IDECAL";
  return nullptr;
}

std::string description_text(const PyDescription& p) {
  if (const char* record = unwritable_change(p.source->original, p.d)) {
    throw vrl::Error(vrl::Fault::kUsage, p.source->name, 0,
                     std::string("cannot be written again: ") + record +
                         " was changed, and only the real values and the fingering rows are written again");
  }
  return vrl::rewrite_description(p.source->text, p.source->original, p.d);
}

// Bytes as a Python text: UTF-8, any other byte kept as a surrogate, so
// that encode('utf-8', 'surrogateescape') gives the bytes back.
py::str as_str(const std::string& bytes) {
  PyObject* s = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
  if (!s) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

// The bytes of a text given as bytes, or as a str (the reverse of as_str).
std::string as_bytes(py::handle text) {
  if (py::isinstance<py::bytes>(text)) return text.cast<std::string>();
  if (!py::isinstance<py::str>(text)) throw usage("text: expected a str or bytes");
  return py::reinterpret_borrow<py::str>(text).attr("encode")("utf-8", "surrogateescape").cast<std::string>();
}

PyDescription from_text(std::string text, const std::string& name) {
  auto source = std::make_shared<Source>();
  source->name = name;
  source->text = std::move(text);
  {
    py::gil_scoped_release release;
    source->original = vrl::load_description(std::string_view(source->text), name);
  }
  return PyDescription{source, source->original};
}

std::string read_file(const std::string& name) {
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) {
    throw vrl::Error(vrl::Fault::kFile, name, 0, "cannot open (" + vrl::system_reason(EISDIR) + ")");
  }
  errno = 0;
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    const int error = errno;
    throw vrl::Error(vrl::Fault::kFile, name, 0, "cannot open (" + vrl::system_reason(error) + ")");
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw vrl::Error(vrl::Fault::kFile, name, 0, "cannot be read completely");
  return bytes.str();
}

// --- Results.

py::array_t<float> sweep_array(const vrl::NoteResult& n) {
  py::array_t<float> a({static_cast<py::ssize_t>(n.sweep.size()), py::ssize_t{2}});
  auto m = a.mutable_unchecked<2>();
  for (std::size_t k = 0; k < n.sweep.size(); ++k) {
    m(k, 0) = n.sweep[k].omega;
    m(k, 1) = n.sweep[k].react;
  }
  return a;
}

// The figures of a JSON document as Python values, every real as its float.
py::object from_json(const vrl::Json& j) {
  switch (j.type()) {
    case vrl::Json::value_t::null: return py::none();
    case vrl::Json::value_t::boolean: return py::bool_(j.get<bool>());
    case vrl::Json::value_t::number_integer: return py::int_(j.get<std::int64_t>());
    case vrl::Json::value_t::number_unsigned: return py::int_(j.get<std::uint64_t>());
    case vrl::Json::value_t::number_float: return real(j.get<float>());
    case vrl::Json::value_t::string: return py::str(j.get<std::string>());
    case vrl::Json::value_t::array: {
      py::list list;
      for (const vrl::Json& item : j) list.append(from_json(item));
      return list;
    }
    case vrl::Json::value_t::object: {
      py::dict dict;
      for (auto it = j.begin(); it != j.end(); ++it) dict[py::str(it.key())] = from_json(it.value());
      return dict;
    }
    default: return py::none();
  }
}


// --- Targets.

// A targets file read once: vrl.Targets.
struct PyTargets {
  vrl::TargetFile file;
};

PyTargets targets_from_text(std::string text, const std::string& name) {
  py::gil_scoped_release release;
  return PyTargets{vrl::load_targets(std::string_view(text), name)};
}

// The path of a str or os.PathLike argument, as the file system takes it.
std::optional<std::string> path_of(py::handle value) {
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  if (py::hasattr(value, "__fspath__")) {
    return py::module_::import("os").attr("fspath")(value).cast<std::string>();  // a str or bytes
  }
  return std::nullopt;
}

PyTargets targets_from_file(py::handle path) {
  const std::optional<std::string> name = path_of(path);
  if (!name) throw usage("Targets.from_file: expected a path");
  std::string text;
  {
    py::gil_scoped_release release;
    text = vrl::read_input_file(*name);
  }
  return targets_from_text(std::move(text), *name);
}

std::optional<std::string> optional_text(py::handle value, const char* name) {
  if (value.is_none()) return std::nullopt;
  if (!py::isinstance<py::str>(value)) {
    throw usage(std::string(name) + ": expected a text, got " +
                std::string(py::str(py::type::of(value).attr("__name__"))));
  }
  return value.cast<std::string>();
}

// The targets of evaluate, evaluate_many and tune: a vrl.Targets, or the
// path of a targets file (a str or an os.PathLike; a text is given as
// vrl.Targets.from_text), a temperament's name and a tonic. Taken in the
// order the programs take them, so that the first fault is theirs.
vrl::TargetPlan target_plan(py::handle targets, py::handle temperament, py::handle tonic) {
  const std::optional<std::string> temperament_name = optional_text(temperament, "temperament");
  const std::optional<std::string> tonic_name = optional_text(tonic, "tonic");
  if (tonic_name && !temperament_name) throw usage("tonic needs temperament");
  vrl::TargetPlan plan;
  if (py::isinstance<PyTargets>(targets)) {
    plan.file = targets.cast<const PyTargets&>().file;
  } else if (!targets.is_none()) {
    const std::optional<std::string> path = path_of(targets);
    if (!path) {
      throw usage("targets: expected a vrl.Targets or the path of a targets file, got " +
                  std::string(py::str(py::type::of(targets).attr("__name__"))));
    }
    if (path->find('\n') != std::string::npos) {
      throw usage("targets: a path cannot hold a line end (a targets text is read by vrl.Targets.from_text)");
    }
    plan.file = targets_from_file(targets).file;
  }
  // Their faults name the argument, as vrl's name the option.
  const auto named = [](const char* argument, auto read) {
    try {
      return read();
    } catch (const vrl::Error& e) {
      throw vrl::Error(e.kind(), argument, 0, e.what());
    }
  };
  if (temperament_name) {
    plan.temperament = named("temperament", [&] { return &vrl::find_temperament(*temperament_name); });
  }
  if (tonic_name) plan.tonic = named("tonic", [&] { return vrl::parse_pitch_class(*tonic_name); });
  return plan;
}

bool has_targets(const vrl::TargetPlan& plan) { return plan.file || plan.temperament != nullptr; }

// --- Plausibility.

// The unit a description's lengths are written in, by name.
vrl::PlausibilityUnit plausibility_unit(const std::string& name) {
#ifdef VRL_PYTHON_TUNE
  const vrl::LengthUnit unit = vrl::parse_unit(name);
  return {vrl::mm_per_unit(unit) / 1000.0, vrl::unit_name(unit)};
#else
  if (name != "m") throw usage("unit: only m in a module built without the tuner");
  return {};
#endif
}

// The text the plausibility checks read d's lines from: the one text()
// gives, or the text read when d holds a change text() cannot write.
std::string checked_text(const PyDescription& p) {
  try {
    return description_text(p);
  } catch (const vrl::Error&) {
    return p.source->text;
  }
}

// The warnings vrl prints for d (vrl-tune's with the unit): the checks of
// the values and, when they find nothing, of the notes' modes.
std::vector<vrl::PlausibilityWarning> warnings_of(const PyDescription& p, const vrl::PlausibilityUnit& unit) {
  const std::string text = checked_text(p);
  py::gil_scoped_release release;
  vrl::check_description(p.d);
  return vrl::plausibility_warnings(p.d, text, vrl::evaluate(p.d, 0, {}), unit);
}

struct PyWarning {
  std::string file;
  vrl::PlausibilityWarning warning;
};

// The notes of p against the plan's targets (the scale's when it has none).
std::vector<vrl::NoteResult> evaluate_one(const PyDescription& p, int degree, bool sweep,
                                          const vrl::TargetPlan& plan) {
  py::gil_scoped_release release;
  const vrl::EvaluationOptions keep{nullptr, sweep};
  if (!has_targets(plan)) return vrl::evaluate(p.d, degree, keep);
  return vrl::evaluate(p.d, vrl::resolve_targets(plan, p.d), degree, keep);
}

std::string html_page(const vrl::Description& d, const std::vector<vrl::NoteResult>& notes,
                      const std::vector<vrl::NoteResult>& before, const std::string& generator,
                      std::vector<vrl::PageValue> values = {}, const std::string& targets = {}) {
  std::ostringstream out;
  vrl::HtmlPage page{d.title, d.DIAPAS, d.NTROU, notes, before, generator, std::move(values)};
  page.targets = targets;
  vrl::write_html_report(out, page);
  return out.str();
}

// Many descriptions evaluated on threads of their own, each result written
// in its row: the same numbers as one evaluate after another.
// The cents are those against the plan's targets, resolved for each
// description.
py::tuple evaluate_many(py::sequence descriptions, int degree, int threads, py::handle targets,
                        py::handle temperament, py::handle tonic) {
  if (threads < 0) throw usage("threads: " + std::to_string(threads) + " (0: every core)");
  const vrl::TargetPlan plan = target_plan(targets, temperament, tonic);
  const bool with_targets = has_targets(plan);
  std::vector<py::object> held;  // kept alive while the GIL is released
  std::vector<const vrl::Description*> ds;
  for (py::handle item : descriptions) {
    if (!py::isinstance<PyDescription>(item)) {
      throw usage("evaluate_many: item " + std::to_string(ds.size()) + " is not a vrl.Description");
    }
    held.push_back(py::reinterpret_borrow<py::object>(item));
    ds.push_back(&item.cast<const PyDescription&>().d);
  }
  const std::size_t n = ds.size();
  std::size_t notes = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t count = degree > 0 ? 1 : static_cast<std::size_t>(std::max(ds[i]->NTESS, 0));
    if (i == 0) notes = count;
    if (count != notes) {
      throw usage("evaluate_many: description " + std::to_string(i) + " has " + std::to_string(count) +
                  " notes, description 0 has " + std::to_string(notes));
    }
  }
  py::array_t<float> cents({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(notes)});
  py::array_t<float> hz({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(notes)});
  float* cents_out = cents.mutable_data();
  float* hz_out = hz.mutable_data();
  std::vector<std::exception_ptr> faults(n);
  {
    py::gil_scoped_release release;
    vrl::share_out(vrl::thread_count(threads), static_cast<long>(n), 1, [&]() -> vrl::ChunkWork {
      return [&](long first, long last) {
        for (auto i = static_cast<std::size_t>(first); i < static_cast<std::size_t>(last); ++i) {
          try {
            const std::vector<vrl::NoteResult> results =
                with_targets ? vrl::evaluate(*ds[i], vrl::resolve_targets(plan, *ds[i]), degree) : vrl::evaluate(*ds[i], degree);
            for (std::size_t k = 0; k < notes; ++k) {
              cents_out[i * notes + k] = results[k].cents_used();
              hz_out[i * notes + k] = results[k].sounding_hz();
            }
          } catch (...) {
            faults[i] = std::current_exception();
          }
        }
      };
    });
  }
  for (const std::exception_ptr& fault : faults) {
    if (fault) std::rethrow_exception(fault);
  }
  return py::make_tuple(cents, hz);
}

#ifdef VRL_PYTHON_TUNE
// A list argument of the tuner: a text as on vrl-tune's command line, or a
// sequence of names or numbers joined by commas.
std::string list_text(py::handle value, const char* name) {
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  if (!py::isinstance<py::sequence>(value)) throw usage(std::string(name) + ": expected a text or a sequence");
  std::string text;
  for (py::handle item : value) {
    if (!text.empty()) text += ',';
    if (py::isinstance<py::str>(item)) {
      text += item.cast<std::string>();
    } else if (PyIndex_Check(item.ptr()) && !py::isinstance<py::bool_>(item)) {
      text += std::string(py::str(py::int_(py::reinterpret_borrow<py::object>(item))));
    } else {
      throw usage(std::string(name) + ": expected names or numbers, got " +
                  std::string(py::str(py::type::of(item).attr("__name__"))));
    }
  }
  return text;
}

// A number of the tuner as the command line would give it: a text as it
// stands, an integer in its digits, a real in the shortest digits that
// read back to it (so that the same double is parsed).
std::string number_text(py::handle value, const char* name) {
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  if (!py::isinstance<py::bool_>(value) && PyIndex_Check(value.ptr())) {
    return std::string(py::str(py::int_(py::reinterpret_borrow<py::object>(value))));
  }
  if (!py::isinstance<py::bool_>(value) && PyNumber_Check(value.ptr())) {
    try {
      return std::string(py::repr(py::float_(py::reinterpret_borrow<py::object>(value))));
    } catch (const py::error_already_set&) {
    }
  }
  throw usage(std::string(name) + ": expected a number, got " +
              std::string(py::str(py::type::of(value).attr("__name__"))));
}

bool is_number(py::handle value) {
  return !py::isinstance<py::bool_>(value) && !py::isinstance<py::str>(value) && PyNumber_Check(value.ptr());
}

// One bound: "NAME=LOW:HIGH", or a name with its low and high.
vrl::BoundRequest bound_of(py::handle name, py::handle low, py::handle high) {
  if (!py::isinstance<py::str>(name)) throw usage("bounds: a value is named by a text ('DTROU(3)', 'VINT', 'SEMB')");
  return vrl::parse_bound(name.cast<std::string>() + "=" + number_text(low, "bounds") + ":" +
                          number_text(high, "bounds"));
}

std::vector<vrl::BoundRequest> bounds_of(py::handle bounds) {
  std::vector<vrl::BoundRequest> out;
  if (bounds.is_none()) return out;
  auto pair = [](py::handle name, py::handle limits) {
    if (py::isinstance<py::str>(limits) || !py::isinstance<py::sequence>(limits) || py::len(limits) != 2) {
      throw usage("bounds: the bounds of " + std::string(py::str(name)) + " are a pair (low, high)");
    }
    py::sequence lh = py::reinterpret_borrow<py::sequence>(limits);
    return bound_of(name, lh[0], lh[1]);
  };
  if (py::isinstance<py::dict>(bounds)) {
    for (auto item : py::reinterpret_borrow<py::dict>(bounds)) out.push_back(pair(item.first, item.second));
    return out;
  }
  if (py::isinstance<py::str>(bounds) || !py::isinstance<py::sequence>(bounds)) {
    throw usage("bounds: expected a dict {name: (low, high)} or a sequence");
  }
  for (py::handle item : bounds) {
    if (py::isinstance<py::str>(item)) {
      out.push_back(vrl::parse_bound(item.cast<std::string>()));
    } else if (py::isinstance<py::sequence>(item) && py::len(item) == 3) {
      py::sequence t = py::reinterpret_borrow<py::sequence>(item);
      out.push_back(bound_of(t[0], t[1], t[2]));
    } else if (py::isinstance<py::sequence>(item) && py::len(item) == 2) {
      py::sequence t = py::reinterpret_borrow<py::sequence>(item);
      out.push_back(pair(t[0], t[1]));
    } else {
      throw usage("bounds: each item is 'NAME=LOW:HIGH', (name, low, high) or (name, (low, high))");
    }
  }
  return out;
}

// The drill sizes and what the report says of them: a step in mm (a
// number, or a text as --drills takes it: a number, else the path of a
// file of sizes), a path, or a sequence of sizes in mm.
vrl::DrillSizes drills_of(py::handle drills, vrl::LengthUnit unit, std::string& said) {
  if (drills.is_none()) return {};
  if (is_number(drills) || (py::isinstance<py::str>(drills) && vrl::is_drill_step(drills.cast<std::string>()))) {
    const std::string text = number_text(drills, "drills");
    said = "every " + vrl::trim_blanks(text) + " mm";
    return vrl::drill_step(vrl::parse_positive("--drills", text), unit);
  }
  if (const std::optional<std::string> path = path_of(drills)) {
    std::string list;
    {
      py::gil_scoped_release release;
      list = vrl::read_input_file(*path);
    }
    vrl::DrillSizes sizes = vrl::drill_file(list, *path, unit);
    said = "the " + std::to_string(sizes.sizes.size()) + " sizes of " + *path;
    return sizes;
  }
  if (!py::isinstance<py::sequence>(drills)) throw usage("drills: expected a step in mm, a path or a sequence of sizes in mm");
  vrl::DrillSizes sizes;
  for (py::handle item : drills) {
    const double mm = is_number(item) ? py::float_(py::reinterpret_borrow<py::object>(item)).cast<double>() : 0.0;
    if (!(mm > 0.0) || !std::isfinite(mm)) {
      throw usage("drills: item " + std::to_string(sizes.sizes.size()) + ", " + std::string(py::repr(item)) +
                  ", is not a size in mm");
    }
    // As a size of a drills file is read: its mm in double, stored as a float.
    sizes.sizes.push_back(static_cast<float>(mm / vrl::mm_per_unit(unit)));
  }
  if (sizes.sizes.empty()) throw usage("drills: the sequence lists no size");
  said = "the " + std::to_string(sizes.sizes.size()) + " sizes given";
  return sizes;
}

struct Tuning {
  vrl::TuneResult result;
  float range;
  std::string input;
  vrl::LengthUnit unit = vrl::LengthUnit::kM;
  vrl::Objective objective = vrl::Objective::kRms;
  std::string drills;
  std::vector<std::string> warnings;
  py::object description;  // the tuned vrl.Description
  std::string targets;     // what the notes are judged against, in words (the page's)

  vrl::TuneReport report(const std::string& output) const {
    vrl::TuneReport r{VRL_VERSION, input, output, range, &result};
    r.unit = unit;
    r.objective = objective;
    r.drills = drills;
    r.warnings = warnings;
    return r;
  }
};

struct TuneArguments {
  py::handle vary, holes, range;
  int restarts;
  py::handle objective, unit, min_diameter, max_diameter, bounds, drills, targets, temperament, tonic;
  bool force;
};

// vrl-tune's run without its files: the arguments taken in the order it
// takes its options, so that a fault is the one it reports.
Tuning tune(const PyDescription& p, const TuneArguments& a) {
  vrl::VaryRequest request = vrl::parse_vary(list_text(a.vary, "vary"));
  if (!a.holes.is_none()) {
    if (!request.diameters) throw vrl::OptionError("holes chooses diameters: it needs DTROU in vary");
    request.holes = vrl::parse_holes(list_text(a.holes, "holes"));
  }
  vrl::TuneSettings settings;
  settings.range = vrl::parse_range(py::isinstance<py::str>(a.range)
                                        ? a.range.cast<std::string>()
                                        : std::string(py::repr(py::float_(py::reinterpret_borrow<py::object>(a.range)))));
  if (a.restarts < 0) throw usage("restarts: " + std::to_string(a.restarts) + " (expected 0 or more)");
  settings.restarts = a.restarts;
  settings.keep_sweep = true;  // the page of the fit draws the sweeps
  Tuning t;
  t.unit = vrl::parse_unit(optional_text(a.unit, "unit").value_or("m"));
  const std::string objective = optional_text(a.objective, "objective").value_or("rms");
  if (objective == "rms") {
    settings.objective = vrl::Objective::kRms;
  } else if (objective == "max") {
    settings.objective = vrl::Objective::kMax;
  } else {
    throw vrl::OptionError("objective: " + vrl::quote_token(objective) + " is not rms or max");
  }
  t.objective = settings.objective;
  const double min_mm =
      a.min_diameter.is_none() ? 0.0 : vrl::parse_positive("--min-diameter", number_text(a.min_diameter, "min_diameter"));
  const double max_mm = a.max_diameter.is_none()
                            ? std::numeric_limits<double>::infinity()
                            : vrl::parse_positive("--max-diameter", number_text(a.max_diameter, "max_diameter"));
  const std::vector<vrl::BoundRequest> bounds = bounds_of(a.bounds);
  settings.drills = drills_of(a.drills, t.unit, t.drills);
  // vrl-tune's request path: a description that no vessel flute has is
  // not fitted unless forced.
  vrl::Request asked;
  asked.text = checked_text(p);
  asked.name = p.source->name;
  asked.description = &p.d;
  asked.plan = target_plan(a.targets, a.temperament, a.tonic);
  asked.unit = t.unit;
  asked.force = a.force;
  asked.compute = vrl::Compute::kFit;
  asked.fields = {"strict=True", "force=True"};
  {
    py::gil_scoped_release release;
    vrl::Prepared prepared = vrl::prepare(asked);
    settings.targets = std::move(prepared.targets);
    t.warnings = std::move(prepared.warnings);
  }
  t.targets = vrl::targets_text(asked.plan, p.d);
  settings.values = vrl::varied_values(request, p.d);
  settings.limits = vrl::value_limits(settings.values, min_mm, max_mm, bounds, t.unit);
  t.range = settings.range;
  t.input = p.source->name;
  PyDescription tuned = p;
  {
    py::gil_scoped_release release;
    t.result = vrl::tune(p.d, settings);
    for (std::size_t j = 0; j < t.result.varied.size(); ++j) {
      vrl::set_value(tuned.d, t.result.varied[j], t.result.found[j]);
    }
  }
  t.description = py::cast(std::move(tuned));
  return t;
}
#endif

py::list notes_list(const std::vector<vrl::NoteResult>& notes) {
  py::list list;
  for (const vrl::NoteResult& n : notes) list.append(py::cast(n));
  return list;
}

}  // namespace

PYBIND11_MODULE(vrl, m) {
  m.doc() =
      "Vessel-flute acoustics: the frequency each fingering of an instrument description sounds,\n"
      "against its equal-tempered target, and the fit of its holes, volume and window.\n\n"
      "  d = vrl.Description.from_file('vrl.dat')\n"
      "  d.DTROU[0] = 0.0085          # numpy float32 views of the values\n"
      "  for note in vrl.evaluate(d):\n"
      "      print(note.name, note.cents)\n\n"
      "Every real is the float32 the library stored. Faults raise vrl.Error.";
  m.attr("__version__") = VRL_VERSION;
  m.attr("MAX_HOLES") = vrl::kMaxHoles;
  m.attr("MAX_DEGREES") = vrl::kMaxDegrees;
#ifdef VRL_PYTHON_TUNE
  // The solver logs through glog; nothing of it may reach the console.
  FLAGS_minloglevel = google::GLOG_FATAL;
#endif

  // vrl.Error: a ValueError carrying the fault's stream, line and kind.
  static py::handle error_type = [] {
    py::dict attributes;
    attributes["__doc__"] =
        "A fault of the library: a description that cannot be read, a value that cannot be taken,\n"
        "a degree outside the scale, a fit that cannot be made. str(e) is the message the programs\n"
        "print after their name; .stream is the stream concerned ('' when none), .line its line\n"
        "(0 when none), .kind the fault's name ('bad real', 'end of file', 'invalid', ...).";
    return py::handle(PyErr_NewException("vrl.Error", PyExc_ValueError, attributes.ptr()));
  }();
  m.attr("Error") = error_type;
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const vrl::Error& e) {
      py::object error = py::reinterpret_borrow<py::object>(error_type)(py::str(python_message(e)));
      error.attr("stream") = e.stream();
      error.attr("line") = e.line();
      error.attr("kind") = std::string(vrl::fault_name(e.kind()));
      PyErr_SetObject(error_type.ptr(), error.ptr());
    }
  });

  py::class_<vrl::NoteResult>(m, "Note",
                              "One note's outcome, with the fields of vrl --json; every real as the float32 "
                              "the model stored\n(NaN where the JSON has null).")
      .def_readonly("degree", &vrl::NoteResult::degree, "the degree, from 1")
      .def_property_readonly("name", [](const vrl::NoteResult& n) { return vrl::target_note_name(n); },
                             "the name of the note aimed at ('LA#'), as vrl --json names it: with targets, the "
                             "equal-tempered note nearest the target")
      .def_readonly("scale_name", &vrl::NoteResult::name, "the scale's name of the degree (its chromatic note)")
      .def_property_readonly("oref", [](const vrl::NoteResult& n) { return real(n.OREF); },
                             "target angular frequency OREF (rad/s)")
      .def_property_readonly("otube", [](const vrl::NoteResult& n) { return real(n.OTUBE); },
                             "sounding angular frequency OTUBE (rad/s); NaN: no mode")
      .def_property_readonly("target_hz", [](const vrl::NoteResult& n) { return real(n.target_hz()); },
                             "target frequency (Hz)")
      .def_property_readonly("sounding_hz", [](const vrl::NoteResult& n) { return real(n.sounding_hz()); },
                             "sounding frequency (Hz); NaN: no mode")
      .def_property_readonly("cents", [](const vrl::NoteResult& n) { return real(n.CENTS); },
                             "deviation from the target in cents, positive sharp; NaN: no mode")
      .def_property_readonly("sjus", [](const vrl::NoteResult& n) { return real(n.SJUS); },
                             "|OTUBE - OREF| / OREF")
      .def_property_readonly("dlemb", [](const vrl::NoteResult& n) { return real(n.DLEMB); },
                             "embouchure correction DLEMB")
      .def_property_readonly("lemb", [](const vrl::NoteResult& n) { return real(n.LEMB); },
                             "window plug length LEMB")
      .def_property_readonly("zeros", [](const vrl::NoteResult& n) { return real_array(n.zeros); },
                             "the zeros of the reactance found (rad/s), float32 array")
      .def_property_readonly("target_used_hz", [](const vrl::NoteResult& n) { return real(n.target_used_hz); },
                             "the target the note is judged against (Hz): target_hz without targets")
      .def_property_readonly(
          "target_source", [](const vrl::NoteResult& n) { return std::string(vrl::target_source_name(n.target_source)); },
          "where target_used_hz comes from: 'scale', 'file' or 'temperament'")
      .def_property_readonly("target_cents", [](const vrl::NoteResult& n) { return real(n.cents_used()); },
                             "the sounding frequency against target_used_hz in cents: cents without targets; NaN: no mode")
      .def_property_readonly("weight", [](const vrl::NoteResult& n) { return real(n.weight); },
                             "the note's weight in the fit and the summaries (0: left out; 1 without targets)")
      .def_property_readonly(
          "warnings",
          [](const vrl::NoteResult& n) {
            py::list list;
            if (const char* w = vrl::warning_name(n.warning)) list.append(w);
            if (n.described.pole) list.append("described_choice_is_pole");
            return list;
          },
          "every warning of the note, as the JSON's 'warnings': its mode's, and "
          "'described_choice_is_pole' when the plain run's figures for it are the pole of the reactance")
      .def_property_readonly(
          "described",
          [](const vrl::NoteResult& n) {
            py::dict d;
            d["otube"] = real(n.described.OTUBE);
            d["sounding_hz"] =
                real(static_cast<float>(static_cast<double>(n.described.OTUBE) / static_cast<double>(vrl::kTwoPi)));
            d["cents"] = real(n.described.CENTS);
            d["sjus"] = real(n.described.SJUS);
            d["zeros"] = real_array(n.described.zeros);
            const char* w = vrl::warning_name(n.described.warning);
            d["warning"] = w != nullptr ? py::object(py::str(w)) : py::object(py::none());
            d["pole"] = n.described.pole;
            return d;
          },
          "the plain run's choice for the note, as the JSON's 'described' (otube, sounding_hz, cents, sjus, "
          "zeros, warning, pole): it may be the pole of the reactance, where the note's own figures never are")
      .def_property_readonly(
          "warning", [](const vrl::NoteResult& n) -> py::object {
            const char* w = vrl::warning_name(n.warning);
            return w ? py::object(py::str(w)) : py::object(py::none());
          },
          "None, 'target_below_first_mode', 'target_above_last_mode' or 'no_mode'")
      .def_property_readonly(
          "open", [](const vrl::NoteResult& n) {
            py::array_t<bool> a(static_cast<py::ssize_t>(n.open.size()));
            for (std::size_t i = 0; i < n.open.size(); ++i) a.mutable_data()[i] = n.open[i];
            return a;
          },
          "per hole, True when its fingering code is 0 (bool array)")
      .def_property_readonly("lcorrige", [](const vrl::NoteResult& n) { return real_array(n.LCORRIGE); },
                             "per hole, its corrected length LCORRIGE, float32 array")
      .def_property_readonly(
          "sweep", [](const vrl::NoteResult& n) -> py::object {
            if (n.sweep.empty()) return py::none();
            return sweep_array(n);
          },
          "the swept samples as a float32 array of rows (omega, react), or None when not kept")
      .def("__repr__", [](const vrl::NoteResult& n) {
        return "<vrl.Note " + std::to_string(n.degree) + " " + n.name + ": " +
               std::string(py::repr(real(n.CENTS))) + " cents>";
      });

  py::class_<PyTargets>(m, "Targets",
                        "A targets file (the CSV of vrl --targets: a header degree,target or\n"
                        "degree,target,weight, then a row per degree), read once. evaluate, evaluate_many and tune\n"
                        "take it, or the path of such a file, as targets=.")
      .def_static("from_file", &targets_from_file, py::arg("path"),
                  "Reads the targets file at path (a str or os.PathLike); faults name the file as given.")
      .def_static(
          "from_text", [](py::handle text, const std::string& name) { return targets_from_text(as_bytes(text), name); },
          py::arg("text"), py::arg("name") = "targets.csv",
          "Reads targets from the whole text of a file (str or bytes); name stands for the file in messages.")
      .def_property_readonly("name", [](const PyTargets& t) { return t.file.name; }, "the name read under")
      .def("__len__", [](const PyTargets& t) { return t.file.rows.size(); }, "the number of rows (degrees named)")
      .def("__repr__", [](const PyTargets& t) {
        return "<vrl.Targets " + std::string(py::repr(py::str(t.file.name))) + ": " +
               std::to_string(t.file.rows.size()) + " rows>";
      });

  py::class_<PyWarning>(m, "PlausibilityWarning",
                        "What the plausibility checks find implausible in a description, at a line of its text.\n"
                        "str(w) is the line vrl prints after 'vrl: warning: '.")
      .def_readonly("file", &PyWarning::file, "the description's name")
      .def_property_readonly("line", [](const PyWarning& w) { return w.warning.line; }, "the line, from 1")
      .def_property_readonly("message", [](const PyWarning& w) { return w.warning.message; },
                             "what is implausible, without the file and line")
      .def("__str__", [](const PyWarning& w) { return vrl::warning_line(w.file, w.warning); })
      .def("__repr__", [](const PyWarning& w) {
        return "<vrl.PlausibilityWarning " + std::string(py::repr(py::str(vrl::warning_line(w.file, w.warning)))) + ">";
      })
      .def("__eq__", [](const PyWarning& a, const PyWarning& b) {
        return a.file == b.file && a.warning.line == b.warning.line && a.warning.message == b.warning.message;
      });

  py::class_<PyDescription> description(
      m, "Description",
      "An instrument description. Values are read and set by their record names: list records as numpy\n"
      "arrays (float32, or int32 for KTROU and DOIGTE) sized to NTROU, and DOIGTE as NTESS x NTROU; the\n"
      "arrays are views, so d.DTROU[2] = 0.005 changes the description. An assignment is checked (shape,\n"
      "type, capacities) and refused with vrl.Error. Reals are single precision in the description's own\n"
      "units. Do not change a description while another thread evaluates it.");
  description
      .def_static(
          "from_file", [](const std::string& path) { return from_text(read_file(path), path); }, py::arg("path"),
          "Reads the description file at path; faults name the file as given.")
      .def_static(
          "from_text", [](py::handle text, const std::string& name) { return from_text(as_bytes(text), name); },
          py::arg("text"), py::arg("name") = "vrl.dat",
                  "Reads a description from its whole text (str or bytes); name stands for the stream in messages.")
      .def_property_readonly("name", [](const PyDescription& p) { return p.source->name; },
                             "the name the description was read under")
      .def_property_readonly("title", [](const PyDescription& p) { return p.d.title; }, "the title line")
      .def_property_readonly("LIGNE", [](const PyDescription& p) { return p.d.LIGNE; },
                             "the last title or comment line read")
      .def(
          "copy", [](const PyDescription& p) { return p; },
          "An independent copy: changing one leaves the other as it was.")
      .def("__copy__", [](const PyDescription& p) { return p; })
      .def("__deepcopy__", [](const PyDescription& p, py::handle) { return p; }, py::arg("memo"))
      .def(
          "text", [](const PyDescription& p) { return as_str(description_text(p)); },
          "The description as text: the bytes it was read from, with each changed record of real values\n"
          "written again as one line of shortest decimals (as vrl-tune writes), and each changed fingering\n"
          "row as its codes.\n"
          "Unchanged, it is the text read: its bytes are text().encode('utf-8', 'surrogateescape'). A change to\n"
          "NTROU, KTROU, NTESS or IDECAL cannot be written and raises vrl.Error.")
      .def(
          "write",
          [](const PyDescription& p, const std::string& path) {
            const std::string text = description_text(p);
            const vrl::OutputText out{path, text};
            vrl::write_files_together(std::span<const vrl::OutputText>(&out, 1));
          },
          py::arg("path"),
          "Writes text() to path, whole or not at all: a file already there is replaced only once the new\n"
          "one is complete.");

  def_real(description, "RHO", &vrl::Description::RHO, "density of the air");
  def_real(description, "GAMMA", &vrl::Description::GAMMA, "ratio of specific heats");
  def_real(description, "PATM", &vrl::Description::PATM, "atmospheric pressure");
  description.def_property(
      "RESERVE",
      [](py::object self) {
        PyDescription& p = self.cast<PyDescription&>();
        return list_view(self, p.d.RESERVE.data(), 4);
      },
      [](PyDescription& p, py::handle v) { assign_reals(v, "RESERVE", {4}, "it holds 4 values", p.d.RESERVE.data(), 0); },
      "the four further values of the air record (used by nothing), float32 array");
  def_real(description, "VINT", &vrl::Description::VINT, "inner volume of the vessel");
  description.def_property(
      "NTROU", [](const PyDescription& p) { return p.d.NTROU; },
      [](PyDescription& p, py::handle v) { p.d.NTROU = count(v, "NTROU", vrl::kMaxHoles, "holes"); },
      "number of finger holes (0 to MAX_HOLES); the hole lists follow it");
  def_hole_reals(description, "DTROU", &vrl::Description::DTROU, "diameter of each hole, float32 array");
  def_hole_reals(description, "LBRUTE", &vrl::Description::LBRUTE, "geometric length of each hole, float32 array");
  def_hole_reals(description, "RREF", &vrl::Description::RREF, "reference length of each hole, float32 array");
  description.def_property(
      "KTROU",
      [](py::object self) {
        PyDescription& p = self.cast<PyDescription&>();
        return list_view(self, p.d.KTROU.data(), p.d.NTROU);
      },
      [](PyDescription& p, py::handle v) { assign_ints(v, "KTROU", {p.d.NTROU}, holes_counts(p.d), p.d.KTROU.data(), 0); },
      "correction class of each hole, int32 array");
  def_real(description, "DIAPAS", &vrl::Description::DIAPAS, "frequency of LA, in hertz");
  description.def_property(
      "NTESS", [](const PyDescription& p) { return p.d.NTESS; },
      [](PyDescription& p, py::handle v) { p.d.NTESS = count(v, "NTESS", vrl::kMaxDegrees, "degrees"); },
      "degrees of the scale (0 to MAX_DEGREES); DOIGTE's rows follow it");
  def_int(description, "IDECAL", &vrl::Description::IDECAL, "semitone steps from degree 1 up to the reference LA");
  description.def_property(
      "DOIGTE",
      [](py::object self) {
        PyDescription& p = self.cast<PyDescription&>();
        return py::array_t<int>({static_cast<py::ssize_t>(p.d.NTESS), static_cast<py::ssize_t>(p.d.NTROU)},
                                {static_cast<py::ssize_t>(sizeof(vrl::FingeringRow)), static_cast<py::ssize_t>(sizeof(int))},
                                p.d.DOIGTE[0].data(), self);
      },
      [](PyDescription& p, py::handle v) {
        assign_ints(v, "DOIGTE", {p.d.NTESS, p.d.NTROU},
                    "NTESS x NTROU is " + std::to_string(p.d.NTESS) + " x " + std::to_string(p.d.NTROU),
                    p.d.DOIGTE[0].data(), vrl::kMaxHoles);
      },
      "the fingering, int32 array NTESS x NTROU: row = degree, 0 open, 1 closed");
  def_real(description, "DCOL", &vrl::Description::DCOL, "diameter of the embouchure neck");
  def_real(description, "LCOL", &vrl::Description::LCOL, "length of the embouchure neck");
  def_real(description, "DLEMB0", &vrl::Description::DLEMB0, "fixed term of the embouchure correction");
  def_real(description, "SEMB", &vrl::Description::SEMB, "area of the window (embouchure)");
  def_int(description, "IANCHE", &vrl::Description::IANCHE, "1: reed excitation; any other value: air jet");
  def_real(description, "GAIN", &vrl::Description::GAIN, "magnitude of the coupling factor");
  def_real(description, "PHASE", &vrl::Description::PHASE, "phase of the coupling factor, radians");
  def_real(description, "BJET", &vrl::Description::BJET, "excitation oscillator: BJET");
  def_real(description, "LJET", &vrl::Description::LJET, "excitation oscillator: LJET");
  def_real(description, "KJET", &vrl::Description::KJET, "excitation oscillator: KJET");
  def_real(description, "HJET", &vrl::Description::HJET, "excitation oscillator: HJET");
  def_real(description, "VJET", &vrl::Description::VJET, "excitation oscillator: VJET");
  def_real(description, "DVJET", &vrl::Description::DVJET, "excitation oscillator: DVJET");
  def_real(description, "LEVRES", &vrl::Description::LEVRES, "change of the embouchure parameter per degree");
  def_real(description, "PAREMB", &vrl::Description::PAREMB, "embouchure parameter at the middle of the scale");
  description.def("__repr__", [](const PyDescription& p) {
    return "<vrl.Description " + std::string(py::repr(py::str(p.source->name))) + ": " + std::to_string(p.d.NTROU) +
           " holes, " + std::to_string(p.d.NTESS) + " degrees>";
  });

  m.def(
      "evaluate",
      [](const PyDescription& d, int degree, bool sweep, py::handle targets, py::handle temperament,
         py::handle tonic) { return evaluate_one(d, degree, sweep, target_plan(targets, temperament, tonic)); },
      py::arg("d"), py::arg("degree") = 0, py::arg("sweep") = false, py::arg("targets") = py::none(),
      py::arg("temperament") = py::none(), py::arg("tonic") = py::none(),
      "The notes of d: every degree (degree <= 0), or that degree alone, evaluated as the all-degrees run\n"
      "evaluates it. sweep keeps each note's 100 swept samples (Note.sweep).\n"
      "targets: a vrl.Targets, or the path of a targets file (a str or os.PathLike is always a path; a\n"
      "text is read by vrl.Targets.from_text); temperament: 'equal', 'just', 'pythagorean', 'meantone',\n"
      "'werckmeister3', 'kirnberger3' or 'vallotti'; tonic: a note ('DO', 'F#'; default: degree 1's). As\n"
      "with vrl --targets --temperament --tonic, a degree the file names takes its target, the others the\n"
      "temperament's, else the scale's; each Note's target_used_hz, target_source, target_cents and weight\n"
      "are then the \"target\" of vrl --json. The other fields stay those of the chromatic scale.\n"
      "Raises vrl.Error for a degree above NTESS, and with vrl's messages for the targets.");
  m.def("evaluate_many", &evaluate_many, py::arg("descriptions"), py::arg("degree") = 0, py::arg("threads") = 0,
        py::arg("targets") = py::none(), py::arg("temperament") = py::none(), py::arg("tonic") = py::none(),
        "Evaluates every description of the sequence on `threads` threads (0: every core) and returns\n"
        "(cents, sounding_hz): two float32 arrays of variants x notes, equal to the bit to evaluate() of\n"
        "each; with targets (as evaluate takes them, resolved for each description) the cents are the\n"
        "notes' target_cents. Every description must give the same number of notes. A fault raises the\n"
        "vrl.Error of the first description (in order) that has one.");
  m.def(
      "plausibility",
      [](const PyDescription& p, const std::string& unit) {
        std::vector<PyWarning> out;
        for (vrl::PlausibilityWarning& w : warnings_of(p, plausibility_unit(unit))) {
          out.push_back({p.source->name, std::move(w)});
        }
        return out;
      },
      py::arg("d"), py::arg("unit") = "m",
      "The plausibility warnings of d, in the order vrl prints them, as vrl.PlausibilityWarning (file,\n"
      "line, message): sizes no vessel flute has in the unit the lengths are written in ('m', as vrl\n"
      "checks; 'cm', 'mm' or 'in' as vrl-tune --unit), a hole wider than the vessel, fingering codes\n"
      "other than 0 and 1, decimal commas, most notes without a mode. The lines are those of d.text(), or\n"
      "of the text read when d holds a change text() cannot write. An empty list: nothing implausible.");
  m.def(
      "report_text",
      [](const PyDescription& p, int degree) {
        const std::string text = description_text(p);
        std::string out;
        {
          py::gil_scoped_release release;
          auto run = std::make_unique<vrl::Run>();
          std::istringstream dat(text);
          std::istringstream console;
          std::ostringstream report;
          vrl::RunSettings settings;
          settings.input_name = p.source->name;
          settings.degree = degree;
          vrl::run_vrl(*run, dat, report, console, settings);
          out = report.str();
        }
        return as_str(out);
      },
      py::arg("d"), py::arg("degree") = 0,
      "The report vrl writes (its vrl.out) for d as text() gives it, and that degree (0: every degree).");
  m.def(
      "html",
      [](const PyDescription& p) {
        py::gil_scoped_release release;
        const std::vector<vrl::NoteResult> notes = vrl::evaluate(p.d, 0, {nullptr, true});
        return html_page(p.d, notes, {}, "vrl " VRL_VERSION);
      },
      py::arg("d"), "The visual report of every degree of d as one HTML page, as vrl --html writes it.");

#ifdef VRL_PYTHON_TUNE
  py::class_<Tuning>(m, "Tuning", "The outcome of vrl.tune: the tuned description and the figures of the fit.")
      .def_readonly("description", &Tuning::description,
                    "the tuned vrl.Description; its text() is the file vrl-tune writes")
      .def_property_readonly(
          "varied",
          [](const Tuning& t) {
            std::vector<std::string> names;
            for (const vrl::VariedValue& v : t.result.varied) names.push_back(vrl::value_name(v));
            return names;
          },
          "the names of the varied values ('DTROU(1)', 'VINT', 'SEMB')")
      .def_property_readonly("start", [](const Tuning& t) { return real_array(t.result.start); },
                             "the values before, float32 array")
      .def_property_readonly("found", [](const Tuning& t) { return real_array(t.result.found); },
                             "the values the fit ends with, float32 array")
      .def_property_readonly("before", [](const Tuning& t) { return notes_list(t.result.before); },
                             "every degree's Note with the start values")
      .def_property_readonly("after", [](const Tuning& t) { return notes_list(t.result.after); },
                             "every degree's Note with the found values")
      .def_property_readonly(
          "sensitivity",
          [](const Tuning& t) {
            const std::size_t rows = t.result.sensitivity.size();
            const std::size_t cols = t.result.varied.size();
            py::array_t<float> a({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(cols)});
            for (std::size_t k = 0; k < rows; ++k) {
              std::copy_n(t.result.sensitivity[k].data(), cols, a.mutable_data() + k * cols);
            }
            return a;
          },
          "cents of each degree (rows) per 1 % change of each varied value (columns), float32 array")
      .def_property_readonly(
          "report",
          [](const Tuning& t) {
            py::dict all = from_json(vrl::report_json(t.report(""))).cast<py::dict>();
            PyDict_DelItemString(all.ptr(), "output");
            return all;
          },
          "the document of vrl-tune --json with the same options as Python values (reals as float32, null\n"
          "as None), but for the tuned file's name (output), which json() takes: program, version, input,\n"
          "range, unit, objective, varied, notes (targets, cents before and after, cents per percent),\n"
          "warnings (those a forced fit went through), summary, values (in the file's and the maker's units,\n"
          "bounds, at_bound), drills (None without drill sizes), solve (iterations, evaluations, restarts,\n"
          "milliseconds: the one figure that differs from run to run)")
      .def(
          "json", [](const Tuning& t, const std::string& output) { return vrl::json_text(vrl::report_json(t.report(output))); },
          py::arg("output") = "vrl.tuned.dat", "The text vrl-tune --json writes for this fit and that output name.")
      .def(
          "html",
          [](const Tuning& t) {
            const PyDescription& tuned = t.description.cast<const PyDescription&>();
            return html_page(tuned.d, vrl::judged_against_targets(t.result.after),
                             vrl::judged_against_targets(t.result.before), "vrl-tune " VRL_VERSION,
                             vrl::page_values(t.report("vrl.tuned.dat")), t.targets);
          },
          "The page vrl-tune --html writes: the tuned description, with the notes before beside.");

  m.def(
      "tune",
      [](const PyDescription& d, py::handle vary, py::handle holes, py::handle range, int restarts,
         py::handle objective, py::handle unit, py::handle min_diameter, py::handle max_diameter, py::handle bounds,
         py::handle drills, py::handle targets, py::handle temperament, py::handle tonic, bool force) {
        return tune(d, {vary, holes, range, restarts, objective, unit, min_diameter, max_diameter, bounds, drills,
                        targets, temperament, tonic, force});
      },
      py::arg("d"), py::arg("vary") = py::make_tuple("DTROU"), py::arg("holes") = py::none(),
      py::arg("range") = 2.0, py::arg("restarts") = 4, py::arg("objective") = "rms", py::arg("unit") = "m",
      py::arg("min_diameter") = py::none(), py::arg("max_diameter") = py::none(), py::arg("bounds") = py::none(),
      py::arg("drills") = py::none(), py::arg("targets") = py::none(), py::arg("temperament") = py::none(),
      py::arg("tonic") = py::none(), py::arg("force") = false,
      "Fits the values named by vary (DTROU, VINT, SEMB: a sequence or vrl-tune's comma list) of d so\n"
      "that every degree sounds at its target, as vrl-tune does with the same options. holes: the holes\n"
      "whose diameters move (a sequence of numbers from 1, or a list like '1,3-5'; None: every hole);\n"
      "range: each value stays within [v / range, v * range]; restarts: solves begun again at most while\n"
      "a note stays more than 1 cent off. objective: 'rms' (the sum of squares of the cents) or 'max'\n"
      "(the largest |cents|). unit: what the description's lengths are in ('m', 'cm', 'mm', 'in'); the\n"
      "sizes below are the maker's whatever the unit: min_diameter, max_diameter (mm) for every varied\n"
      "hole; bounds: one value's bounds instead of the range, as {'DTROU(3)': (4, 6.5), 'VINT': (30, 45)}\n"
      "(mm, cm3, mm2), or a sequence of 'NAME=LOW:HIGH' texts or (name, low, high); drills: every varied\n"
      "diameter ends on a drill size, every multiple of a step in mm (a number, or a text as --drills\n"
      "takes it), the sizes of a file (a path, mm one per line), or a sequence of sizes in mm.\n"
      "targets, temperament, tonic: as evaluate takes them. A description the plausibility checks warn\n"
      "of is refused unless force=True (the warnings are then in report['warnings']). Returns a\n"
      "vrl.Tuning. Raises vrl.Error with vrl-tune's messages, naming the arguments above where vrl-tune\n"
      "names its options (force=True for --force).");
#else
  m.def(
      "tune",
      [](py::args, py::kwargs) -> py::object {
        throw vrl::Error(vrl::Fault::kTune, "this vrl module was built without the tuner (-DVRL_BUILD_TUNE=OFF)");
      },
      "Not available: this module was built without the tuner (-DVRL_BUILD_TUNE=OFF).");
#endif
}
