// The notes as Python sees them: vrl.Note, its sweep as a float32 array,
// and a JSON document as Python values.
#include "python/module.h"

namespace vrl_python {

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
    case vrl::Json::value_t::null:
      return py::none();
    case vrl::Json::value_t::boolean:
      return py::bool_(j.get<bool>());
    case vrl::Json::value_t::number_integer:
      return py::int_(j.get<std::int64_t>());
    case vrl::Json::value_t::number_unsigned:
      return py::int_(j.get<std::uint64_t>());
    case vrl::Json::value_t::number_float:
      return real(j.get<float>());
    case vrl::Json::value_t::string:
      return py::str(j.get<std::string>());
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
    default:
      return py::none();
  }
}

py::list notes_list(const std::vector<vrl::NoteResult>& notes) {
  py::list list;
  for (const vrl::NoteResult& n : notes) list.append(py::cast(n));
  return list;
}

void def_notes(py::module_& m) {
  py::class_<vrl::NoteResult>(m, "Note",
                              "One note's outcome, with the fields of vrl --json; every real as the float32 "
                              "the model stored\n(NaN where the JSON has null).")
      .def_readonly("degree", &vrl::NoteResult::degree, "the degree, from 1")
      .def_property_readonly(
          "name", [](const vrl::NoteResult& n) { return vrl::target_note_name(n); },
          "the name of the note aimed at ('LA#'), as vrl --json names it: with targets, the "
          "equal-tempered note nearest the target")
      .def_readonly("scale_name", &vrl::NoteResult::name, "the scale's name of the degree (its chromatic note)")
      .def_property_readonly(
          "oref", [](const vrl::NoteResult& n) { return real(n.OREF); }, "target angular frequency OREF (rad/s)")
      .def_property_readonly(
          "otube", [](const vrl::NoteResult& n) { return real(n.OTUBE); },
          "sounding angular frequency OTUBE (rad/s); NaN: no mode")
      .def_property_readonly(
          "target_hz", [](const vrl::NoteResult& n) { return real(n.target_hz()); }, "target frequency (Hz)")
      .def_property_readonly(
          "sounding_hz", [](const vrl::NoteResult& n) { return real(n.sounding_hz()); },
          "sounding frequency (Hz); NaN: no mode")
      .def_property_readonly(
          "cents", [](const vrl::NoteResult& n) { return real(n.CENTS); },
          "CENTS: the deviation from target_hz, the scale's equal-tempered degree, in cents, positive "
          "sharp; NaN: no mode (against the targets given: target_cents)")
      .def_property_readonly(
          "sjus", [](const vrl::NoteResult& n) { return real(n.SJUS); }, "|OTUBE - OREF| / OREF")
      .def_property_readonly(
          "dlemb", [](const vrl::NoteResult& n) { return real(n.DLEMB); }, "embouchure correction DLEMB")
      .def_property_readonly(
          "lemb", [](const vrl::NoteResult& n) { return real(n.LEMB); }, "window plug length LEMB")
      .def_property_readonly(
          "zeros", [](const vrl::NoteResult& n) { return real_array(n.zeros); },
          "the zeros of the reactance found (rad/s), float32 array")
      .def_property_readonly(
          "target_used_hz", [](const vrl::NoteResult& n) { return real(n.target_used_hz); },
          "the target the note is judged against (Hz): target_hz without targets")
      .def_property_readonly(
          "target_source",
          [](const vrl::NoteResult& n) { return std::string(vrl::target_source_name(n.target_source)); },
          "where target_used_hz comes from: 'scale', 'file' or 'temperament'")
      .def_property_readonly(
          "target_cents", [](const vrl::NoteResult& n) { return real(n.cents_used()); },
          "the sounding frequency against target_used_hz in cents: cents without targets; NaN: no mode")
      .def_property_readonly(
          "weight", [](const vrl::NoteResult& n) { return real(n.weight); },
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
            d["sounding_hz"] = real(n.described.sounding_hz());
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
          "warning",
          [](const vrl::NoteResult& n) -> py::object {
            const char* w = vrl::warning_name(n.warning);
            return w ? py::object(py::str(w)) : py::object(py::none());
          },
          "None, 'target_below_first_mode', 'target_above_last_mode' or 'no_mode'")
      .def_property_readonly(
          "open",
          [](const vrl::NoteResult& n) {
            py::array_t<bool> a(static_cast<py::ssize_t>(n.open.size()));
            for (std::size_t i = 0; i < n.open.size(); ++i) a.mutable_data()[i] = n.open[i];
            return a;
          },
          "per hole, True when its fingering code is 0 (bool array)")
      .def_property_readonly(
          "lcorrige", [](const vrl::NoteResult& n) { return real_array(n.LCORRIGE); },
          "per hole, its corrected length LCORRIGE, float32 array")
      .def_property_readonly(
          "sweep",
          [](const vrl::NoteResult& n) -> py::object {
            if (n.sweep.empty()) return py::none();
            return sweep_array(n);
          },
          "the swept samples as a float32 array of rows (omega, react), or None when not kept")
      .def("__repr__", [](const vrl::NoteResult& n) {
        return "<vrl.Note " + std::to_string(n.degree) + " " + vrl::target_note_name(n) + ": " +
               std::string(py::repr(real(n.cents_used()))) + " cents>";
      });
}

}  // namespace vrl_python
