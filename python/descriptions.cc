// vrl.Description: the values by record name as numpy views that can be
// changed, and the text of a changed description.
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
      [member, name](PyDescription& p, py::handle v) { p.d.*member = checked_int(scalar_int(v, name), name); }, doc);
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

namespace {

// The values of the records after the title and the hole counts.
void def_values(py::class_<PyDescription>& description) {
  def_real(description, "RHO", &vrl::Description::RHO, "density of the air");
  def_real(description, "GAMMA", &vrl::Description::GAMMA, "ratio of specific heats");
  def_real(description, "PATM", &vrl::Description::PATM, "atmospheric pressure");
  description.def_property(
      "RESERVE",
      [](py::object self) {
        PyDescription& p = self.cast<PyDescription&>();
        return list_view(self, p.d.RESERVE.data(), 4);
      },
      [](PyDescription& p, py::handle v) {
        assign_reals(v, "RESERVE", {4}, "it holds 4 values", p.d.RESERVE.data(), 0);
      },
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
      [](PyDescription& p, py::handle v) {
        assign_ints(v, "KTROU", {p.d.NTROU}, holes_counts(p.d), p.d.KTROU.data(), 0);
      },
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
        return py::array_t<int>(
            {static_cast<py::ssize_t>(p.d.NTESS), static_cast<py::ssize_t>(p.d.NTROU)},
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
}

}  // namespace

void def_descriptions(py::module_& m) {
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
      .def_property_readonly(
          "name", [](const PyDescription& p) { return p.source->name; }, "the name the description was read under")
      .def_property_readonly(
          "title", [](const PyDescription& p) { return p.d.title; }, "the title line")
      .def_property_readonly(
          "LIGNE", [](const PyDescription& p) { return p.d.LIGNE; }, "the last title or comment line read")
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
