// The calibration: a prototype's own notes give back the values it was
// built with; the measured notes' file, taken and refused; the standard
// errors against a known spread.
#include "tuner/calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "testing/tune_designs.h"
#include "textio/shortest.h"
#include "vrl/evaluation.h"

namespace vrl {
namespace {

Description transverse() {
  Description a = load_description(untuned_example("transverse12"), "transverse12.dat");
  a.DLEMB0 = 0.0005f;
  return a;
}

CalibrationSettings fit(std::vector<VariedValue> values, std::vector<Measurement> measured, std::string name = "",
                        bool far_notes_allowed = false) {
  CalibrationSettings s;
  s.values = std::move(values);
  s.measured = std::move(measured);
  s.measured_name = std::move(name);
  s.far_notes_allowed = far_notes_allowed;
  return s;
}

std::vector<Measurement> notes_of(const Description& d) {
  std::vector<Measurement> m;
  for (const NoteResult& n : evaluate(d, 0, {})) m.push_back({n.degree, n.sounding_hz(), 1.0f, 0});
  return m;
}

// From A, the notes of a prototype B whose volume is 5 % smaller and whose
// embouchure term is 30 % larger recover B's values; a third value that B
// shares with A stays where it was.
TEST(Calibration, RecoversThePrototype) {
  const Description a = transverse();
  Description b = a;
  b.VINT = static_cast<float>(static_cast<double>(a.VINT) * 0.95);
  b.DLEMB0 = static_cast<float>(static_cast<double>(a.DLEMB0) * 1.3);
  struct Case {
    std::vector<VariedValue> values;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {{{TunedRecord::kVINT}, {TunedRecord::kDLEMB0}}, {b.VINT, b.DLEMB0}},
      {{{TunedRecord::kDLEMB0}, {TunedRecord::kVINT}, {TunedRecord::kGAIN}}, {b.DLEMB0, b.VINT, b.GAIN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values.size());
    const CalibrationResult r = calibrate(a, fit(c.values, notes_of(b)));
    ASSERT_EQ(r.found.size(), c.expected.size());
    for (std::size_t j = 0; j < c.expected.size(); ++j) {
      EXPECT_NEAR(r.found[j], c.expected[j], 1e-3 * std::fabs(c.expected[j])) << value_name(r.varied[j]);
    }
    ASSERT_EQ(r.after_cents.size(), 21u);
    for (float cents : r.after_cents) EXPECT_LT(std::fabs(cents), 0.05f);
    EXPECT_GT(r.rms_before, 5.0);
    EXPECT_LT(r.rms_after, 0.05);
  }
}

// Noise on the measured notes: the standard error grows in proportion to
// it, and is not given when the notes leave nothing to judge it by.
TEST(Calibration, StandardErrorsScaleWithTheNoise) {
  const Description a = transverse();
  std::vector<Measurement> m = notes_of(a);
  double previous = 0.0;
  for (double noise : {0.5, 2.0}) {
    std::vector<Measurement> noisy = m;
    for (std::size_t k = 0; k < noisy.size(); ++k) {
      const double cents = (k % 2 == 0 ? noise : -noise);
      noisy[k].hz = static_cast<float>(static_cast<double>(m[k].hz) * std::exp2(cents / 1200.0));
    }
    const CalibrationResult r = calibrate(a, fit({{TunedRecord::kVINT}}, noisy));
    ASSERT_EQ(r.standard_error.size(), 1u);
    EXPECT_TRUE(std::isfinite(r.standard_error[0]));
    EXPECT_GT(r.standard_error[0], 0.0);
    // The residuals grow with the noise, and the error with them, about in proportion.
    if (previous > 0.0) {
      EXPECT_NEAR(r.standard_error[0] / previous, 4.0, 0.5);
    }
    previous = r.standard_error[0];
  }
  // As many values as notes: nothing to judge the errors by.
  const CalibrationResult exact = calibrate(a, fit({{TunedRecord::kVINT}}, {m[0]}));
  EXPECT_TRUE(std::isnan(exact.standard_error[0]));
}

TEST(Calibration, MeasuredNotesFile) {
  const MeasuredNotes m = load_measurements("degree,hz,weight\n# tuner\n1, 440.5\n\n3,523.2,0.5\r\n", "m.csv");
  ASSERT_EQ(m.rows.size(), 2u);
  EXPECT_EQ(m.rows[0].degree, 1);
  EXPECT_EQ(m.rows[0].hz, 440.5f);
  EXPECT_EQ(m.rows[0].weight, 1.0f);
  EXPECT_EQ(m.rows[1].weight, 0.5f);
  EXPECT_EQ(m.rows[1].line, 5);

  struct Case {
    const char* text;
    const char* message;
  };
  const Case refused[] = {
      {"", "m.csv: no measured note (expected rows degree,hz)"},
      {"degree,hz\n", "m.csv: no measured note (expected rows degree,hz)"},
      {"1\n", "m.csv, line 1: \"1\" is not degree,hz or degree,hz,weight"},
      {"0,440\n", "m.csv, line 1: the degree \"0\" is not a whole number from 1"},
      {"1.5,440\n", "m.csv, line 1: the degree \"1.5\" is not a whole number from 1"},
      {"1,-440\n", "m.csv, line 1: the frequency \"-440\" is not a positive number of hertz"},
      {"1,440Hz\n", "m.csv, line 1: the frequency \"440Hz\" is not a positive number of hertz"},
      {"1,440,-1\n", "m.csv, line 1: the weight \"-1\" is not a number of 0 or more"},
      {"1,440\n1,441\n", "m.csv, line 2: degree 1 was measured already, line 1"},
      // A decimal comma where the header says there is no weight.
      {"degree,hz\n1,434\n3,491,8\n",
       "m.csv, line 3: \"3,491,8\" has 3 fields, and the header names 2 (degree,hz): a decimal comma? write 491.8 (or "
       "name the weight in the header)"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.text);
    try {
      load_measurements(c.text, "m.csv");
      ADD_FAILURE() << "taken";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(e.kind(), Fault::kUsage);
    }
  }
}

TEST(Calibration, RefusedRequests) {
  const Description a = transverse();
  const std::vector<Measurement> m = notes_of(a);
  // Degree 1 typed two octaves high: 2400 cents from the model's note.
  std::vector<Measurement> typo = m;
  typo[0].hz = m[0].hz * 4.0f;
  typo[0].line = 2;
  char model_hz[32];
  std::snprintf(model_hz, sizeof model_hz, "%.3f", static_cast<double>(m[0].hz));
  const std::string far = "m.csv, line 2: degree 1 measured at " + shortest_decimal(typo[0].hz) +
                          " Hz lies 2400.0 cents from the model's " + model_hz +
                          " Hz, more than an octave: is it mistyped? (--force calibrates to it anyway)";
  struct Case {
    CalibrationSettings settings;
    std::string message;
  };
  const Case cases[] = {
      {fit({}, m), "nothing to fit"},
      {fit({{TunedRecord::kVINT}, {TunedRecord::kVINT}}, m), "VINT is to be fitted twice"},
      {fit({{TunedRecord::kLBRUTE, 12}}, m), "there is no hole 13 (the description has 12 holes)"},
      {fit({{TunedRecord::kVINT}}, {{22, 440.0f, 1.0f, 3}}), "degree 22 was measured, but the scale has degrees 1 to 21"},
      {fit({{TunedRecord::kVINT}}, {{22, 440.0f, 1.0f, 3}}, "m.csv"),
       "m.csv, line 3: degree 22 was measured, but the scale has degrees 1 to 21"},
      {fit({{TunedRecord::kVINT}}, {{2, 440.0f, 0.0f, 3}}, "m.csv"), "m.csv: no measured note has a weight above 0"},
      {fit({{TunedRecord::kVINT}, {TunedRecord::kDLEMB0}}, {m[0], {2, m[1].hz, 0.0f, 0}}, "m.csv"),
       "m.csv: 1 measured note cannot determine 2 values: measure at least as many notes as values to fit"},
      {fit({{TunedRecord::kVINT}, {TunedRecord::kDLEMB0}}, typo, "m.csv"), far},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      calibrate(a, c.settings);
      ADD_FAILURE() << "taken";
    } catch (const TuneError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace vrl
