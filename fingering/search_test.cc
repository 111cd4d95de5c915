// The fingering search against the library's own evaluation of every row
// it tries: the ranking, the rows kept closed, the limit of changes near
// each row, the chart under a limit of changed holes against every path
// tried by hand, the same results on any number of threads, and the
// settings refused.
#include "fingering/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "testing/examples.h"
#include "testing/test_files.h"
#include "vrl/error.h"
#include "vrl/summary.h"
#include "vrl/targets.h"

namespace vrl {
namespace {

// Compares floats by their bit patterns, so a NaN, which stands for no mode, equals the same NaN
// and +0 differs from -0. With == the expectations would fail on a fingering without a mode.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A row and its cents as the library gives them; cents is not finite when the fingering has no
// mode.
struct Tried {
  std::vector<int> row;
  float cents;
};

// The ranking as stated: with a mode first, then |cents|, then the row
// as a binary number.
bool before(const Tried& a, const Tried& b) {
  // NaN has to be split off before the magnitudes are compared: each comparison with NaN is false,
  // which would leave std::sort without a valid ordering.
  const bool ma = std::isfinite(a.cents), mb = std::isfinite(b.cents);
  if (ma != mb) return ma;
  // Only the magnitude counts, so -3 and +3 cents tie here and fall through to the row.
  if (ma && std::fabs(a.cents) != std::fabs(b.cents)) return std::fabs(a.cents) < std::fabs(b.cents);
  // Vector comparison is lexicographic from hole 1. For rows of equal length holding only 0 and 1
  // that is the order of the binary numbers, for example 011111 (31) before 100000 (32).
  return a.row < b.row;
}

// Degree k of d with each row, each evaluated by the library as it
// sounds against its target, ranked.
std::vector<Tried> ranked_by_library(const Description& d, int degree, const std::vector<std::vector<int>>& rows,
                                     const std::vector<DegreeTarget>& targets = {}) {
  std::vector<Tried> tried;
  for (const std::vector<int>& row : rows) {
    Description copy = d;
    std::copy(row.begin(), row.end(), copy.DOIGTE[static_cast<std::size_t>(degree - 1)].begin());
    const std::vector<NoteResult> note = evaluate(copy, targets, degree);
    tried.push_back({row, note[0].cents_used()});
  }
  std::sort(tried.begin(), tried.end(), before);
  return tried;
}

// Counts through the 2^holes codes in ascending order and drops those that open a hole in kept,
// whose numbers are 1-based. With 6 holes and kept {1, 4}, 16 of the 64 rows remain.
std::vector<std::vector<int>> every_row(int holes, const std::vector<int>& kept = {}) {
  std::vector<std::vector<int>> rows;
  for (unsigned code = 0; code < (1u << holes); ++code) {
    std::vector<int> row(static_cast<std::size_t>(holes));
    // Hole 1 is the highest bit: with 6 holes, code 31 gives 0 for h = 0 (31 >> 5) and 1 for the
    // other five, the row 0 1 1 1 1 1.
    for (int h = 0; h < holes; ++h) row[static_cast<std::size_t>(h)] = static_cast<int>((code >> (holes - 1 - h)) & 1u);
    bool keeps = true;
    for (int k : kept) keeps = keeps && row[static_cast<std::size_t>(k - 1)] == 1;
    if (keeps) rows.push_back(row);
  }
  return rows;
}

// The first NTROU codes of the degree's row as they stand; a closed code other than 1 is not
// turned into 1 here.
std::vector<int> row_of(const Description& d, int degree) {
  const FingeringRow& r = d.DOIGTE[static_cast<std::size_t>(degree - 1)];
  return std::vector<int>(r.begin(), r.begin() + d.NTROU);
}

void expect_ranked_as_library(const Description& d, const FingeringSearch& found,
                              const std::function<std::vector<std::vector<int>>(int degree)>& rows_of,
                              const std::vector<DegreeTarget>& targets = {}) {
  ASSERT_EQ(found.degrees.size(), static_cast<std::size_t>(d.NTESS));
  for (const DegreeFingerings& g : found.degrees) {
    SCOPED_TRACE(testing::Message() << "degree " << g.degree);
    const std::vector<Tried> expected = ranked_by_library(d, g.degree, rows_of(g.degree), targets);
    ASSERT_FALSE(g.best.empty());
    for (std::size_t p = 0; p < g.best.size(); ++p) {
      EXPECT_EQ(g.best[p].row, expected[p].row) << "place " << p + 1;
      EXPECT_EQ(bits(g.best[p].cents), bits(expected[p].cents)) << "place " << p + 1;
      EXPECT_EQ(g.best[p].rank, static_cast<long>(p) + 1);
    }
    const auto at =
        std::find_if(expected.begin(), expected.end(), [&](const Tried& t) { return t.row == row_of(d, g.degree); });
    ASSERT_EQ(g.current_tried, at != expected.end());
    if (g.current_tried) {
      EXPECT_EQ(g.current.rank, at - expected.begin() + 1);
      EXPECT_EQ(bits(g.current.cents), bits(at->cents));
    }
  }
}

TEST(FingeringSearch, SixHolesRankEverySixtyFourRowsAsTheLibraryEvaluatesThem) {
  const Description d = example_description(std::filesystem::path(VRL_SOURCE_DIR) / "examples/diatonic6");
  FingeringSettings s;
  s.best = 5;
  const FingeringSearch found = search_fingerings(d, s);
  EXPECT_EQ(found.tried_per_degree, 64);
  EXPECT_TRUE(found.every_fingering);
  expect_ranked_as_library(d, found, [](int) { return every_row(6); });

  // The chart holds each degree's best row, and sounds as the library
  // evaluates it.
  const std::vector<NoteResult> chart = evaluate(found.chart);
  ASSERT_EQ(chart.size(), found.chart_notes.size());
  for (std::size_t k = 0; k < chart.size(); ++k) {
    // Without max_open_changes no degree constrains another, so the chart must hold the
    // first-ranked row of each.
    EXPECT_EQ(row_of(found.chart, static_cast<int>(k) + 1), found.degrees[k].best[0].row);
    EXPECT_EQ(bits(chart[k].CENTS), bits(found.chart_notes[k].CENTS));
    // The chosen cents were found with the other degrees' rows as given, the chart's with all rows
    // replaced together. This checks that both evaluations agree to the bit for this instrument.
    EXPECT_EQ(bits(chart[k].CENTS), bits(found.degrees[k].chosen.cents));
  }
}

// Every fingering listed sounds, to the bit, as the library evaluates its
// row alone: whatever the holes' correction classes and raw lengths, and
// on a reed as on a jet.
TEST(FingeringSearch, EveryRowListedSoundsAsTheLibraryEvaluatesIt) {
  struct Case {
    const char* example;
    std::vector<int> classes;  // KTROU of each hole; empty: as the example has them
    float lengthen = 0.0f;     // added to the raw length of every other hole
  };
  const std::vector<Case> cases = {
      {"examples/diatonic6", {}, 0.0f},
      {"examples/diatonic6", {0, 2, 1, 0, 2, 1}, 0.001f},
      {"examples/reed", {2, 0, 1, 2, 0, 1, 2}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.example << " classes " << c.classes.size());
    Description d = example_description(std::filesystem::path(VRL_SOURCE_DIR) / c.example);
    for (std::size_t h = 0; h < c.classes.size(); ++h) d.KTROU[h] = c.classes[h];
    for (std::size_t h = 0; h < static_cast<std::size_t>(d.NTROU); h += 2) d.LBRUTE[h] += c.lengthen;
    FingeringSettings s;
    s.best = 1 << d.NTROU;
    s.threads = 3;
    const FingeringSearch found = search_fingerings(d, s);
    ASSERT_EQ(found.degrees.size(), static_cast<std::size_t>(d.NTESS));
    for (const DegreeFingerings& g : found.degrees) {
      ASSERT_EQ(g.best.size(), static_cast<std::size_t>(s.best));
      for (const FingeringNote& f : g.best) {
        Description copy = d;
        std::copy(f.row.begin(), f.row.end(), copy.DOIGTE[static_cast<std::size_t>(g.degree - 1)].begin());
        const NoteResult note = evaluate(copy, {}, g.degree)[0];
        EXPECT_EQ(bits(f.OTUBE), bits(note.OTUBE)) << "degree " << g.degree << " row " << row_text(f.row);
        EXPECT_EQ(bits(f.cents), bits(note.cents_used())) << "degree " << g.degree << " row " << row_text(f.row);
      }
    }
  }
}

TEST(FingeringSearch, TargetsOfAFileJudgeTheFingerings) {
  const std::filesystem::path dir = std::filesystem::path(VRL_SOURCE_DIR) / "examples/diatonic6";
  const Description d = example_description(dir);
  TargetPlan plan;
  plan.file = load_targets(slurp(dir / "targets.csv"), "targets.csv");
  FingeringSettings s;
  s.targets = resolve_targets(plan, d);
  const FingeringSearch found = search_fingerings(d, s);
  expect_ranked_as_library(
      d, found, [](int) { return every_row(6); }, s.targets);
  for (std::size_t k = 0; k < found.degrees.size(); ++k) {
    EXPECT_EQ(bits(found.degrees[k].target_hz), bits(s.targets[k].hz));
  }
}

TEST(FingeringSearch, HolesKeptClosedStayClosedInEveryRowTried) {
  const Description d = example_description(std::filesystem::path(VRL_SOURCE_DIR) / "examples/diatonic6");
  FingeringSettings s;
  s.keep_closed = {1, 4};
  const FingeringSearch found = search_fingerings(d, s);
  // Two of the six holes are fixed, which leaves 2^4 = 16 fingerings.
  EXPECT_EQ(found.tried_per_degree, 16);
  expect_ranked_as_library(d, found, [](int) { return every_row(6, {1, 4}); });
  // Degree 1's row (0 1 1 1 1 1) opens hole 1: not tried, but placed.
  EXPECT_FALSE(found.degrees[0].current_tried);
  // A row that was not tried still gets the place it would take, and ranks start at 1.
  EXPECT_GE(found.degrees[0].current.rank, 1);
}

TEST(FingeringSearch, ResultsDoNotDependOnTheThreads) {
  const Description d = example_description(std::filesystem::path(VRL_SOURCE_DIR) / "examples/transverse12");
  FingeringSettings one;
  one.threads = 1;
  // The limit brings the choice of a path into the comparison as well as the ranking.
  one.max_open_changes = 3;
  FingeringSettings many = one;
  many.threads = 7;
  // Starting at -1 makes the checks at the end fail if progress is never called.
  long last_done = -1, last_total = -1;
  many.progress = [&](long done, long total) {
    last_done = done;
    last_total = total;
  };
  const FingeringSearch a = search_fingerings(d, one);
  const FingeringSearch b = search_fingerings(d, many);
  ASSERT_EQ(a.degrees.size(), b.degrees.size());
  for (std::size_t k = 0; k < a.degrees.size(); ++k) {
    ASSERT_EQ(a.degrees[k].best.size(), b.degrees[k].best.size());
    for (std::size_t p = 0; p < a.degrees[k].best.size(); ++p) {
      EXPECT_EQ(a.degrees[k].best[p].row, b.degrees[k].best[p].row);
      EXPECT_EQ(bits(a.degrees[k].best[p].cents), bits(b.degrees[k].best[p].cents));
    }
    EXPECT_EQ(a.degrees[k].chosen.row, b.degrees[k].chosen.row);
    EXPECT_LE(a.degrees[k].open_changes, 3);
  }
  // 21 degrees times 2^12 fingerings, 86,016 in all.
  EXPECT_EQ(last_total, 21 * 4096);  // called last when every fingering is done
  EXPECT_EQ(last_done, last_total);
}

// Every path through the rows of each degree, by hand: the least largest
// |cents| (a note without a mode above every note with one), then the
// fewest notes without a mode, then the least sum of the others' |cents|,
// then the best ranks from the last degree back. A degree without a mode
// in any row takes its first row and no part in the path: neither its note
// nor its changes count. Empty when no path keeps within the limit.
std::vector<std::vector<int>> best_path_by_hand(const std::vector<std::vector<Tried>>& ranked, int limit) {
  const std::size_t degrees = ranked.size();
  std::vector<bool> outside(degrees);
  for (std::size_t k = 0; k < degrees; ++k) {
    outside[k] =
        std::none_of(ranked[k].begin(), ranked[k].end(), [](const Tried& t) { return std::isfinite(t.cents); });
  }
  std::vector<std::size_t> at(degrees, 0), best_at;
  const double none = std::numeric_limits<double>::infinity();
  double best_max = none, best_sum = none;
  std::size_t best_without = 0;
  const auto changes = [](const std::vector<int>& a, const std::vector<int>& b) {
    int n = 0;
    for (std::size_t h = 0; h < a.size(); ++h) n += a[h] != b[h] ? 1 : 0;
    return n;
  };
  while (true) {
    bool ok = true;
    double worst = 0.0, sum = 0.0;
    std::size_t without = 0;
    for (std::size_t k = 0; k < degrees && ok; ++k) {
      if (outside[k]) continue;
      if (k > 0 && !outside[k - 1] && changes(ranked[k - 1][at[k - 1]].row, ranked[k][at[k]].row) > limit) ok = false;
      const float cents = ranked[k][at[k]].cents;
      if (std::isfinite(cents)) {
        worst = std::max(worst, std::fabs(static_cast<double>(cents)));
        sum += std::fabs(static_cast<double>(cents));
      } else {
        worst = std::numeric_limits<double>::max();
        ++without;
      }
    }
    if (ok) {
      bool better = best_at.empty() || worst < best_max ||
                    (worst == best_max && (without < best_without || (without == best_without && sum < best_sum)));
      if (!better && worst == best_max && without == best_without && sum == best_sum) {
        for (std::size_t k = degrees; k-- > 0;) {
          if (at[k] != best_at[k]) {
            better = at[k] < best_at[k];
            break;
          }
        }
      }
      if (better) {
        best_max = worst;
        best_sum = sum;
        best_without = without;
        best_at = at;
      }
    }
    std::size_t k = 0;
    while (k < degrees && (outside[k] || ++at[k] == ranked[k].size())) at[k++] = 0;
    if (k == degrees) break;
  }
  std::vector<std::vector<int>> rows;
  for (std::size_t k = 0; k < best_at.size(); ++k) rows.push_back(ranked[k][best_at[k]].row);
  return rows;
}

// The rows within one change of each degree's row, the holes kept closed
// closed.
std::vector<std::vector<int>> rows_one_change_away(const Description& d, int degree, const std::vector<int>& kept) {
  std::vector<int> base = row_of(d, degree);
  // Closed codes other than 1 become 1, so that the flip below turns closed into open and back.
  for (int& code : base) code = code != 0 ? 1 : 0;
  // Kept holes are closed before any flip, so closing them does not count as the one change.
  for (int h : kept) base[static_cast<std::size_t>(h - 1)] = 1;
  // The base row itself comes first, then one row per free hole: 6 holes with 3 kept give 4 rows.
  std::vector<std::vector<int>> rows = {base};
  for (std::size_t h = 0; h < base.size(); ++h) {
    if (std::find(kept.begin(), kept.end(), static_cast<int>(h) + 1) != kept.end()) continue;
    rows.push_back(base);
    rows.back()[h] ^= 1;
  }
  return rows;
}

TEST(FingeringSearch, ChartUnderALimitOfChangedHolesIsTheBestPathThroughTheDegrees) {
  const Description d = example_description(std::filesystem::path(VRL_SOURCE_DIR) / "examples/diatonic6");
  const std::vector<int> kept = {1, 2, 3};  // 8 rows a degree, 8^6 paths
  // The top degree's target out of reach of every row: its |cents| decide
  // the largest of every path, the others only the sum.
  std::vector<DegreeTarget> far = resolve_targets(TargetPlan{}, d);
  far.back() = {20000.0f, TargetSource::kFile, 1.0f};
  // The scale moved up until the top degree finds no mode in any row, and
  // the one below it in few.
  Description high = d;
  high.IDECAL = -10;
  struct Case {
    const char* what;
    const Description* d;
    int changes;
    std::vector<DegreeTarget> targets;
  };
  const Case cases[] = {
      {"every row", &d, -1, {}},
      {"a target out of reach", &d, -1, far},
      {"a degree without a mode", &high, -1, {}},
      {"rows one change away", &d, 1, {}},
      {"rows one change away, a degree without a mode", &high, 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<Tried>> ranked;
    for (int degree = 1; degree <= c.d->NTESS; ++degree) {
      ranked.push_back(ranked_by_library(
          *c.d, degree, c.changes < 0 ? every_row(6, kept) : rows_one_change_away(*c.d, degree, kept), c.targets));
    }
    if (c.d == &high && c.changes < 0) {
      ASSERT_TRUE(std::none_of(ranked.back().begin(), ranked.back().end(), [](const Tried& t) {
        return std::isfinite(t.cents);
      })) << c.what;
      ASSERT_TRUE(std::isfinite(ranked.front().front().cents)) << c.what;
    }
    for (int limit : {0, 1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << c.what << ", limit " << limit);
      FingeringSettings s;
      s.keep_closed = kept;
      s.changes = c.changes;
      s.targets = c.targets;
      s.max_open_changes = limit;
      const std::vector<std::vector<int>> expected = best_path_by_hand(ranked, limit);
      if (expected.empty()) {
        EXPECT_THROW(search_fingerings(*c.d, s), Error);
        continue;
      }
      const FingeringSearch found = search_fingerings(*c.d, s);
      std::vector<int> outside;
      for (std::size_t k = 0; k < ranked.size(); ++k) {
        if (std::none_of(ranked[k].begin(), ranked[k].end(), [](const Tried& t) { return std::isfinite(t.cents); }))
          outside.push_back(static_cast<int>(k) + 1);
      }
      EXPECT_EQ(found.outside_chart, outside);
      for (std::size_t k = 0; k < found.degrees.size(); ++k) {
        EXPECT_EQ(found.degrees[k].chosen.row, expected[k]) << "degree " << k + 1;
        const auto apart = [&](std::size_t j) {
          return std::find(outside.begin(), outside.end(), j + 1) != outside.end();
        };
        if (k > 0 && !apart(k) && !apart(k - 1)) {
          EXPECT_LE(found.degrees[k].open_changes, limit);
        }
      }
    }
  }
}

TEST(FingeringSearch, AboveSixteenHolesOnlyRowsNearTheCurrentOneAreTried) {
  const Description d =
      load_description(slurp(std::filesystem::path(VRL_SOURCE_DIR) / "programs/vrl/testdata/holes23/vrl.dat"));
  ASSERT_EQ(d.NTROU, 23);
  FingeringSettings s;
  // 23 holes exceed kMaxFullSearchHoles, so a search without this limit would be refused.
  s.changes = 1;
  s.keep_closed = {2};
  const FingeringSearch found = search_fingerings(d, s);
  EXPECT_FALSE(found.every_fingering);
  EXPECT_EQ(found.tried_per_degree, 23);  // the row and 22 rows one hole away
  expect_ranked_as_library(d, found, [&](int degree) {
    std::vector<int> base = row_of(d, degree);
    for (int& code : base) code = code != 0 ? 1 : 0;
    // Index 1 is hole 2, the one kept closed. The loop below skips it, since flipping it would
    // open it.
    base[1] = 1;
    std::vector<std::vector<int>> rows = {base};
    for (std::size_t h = 0; h < base.size(); ++h) {
      if (h == 1) continue;
      rows.push_back(base);
      rows.back()[h] ^= 1;
    }
    return rows;
  });
}

TEST(FingeringSearch, SettingsTheDescriptionCannotTakeAreRefused) {
  const Description six = example_description(std::filesystem::path(VRL_SOURCE_DIR) / "examples/diatonic6");
  const Description many =
      load_description(slurp(std::filesystem::path(VRL_SOURCE_DIR) / "programs/vrl/testdata/holes23/vrl.dat"));
  // Each case names the kind of error and a piece of its message, so a refusal for a different
  // reason does not pass.
  struct Case {
    const char* what;
    const Description* d;
    FingeringSettings s;
    Fault kind;
    const char* says;
  };
  FingeringSettings no_best;
  no_best.best = 0;
  FingeringSettings beyond;
  // Hole numbers start at 1, so 7 is the first one beyond a six-hole description.
  beyond.keep_closed = {7};
  FingeringSettings wrong_targets;
  wrong_targets.targets.resize(2);
  FingeringSettings too_many;
  // Allowing 23 changes on 23 holes admits all 2^23 = 8,388,608 rows, well over the 1,048,576
  // allowed for a degree, so the limit cannot be sidestepped through changes.
  too_many.changes = 23;
  FingeringSettings away;  // one change from each row, no row shared by neighbours two changes apart
  // Zero changes leaves each degree only its own row, and the zero limit below then asks for the
  // same row at neighbouring degrees, which no path can meet when those rows differ.
  away.changes = 0;
  away.max_open_changes = 0;
  const Case cases[] = {
      {"best 0", &six, no_best, Fault::kUsage, "at least 1"},
      {"hole 7 of 6", &six, beyond, Fault::kUsage, "hole 7 is kept closed, but the description has 6 holes"},
      {"targets", &six, wrong_targets, Fault::kUsage, "one per degree"},
      {"23 holes, every row", &many, {}, Fault::kUsage, "23 holes open and close"},
      {"23 holes, every row through changes", &many, too_many, Fault::kUsage, "more than 1048576 fingerings"},
      {"each row alone, none shared", &six, away, Fault::kInvalid, "no chart"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      search_fingerings(*c.d, c.s);
      // Reached only if the search returned normally; it records the failure and lets the
      // remaining cases run.
      ADD_FAILURE() << "not refused";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace vrl
