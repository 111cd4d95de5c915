// The Python module vrl: descriptions read from a file or a text, their
// values as numpy arrays that can be changed, the evaluation of one
// description or of many on every core, the tuner, the described report
// and the HTML page. Every real crosses as the float the library stored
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
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/run.h"
#include "programs/console_run.h"
#include "programs/output_file.h"
#include "render/html/html_report.h"
#include "render/results.h"
#include "vrl/description.h"
#include "vrl/error.h"
#include "vrl/evaluation.h"
#include "vrl/model.h"
#include "vrl/rewrite.h"
#ifdef VRL_PYTHON_TUNE
#include <glog/logging.h>

#include "render/tune_report.h"
#include "tuner/tuning.h"
#include "tuner/value_lists.h"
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

bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// The first record, outside those the tuner's rule writes again, whose
// values differ between a and b; null when there is none.
const char* unwritable_change(const vrl::Description& a, const vrl::Description& b) {
  if (!same_bits(a.RHO, b.RHO) || !same_bits(a.GAMMA, b.GAMMA) || !same_bits(a.PATM, b.PATM)) return "RHO GAMMA PATM";
  for (int k = 0; k < 4; ++k) {
    if (!same_bits(a.RESERVE[k], b.RESERVE[k])) return "RESERVE";
  }
  if (a.NTROU != b.NTROU) return "NTROU";
  for (int i = 0; i < a.NTROU; ++i) {
    if (!same_bits(a.LBRUTE[i], b.LBRUTE[i])) return "LBRUTE";
    if (a.KTROU[i] != b.KTROU[i]) return "KTROU";
    if (!same_bits(a.RREF[i], b.RREF[i])) return "RREF";
  }
  if (a.NTESS != b.NTESS || a.IDECAL != b.IDECAL) return "NTESS IDECAL";
  const float vrl::Description::*excitation[] = {&vrl::Description::GAIN, &vrl::Description::PHASE,
                                                  &vrl::Description::BJET, &vrl::Description::LJET,
                                                  &vrl::Description::KJET, &vrl::Description::HJET,
                                                  &vrl::Description::VJET, &vrl::Description::DVJET,
                                                  &vrl::Description::LEVRES, &vrl::Description::PAREMB};
  if (a.IANCHE != b.IANCHE) return "IANCHE";
  for (auto m : excitation) {
    if (!same_bits(a.*m, b.*m)) return "IANCHE GAIN PHASE BJET LJET KJET HJET VJET DVJET LEVRES PAREMB";
  }
  return nullptr;
}

