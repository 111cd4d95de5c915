// The breath curve: each note swept over the blowing pressures, and the
// pressure at which it is in tune found by a bracketed search on it.
#include "engine/breath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "base/errors.h"
#include "base/shortest.h"
#include "base/trim.h"
#include "engine/note.h"
#include "engine/note_loop.h"
#include "vrl/targets.h"

namespace vrl {

double density_si(float RHO, LengthUnit unit) {
  const double m = mm_per_unit(unit) / 1000.0;  // metres in one unit
  return static_cast<double>(RHO) / (m * m * m);
}

float jet_speed(double pa, float RHO, LengthUnit unit) {
  const double rho = density_si(RHO, unit);
  if (!(rho > 0.0)) return std::numeric_limits<float>::quiet_NaN();
  const double m = mm_per_unit(unit) / 1000.0;
  return static_cast<float>(std::sqrt(2.0 * pa / rho) / m);
}

double jet_pressure(float VJET, float RHO, LengthUnit unit) {
  const double v = static_cast<double>(VJET) * (mm_per_unit(unit) / 1000.0);  // m/s
  return 0.5 * density_si(RHO, unit) * v * v;
}

namespace {

// One note of a run, prepared once, evaluated at any jet speed.
class JetNote {
 public:
  JetNote(Run& run, double inv_scol, int degree, std::span<const float> target_hz) : run_(run) {
    run_.NDEG = degree;
    prepare_note(run_, inv_scol, nullptr);
    const std::size_t k = static_cast<std::size_t>(degree - 1);
    if (k < target_hz.size() && !std::isnan(target_hz[k])) target_ = target_hz[k];
    aim_ = aim_of(run_, target_hz);
  }

  // The note's cents against its target with VJET = vjet (NaN: no mode).
  float cents(float vjet) {
    run_.VJET = vjet;
    sound_search(run_, aim_, false);
    return std::isnan(target_) ? run_.sound.CENTS : cents_against(run_.sound.OTUBE, target_);
  }

