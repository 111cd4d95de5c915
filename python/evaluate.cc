// The evaluation of one description, of many or of N variants of one on
// every core (each from a snapshot taken with the interpreter lock held),
// the described report and the HTML page.
#include "python/module.h"

#include "engine/note_loop.h"

namespace vrl_python {
// The notes of p against the plan's targets (the scale's when it has none).
// The values are those p holds when it is called (taken with the
// interpreter lock held): another thread's change is seen wholly or not at
// all.
std::vector<vrl::NoteResult> evaluate_one(const PyDescription& p, int degree, bool sweep, const vrl::TargetPlan& plan) {
  const std::unique_ptr<vrl::Description> d = expanded(p);
  py::gil_scoped_release release;
  const vrl::EvaluationOptions keep{nullptr, sweep};
  if (!has_targets(plan)) return vrl::evaluate(*d, degree, keep);
  return vrl::evaluate(*d, vrl::resolve_targets(plan, *d), degree, keep);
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

// The engine's struct of the descriptions a thread evaluates one after
// another: made again from a description's source only when the source
// changes, else written over with the values (the entries past the counts
// then being another description's, which the engine does not read).
class Expansion {
 public:
  const vrl::Description& of(const PyDescription& p) {
    if (p.source.get() != source_) {
      d_ = std::make_unique<vrl::Description>(p.source->original);
      source_ = p.source.get();
    }
    expand(p, *d_);
    return *d_;
  }

 private:
  const Source* source_ = nullptr;
  std::unique_ptr<vrl::Description> d_;
};

// A chunk of variants small enough that every thread keeps busy to the
// end, large enough that taking one costs nothing.
long chunk_of(std::size_t n, int threads) {
  return std::clamp(static_cast<long>(n) / (static_cast<long>(threads) * 16), 1L, 256L);
}

// Many descriptions evaluated on threads of their own, each result written
// in its row: the same numbers as one evaluate after another. Each
// description is copied (a snapshot, taken with the interpreter lock held)
// before the threads start. The cents are those against the plan's
// targets, resolved for each description.
py::tuple evaluate_many(py::sequence descriptions, py::handle degree_argument, py::handle threads_argument,
                        py::handle targets, py::handle temperament, py::handle tonic) {
  const int degree = int_argument(degree_argument, "degree");
  const int threads = int_argument(threads_argument, "threads");
  if (threads < 0) throw usage("threads: " + std::to_string(threads) + " (0: every core)");
  const vrl::TargetPlan plan = target_plan(targets, temperament, tonic);
  const bool with_targets = has_targets(plan);
  std::vector<PyDescription> ds;
  for (py::handle item : descriptions) {
    if (!py::isinstance<PyDescription>(item)) {
      throw usage("evaluate_many: item " + std::to_string(ds.size()) + " is not a vrl.Description");
    }
    ds.push_back(item.cast<const PyDescription&>());
  }
  const std::size_t n = ds.size();
  std::size_t notes = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t count = degree > 0 ? 1 : static_cast<std::size_t>(std::max(ds[i].s.NTESS, 0));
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
    const int workers = vrl::thread_count(threads);
    vrl::share_out(workers, static_cast<long>(n), chunk_of(n, workers), [&]() -> vrl::ChunkWork {
      auto expansion = std::make_shared<Expansion>();
      return [&, expansion](long first, long last) {
        for (auto i = static_cast<std::size_t>(first); i < static_cast<std::size_t>(last); ++i) {
          try {
            const vrl::Description& d = expansion->of(ds[i]);
            const std::vector<vrl::NoteResult> results =
                with_targets ? vrl::evaluate(d, vrl::resolve_targets(plan, d), degree) : vrl::evaluate(d, degree);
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

// --- Variants of one description.

// The outcome of evaluate_many(base, values): per variant (rows) and note
// (columns), the cents, the sounding frequency and the warning's code.
struct Variants {
  py::array cents, sounding_hz, warning, degrees;
};

// The names of the warning codes, by code (ModeWarning's order).
py::tuple warning_names() {
  return py::make_tuple(py::none(), vrl::warning_name(vrl::ModeWarning::kBelowFirstMode),
                        vrl::warning_name(vrl::ModeWarning::kAboveLastMode),
                        vrl::warning_name(vrl::ModeWarning::kNoMode));
}

// One record that varies: its values for every variant, in the
// description's float32 or int32, and where they go in the engine's struct.
struct Varied {
  std::string name;
  py::object held;  // the converted array, kept for the threads
  const float* reals = nullptr;
  const int* ints = nullptr;
  std::size_t per = 1;  // values per variant
  float vrl::Description::*real = nullptr;
  int vrl::Description::*integer = nullptr;
  std::array<float, vrl::kMaxHoles> vrl::Description::*real_list = nullptr;
  std::array<int, vrl::kMaxHoles> vrl::Description::*int_list = nullptr;
  bool fingering = false;
  // For a list, the NTROU (and for DOIGTE the NTESS) of base its shape was
  // checked against: the snapshot evaluated must have the same (reading
  // the values may run Python code that changes base).
  std::optional<int> holes, degrees;

  // Writes variant i's values into d (holes and degrees as d has them).
  void put(std::size_t i, vrl::Description& d) const {
    if (real != nullptr) {
      d.*real = reals[i];
    } else if (integer != nullptr) {
      d.*integer = ints[i];
    } else if (real_list != nullptr) {
      std::copy_n(reals + i * per, per, (d.*real_list).begin());
    } else if (int_list != nullptr) {
      std::copy_n(ints + i * per, per, (d.*int_list).begin());
    } else if (fingering) {
      const std::size_t holes = static_cast<std::size_t>(std::max(d.NTROU, 0));
      for (std::size_t k = 0; holes > 0 && k < per / holes; ++k) {
        std::copy_n(ints + i * per + k * holes, holes, d.DOIGTE[k].begin());
      }
    }
  }
};

struct RealRecord {
  const char* name;
  float vrl::Description::*member;
};
constexpr RealRecord kVariedReals[] = {
    {"RHO", &vrl::Description::RHO},       {"GAMMA", &vrl::Description::GAMMA},   {"PATM", &vrl::Description::PATM},
    {"VINT", &vrl::Description::VINT},     {"DIAPAS", &vrl::Description::DIAPAS}, {"DCOL", &vrl::Description::DCOL},
    {"LCOL", &vrl::Description::LCOL},     {"DLEMB0", &vrl::Description::DLEMB0}, {"SEMB", &vrl::Description::SEMB},
    {"GAIN", &vrl::Description::GAIN},     {"PHASE", &vrl::Description::PHASE},   {"BJET", &vrl::Description::BJET},
    {"LJET", &vrl::Description::LJET},     {"KJET", &vrl::Description::KJET},     {"HJET", &vrl::Description::HJET},
    {"VJET", &vrl::Description::VJET},     {"DVJET", &vrl::Description::DVJET},   {"LEVRES", &vrl::Description::LEVRES},
    {"PAREMB", &vrl::Description::PAREMB},
};
constexpr const char* kVariedNames =
    "DTROU, LBRUTE, RREF, KTROU, DOIGTE, VINT, SEMB, DCOL, LCOL, DLEMB0, DIAPAS, IDECAL, IANCHE, GAIN, PHASE, BJET, "
    "LJET, KJET, HJET, VJET, DVJET, LEVRES, PAREMB, RHO, GAMMA, PATM";

std::string shape_text(const py::array& a) {
  if (a.ndim() == 0) return "a single value";
  std::string got;
  for (py::ssize_t k = 0; k < a.ndim(); ++k) got += (k ? " x " : "") + std::to_string(a.shape(k));
  return got;
}

// a as a C-contiguous array of T: a itself when it is one, else a copy. A
// copy numpy cannot make (a broadcast array of more values than the
// memory holds) raises numpy's own error, MemoryError.
template <typename T>
py::array_t<T, py::array::c_style | py::array::forcecast> contiguous(const py::array& a) {
  return py::array_t<T, py::array::c_style | py::array::forcecast>(py::reinterpret_borrow<py::object>(a));
}

// values[name] as an array of n variants of the given shape per variant,
// in float32 (numpy's rounding, as an assignment rounds) or int32.
Varied varied_of(const std::string& name, py::handle value, const Scalars& base, std::optional<std::size_t>& n) {
  Varied v;
  v.name = name;
  const std::string where = "evaluate_many: values[\"" + name + "\"]";
  std::vector<py::ssize_t> per_variant;
  std::string counts;
  bool integers = false;
  const auto holes = static_cast<py::ssize_t>(std::max(base.NTROU, 0));
  const auto degrees = static_cast<py::ssize_t>(std::max(base.NTESS, 0));
  for (const RealRecord& r : kVariedReals) {
    if (name == r.name) v.real = r.member;
  }
  if (v.real != nullptr) {
  } else if (name == "IDECAL" || name == "IANCHE") {
    v.integer = name == "IDECAL" ? &vrl::Description::IDECAL : &vrl::Description::IANCHE;
    integers = true;
  } else if (name == "DTROU" || name == "LBRUTE" || name == "RREF") {
    v.real_list = name == "DTROU"    ? &vrl::Description::DTROU
                  : name == "LBRUTE" ? &vrl::Description::LBRUTE
                                     : &vrl::Description::RREF;
    per_variant = {holes};
    counts = " x NTROU";
  } else if (name == "KTROU") {
    v.int_list = &vrl::Description::KTROU;
    per_variant = {holes};
    counts = " x NTROU";
    integers = true;
  } else if (name == "DOIGTE") {
    v.fingering = true;
    per_variant = {degrees, holes};
    counts = " x NTESS x NTROU";
    integers = true;
  } else if (name == "NTROU" || name == "NTESS") {
    throw usage(where + ": the counts do not vary (every variant has the holes and degrees of base)");
  } else {
    throw usage(where + ": not a record that can vary (these can: " + kVariedNames + ")");
  }
  if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value)) {
    throw usage(where + ": expected numbers, got a text");
  }
  py::array a;
  try {
    a = py::array::ensure(value);
  } catch (const py::error_already_set&) {
  }
  if (!a) throw usage(where + ": expected numbers");
  const char kind = a.dtype().kind();
  if (integers ? (kind != 'i' && kind != 'u') : (kind != 'i' && kind != 'u' && kind != 'f')) {
    throw usage(where + ": expected " + (integers ? "integers" : "real numbers") + ", got " +
                std::string(py::str(a.dtype())) + " values");
  }
  if (a.ndim() == 0) throw usage(where + ": a single value given, expected one per variant");
  if (!n) n = static_cast<std::size_t>(a.shape(0));
  std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(*n)};
  shape.insert(shape.end(), per_variant.begin(), per_variant.end());
  bool same = a.ndim() == static_cast<py::ssize_t>(shape.size());
  for (std::size_t k = 0; same && k < shape.size(); ++k) same = a.shape(static_cast<py::ssize_t>(k)) == shape[k];
  if (!same) {
    std::string want = std::to_string(*n);
    for (py::ssize_t extent : per_variant) want += " x " + std::to_string(extent);
    throw usage(where + ": " + shape_text(a) + " given, expected " + want + " (variants" + counts + ")");
  }
  v.per = 1;
  for (py::ssize_t extent : per_variant) v.per *= static_cast<std::size_t>(extent);
  if (!per_variant.empty()) v.holes = base.NTROU;
  if (per_variant.size() == 2) v.degrees = base.NTESS;
  if (!integers) {
    auto f = contiguous<float>(a);
    v.reals = f.data();
    v.held = std::move(f);
    return v;
  }
  // Integers: each within an int, as an assignment takes them.
  py::array_t<int> out(static_cast<py::ssize_t>(a.size()));
  int* dest = out.mutable_data();
  if (kind == 'u' && a.itemsize() == 8) {
    auto u = contiguous<std::uint64_t>(a);
    for (py::ssize_t k = 0; k < u.size(); ++k) {
      if (u.data()[k] > static_cast<std::uint64_t>(INT_MAX)) {
        throw usage(where + ": " + std::to_string(u.data()[k]) + " is beyond an int");
      }
      dest[k] = static_cast<int>(u.data()[k]);
    }
  } else {
    auto i64 = contiguous<std::int64_t>(a);
    for (py::ssize_t k = 0; k < i64.size(); ++k) {
      const std::int64_t x = i64.data()[k];
      if (x < INT_MIN || x > INT_MAX) throw usage(where + ": " + std::to_string(x) + " is beyond an int");
      dest[k] = static_cast<int>(x);
    }
  }
  v.ints = out.data();
  v.held = std::move(out);
  return v;
}

// A chunk of variants: small enough that the threads finish together (the
// last chunk taken is about a millisecond of work), large enough that
// taking one costs nothing.
long variant_chunk(std::size_t n, int threads) {
  return std::clamp(static_cast<long>(n) / (static_cast<long>(threads) * 64), 1L, 32L);
}

// What one thread evaluates the variants on: a run made once from base,
// each variant's values written over it, and each note evaluated as it
// sounds only (the described search, which none of the results returned
// depends on, is left out). Every value the note loop reads is written by
// it or by the variant first, so a run kept from variant to variant gives
// the numbers of a run made afresh for each (the fingering search keeps
// its runs so too). The results of a note are formed as note_result and
// apply_targets form them, through one NoteResult kept (no allocation a
// note).
class VariantLane {
 public:
  // Where the notes of one variant go, one entry a note.
  struct Row {
    float* cents;
    float* sounding_hz;
    std::uint8_t* warning;
  };

  VariantLane(const vrl::Description& base, const std::vector<vrl::DegreeTarget>& targets, int degree)
      : run(vrl::run_of(base)), probe_(1), on_note_([this](const vrl::Run& r) { take(r); }) {
    loop_.sound = true;
    loop_.described = false;
    selection_ = vrl::degree_as_in_full_run(degree, run->NTESS, "degree", 0);
    aim_at(targets);
  }
  VariantLane(const VariantLane&) = delete;
  VariantLane& operator=(const VariantLane&) = delete;

  // The targets the notes aim at and are judged against from now on (none:
  // the scale's).
  void aim_at(std::vector<vrl::DegreeTarget> targets) {
    targets_ = std::move(targets);
    aims_ = vrl::target_aims(targets_);
    loop_.aim_hz = aims_;
  }

  // The notes of the variant run holds, into row.
  void evaluate(Row row) {
    row_ = row;
    vrl::evaluate_notes(*run, selection_, loop_, on_note_);
  }

  const std::unique_ptr<vrl::Run> run;

 private:
  void take(const vrl::Run& r) {
    vrl::NoteResult& note = probe_[0];
    note.degree = r.NDEG;
    note.OREF = r.OREF;
    note.OTUBE = r.sound.OTUBE;
    note.CENTS = r.sound.CENTS;
    note.warning = r.sound.warning;
    note.target_source = vrl::TargetSource::kScale;
    note.target_cents = note.CENTS;
    if (!targets_.empty()) vrl::apply_targets(probe_, targets_);
    *row_.cents++ = note.cents_used();
    *row_.sounding_hz++ = note.sounding_hz();
    *row_.warning++ = static_cast<std::uint8_t>(note.warning);
  }

  vrl::NoteLoopOptions loop_;
  vrl::NoteSelection selection_{1, 0};
  std::vector<vrl::DegreeTarget> targets_;
  std::vector<float> aims_;
  std::vector<vrl::NoteResult> probe_;
  Row row_{};
  const std::function<void(const vrl::Run&)> on_note_;
};

// N variants of base, values[name] giving each record that varies for
// every variant, evaluated on threads without a Description each: a
// thread's own copy of base (expanded once, with the interpreter lock
// held) takes each variant's values in turn. The numbers are those of
// evaluate on a copy of base with the same values assigned, whatever the
// thread count.
Variants evaluate_variants(const PyDescription& base, py::handle values, py::handle degree_argument,
                           py::handle threads_argument, py::handle targets, py::handle temperament, py::handle tonic) {
  const int degree = int_argument(degree_argument, "degree");
  const int threads = int_argument(threads_argument, "threads");
  if (threads < 0) throw usage("threads: " + std::to_string(threads) + " (0: every core)");
  if (!PyMapping_Check(values.ptr()) || !py::hasattr(values, "items")) {
    throw usage("evaluate_many: values: expected a mapping of record names to arrays, got " +
                std::string(py::str(py::type::of(values).attr("__name__"))));
  }
  const vrl::TargetPlan plan = target_plan(targets, temperament, tonic);
  const bool with_targets = has_targets(plan);
  std::optional<std::size_t> count;
  std::vector<Varied> varied;
  bool retargeted = false;  // a value the targets depend on varies
  for (py::handle item : values.attr("items")()) {
    if (!py::isinstance<py::tuple>(item) || py::len(item) != 2) {
      throw usage("evaluate_many: values: items() gave " + std::string(py::str(py::repr(item))).substr(0, 60) +
                  ", expected pairs (record name, array)");
    }
    const py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
    if (!py::isinstance<py::str>(pair[0])) throw usage("evaluate_many: values: the keys are record names (str)");
    const std::string name = pair[0].cast<std::string>();
    varied.push_back(varied_of(name, pair[1], base.s, count));
    retargeted = retargeted || name == "DIAPAS" || name == "IDECAL";
  }
  if (!count) throw usage("evaluate_many: values: no record given");
  const std::size_t n = *count;
  const std::unique_ptr<vrl::Description> start = expanded(base);
  const auto unchanged = [&](const Varied& v, const std::optional<int>& then, int now, const char* count) {
    if (!then || *then == now) return;
    throw usage("evaluate_many: base changed while the values were read: values[\"" + v.name +
                "\"] was checked against " + count + " " + std::to_string(*then) + ", base now has " +
                std::to_string(now));
  };
  for (const Varied& v : varied) {
    unchanged(v, v.holes, start->NTROU, "NTROU");
    unchanged(v, v.degrees, start->NTESS, "NTESS");
  }
  vrl::check_description(*start);
  if (degree > std::max(start->NTESS, 0)) vrl::evaluate(*start, degree);  // the fault of evaluate for it
  const std::size_t notes = degree > 0 ? 1 : static_cast<std::size_t>(std::max(start->NTESS, 0));
  std::vector<vrl::DegreeTarget> fixed;
  if (with_targets && !retargeted) fixed = vrl::resolve_targets(plan, *start);
  const auto rows = static_cast<py::ssize_t>(n), cols = static_cast<py::ssize_t>(notes);
  py::array_t<float> cents({rows, cols}), hz({rows, cols});
  py::array_t<std::uint8_t> warning({rows, cols});
  py::array_t<int> degrees(cols);
  for (py::ssize_t k = 0; k < cols; ++k) degrees.mutable_data()[k] = degree > 0 ? degree : static_cast<int>(k + 1);
  float* cents_out = cents.mutable_data();
  float* hz_out = hz.mutable_data();
  std::uint8_t* warning_out = warning.mutable_data();
  {
    py::gil_scoped_release release;
    const int workers = vrl::thread_count(threads);
    vrl::share_out(workers, static_cast<long>(n), variant_chunk(n, workers), [&]() -> vrl::ChunkWork {
      auto lane = std::make_shared<VariantLane>(*start, fixed, degree);
      return [&, lane](long first, long last) {
        for (auto i = static_cast<std::size_t>(first); i < static_cast<std::size_t>(last); ++i) {
          vrl::Run& run = *lane->run;
          for (const Varied& v : varied) v.put(i, run);
          if (retargeted) vrl::build_scale(run);  // DIAPAS or IDECAL vary, and so does the scale
          if (with_targets && retargeted) lane->aim_at(vrl::resolve_targets(plan, run));
          lane->evaluate({cents_out + i * notes, hz_out + i * notes, warning_out + i * notes});
        }
      };
    });
  }
  return Variants{cents, hz, warning, degrees};
}

void def_evaluate(py::module_& m) {
  m.def(
      "evaluate",
      [](const PyDescription& d, py::handle degree, bool sweep, py::handle targets, py::handle temperament,
         py::handle tonic, py::handle air, const std::string& unit) {
        const int number = int_argument(degree, "degree");
        const vrl::TargetPlan plan = target_plan(targets, temperament, tonic);
        const std::optional<vrl::Air> played_in = air_of(air);
        if (!played_in) return evaluate_one(d, number, sweep, plan);
        std::optional<vrl::LengthUnit> length = vrl::find_unit(unit);
        if (!length)
          throw usage("unit: " + vrl::quote_token(unit) + " is not a length unit (expected m, cm, mm or in)");
        const std::unique_ptr<vrl::Description> played = expanded(d);
        vrl::set_air(*played, *played_in, *length);
        return evaluate_one(compact(d.source, *played), number, sweep, plan);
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
  py::class_<Variants>(m, "Variants",
                       "The outcome of evaluate_many(base, values): one row per variant, one column per note.")
      .def_readonly("cents", &Variants::cents,
                    "float32 variants x notes: each note's cents (against the targets when given: target_cents;\n"
                    "NaN: no mode)")
      .def_readonly("sounding_hz", &Variants::sounding_hz,
                    "float32 variants x notes: the sounding frequency (NaN: no mode)")
      .def_readonly("warning", &Variants::warning,
                    "uint8 variants x notes: each note's warning as a code, its name WARNINGS[code] (0: none)")
      .def_readonly("degrees", &Variants::degrees, "int32 notes: the degree of each column")
      .def_property_readonly_static(
          "WARNINGS", [](py::handle) { return warning_names(); },
          "the names of the warning codes: (None, 'target_below_first_mode', 'target_above_last_mode', 'no_mode')")
      .def("__len__", [](const Variants& v) { return v.cents.shape(0); })
      .def("__repr__", [](const Variants& v) {
        return "<vrl.Variants: " + std::to_string(v.cents.shape(0)) + " variants x " +
               std::to_string(v.cents.shape(1)) + " notes>";
      });
  m.def("evaluate_many", &evaluate_variants, py::arg("base"), py::arg("values"), py::arg("degree") = 0,
        py::arg("threads") = 0, py::arg("targets") = py::none(), py::arg("temperament") = py::none(),
        py::arg("tonic") = py::none(),
        "Evaluates N variants of base on `threads` threads (0: every core) without a Description each:\n"
        "values maps record names to arrays of one entry per variant, {'DTROU': (N, NTROU), 'VINT': (N,)};\n"
        "the records not named keep base's values. Lists are DTROU, LBRUTE, RREF, KTROU (N, NTROU) and\n"
        "DOIGTE (N, NTESS, NTROU); reals are rounded to float32 as an assignment rounds them; NTROU and\n"
        "NTESS do not vary. Returns a vrl.Variants (cents, sounding_hz, warning, degrees), each row equal\n"
        "to the bit to evaluate() of a copy of base given that row's values, for any thread count.");
  m.def("evaluate_many", &evaluate_many, py::arg("descriptions"), py::arg("degree") = 0, py::arg("threads") = 0,
        py::arg("targets") = py::none(), py::arg("temperament") = py::none(), py::arg("tonic") = py::none(),
        "Evaluates every description of the sequence on `threads` threads (0: every core) and returns\n"
        "(cents, sounding_hz): two float32 arrays of variants x notes, equal to the bit to evaluate() of\n"
        "each; with targets (as evaluate takes them, resolved for each description) the cents are the\n"
        "notes' target_cents. Every description must give the same number of notes. A fault raises the\n"
        "vrl.Error of the first description (in order) that has one. Each description is read as it\n"
        "stands when the call begins.");
  m.def(
      "evaluate_many",
      [](py::args, py::kwargs) -> py::object {
        throw usage(
            "evaluate_many: expected a sequence of vrl.Description, or a vrl.Description and a mapping of values "
            "(evaluate_many(base, {'DTROU': ...}))");
      },
      "Any other call raises vrl.Error.");
  m.def(
      "report_text",
      [](const PyDescription& p, py::handle degree_argument) {
        const int degree = int_argument(degree_argument, "degree");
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
        const std::unique_ptr<vrl::Description> d = expanded(p);
        py::gil_scoped_release release;
        const std::vector<vrl::NoteResult> notes = vrl::evaluate(*d, 0, {nullptr, true});
        return html_page(*d, notes, {}, "vrl " VRL_VERSION);
      },
      py::arg("d"), "The visual report of every degree of d as one HTML page, as vrl --html writes it.");
}

}  // namespace vrl_python
