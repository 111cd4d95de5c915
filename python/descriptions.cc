// vrl.Description: the values by record name as numpy views that can be
// changed, held in lists sized to the description's own holes and degrees
// and expanded into the engine's struct where it is evaluated, and the text
// of a changed description.
#include "python/module.h"

namespace vrl_python {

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

// An integer given from Python, as a long long; overflow is set to +1 or
// -1 (and the value to 0) for one beyond a long long.
long long scalar_int(py::handle value, const char* name, int& overflow) {
  if (!PyIndex_Check(value.ptr())) {
    throw invalid(std::string(name) + ": expected an integer, got " +
                  std::string(py::str(py::type::of(value).attr("__name__"))));
  }
  const py::int_ number(py::reinterpret_borrow<py::object>(value));
  const long long v = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
  return overflow != 0 ? 0 : v;
}

// The digits of an integer given from Python, whatever its size.
std::string int_digits(py::handle value) {
  return py::str(py::int_(py::reinterpret_borrow<py::object>(value))).cast<std::string>();
}

int int_value(py::handle value, const char* name) {
  int overflow = 0;
  const long long v = scalar_int(value, name, overflow);
  if (overflow != 0) throw invalid(std::string(name) + ": " + int_digits(value) + " is beyond an int");
  return checked_int(v, name);
}

int int_argument(py::handle value, const char* name) {
  if (!PyIndex_Check(value.ptr())) {
    throw usage(std::string(name) + ": expected an integer, got " +
                std::string(py::str(py::type::of(value).attr("__name__"))));
  }
  int overflow = 0;
  const long long v = scalar_int(value, name, overflow);
  if (overflow != 0 || v < INT_MIN || v > INT_MAX) {
    throw usage(std::string(name) + ": " + int_digits(value) + " is beyond an int");
  }
  return static_cast<int>(v);
}

// A count of the description, held within the library's capacity: the
// message of a count beyond it is the one evaluate gives.
int count(py::handle value, const char* name, int capacity, const char* what) {
  int overflow = 0;
  const long long v = scalar_int(value, name, overflow);
  if (v < 0 || overflow < 0) {
    throw invalid(std::string(name) + " = " + int_digits(value) + ": a count cannot be negative");
  }
  if (v > capacity || overflow > 0) {
    throw invalid(std::string("too many ") + what + ": " + name + " = " + int_digits(value) + " (at most " +
                  std::to_string(capacity) + ")");
  }
  return static_cast<int>(v);
}

// --- The compact storage and the engine's struct.

void PyDescription::hold(int holes, int degrees) {
  holes = std::clamp(holes, 0, vrl::kMaxHoles);
  degrees = std::clamp(degrees, 0, vrl::kMaxDegrees);
  for (Buffer<float>* list : {&DTROU, &LBRUTE, &RREF}) list->hold(static_cast<std::size_t>(holes));
  KTROU.hold(static_cast<std::size_t>(holes));
  const int rows = stride > 0 ? static_cast<int>(DOIGTE.size()) / stride : 0;
  if (holes <= stride && degrees <= rows) return;
  const int new_stride = std::max(stride, holes);
  const int new_rows = std::max(rows, degrees);
  Buffer<int> grown(std::vector<int>(std::max<std::size_t>(1, static_cast<std::size_t>(new_stride) * new_rows)));
  for (int i = 0; i < rows; ++i)
    std::copy_n(&code(i, 0), stride, grown.data() + static_cast<std::size_t>(i) * new_stride);
  DOIGTE = std::move(grown);
  stride = new_stride;
}

namespace {

Scalars scalars_of(const vrl::Description& d) {
  return Scalars{d.RHO,    d.GAMMA, d.PATM, d.RESERVE, d.VINT, d.NTROU,  d.DIAPAS, d.NTESS,
                 d.IDECAL, d.DCOL,  d.LCOL, d.DLEMB0,  d.SEMB, d.IANCHE, d.GAIN,   d.PHASE,
                 d.BJET,   d.LJET,  d.KJET, d.HJET,    d.VJET, d.DVJET,  d.LEVRES, d.PAREMB};
}

void put_scalars(const Scalars& s, vrl::Description& d) {
  d.RHO = s.RHO;
  d.GAMMA = s.GAMMA;
  d.PATM = s.PATM;
  d.RESERVE = s.RESERVE;
  d.VINT = s.VINT;
  d.NTROU = s.NTROU;
  d.DIAPAS = s.DIAPAS;
  d.NTESS = s.NTESS;
  d.IDECAL = s.IDECAL;
  d.DCOL = s.DCOL;
  d.LCOL = s.LCOL;
  d.DLEMB0 = s.DLEMB0;
  d.SEMB = s.SEMB;
  d.IANCHE = s.IANCHE;
  d.GAIN = s.GAIN;
  d.PHASE = s.PHASE;
  d.BJET = s.BJET;
  d.LJET = s.LJET;
  d.KJET = s.KJET;
  d.HJET = s.HJET;
  d.VJET = s.VJET;
  d.DVJET = s.DVJET;
  d.LEVRES = s.LEVRES;
  d.PAREMB = s.PAREMB;
}

}  // namespace

void expand(const PyDescription& p, vrl::Description& d) {
  put_scalars(p.s, d);
  std::copy_n(p.DTROU.data(), p.DTROU.size(), d.DTROU.begin());
  std::copy_n(p.LBRUTE.data(), p.LBRUTE.size(), d.LBRUTE.begin());
  std::copy_n(p.RREF.data(), p.RREF.size(), d.RREF.begin());
  std::copy_n(p.KTROU.data(), p.KTROU.size(), d.KTROU.begin());
  const int rows = p.stride > 0 ? static_cast<int>(p.DOIGTE.size()) / p.stride : 0;
  for (int i = 0; i < rows; ++i) std::copy_n(&p.code(i, 0), p.stride, d.DOIGTE[static_cast<std::size_t>(i)].begin());
}

std::unique_ptr<vrl::Description> expanded(const PyDescription& p) {
  auto d = std::make_unique<vrl::Description>(p.source->original);
  expand(p, *d);
  return d;
}

PyDescription compact(std::shared_ptr<const Source> source, const vrl::Description& d) {
  PyDescription p;
  p.source = std::move(source);
  p.s = scalars_of(d);
  p.hold(d.NTROU, d.NTESS);
  std::copy_n(d.DTROU.begin(), p.DTROU.size(), p.DTROU.data());
  std::copy_n(d.LBRUTE.begin(), p.LBRUTE.size(), p.LBRUTE.data());
  std::copy_n(d.RREF.begin(), p.RREF.size(), p.RREF.data());
  std::copy_n(d.KTROU.begin(), p.KTROU.size(), p.KTROU.data());
  const int rows = p.stride > 0 ? static_cast<int>(p.DOIGTE.size()) / p.stride : 0;
  for (int i = 0; i < rows; ++i) std::copy_n(d.DOIGTE[static_cast<std::size_t>(i)].begin(), p.stride, &p.code(i, 0));
  return p;
}

namespace {

// Copies the values of staged into the memory dest shows (a view of a
// description, of any strides), element by element, with the interpreter
// lock held: the change is whole before any snapshot can see it.
void put_values(py::array dest, const py::array& staged) {
  if (dest.ndim() != staged.ndim() || dest.itemsize() != staged.itemsize() || !dest.writeable()) {
    throw usage("a view of a description: cannot take these values");
  }
  for (py::ssize_t k = 0; k < dest.ndim(); ++k) {
    if (dest.shape(k) != staged.shape(k)) throw usage("a view of a description: cannot take these values");
  }
  auto c = py::array::ensure(staged, py::array::c_style);
  const auto* from = static_cast<const char*>(c.data());
  auto* base = static_cast<char*>(dest.mutable_data());
  const auto item = static_cast<std::size_t>(dest.itemsize());
  std::vector<py::ssize_t> index(static_cast<std::size_t>(dest.ndim()), 0);
  for (py::ssize_t n = 0; n < dest.size(); ++n) {
    py::ssize_t offset = 0;
    for (py::ssize_t k = 0; k < dest.ndim(); ++k) offset += index[static_cast<std::size_t>(k)] * dest.strides(k);
    std::memcpy(base + offset, from + static_cast<std::size_t>(n) * item, item);
    for (py::ssize_t k = dest.ndim() - 1; k >= 0; --k) {
      if (++index[static_cast<std::size_t>(k)] < dest.shape(k)) break;
      index[static_cast<std::size_t>(k)] = 0;
    }
  }
}

// The type of a description's list views: a numpy array whose item
// assignments and in-place operators are made on a copy and put back whole
// by put_values, since numpy itself copies without the interpreter lock.
constexpr const char* kListViewSource = R"(
import numpy

class ListView(numpy.ndarray):
    """A view of a description's list: d.DTROU[2] = 0.005 changes d. Each item assignment and
    in-place operator is made whole, as one change another thread's evaluation sees or not."""

