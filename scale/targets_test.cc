// Targets: note names and octaves, the targets file's fields and faults,
// each temperament against its definition by fractions of a comma, and the
// targets resolved on a scale and applied to its notes.
#include "vrl/targets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testing/examples.h"
#include "vrl/summary.h"

namespace vrl {
namespace {

TEST(Targets, NoteNames) {
  struct Case {
    const char* text;
    std::optional<int> steps;  // above A4
  };
  const Case cases[] = {
      {"LA4", 0},    {"A4", 0},    {"DO5", 3},     {"C5", 3},     {"do5", 3}, {"FA#4", -3}, {"F#4", -3},
      {"SIb3", -11}, {"Bb3", -11}, {"SOL#2", -25}, {"G#2", -25},  {"SI4", 2}, {"B4", 2},    {"DOb5", 2},
      {"SI#4", 3},   {"C-1", -69}, {"RE0", -55},   {"MI6", 19},   {"LA", {}}, {"H4", {}},   {"DO5x", {}},
      {"DO 5", {}},  {"", {}},     {"5", {}},      {"LA4.5", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_note(c.text), c.steps) << c.text;
  EXPECT_EQ(parse_pitch_class("DO"), 0);
  EXPECT_EQ(parse_pitch_class("SIb"), 10);
  EXPECT_EQ(parse_pitch_class("F#4"), 6);
  EXPECT_EQ(parse_pitch_class("Cb"), 11);
  EXPECT_THROW(parse_pitch_class("X"), Error);
}

TEST(Targets, FileRows) {
  const TargetFile f = load_targets(
      "degree,target,weight\n"
      "# a comment, then a blank line\n"
      "\n"
      "1, DO5 ,2\n"
      "2,523.25Hz,\n"
      "3,-13.7c,0\n"
      "4,,0.5\r\n"
      "5,+4c,1\n",
      "t.csv");
  ASSERT_EQ(f.rows.size(), 5u);
  EXPECT_EQ(f.rows[0].kind, TargetRow::Kind::kNote);
  EXPECT_EQ(f.rows[0].value, 3.0);
  EXPECT_EQ(f.rows[0].weight, 2.0f);
  EXPECT_EQ(f.rows[0].line, 4);
  EXPECT_EQ(f.rows[1].kind, TargetRow::Kind::kHertz);
  EXPECT_EQ(f.rows[1].value, 523.25);
  EXPECT_EQ(f.rows[1].weight, 1.0f) << "an empty weight is 1";
  EXPECT_EQ(f.rows[2].kind, TargetRow::Kind::kCents);
  EXPECT_EQ(f.rows[2].value, -13.7);
  EXPECT_EQ(f.rows[2].weight, 0.0f);
  EXPECT_EQ(f.rows[3].kind, TargetRow::Kind::kKept);
  EXPECT_EQ(f.rows[3].weight, 0.5f);
  EXPECT_EQ(f.rows[4].value, 4.0);
  // Two columns: every weight 1.
  EXPECT_EQ(load_targets("degree,target\n1,C5\n", "t.csv").rows[0].weight, 1.0f);
  // A header naming the unit of the bare numbers; a suffix or a note still
  // says what its field is.
  const TargetFile in_units = load_targets("Degree;Cents;Weight\n1;-13,7;1\n2;523,25 Hz;1\n3;DO5;0,5\n", "t.csv");
  ASSERT_EQ(in_units.rows.size(), 3u);
  EXPECT_EQ(in_units.rows[0].kind, TargetRow::Kind::kCents);
  EXPECT_EQ(in_units.rows[0].value, -13.7);
  EXPECT_EQ(in_units.rows[1].kind, TargetRow::Kind::kHertz);
  EXPECT_EQ(in_units.rows[1].value, 523.25);
  EXPECT_EQ(in_units.rows[2].kind, TargetRow::Kind::kNote);
  EXPECT_EQ(in_units.rows[2].weight, 0.5f);
  const TargetFile in_hz = load_targets("degree,hz\n1,523.25\n", "t.csv");
  EXPECT_EQ(in_hz.rows[0].kind, TargetRow::Kind::kHertz);
  EXPECT_EQ(in_hz.rows[0].value, 523.25);
}

TEST(Targets, FileFaults) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "t.csv, line 1: no header (expected degree,target,weight)"},
      {"1,DO5,1\n",
       "t.csv, line 1: the first line must be the header degree,target,weight (or degree,hz or degree,cents; the "
       "weight column may be left out)"},
      {"degree,freq\n1,440\n",
       "t.csv, line 1: the first line must be the header degree,target,weight (or degree,hz or degree,cents; the "
       "weight column may be left out)"},
      {"degree,target\n1,440\n",
       "t.csv, line 2: bad target \"440\" (expected a note with its octave as DO5 or C5, a frequency as 523.25Hz, or "
       "cents as -13.7c)"},
      {"degree,hz\n1,-440\n", "t.csv, line 2: bad frequency \"-440\" (expected a positive number of Hz)"},
      {"degree,target,weight\n1,DO5\n", "t.csv, line 2: 2 fields (the header has 3)"},
      {"degree,target,weight\nx,DO5,1\n", "t.csv, line 2: bad degree \"x\" (expected 1 or more)"},
      {"degree,target,weight\n0,DO5,1\n", "t.csv, line 2: bad degree \"0\" (expected 1 or more)"},
      {"degree,target,weight\n1,DO,1\n",
       "t.csv, line 2: bad target \"DO\" (expected a note with its octave as DO5 or C5, a frequency as 523.25Hz, or "
       "cents as -13.7c)"},
      {"degree,target,weight\n1,0Hz,1\n", "t.csv, line 2: bad frequency \"0Hz\" (expected a positive number of Hz)"},
      {"degree,target,weight\n1,abc,1\n", "t.csv, line 2: bad offset \"abc\" (expected a number of cents, as -13.7c)"},
      {"degree,target,weight\n1,DO5,-1\n", "t.csv, line 2: bad weight \"-1\" (expected a number, 0 or more)"},
      {"degree,target,weight\n1,DO5,1\n\n1,RE5,1\n", "t.csv, line 4: degree 1 is named twice (first on line 2)"},
  };
  for (const Case& c : cases) {
    try {
      load_targets(std::string_view(c.text), "t.csv");
      ADD_FAILURE() << "no fault for " << c.text;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(e.kind(), Fault::kUsage);
    }
  }
}

