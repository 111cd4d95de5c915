// The breath curve: how each note's pitch follows the blowing pressure.
// The model carries the pressure in the jet speed VJET (Bernoulli: a
// pressure p blows a jet of speed sqrt(2 p / rho), rho the description's
// RHO), so a note's cents are found at each pressure by evaluating it with
// that VJET, and the pressure at which it is in tune by a search on it.
//
//   vrl::BreathSettings s;
//   s.low_pa = 100.0;
//   s.high_pa = 2000.0;
//   vrl::BreathResult r = vrl::breath_sweep(d, s);
//   for (const vrl::BreathNote& n : r.notes) std::cout << n.name << ' ' << n.in_tune_pa << " Pa\n";
//
// Pressures are in pascals and the air density in kg/m3 whatever the unit
// of the description; VJET is in the description's length unit per second.
// Each note is taken as it sounds (the true zero nearest its target, as
// evaluate gives it), its cents against its target.
#ifndef VRL_ENGINE_BREATH_H_
#define VRL_ENGINE_BREATH_H_

#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "description/units.h"
#include "vrl/description.h"
#include "vrl/evaluation.h"

namespace vrl {

// RHO of a description written in unit, in kg/m3 (the description's mass
// unit is the kilogram: RHO is in kg per cubic unit).
double density_si(float RHO, LengthUnit unit);

// The VJET, in unit per second, of the jet a pressure of pa pascals blows
// through air of density RHO (the description's), rounded to float:
// sqrt(2 pa / rho) in m/s, then in the description's unit. NaN when RHO is
// not positive.
float jet_speed(double pa, float RHO, LengthUnit unit);

// The pressure in pascals that blows a jet of speed VJET: rho VJET^2 / 2,
// in double (the inverse of jet_speed up to its rounding).
double jet_pressure(float VJET, float RHO, LengthUnit unit);

struct BreathSettings {
  double low_pa = 0.0, high_pa = 0.0;  // the pressures swept, 0 < low_pa < high_pa
  LengthUnit unit = LengthUnit::kM;    // the description's length unit
  // The frequency in hertz each degree is judged against and aimed at, by
  // degree - 1 (vrl/targets.h target_aims); empty or NaN: the degree's
  // equal-tempered target, its cents the model's CENTS.
  std::vector<float> target_hz;
  int points = 33;  // pressures sampled, geometrically spaced, both ends included (at least 2)
};

// One note over the pressures.
struct BreathNote {
  int degree = 0;
  std::string name;                                            // the scale's name of the degree ("LA#")
  float low_cents = std::numeric_limits<float>::quiet_NaN();   // at low_pa (NaN: no mode)
  float high_cents = std::numeric_limits<float>::quiet_NaN();  // at high_pa
  // The pressure at which the note is in tune, within kBreathInTuneCents
  // (NaN: none in the range): the lowest at which its pitch rises through
  // tune, else the lowest at which it falls through it. in_tune_vjet is the VJET that gives it
  // (the value to write into the description), in_tune_pa its pressure
  // (jet_pressure, rounded to float), in_tune_cents the cents there.
  float in_tune_pa = std::numeric_limits<float>::quiet_NaN();
  float in_tune_vjet = std::numeric_limits<float>::quiet_NaN();
  float in_tune_cents = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> also_in_tune_pa;  // the other pressures at which it is in tune, increasing
  int crossings = 0;  // the times the cents change sign across the samples (above 1: in tune more than once)
  // A change of sign across which the cents jump (the note changes mode)
  // without passing through tune: the pressure of the jump (NaN: none).
  float jump_pa = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> cents;  // at each of BreathResult::pressures (NaN: no mode)
};

struct BreathResult {
  double density = 0.0;           // the air's, kg/m3
  std::vector<float> pressures;   // the sampled pressures, Pa, low_pa first
  std::vector<float> jets;        // their VJET, the description's unit per second
  std::vector<BreathNote> notes;  // degree 1 to NTESS
};

// The in-tune search's tolerance: a note is in tune within it.
constexpr float kBreathInTuneCents = 0.01f;

// Why the reed (IANCHE 1) has no breath curve, as every program says it:
// "the excitation is the reed (IANCHE = 1), which has no jet: " then why.
std::string reed_without_jet(std::string_view why = "its pitch does not follow a blowing pressure in this model");

// Every degree of d over the pressures of s. Throws an Error of kind
// kInvalid (stream "description") when d's excitation is the reed
// (IANCHE 1), which has no jet, or its RHO is not a positive finite
// number, and the Error of check_description. REQUIRES: s as described
// (the caller's command line checks it).
BreathResult breath_sweep(const Description& d, const BreathSettings& s);

// Every degree of d, degree k + 1 evaluated with VJET = vjet[k] (the other
// values as d has them), each note as evaluate(d, 0, options) gives it for
// a description with that VJET (aim_hz as there), the running sign carried
// from note to note. REQUIRES: vjet.size() == d.NTESS.
std::vector<NoteResult> evaluate_at_jets(const Description& d, std::span<const float> vjet,
                                         const EvaluationOptions& options = {});

}  // namespace vrl

#endif  // VRL_ENGINE_BREATH_H_
