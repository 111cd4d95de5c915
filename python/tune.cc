// vrl.tune(): vrl-tune's request path from Python arguments, and
// vrl.Tuning, its outcome.
#include "python/module.h"

namespace vrl_python {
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

// One bound as --bound gives it, "NAME=LOW:HIGH", from a name with its low
// and high.
std::string bound_of(py::handle name, py::handle low, py::handle high) {
  if (!py::isinstance<py::str>(name)) throw usage("bounds: a value is named by a text ('DTROU(3)', 'VINT', 'SEMB')");
  return name.cast<std::string>() + "=" + number_text(low, "bounds") + ":" + number_text(high, "bounds");
}

std::vector<std::string> bounds_of(py::handle bounds) {
  std::vector<std::string> out;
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
      out.push_back(item.cast<std::string>());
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

// drills given as --drills takes them: a step in mm (a number, or a text
// that is one), or the path of a file of sizes (a text or os.PathLike).
bool drills_as_text(py::handle drills) { return is_number(drills) || path_of(drills).has_value(); }

std::string drills_text(py::handle drills) {
  if (is_number(drills)) return number_text(drills, "drills");
  return *path_of(drills);
}

// drills given as a sequence of sizes in mm, and what the report says of
// them.
vrl::DrillSizes drills_of(py::handle drills, vrl::LengthUnit unit, std::string& said) {
  if (!py::isinstance<py::sequence>(drills))
    throw usage("drills: expected a step in mm, a path or a sequence of sizes in mm");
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
  py::object description;       // the tuned vrl.Description
  std::string targets;          // what the notes are judged against, in words (the page's)
  std::optional<vrl::Air> air;  // air=, as vrl-tune --air

  // vrl-tune --json's document: the report, and the air of air=.
  vrl::Json document(const std::string& output) const {
    vrl::Json doc = vrl::report_json(report(output));
    if (air) doc["air"] = vrl::air_json(*air, unit);
    return doc;
  }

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
  py::handle air;
};

// vrl-tune's run without its files: the arguments taken in the order it
// takes its options, so that a fault is the one it reports.
Tuning tune(const PyDescription& p, const TuneArguments& a) {
  if (a.restarts < 0) throw usage("restarts: " + std::to_string(a.restarts) + " (expected 0 or more)");
  // The arguments as vrl-tune's texts, read by vrl-tune's own reading of
  // them; its messages name the options, put in Python's words on the way
  // out (errors.cc).
  vrl::TuneTexts texts;
  texts.vary = list_text(a.vary, "vary");
  if (!a.holes.is_none()) texts.holes = list_text(a.holes, "holes");
  texts.range = py::isinstance<py::str>(a.range)
                    ? a.range.cast<std::string>()
                    : std::string(py::repr(py::float_(py::reinterpret_borrow<py::object>(a.range))));
  texts.unit = optional_text(a.unit, "unit").value_or("m");
  texts.objective = optional_text(a.objective, "objective").value_or("rms");
  if (!a.min_diameter.is_none()) texts.min_diameter = number_text(a.min_diameter, "min_diameter");
  if (!a.max_diameter.is_none()) texts.max_diameter = number_text(a.max_diameter, "max_diameter");
  texts.bounds = bounds_of(a.bounds);
  const bool drills_listed = !a.drills.is_none() && !drills_as_text(a.drills);
  if (!a.drills.is_none() && !drills_listed) texts.drills = drills_text(a.drills);
  vrl::TuningAsked asked_options = vrl::tuning_asked(texts);
  vrl::TuneSettings settings = asked_options.settings;
  settings.restarts = a.restarts;
  settings.keep_sweep = true;  // the page of the fit draws the sweeps
  Tuning t;
  t.unit = asked_options.unit;
  t.objective = settings.objective;
  t.drills = asked_options.drills_text;
  if (drills_listed) settings.drills = drills_of(a.drills, t.unit, t.drills);
  // vrl-tune's request path: a description that no vessel flute has is
  // not fitted unless forced.
  // In the air of air= the description is fitted, and the tuned one
  // carries its RHO, GAMMA and PATM.
  const std::unique_ptr<vrl::Description> d = expanded(p);  // what the fit starts from, whatever changes p after
  t.air = air_of(a.air);
  if (t.air) vrl::set_air(*d, *t.air, t.unit);
  vrl::Request asked;
  asked.text = checked_text(p);
  asked.name = p.source->name;
  asked.description = d.get();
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
  t.targets = vrl::targets_text(asked.plan, *d);
  settings.values = vrl::varied_values(asked_options.request, *d);
  settings.limits =
      vrl::value_limits(settings.values, asked_options.min_mm, asked_options.max_mm, asked_options.bounds, t.unit);
  t.range = settings.range;
  t.input = p.source->name;
  auto tuned = std::make_unique<vrl::Description>(*d);
  {
    py::gil_scoped_release release;
    t.result = vrl::tune(*d, settings);
    for (std::size_t j = 0; j < t.result.varied.size(); ++j) {
      vrl::set_value(*tuned, t.result.varied[j], t.result.found[j]);
    }
  }
  t.description = py::cast(compact(p.source, *tuned));
  return t;
}
#endif

void def_tune(py::module_& m) {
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
      .def_property_readonly(
          "start", [](const Tuning& t) { return real_array(t.result.start); }, "the values before, float32 array")
      .def_property_readonly(
          "found", [](const Tuning& t) { return real_array(t.result.found); },
          "the values the fit ends with, float32 array")
      .def_property_readonly(
          "before", [](const Tuning& t) { return notes_list(t.result.before); },
          "every degree's Note with the start values")
      .def_property_readonly(
          "after", [](const Tuning& t) { return notes_list(t.result.after); },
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
            py::dict all = from_json(t.document("")).cast<py::dict>();
            PyDict_DelItemString(all.ptr(), "output");
            return all;
          },
          "the document of vrl-tune --json with the same options as Python values (reals as float32, null\n"
          "as None), but for the tuned file's name (output), which json() takes: program, version, input,\n"
          "range, unit, objective, varied, notes (targets, cents before and after, cents per percent),\n"
          "warnings (those a forced fit went through), summary, values (in the file's and the maker's units,\n"
          "bounds, at_bound), drills (None without drill sizes), solve (iterations, evaluations, restarts,\n"
          "milliseconds: the one figure that differs from run to run), and with air= the air (as vrl-tune\n"
          "--air --json gives it)")
      .def(
          "json", [](const Tuning& t, const std::string& output) { return vrl::json_text(t.document(output)); },
          py::arg("output") = "vrl.tuned.dat", "The text vrl-tune --json writes for this fit and that output name.")
      .def(
          "html",
          [](const Tuning& t) {
            const std::unique_ptr<vrl::Description> tuned = expanded(t.description.cast<const PyDescription&>());
            return html_page(*tuned, vrl::judged_against_targets(t.result.after),
                             vrl::judged_against_targets(t.result.before), "vrl-tune " VRL_VERSION,
                             vrl::page_values(t.report("vrl.tuned.dat")), t.targets);
          },
          "The page vrl-tune --html writes: the tuned description, with the notes before beside.");

  m.def(
      "tune",
      [](const PyDescription& d, py::handle vary, py::handle holes, py::handle range, py::handle restarts,
         py::handle objective, py::handle unit, py::handle min_diameter, py::handle max_diameter, py::handle bounds,
         py::handle drills, py::handle targets, py::handle temperament, py::handle tonic, bool force, py::handle air) {
        return tune(d, {vary, holes, range, int_argument(restarts, "restarts"), objective, unit, min_diameter,
                        max_diameter, bounds, drills, targets, temperament, tonic, force, air});
      },
      py::arg("d"), py::arg("vary") = py::make_tuple("DTROU"), py::arg("holes") = py::none(), py::arg("range") = 2.0,
      py::arg("restarts") = 4, py::arg("objective") = "rms", py::arg("unit") = "m",
      py::arg("min_diameter") = py::none(), py::arg("max_diameter") = py::none(), py::arg("bounds") = py::none(),
      py::arg("drills") = py::none(), py::arg("targets") = py::none(), py::arg("temperament") = py::none(),
      py::arg("tonic") = py::none(), py::arg("force") = false, py::arg("air") = py::none(),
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
      "vrl.Tuning. air: the air it is played in, as evaluate takes it (in unit): the fit is made in it and\n"
      "the tuned description carries its RHO, GAMMA and PATM, as vrl-tune --air. Raises vrl.Error with\n"
      "vrl-tune's messages, naming the arguments above where vrl-tune names its options (force=True for\n"
      "--force).");
#else
  m.def(
      "tune",
      [](py::args, py::kwargs) -> py::object {
        throw vrl::Error(vrl::Fault::kTune, "this vrl module was built without the tuner (-DVRL_BUILD_TUNE=OFF)");
      },
      "Not available: this module was built without the tuner (-DVRL_BUILD_TUNE=OFF).");
#endif
}

}  // namespace vrl_python