std::string description_text(const PyDescription& p) {
  if (const char* record = unwritable_change(p.source->original, p.d)) {
    throw vrl::Error(vrl::Fault::kUsage, p.source->name, 0,
                     std::string("cannot be written again: ") + record +
                         " was changed, and only DTROU, VINT, DIAPAS, DOIGTE and DCOL LCOL DLEMB0 SEMB are written again");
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

std::string reason(int error) { return error != 0 ? std::strerror(error) : "unknown reason"; }

std::string read_file(const std::string& name) {
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) {
    throw vrl::Error(vrl::Fault::kFile, name, 0, "cannot open (" + reason(EISDIR) + ")");
  }
  errno = 0;
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    const int error = errno;
    throw vrl::Error(vrl::Fault::kFile, name, 0, "cannot open (" + reason(error) + ")");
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

std::vector<vrl::NoteResult> evaluate_one(const PyDescription& p, int degree, bool sweep) {
  py::gil_scoped_release release;
  return vrl::evaluate(p.d, degree, {nullptr, sweep});
}

void check_targets(const py::object& targets) {
  if (!targets.is_none()) throw usage("targets: not taken yet (give None: each degree's tempered target)");
}

std::string html_page(const vrl::Description& d, const std::vector<vrl::NoteResult>& notes,
                      const std::vector<vrl::NoteResult>& before, const std::string& generator,
                      std::vector<vrl::PageValue> values = {}) {
  std::ostringstream out;
  vrl::write_html_report(out, {d.title, d.DIAPAS, d.NTROU, notes, before, generator, std::move(values)});
  return out.str();
}

// Many descriptions evaluated on threads of their own, each result written
// in its row: the same numbers as one evaluate after another.
py::tuple evaluate_many(py::sequence descriptions, int degree, int threads) {
  if (threads < 0) throw usage("threads: " + std::to_string(threads) + " (0: every core)");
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
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      for (std::size_t i = next++; i < n; i = next++) {
        try {
          const std::vector<vrl::NoteResult> results = vrl::evaluate(*ds[i], degree, {});
          for (std::size_t k = 0; k < notes; ++k) {
            cents_out[i * notes + k] = results[k].CENTS;
            hz_out[i * notes + k] = results[k].sounding_hz();
          }
        } catch (...) {
          faults[i] = std::current_exception();
        }
      }
    };
    std::size_t workers = threads > 0 ? static_cast<std::size_t>(threads) : std::thread::hardware_concurrency();
    workers = std::clamp<std::size_t>(workers, 1, std::max<std::size_t>(n, 1));
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < workers; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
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

struct Tuning {
  vrl::TuneResult result;
  float range;
  std::string input;
  py::object description;  // the tuned vrl.Description

  vrl::TuneReport report(const std::string& output) const { return {VRL_VERSION, input, output, range, &result}; }
};

Tuning tune(const PyDescription& p, py::handle vary, py::handle holes, py::handle range, int restarts) {
  vrl::VaryRequest request = vrl::parse_vary(list_text(vary, "vary"));
  if (!holes.is_none()) {
    if (!request.diameters) throw vrl::OptionError("holes chooses diameters: it needs DTROU in vary");
    request.holes = vrl::parse_holes(list_text(holes, "holes"));
  }
  vrl::TuneSettings settings;
  settings.range = vrl::parse_range(py::isinstance<py::str>(range) ? range.cast<std::string>()
                                                                    : std::string(py::repr(py::float_(
                                                                          py::reinterpret_borrow<py::object>(range)))));
  if (restarts < 0) throw usage("restarts: " + std::to_string(restarts) + " (expected 0 or more)");
  settings.restarts = restarts;
  settings.keep_sweep = true;  // the page of the fit draws the sweeps
  settings.values = vrl::varied_values(request, p.d);
  Tuning t;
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
      py::object error = py::reinterpret_borrow<py::object>(error_type)(py::str(e.what()));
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
      .def_readonly("name", &vrl::NoteResult::name, "the note's name ('LA#')")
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
          "The description as text: the bytes it was read from, with each changed record among DTROU, VINT,\n"
          "DIAPAS and DCOL LCOL DLEMB0 SEMB written again as one line of shortest decimals (as vrl-tune writes),\n"
          "and each changed fingering row as its codes.\n"
          "Unchanged, it is the text read: its bytes are text().encode('utf-8', 'surrogateescape'). A change to any other record\n"
          "cannot be written and raises vrl.Error.")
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
      [](const PyDescription& d, int degree, bool sweep, py::object targets) {
        check_targets(targets);
        return evaluate_one(d, degree, sweep);
      },
      py::arg("d"), py::arg("degree") = 0, py::arg("sweep") = false, py::arg("targets") = py::none(),
      "The notes of d: every degree (degree <= 0), or that degree alone, evaluated as the all-degrees run\n"
      "evaluates it. sweep keeps each note's 100 swept samples (Note.sweep). targets: only None for now\n"
      "(each degree's tempered target); other targets come later. Raises vrl.Error for a degree above NTESS.");
  m.def("evaluate_many", &evaluate_many, py::arg("descriptions"), py::arg("degree") = 0, py::arg("threads") = 0,
        "Evaluates every description of the sequence on `threads` threads (0: every core) and returns\n"
        "(cents, sounding_hz): two float32 arrays of variants x notes, equal to the bit to evaluate() of\n"
        "each. Every description must give the same number of notes. A fault raises the vrl.Error of the\n"
        "first description (in order) that has one.");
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
            py::dict figures;
            for (const char* key : {"range", "varied", "notes", "summary", "values", "solve"}) figures[key] = all[key];
            return figures;
          },
          "the figures of vrl-tune --json as Python values (reals as float32, null as None): range, varied,\n"
          "notes (cents before and after, cents per percent), summary, values (before, after, change_percent),\n"
          "solve (iterations, evaluations, restarts, milliseconds)")
      .def(
          "json", [](const Tuning& t, const std::string& output) { return vrl::json_text(vrl::report_json(t.report(output))); },
          py::arg("output") = "vrl.tuned.dat", "The text vrl-tune --json writes for this fit and that output name.")
      .def(
          "html",
          [](const Tuning& t) {
            const PyDescription& tuned = t.description.cast<const PyDescription&>();
            return html_page(tuned.d, t.result.after, t.result.before, "vrl-tune " VRL_VERSION,
                             vrl::page_values(t.report("vrl.tuned.dat")));
          },
          "The page vrl-tune --html writes: the tuned description, with the notes before beside.");

  m.def("tune", &tune, py::arg("d"), py::arg("vary") = py::make_tuple("DTROU"), py::arg("holes") = py::none(),
        py::arg("range") = 2.0, py::arg("restarts") = 4,
        "Fits the values named by vary (DTROU, VINT, SEMB: a sequence or vrl-tune's comma list) of d so\n"
        "that every degree sounds at its target, as vrl-tune does. holes: the holes whose diameters move\n"
        "(a sequence of numbers from 1, or a list like '1,3-5'; None: every hole); range: each value stays\n"
        "within [v / range, v * range]; restarts: solves begun again at most while a note stays more than\n"
        "1 cent off. Returns a vrl.Tuning. Raises vrl.Error with vrl-tune's messages.");
#else
  m.def(
      "tune",
      [](py::args, py::kwargs) -> py::object {
        throw vrl::Error(vrl::Fault::kTune, "this vrl module was built without the tuner (-DVRL_BUILD_TUNE=OFF)");
      },
      "Not available: this module was built without the tuner (-DVRL_BUILD_TUNE=OFF).");
#endif
}