 private:
  Run& run_;
  float target_ = std::numeric_limits<float>::quiet_NaN();
  float aim_ = 0.0f;
};

// The in-tune jet speed between two samples whose cents differ in sign
// (ca at va, cb at vb): regula falsi on ln(VJET) with the Illinois step,
// until the cents are within kBreathInTuneCents or the bracket is a float
// apart. Gives the best point found.
struct Found {
  float vjet;
  float cents;
};
Found in_tune_between(JetNote& note, float va, float ca, float vb, float cb) {
  double xa = std::log(static_cast<double>(va)), xb = std::log(static_cast<double>(vb));
  double fa = static_cast<double>(ca), fb = static_cast<double>(cb);
  Found best = std::fabs(fa) < std::fabs(fb) ? Found{va, ca} : Found{vb, cb};
  int side = 0;
  for (int i = 0; i < 100 && std::fabs(static_cast<double>(best.cents)) > kBreathInTuneCents; ++i) {
    double x = xa - fa * (xb - xa) / (fb - fa);
    if (!(x > std::min(xa, xb) && x < std::max(xa, xb))) x = 0.5 * (xa + xb);
    const float v = static_cast<float>(std::exp(x));
    if (v == static_cast<float>(std::exp(xa)) || v == static_cast<float>(std::exp(xb))) break;  // a float apart
    const float c = note.cents(v);
    if (std::isnan(c)) break;  // no mode inside the bracket: the best sample stands
    const double f = static_cast<double>(c);
    if (std::fabs(f) < std::fabs(static_cast<double>(best.cents))) best = {v, c};
    if ((f < 0.0) == (fa < 0.0)) {
      xa = x;
      fa = f;
      if (side == -1) fb *= 0.5;
      side = -1;
    } else {
      xb = x;
      fb = f;
      if (side == 1) fa *= 0.5;
      side = 1;
    }
  }
  return best;
}

}  // namespace

std::string reed_without_jet(std::string_view why) {
  return "the excitation is the reed (IANCHE = 1), which has no jet: " + std::string(why);
}

BreathResult breath_sweep(const Description& d, const BreathSettings& s) {
  check_description(d);
  if (d.IANCHE == 1) throw Error(Fault::kInvalid, "description", 0, reed_without_jet());
  const double rho = density_si(d.RHO, s.unit);
  if (!(rho > 0.0) || !std::isfinite(rho)) {
    throw Error(
        Fault::kInvalid, "description", 0,
        "RHO = " + shortest_decimal(d.RHO) + " is not a positive density: no jet speed follows from a pressure");
  }
  BreathResult r;
  r.density = rho;
  const int points = s.points < 2 ? 2 : s.points;
  const double ratio = std::log(s.high_pa / s.low_pa);
  for (int i = 0; i < points; ++i) {
    const double pa = i == points - 1 ? s.high_pa : s.low_pa * std::exp(ratio * i / (points - 1));
    r.pressures.push_back(static_cast<float>(pa));
    r.jets.push_back(jet_speed(pa, d.RHO, s.unit));
  }

  const std::unique_ptr<Run> run = run_of(d);
  const double inv_scol = prepare_sweep(*run);
  for (int degree = 1; degree <= run->NTESS; ++degree) {
    JetNote note(*run, inv_scol, degree, s.target_hz);
    BreathNote n;
    n.degree = degree;
    n.name = trim_blanks(run->NOMNOT[static_cast<std::size_t>(degree - 1)]);
    for (float v : r.jets) n.cents.push_back(note.cents(v));
    n.low_cents = n.cents.front();
    n.high_cents = n.cents.back();
    // Every change of sign is searched; the note's pressure is the first
    // where its pitch rises through tune, else the first.
    bool rising_found = false;
    for (std::size_t i = 0; i + 1 < n.cents.size(); ++i) {
      const float a = n.cents[i], b = n.cents[i + 1];
      if (std::isnan(a) || std::isnan(b)) continue;
      const bool change = (a < 0.0f && b > 0.0f) || (a > 0.0f && b < 0.0f);
      const bool exact = a == 0.0f || (b == 0.0f && i + 2 == n.cents.size());
      if (!change && !exact) continue;
      ++n.crossings;
      const Found f = a == 0.0f   ? Found{r.jets[i], a}
                      : b == 0.0f ? Found{r.jets[i + 1], b}
                                  : in_tune_between(note, r.jets[i], a, r.jets[i + 1], b);
      const float pa = static_cast<float>(jet_pressure(f.vjet, d.RHO, s.unit));
      if (!(std::fabs(f.cents) <= kBreathInTuneCents)) {
        if (std::isnan(n.jump_pa)) n.jump_pa = pa;
        continue;
      }
      const bool rising = a < b;
      if (std::isnan(n.in_tune_pa) || (rising && !rising_found)) {
        if (!std::isnan(n.in_tune_pa)) n.also_in_tune_pa.push_back(n.in_tune_pa);
        n.in_tune_pa = pa;
        n.in_tune_vjet = f.vjet;
        n.in_tune_cents = f.cents;
        rising_found = rising;
      } else {
        n.also_in_tune_pa.push_back(pa);
      }
    }
    std::sort(n.also_in_tune_pa.begin(), n.also_in_tune_pa.end());
    r.notes.push_back(std::move(n));
  }
  return r;
}

std::vector<NoteResult> evaluate_at_jets(const Description& d, std::span<const float> vjet,
                                         const EvaluationOptions& options) {
  check_description(d);
  const std::unique_ptr<Run> run = run_of(d);
  std::vector<NoteResult> results;
  NoteLoopOptions loop{nullptr, options.keep_sweep};
  loop.sound = true;
  loop.aim_hz = options.aim_hz;
  // One note at a time in the one run, so the running sign follows the
  // notes as in the all-degrees run.
  for (int degree = 1; degree <= run->NTESS; ++degree) {
    run->VJET = vjet[static_cast<std::size_t>(degree - 1)];
    evaluate_notes(*run, NoteSelection{degree, 1}, loop,
                   [&](const Run& r) { results.push_back(note_result(r, options.keep_sweep, true)); });
  }
  return results;
}

}  // namespace vrl