    def __setitem__(self, key, value):
        staged = numpy.array(self)
        staged[key] = value
        put_values(self, staged)

    def __repr__(self):
        return repr(numpy.asarray(self))


def _in_place(name):
    def operator(self, other):
        staged = numpy.array(self)
        staged = getattr(staged, name)(other)
        put_values(self, staged)
        return self
    operator.__name__ = name
    return operator


for _name in ("__iadd__", "__isub__", "__imul__", "__itruediv__", "__ifloordiv__", "__imod__", "__ipow__",
              "__iand__", "__ior__", "__ixor__", "__ilshift__", "__irshift__", "__imatmul__"):
    setattr(ListView, _name, _in_place(_name))
)";

py::object& list_view_type() {
  static py::object* type = [] {
    py::dict scope;
    scope["put_values"] = py::cpp_function(&put_values);
    py::exec(kListViewSource, scope);
    return new py::object(scope["ListView"]);
  }();
  return *type;
}

// A numpy view of a buffer's memory, which it keeps alive.
template <typename T>
py::array view_of(const Buffer<T>& buffer, std::vector<py::ssize_t> shape, std::vector<py::ssize_t> strides) {
  auto* owner = new std::shared_ptr<std::vector<T>>(buffer.owner());
  py::capsule keep(owner, [](void* o) { delete static_cast<std::shared_ptr<std::vector<T>>*>(o); });
  py::array plain = py::array_t<T>(std::move(shape), std::move(strides), buffer.data(), keep);
  return plain.attr("view")(list_view_type());
}

template <typename T>
py::array list_view(const Buffer<T>& buffer, int n) {
  return view_of(buffer, {static_cast<py::ssize_t>(std::max(n, 0))}, {static_cast<py::ssize_t>(sizeof(T))});
}

std::string holes_counts(const PyDescription& p) { return "NTROU is " + std::to_string(p.s.NTROU); }

void def_hole_reals(py::class_<PyDescription>& c, const char* name, Buffer<float> PyDescription::*member,
                    const char* doc) {
  c.def_property(
      name, [member](const PyDescription& p) { return list_view(p.*member, p.s.NTROU); },
      [member, name](PyDescription& p, py::handle v) {
        assign_reals(v, name, {p.s.NTROU}, holes_counts(p), (p.*member).data(), 0);
      },
      doc);
}

void def_real(py::class_<PyDescription>& c, const char* name, float Scalars::*member, const char* doc) {
  c.def_property(
      name, [member](const PyDescription& p) { return real(p.s.*member); },
      [member, name](PyDescription& p, py::handle v) { p.s.*member = scalar_real(v, name); }, doc);
}

void def_int(py::class_<PyDescription>& c, const char* name, int Scalars::*member, const char* doc) {
  c.def_property(
      name, [member](const PyDescription& p) { return p.s.*member; },
      [member, name](PyDescription& p, py::handle v) { p.s.*member = int_value(v, name); }, doc);
}

}  // namespace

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
  const std::unique_ptr<vrl::Description> d = expanded(p);
  if (const char* record = unwritable_change(p.source->original, *d)) {
    throw vrl::Error(vrl::Fault::kUsage, p.source->name, 0,
                     std::string("cannot be written again: ") + record +
                         " was changed, and only the real values and the fingering rows are written again");
  }
  return vrl::rewrite_description(p.source->text, p.source->original, *d);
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
  return compact(source, source->original);
}

