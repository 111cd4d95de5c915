// Targets and plausibility: vrl.Targets, the plan of targets=,
// temperament= and tonic=, vrl.PlausibilityWarning and plausibility().
#include "python/module.h"

namespace vrl_python {

// --- Targets.

PyTargets targets_from_text(std::string text, const std::string& name) {
  py::gil_scoped_release release;
  return PyTargets{vrl::load_targets(std::string_view(text), name)};
}

// The path of a str or os.PathLike argument, as the file system takes it.
// A name that is not UTF-8 comes as os.listdir gives it (its other bytes
// as surrogates) and goes back to those bytes, as os.fsencode makes them.
std::optional<std::string> path_of(py::handle value) {
  if (!py::isinstance<py::str>(value) && !py::hasattr(value, "__fspath__")) return std::nullopt;
  return py::module_::import("os").attr("fsencode")(value).cast<std::string>();  // bytes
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
  const vrl::LengthUnit unit = vrl::parse_unit(name);  // the programs' one parser of --unit
  return {vrl::mm_per_unit(unit) / 1000.0, vrl::unit_name(unit)};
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
  const std::unique_ptr<vrl::Description> d = expanded(p);
  py::gil_scoped_release release;
  vrl::check_description(*d);
  return vrl::plausibility_warnings(*d, text, vrl::evaluate(*d, 0, {}), unit);
}

void def_targets(py::module_& m) {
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
      .def_property_readonly(
          "name", [](const PyTargets& t) { return as_str(t.file.name); }, "the name read under")
      .def(
          "__len__", [](const PyTargets& t) { return t.file.rows.size(); }, "the number of rows (degrees named)")
      .def("__repr__", [](const PyTargets& t) {
        return "<vrl.Targets " + std::string(py::repr(as_str(t.file.name))) + ": " +
               std::to_string(t.file.rows.size()) + " rows>";
      });

  py::class_<PyWarning>(m, "PlausibilityWarning",
                        "What the plausibility checks find implausible in a description, at a line of its text.\n"
                        "str(w) is the line vrl prints after 'vrl: warning: '.")
      .def_readonly("file", &PyWarning::file, "the description's name")
      .def_property_readonly(
          "line", [](const PyWarning& w) { return w.warning.line; }, "the line, from 1")
      .def_property_readonly(
          "message", [](const PyWarning& w) { return w.warning.message; },
          "what is implausible, without the file and line")
      .def("__str__", [](const PyWarning& w) { return vrl::warning_line(w.file, w.warning); })
      .def("__repr__",
           [](const PyWarning& w) {
             return "<vrl.PlausibilityWarning " + std::string(py::repr(py::str(vrl::warning_line(w.file, w.warning)))) +
                    ">";
           })
      .def("__eq__", [](const PyWarning& a, const PyWarning& b) {
        return a.file == b.file && a.warning.line == b.warning.line && a.warning.message == b.warning.message;
      });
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
}

}  // namespace vrl_python