// Each temperament from its definition: the fifths of a chain and how
// much each is narrowed, by fractions of the Pythagorean comma (PC) or of
// the syntonic comma (SC), or the just ratios themselves.
TEST(Targets, TemperamentsFromTheirDefinitions) {
  const double pure = 1200.0 * std::log2(1.5) - 700.0;  // a pure fifth against a tempered one
  const double PC = 1200.0 * std::log2(531441.0 / 524288.0);
  const double SC = 1200.0 * std::log2(81.0 / 80.0);
  // Offsets from a chain of fifths upward from the tonic: deviation[k] is
  // that of the (k+1)-th fifth against 700 cents.
  auto chain = [](const std::array<double, 11>& deviation) {
    std::array<double, 12> offsets{};
    double sum = 0.0;
    int interval = 0;
    for (double d : deviation) {
      sum += d;
      interval = (interval + 7) % 12;
      offsets[static_cast<std::size_t>(interval)] = sum;
    }
    return offsets;
  };
  // A regular temperament from the fifth below the minor third (n = -3)
  // to the augmented fifth (n = 8): the wolf between those two.
  auto regular = [](double fifth) {
    std::array<double, 12> offsets{};
    for (int n = -3; n <= 8; ++n) offsets[static_cast<std::size_t>(((7 * n) % 12 + 12) % 12)] = n * fifth;
    return offsets;
  };
  const double ratios[12] = {1.0,       16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3,
                             45.0 / 32, 3.0 / 2,   8.0 / 5, 5.0 / 3, 9.0 / 5, 15.0 / 8};
  std::array<double, 12> just{};
  for (int i = 0; i < 12; ++i) just[static_cast<std::size_t>(i)] = 1200.0 * std::log2(ratios[i]) - 100.0 * i;
  const double w = pure - PC / 4;  // Werckmeister III: C-G-D-A and B-F# narrowed
  const double k = pure - SC / 4;  // Kirnberger III: C-G-D-A-E, and F#-C# by the schisma
  const double schisma = PC - SC;
  const double v = pure - PC / 6;  // Vallotti: F-C-G-D-A-E-B
  struct Case {
    const char* name;
    std::array<double, 12> offsets;
  };
  const Case cases[] = {
      {"equal", {}},
      {"just", just},
      {"pythagorean", regular(pure)},
      {"meantone", regular(pure - SC / 4)},
      {"werckmeister3", chain({w, w, w, pure, pure, w, pure, pure, pure, pure, pure})},
      {"kirnberger3", chain({k, k, k, k, pure, pure, pure - schisma, pure, pure, pure, pure})},
      {"vallotti", chain({v, v, v, v, v, pure, pure, pure, pure, pure, pure})},
  };
  ASSERT_EQ(temperaments().size(), std::size(cases));
  for (const Case& c : cases) {
    const Temperament& t = find_temperament(c.name);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(t.offsets[i], c.offsets[i], 5e-6) << c.name << " interval " << i;
  }
  // Spot values of the published tables, to a tenth of a cent (on C).
  EXPECT_NEAR(find_temperament("werckmeister3").offsets[9], -11.7, 0.05);  // A
  EXPECT_NEAR(find_temperament("kirnberger3").offsets[4], -13.7, 0.05);    // E
  EXPECT_NEAR(find_temperament("Vallotti").offsets[11], -9.8, 0.05);       // B
  EXPECT_NEAR(find_temperament("MEANTONE").offsets[4], -13.7, 0.05);       // a pure major third
  try {
    find_temperament("kirnberger");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "unknown temperament \"kirnberger\" (known: equal, just, pythagorean, meantone, "
              "werckmeister3, kirnberger3, vallotti)");
  }
}