// The file read as the programs read their input: bounded, a line too
// long refused at its line.
std::string read_file(const std::string& name) {
  py::gil_scoped_release release;
  return vrl::read_input_file(name);
}

namespace {

// The values of the records after the title and the hole counts.
void def_values(py::class_<PyDescription>& description) {
  def_real(description, "RHO", &Scalars::RHO, "density of the air");
  def_real(description, "GAMMA", &Scalars::GAMMA, "ratio of specific heats");
  def_real(description, "PATM", &Scalars::PATM, "atmospheric pressure");
  description.def_property(
      "RESERVE",
      [](py::object self) {
        PyDescription& p = self.cast<PyDescription&>();
        py::array plain =
            py::array_t<float>({py::ssize_t{4}}, {static_cast<py::ssize_t>(sizeof(float))}, p.s.RESERVE.data(), self);
        return plain.attr("view")(list_view_type());
      },
      [](PyDescription& p, py::handle v) {
        assign_reals(v, "RESERVE", {4}, "it holds 4 values", p.s.RESERVE.data(), 0);
      },
      "the four further values of the air record (used by nothing), float32 array");
  def_real(description, "VINT", &Scalars::VINT, "inner volume of the vessel");
  description.def_property(
      "NTROU", [](const PyDescription& p) { return p.s.NTROU; },
      [](PyDescription& p, py::handle v) {
        const int holes = count(v, "NTROU", vrl::kMaxHoles, "holes");
        p.hold(holes, p.s.NTESS);
        p.s.NTROU = holes;
      },
      "number of finger holes (0 to MAX_HOLES); the hole lists follow it");
  def_hole_reals(description, "DTROU", &PyDescription::DTROU, "diameter of each hole, float32 array");
  def_hole_reals(description, "LBRUTE", &PyDescription::LBRUTE, "geometric length of each hole, float32 array");
  def_hole_reals(description, "RREF", &PyDescription::RREF, "reference length of each hole, float32 array");
  description.def_property(
      "KTROU", [](const PyDescription& p) { return list_view(p.KTROU, p.s.NTROU); },
      [](PyDescription& p, py::handle v) { assign_ints(v, "KTROU", {p.s.NTROU}, holes_counts(p), p.KTROU.data(), 0); },
      "correction class of each hole, int32 array");
  def_real(description, "DIAPAS", &Scalars::DIAPAS, "frequency of LA, in hertz");
  description.def_property(
      "NTESS", [](const PyDescription& p) { return p.s.NTESS; },
      [](PyDescription& p, py::handle v) {
        const int degrees = count(v, "NTESS", vrl::kMaxDegrees, "degrees");
        p.hold(p.s.NTROU, degrees);
        p.s.NTESS = degrees;
      },
      "degrees of the scale (0 to MAX_DEGREES); DOIGTE's rows follow it");
  def_int(description, "IDECAL", &Scalars::IDECAL, "semitone steps from degree 1 up to the reference LA");
  description.def_property(
      "DOIGTE",
      [](const PyDescription& p) {
        return view_of(p.DOIGTE, {std::max(p.s.NTESS, 0), std::max(p.s.NTROU, 0)},
                       {static_cast<py::ssize_t>(p.stride * sizeof(int)), static_cast<py::ssize_t>(sizeof(int))});
      },
      [](PyDescription& p, py::handle v) {
        assign_ints(v, "DOIGTE", {p.s.NTESS, p.s.NTROU},
                    "NTESS x NTROU is " + std::to_string(p.s.NTESS) + " x " + std::to_string(p.s.NTROU),
                    p.DOIGTE.data(), static_cast<std::size_t>(p.stride));
      },
      "the fingering, int32 array NTESS x NTROU: row = degree, 0 open, 1 closed");
  def_real(description, "DCOL", &Scalars::DCOL, "diameter of the embouchure neck");
  def_real(description, "LCOL", &Scalars::LCOL, "length of the embouchure neck");
  def_real(description, "DLEMB0", &Scalars::DLEMB0, "fixed term of the embouchure correction");
  def_real(description, "SEMB", &Scalars::SEMB, "area of the window (embouchure)");
  def_int(description, "IANCHE", &Scalars::IANCHE, "1: reed excitation; any other value: air jet");
  def_real(description, "GAIN", &Scalars::GAIN, "magnitude of the coupling factor");
  def_real(description, "PHASE", &Scalars::PHASE, "phase of the coupling factor, radians");
  def_real(description, "BJET", &Scalars::BJET, "excitation oscillator: BJET");
  def_real(description, "LJET", &Scalars::LJET, "excitation oscillator: LJET");
  def_real(description, "KJET", &Scalars::KJET, "excitation oscillator: KJET");
  def_real(description, "HJET", &Scalars::HJET, "excitation oscillator: HJET");
  def_real(description, "VJET", &Scalars::VJET, "excitation oscillator: VJET");
  def_real(description, "DVJET", &Scalars::DVJET, "excitation oscillator: DVJET");
  def_real(description, "LEVRES", &Scalars::LEVRES, "change of the embouchure parameter per degree");
  def_real(description, "PAREMB", &Scalars::PAREMB, "embouchure parameter at the middle of the scale");
  description.def("__repr__", [](const PyDescription& p) {
    return "<vrl.Description " + std::string(py::repr(as_str(p.source->name))) + ": " + std::to_string(p.s.NTROU) +
           " holes, " + std::to_string(p.s.NTESS) + " degrees>";
  });
}

}  // namespace

