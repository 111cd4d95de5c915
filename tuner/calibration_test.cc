// The calibration: a prototype's own notes give back the values it was
// built with; the measured notes' file, taken and refused; the standard
// errors against a known spread.
#include "tuner/calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "base/shortest.h"
#include "testing/tune_designs.h"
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
// The file and the line a message begins with travel as the error's
// stream and line fields, not only in its text: "m.csv, line 3: ..." has
// stream "m.csv" and line 3, "m.csv: ..." line 0, a message naming no
// file neither.
void expect_where(const Error& e, const std::string& message) {
  const std::string file = "m.csv";
  if (message.rfind(file + ", line ", 0) == 0) {
    EXPECT_EQ(e.stream(), file);
    EXPECT_EQ(e.line(), std::stoi(message.substr(file.size() + 7)));
  } else if (message.rfind(file + ": ", 0) == 0) {
    EXPECT_EQ(e.stream(), file);
    EXPECT_EQ(e.line(), 0);
  } else {
    EXPECT_EQ(e.stream(), "");
    EXPECT_EQ(e.line(), 0);
  }
}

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

// Notes read in cents against their degree's target stand for the
// frequency target * 2^(cents / 1200), rounded to float: against the
// scale's equal-tempered targets without settings.targets, against those
// given otherwise.
TEST(Calibration, NotesInCentsAgainstTheirTargets) {
  const Description a = transverse();
  const std::vector<DegreeTarget> scale = resolve_targets(TargetPlan{}, a);
  std::vector<DegreeTarget> raised = scale;
  for (DegreeTarget& t : raised) t.hz = static_cast<float>(static_cast<double>(t.hz) * 1.01);
  const std::vector<DegreeTarget>* both[] = {&scale, &raised};
  for (const std::vector<DegreeTarget>* targets : both) {
    std::vector<Measurement> in_hz, in_cents;
    for (int k = 0; k < 21; k += 2) {
      const double cents = -30.0 + 2.5 * k;
      const double target = static_cast<double>((*targets)[static_cast<std::size_t>(k)].hz);
      in_hz.push_back({k + 1, static_cast<float>(target * std::exp2(cents / 1200.0)), 1.0f, k + 2});
      Measurement m{k + 1, 0.0f, 1.0f, k + 2};
      m.cents = static_cast<float>(cents);
      in_cents.push_back(m);
    }
    CalibrationSettings by_cents = fit({{TunedRecord::kVINT}, {TunedRecord::kDLEMB0}}, in_cents);
    if (targets == &raised) by_cents.targets = raised;
    const CalibrationResult h = calibrate(a, fit({{TunedRecord::kVINT}, {TunedRecord::kDLEMB0}}, in_hz));
    const CalibrationResult c = calibrate(a, by_cents);
    ASSERT_EQ(c.measured.size(), in_hz.size());
    for (std::size_t k = 0; k < in_hz.size(); ++k) EXPECT_EQ(c.measured[k].hz, in_hz[k].hz) << k;
    EXPECT_EQ(c.found, h.found);
    EXPECT_EQ(c.after_cents, h.after_cents);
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

  // A spreadsheet's forms read as the plain file; notes in hertz with
  // their unit, or in cents against their targets.
  struct Form {
    const char* text;
    float hz, cents;  // of the row of degree 3
  };
  const float no = std::numeric_limits<float>::quiet_NaN();
  const Form forms[] = {
      {"degree,hz\n1,440.5\n3,523.2\n", 523.2f, no},
      {"\xEF\xBB\xBF"
       "degree,hz\r\n1,440.5\r\n3,523.2\r\n",
       523.2f, no},
      {"Degree;Hz\n1;440,5\n3;523,2\n", 523.2f, no},
      {"degree\thz\n1\t440,5\n3\t523.2 Hz\n", 523.2f, no},
      {"1,440.5Hz\n3,523.2hz\n", 523.2f, no},
      {"degree,cents\n1,440.5Hz\n3,-12.5\n", 0.0f, -12.5f},
      {"degree,hz\n1,440.5\n3,-12.5c\n", 0.0f, -12.5f},
      {"degree;cents;weight\n1;440,5 Hz;1\n3;-12,5;1\n", 0.0f, -12.5f},
      {"degree,hz,weight\n1,440.5,\n,,\n3,-12.5c,1\n", 0.0f, -12.5f},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.text);
    const MeasuredNotes read = load_measurements(f.text, "m.csv");
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[0].hz, 440.5f);
    EXPECT_TRUE(std::isnan(read.rows[0].cents));
    EXPECT_EQ(read.rows[1].degree, 3);
    EXPECT_EQ(read.rows[1].hz, f.hz);
    if (std::isnan(f.cents)) {
      EXPECT_TRUE(std::isnan(read.rows[1].cents));
    } else {
      EXPECT_EQ(read.rows[1].cents, f.cents);
    }
  }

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
      {"1,440 kHz\n", "m.csv, line 1: the frequency \"440 kHz\" is not a positive number of hertz"},
      {"1,0Hz\n", "m.csv, line 1: the frequency \"0Hz\" is not a positive number of hertz"},
      {"degree,cents\n1,x\n", "m.csv, line 2: the offset \"x\" is not a number of cents (as -12.5 or -12.5c)"},
      {"1,1e99c\n", "m.csv, line 1: the offset \"1e99c\" is not a number of cents (as -12.5 or -12.5c)"},
      // A header names the columns: a cents column is never read as hertz.
      {"degree,frequency\n1,440\n",
       "m.csv, line 1: the header \"degree,frequency\" does not name the columns degree,hz or degree,cents (then an "
       "optional weight)"},
      {"degree,hz,w\n1,440,1\n",
       "m.csv, line 1: the header \"degree,hz,w\" does not name the columns degree,hz or degree,cents (then an "
       "optional weight)"},
      {"degree;hz\n1;440;5\n", "m.csv, line 2: \"1;440;5\" has 3 fields, and the header names 2 (degree,hz)"},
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
      expect_where(e, c.message);
    }
  }
}

TEST(Calibration, RefusedRequests) {
  const Description a = transverse();
  const std::vector<Measurement> m = notes_of(a);
  // Degree 1 typed two octaves high: 2400 cents from the model's note.
  // The library names force as the caller does (vrl-tune: --force); by
  // default as the field itself.
  std::vector<Measurement> typo = m;
  typo[0].hz = m[0].hz * 4.0f;
  typo[0].line = 2;
  char model_hz[32];
  std::snprintf(model_hz, sizeof model_hz, "%.3f", static_cast<double>(m[0].hz));
  const std::string far = "m.csv, line 2: degree 1 measured at " + shortest_decimal(typo[0].hz) +
                          " Hz lies 2400.0 cents from the model's " + model_hz +
                          " Hz, more than an octave: is it mistyped? (force calibrates to it anyway)";
  struct Case {
    CalibrationSettings settings;
    std::string message;
  };
  const Case cases[] = {
      {fit({}, m), "nothing to fit"},
      {fit({{TunedRecord::kVINT}, {TunedRecord::kVINT}}, m), "VINT is to be fitted twice"},
      {fit({{TunedRecord::kLBRUTE, 12}}, m), "there is no hole 13 (the description has 12 holes)"},
      {fit({{TunedRecord::kVINT}}, {{22, 440.0f, 1.0f, 3}}),
       "degree 22 was measured, but the scale has degrees 1 to 21"},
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
      expect_where(e, c.message);
    }
  }
}

}  // namespace
}  // namespace vrl
