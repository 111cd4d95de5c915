// The evaluation of one description or of many on every core, the
// described report and the HTML page.
#include "python/module.h"

namespace vrl_python {
// The notes of p against the plan's targets (the scale's when it has none).
std::vector<vrl::NoteResult> evaluate_one(const PyDescription& p, int degree, bool sweep, const vrl::TargetPlan& plan) {
  py::gil_scoped_release release;
  const vrl::EvaluationOptions keep{nullptr, sweep};
  if (!has_targets(plan)) return vrl::evaluate(p.d, degree, keep);
  return vrl::evaluate(p.d, vrl::resolve_targets(plan, p.d), degree, keep);
}

std::string html_page(const vrl::Description& d, const std::vector<vrl::NoteResult>& notes,
                      const std::vector<vrl::NoteResult>& before, const std::string& generator,
                      std::vector<vrl::PageValue> values, const std::string& targets) {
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
py::tuple evaluate_many(py::sequence descriptions, int degree, int threads, py::handle targets, py::handle temperament,
                        py::handle tonic) {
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
                with_targets ? vrl::evaluate(*ds[i], vrl::resolve_targets(plan, *ds[i]), degree)
                             : vrl::evaluate(*ds[i], degree);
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

void def_evaluate(py::module_& m) {
  m.def(
      "evaluate",
      [](const PyDescription& d, int degree, bool sweep, py::handle targets, py::handle temperament, py::handle tonic,
         py::handle air, const std::string& unit) {
        const vrl::TargetPlan plan = target_plan(targets, temperament, tonic);
        const std::optional<vrl::Air> played_in = air_of(air);
        if (!played_in) return evaluate_one(d, degree, sweep, plan);
        std::optional<vrl::LengthUnit> length = vrl::find_unit(unit);
        if (!length)
          throw usage("unit: " + vrl::quote_token(unit) + " is not a length unit (expected m, cm, mm or in)");
        PyDescription played = d;
        vrl::set_air(played.d, *played_in, *length);
        return evaluate_one(played, degree, sweep, plan);
      },
      py::arg("d"), py::arg("degree") = 0, py::arg("sweep") = false, py::arg("targets") = py::none(),
      py::arg("temperament") = py::none(), py::arg("tonic") = py::none(), py::arg("air") = py::none(),
      py::arg("unit") = "m",
      "The notes of d: every degree (degree <= 0), or that degree alone, evaluated as the all-degrees run\n"
      "evaluates it. sweep keeps each note's 100 swept samples (Note.sweep).\n"
      "targets: a vrl.Targets, or the path of a targets file (a str or os.PathLike is always a path; a\n"
      "text is read by vrl.Targets.from_text); temperament: 'equal', 'just', 'pythagorean', 'meantone',\n"
      "'werckmeister3', 'kirnberger3' or 'vallotti'; tonic: a note ('DO', 'F#'; default: degree 1's). As\n"
      "with vrl --targets --temperament --tonic, a degree the file names takes its target, the others the\n"
      "temperament's, else the scale's; each Note's target_used_hz, target_source, target_cents and weight\n"
      "are then the \"target\" of vrl --json. The other fields stay those of the chromatic scale.\n"
      "air: the air it is played in, as vrl --air takes it ('T=30,RH=90') or a dict {'T': 30, 'RH': 90,\n"
      "'CO2': 4, 'P': 101.325} (C, %, % by volume, kPa; the others 20 C, 0 %, 0.04 %, 101.325 kPa): RHO,\n"
      "GAMMA and PATM are those of that air, in unit ('m', 'cm', 'mm', 'in': the description's lengths).\n"
      "Raises vrl.Error for a degree above NTESS, and with vrl's messages for the targets.");
  m.def("evaluate_many", &evaluate_many, py::arg("descriptions"), py::arg("degree") = 0, py::arg("threads") = 0,
        py::arg("targets") = py::none(), py::arg("temperament") = py::none(), py::arg("tonic") = py::none(),
        "Evaluates every description of the sequence on `threads` threads (0: every core) and returns\n"
        "(cents, sounding_hz): two float32 arrays of variants x notes, equal to the bit to evaluate() of\n"
        "each; with targets (as evaluate takes them, resolved for each description) the cents are the\n"
        "notes' target_cents. Every description must give the same number of notes. A fault raises the\n"
        "vrl.Error of the first description (in order) that has one.");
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
}

}  // namespace vrl_python