// The pendant (13 degrees DO5 to DO6, LA = 440).
Description pendant() { return example_description(std::filesystem::path(VRL_SOURCE_DIR) / "examples" / "pendant4"); }

TEST(Targets, ResolvedOnTheScale) {
  const Description d = pendant();
  std::vector<NoteResult> notes = evaluate(d);
  {
    SCOPED_TRACE("no plan: the scale's targets, to the bit");
    const std::vector<DegreeTarget> t = resolve_targets({}, d);
    ASSERT_EQ(t.size(), 13u);
    for (std::size_t k = 0; k < t.size(); ++k) {
      EXPECT_EQ(t[k].hz, notes[k].target_hz());
      EXPECT_EQ(t[k].source, TargetSource::kScale);
    }
  }
  TargetPlan plan;
  plan.file = load_targets(
      "degree,target,weight\n"
      "1,C5,1\n"      // the degree's own note by name
      "2,RE5,1\n"     // another note
      "3,600Hz,2\n"   // a frequency
      "4,-13.7c,1\n"  // an offset
      "5,,0\n",       // left out, its target kept
      "t.csv");
  const std::vector<DegreeTarget> t = resolve_targets(plan, d);
  EXPECT_NEAR(t[0].hz, 440.0 * std::exp2(3.0 / 12.0), 1e-3);
  EXPECT_NEAR(t[0].hz, notes[0].target_hz(), 1e-3);
  EXPECT_NEAR(t[1].hz, 440.0 * std::exp2(5.0 / 12.0), 1e-3);
  EXPECT_EQ(t[2].hz, 600.0f);
  EXPECT_EQ(t[2].weight, 2.0f);
  EXPECT_NEAR(t[3].hz, notes[3].target_hz() * std::exp2(-13.7 / 1200.0), 1e-3);
  EXPECT_EQ(t[4].source, TargetSource::kScale);
  EXPECT_EQ(t[4].weight, 0.0f);

  apply_targets(notes, t);
  EXPECT_EQ(notes[0].target_source, TargetSource::kFile);
  EXPECT_NEAR(notes[0].target_cents, notes[0].CENTS, 1e-3) << "the same target by name";
  EXPECT_NEAR(notes[1].target_cents, notes[1].CENTS - 100.0, 1e-3) << "a semitone higher";
  EXPECT_NEAR(notes[3].target_cents, notes[3].CENTS + 13.7, 1e-3);
  EXPECT_NEAR(notes[2].target_cents, 1200.0 * std::log2(notes[2].sounding_hz() / 600.0), 1e-3);
  EXPECT_EQ(notes[4].target_cents, notes[4].CENTS) << "a kept target is the scale's, to the bit";
  EXPECT_EQ(notes[6].cents_used(), notes[6].CENTS);

  // The summary: degree 5 left out, degree 3 weighted twice in the sum of squares.
  const Summary s = summarize(notes);
  EXPECT_EQ(s.notes, 12);
  double squares = 0.0;
  for (const NoteResult& n : notes) {
    if (n.degree == 5) continue;
    const double c = n.degree == 3 ? 2.0 * n.cents_used() : n.cents_used();
    squares += c * c;
  }
  EXPECT_FLOAT_EQ(s.sum_squares, static_cast<float>(squares));

  plan.file = load_targets("degree,target,weight\n14,C5,1\n", "t.csv");
  try {
    resolve_targets(plan, d);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "t.csv, line 2: degree 14 is not in the scale (degrees 1 to 13)");
  }
}