void def_descriptions(py::module_& m) {
  py::class_<PyDescription> description(
      m, "Description",
      "An instrument description. Values are read and set by their record names: list records as numpy\n"
      "arrays (float32, or int32 for KTROU and DOIGTE) sized to NTROU, and DOIGTE as NTESS x NTROU; the\n"
      "arrays are views, so d.DTROU[2] = 0.005 changes the description. An assignment is checked (shape,\n"
      "type, capacities) and refused with vrl.Error. Reals are single precision in the description's own\n"
      "units. Its memory follows its own holes and degrees. evaluate, evaluate_many, tune and the other\n"
      "functions work on the values it holds when they are called: a change made meanwhile by another\n"
      "thread is seen wholly or not at all. (numpy may copy a large array, some hundreds of values,\n"
      "without the interpreter lock: assign a large DOIGTE whole, d.DOIGTE = rows, rather than through\n"
      "d.DOIGTE[:], while another thread evaluates d.) Growing NTROU or NTESS beyond the most they have held gives "
      "the\n"
      "lists new memory: a view taken before then no longer shows the description.");
  description
      .def_static(
          "from_file",
          [](py::handle path) {
            const std::optional<std::string> name = path_of(path);
            if (!name) throw usage("Description.from_file: expected a path");
            return from_text(read_file(*name), *name);
          },
          py::arg("path"), "Reads the description file at path (a str or os.PathLike); faults name the file as given.")
      .def_static(
          "from_text", [](py::handle text, const std::string& name) { return from_text(as_bytes(text), name); },
          py::arg("text"), py::arg("name") = "vrl.dat",
          "Reads a description from its whole text (str or bytes); name stands for the stream in messages.")
      .def_property_readonly(
          "name", [](const PyDescription& p) { return as_str(p.source->name); },
          "the name the description was read under")
      .def_property_readonly(
          "title", [](const PyDescription& p) { return p.source->original.title; }, "the title line")
      .def_property_readonly(
          "LIGNE", [](const PyDescription& p) { return p.source->original.LIGNE; },
          "the last title or comment line read")
      .def(
          "copy", [](const PyDescription& p) { return p; },
          "An independent copy: changing one leaves the other as it was.")
      .def("__copy__", [](const PyDescription& p) { return p; })
      .def(
          "__deepcopy__", [](const PyDescription& p, py::handle) { return p; }, py::arg("memo"))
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

  def_values(description);
}

}  // namespace vrl_python