TEST(Targets, TemperamentOnATonic) {
  const Description d = pendant();  // degree 1 is DO5
  const std::vector<NoteResult> notes = evaluate(d);
  const Temperament& just = find_temperament("just");
  for (const auto& [tonic, what] :
       std::vector<std::pair<std::optional<int>, const char*>>{{std::nullopt, "degree 1"}, {0, "DO"}, {7, "SOL"}}) {
    SCOPED_TRACE(what);
    TargetPlan plan;
    plan.temperament = &just;
    plan.tonic = tonic;
    const std::vector<DegreeTarget> t = resolve_targets(plan, d);
    const int pc = tonic.value_or(0);
    for (std::size_t k = 0; k < t.size(); ++k) {
      EXPECT_EQ(t[k].source, TargetSource::kTemperament);
      const double offset = just.offsets[(k + 12 - static_cast<std::size_t>(pc)) % 12];
      EXPECT_NEAR(1200.0 * std::log2(t[k].hz / notes[k].target_hz()), offset, 1e-3) << "degree " << k + 1;
    }
  }
  // A file row wins over the temperament for its degree; the others keep it.
  TargetPlan plan;
  plan.temperament = &just;
  plan.file = load_targets("degree,target,weight\n5,0c,1\n", "t.csv");
  const std::vector<DegreeTarget> t = resolve_targets(plan, d);
  EXPECT_EQ(t[4].source, TargetSource::kFile);
  EXPECT_NEAR(t[4].hz, notes[4].target_hz(), 1e-3);
  EXPECT_NEAR(1200.0 * std::log2(t[7].hz / notes[7].target_hz()), 1.955, 1e-3) << "SOL, a pure fifth";
}

// A just diatonic scale stated by its notes' names: each named row takes
// its note's just pitch on the tonic (the ratios of the just major scale),
// the tonic given or, when not, the note of degree 1's row; rows in hertz
// or cents stay as written.
TEST(Targets, NamedNotesTakeTheirPitchInTheTemperament) {
  Description d = pendant();
  d.NTESS = 8;
  const TargetFile d_major =
      load_targets("degree,target\n1,RE5\n2,MI5\n3,FA#5\n4,SOL5\n5,LA5\n6,SI5\n7,DO#6\n8,RE6\n", "d-major.csv");
  const double ratios[] = {1.0, 9.0 / 8.0, 5.0 / 4.0, 4.0 / 3.0, 3.0 / 2.0, 5.0 / 3.0, 15.0 / 8.0, 2.0};
  const double re5 = static_cast<double>(d.DIAPAS) * std::exp2(5.0 / 12.0);
  for (const std::optional<int>& tonic : {std::optional<int>(2), std::optional<int>()}) {
    SCOPED_TRACE(tonic ? "--tonic RE" : "the tonic from degree 1's row");
    TargetPlan plan;
    plan.file = d_major;
    plan.temperament = &find_temperament("just");
    plan.tonic = tonic;
    const std::vector<DegreeTarget> t = resolve_targets(plan, d);
    ASSERT_EQ(t.size(), 8u);
    for (std::size_t k = 0; k < 8; ++k) {
      EXPECT_EQ(t[k].source, TargetSource::kFile);
      EXPECT_NEAR(1200.0 * std::log2(static_cast<double>(t[k].hz) / (re5 * ratios[k])), 0.0, 1e-3) << "row " << k + 1;
    }
  }
  // Without a temperament the names are equal-tempered; frequencies and
  // cents are as written whatever the temperament.
  TargetPlan equal;
  equal.file = d_major;
  EXPECT_NEAR(1200.0 * std::log2(static_cast<double>(resolve_targets(equal, d)[2].hz) / (re5 * std::exp2(4.0 / 12.0))),
              0.0, 1e-3);
  TargetPlan mixed;
  mixed.file = load_targets("degree,target\n1,RE5\n2,660Hz\n3,0c\n", "mixed.csv");
  mixed.temperament = &find_temperament("just");
  const std::vector<DegreeTarget> t = resolve_targets(mixed, d);
  EXPECT_EQ(t[1].hz, 660.0f);
  EXPECT_NEAR(t[2].hz, evaluate(d)[2].target_hz(), 1e-3);
}

}  // namespace
}  // namespace vrl
