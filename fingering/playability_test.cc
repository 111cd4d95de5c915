// The hand a layout describes and the playability cost: the layout file's
// faults with their whole messages, the default arrangements, forked
// fingerings and finger moves on small rows, and the playable chart of
// the transverse example against the chart by cents alone.
#include "fingering/playability.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "fingering/layout.h"
#include "fingering/search.h"
#include "testing/examples.h"
#include "testing/test_files.h"
#include "vrl/error.h"

namespace vrl {
namespace {

std::string layout_fault(const std::string& text, int holes) {
  try {
    check_layout(read_layout(text, "layout.csv"), holes);
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), Fault::kUsage);
    return e.what();
  }
  return "";
}

TEST(Layout, FaultsNameTheFileAndTheLine) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"hole,x,y,finger\n1,0,0,L1\n", "layout.csv, line 1: the header is not hole,x_mm,y_mm,finger"},
      {"hole,x_mm,y_mm,finger\n1,0,0,L1\n2,5\n",
       "layout.csv, line 3: 2 fields, where hole,x_mm,y_mm,finger (a hole number or \"window\", two numbers of mm, "
       "a finger) was expected"},
      {"1,0,0,L1\n2,five,0,L2\n", "layout.csv, line 2: the position \"five\" is not a number of mm"},
      {"1,0,0,L1\n2,0,inf,L2\n", "layout.csv, line 2: the position \"inf\" is not a number of mm"},
      {"1,0,0,L1\n0,1,0,L2\n", "layout.csv, line 2: the hole \"0\" is not a whole number from 1 (or \"window\")"},
      {"1,0,0,L1\n\n1,3,0,L2\n", "layout.csv, line 3: hole 1 is given twice (first on line 1)"},
      {"window,0,0\nwindow,1,1\n1,0,0\n2,1,1\n", "layout.csv, line 2: the window is given twice"},
      {"1,0,0,L1\n3,1,1,L2\n", "layout.csv, line 2: hole 3 is beyond the description's 2 holes"},
      {"1,0,0,L1\n", "layout.csv: hole 2 is not given (the description has 2 holes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(layout_fault(c.text, 2), c.expected) << c.text;
}

TEST(Layout, ReadsTheBundledFile) {
  const std::filesystem::path file = std::filesystem::path(VRL_SOURCE_DIR) / "examples/transverse12/layout.csv";
  const HoleLayout l = read_layout(slurp(file), "layout.csv");
  check_layout(l, 12);
  EXPECT_FALSE(l.chosen_for_drawing);
  ASSERT_TRUE(l.window_x_mm.has_value());
  EXPECT_EQ(*l.window_x_mm, 14.0);
  EXPECT_EQ(l.holes[2].finger, "R4");
  EXPECT_EQ(l.holes[2].x_mm, 150.0);
  EXPECT_EQ(l.holes[2].line, 8);
  EXPECT_EQ(l.holes[11].finger, "RT");
}

TEST(Layout, DefaultArrangementsGiveEveryHole) {
  for (int holes : {1, 4, 6, 7, 10, 12}) {
    const HoleLayout l = default_layout(holes);
    EXPECT_NO_THROW(check_layout(l, holes)) << holes;
    EXPECT_TRUE(l.chosen_for_drawing);
    EXPECT_EQ(l.name, "the default arrangement for " + std::to_string(holes) + " holes");
    for (std::size_t a = 0; a < l.holes.size(); ++a) {
      for (std::size_t b = a + 1; b < l.holes.size(); ++b) {
        EXPECT_GT(std::hypot(l.holes[a].x_mm - l.holes[b].x_mm, l.holes[a].y_mm - l.holes[b].y_mm), 8.0)
            << holes << " holes: " << a + 1 << " and " << b + 1 << " overlap";
      }
    }
  }
  EXPECT_EQ(default_layout(6).holes[4].finger, "RT");
  EXPECT_EQ(default_layout(12).holes[0].finger, "R4");
}

TEST(Playability, FingersForksAndMoves) {
  EXPECT_EQ(finger_kind("LT"), FingerKind::kThumb);
  EXPECT_EQ(finger_kind("right Thumb"), FingerKind::kThumb);
  EXPECT_EQ(finger_kind("r4"), FingerKind::kLittle);
  EXPECT_EQ(finger_kind("left pinky"), FingerKind::kLittle);
  EXPECT_EQ(finger_kind("L1"), FingerKind::kFinger);
  EXPECT_EQ(finger_kind(""), FingerKind::kFinger);

  const std::vector<int> order = {0, 1, 2, 3};
  const struct {
    std::vector<int> row;
    bool forked;
  } rows[] = {
      {{1, 1, 1, 1}, false}, {{0, 0, 1, 1}, false}, {{0, 0, 0, 0}, false},
      {{1, 0, 1, 1}, true},  {{0, 1, 0, 1}, true},  {{2, 0, 0, 0}, true},  // any code but 0 is closed
  };
  for (const auto& r : rows) EXPECT_EQ(forked(r.row, order), r.forked) << row_text(r.row);
  EXPECT_FALSE(forked({1, 0, 1, 1}, {1, 0, 2, 3}));  // hole 2 opens first

  // Holes 1 and 2 share the right little finger; hole 3 the thumb, hole 4
  // a finger with no name.
  HoleLayout l;
  l.holes = {{1, 0, 0, "R4", 1}, {2, 5, 0, "R4", 2}, {3, 10, 0, "RT", 3}, {4, 15, 0, "", 4}};
  Description d{};
  d.NTROU = 4;
  const Hand hand = hand_of(l, d);
  EXPECT_EQ(hand.finger_of, (std::vector<int>{0, 0, 1, 2}));
  EXPECT_EQ(move_cost(hand, {1, 1, 1, 1}, {0, 0, 1, 1}), kMoveCost + kWeakFingerCost);  // one finger, two holes
  EXPECT_EQ(move_cost(hand, {1, 1, 1, 1}, {1, 1, 0, 0}), 2 * kMoveCost + kWeakFingerCost);
  EXPECT_EQ(move_cost(hand, {1, 1, 1, 1}, {1, 1, 1, 1}), 0);
  const std::vector<int> before = {1, 1, 1, 1};
  EXPECT_EQ(playability_cost(hand, {1, 0, 1, 1}, &before), kForkCost + kMoveCost + kWeakFingerCost);
  EXPECT_EQ(playability_cost(hand, {1, 0, 1, 1}, nullptr), kForkCost);
}

// The transverse example with its layout: within 3 cents of each degree's
// best, the playable chart is cheaper than the chart by cents alone and
// never more forked; under a limit of changed holes it is less forked.
TEST(Playability, PlayableChartOfTheTransverse) {
  const std::filesystem::path dir = std::filesystem::path(VRL_SOURCE_DIR) / "examples/transverse12";
  const Description d = example_description(dir);
  const HoleLayout l = read_layout(slurp(dir / "layout.csv"), "layout.csv");
  const auto forks = [](const FingeringSearch& s, const Hand& hand) {
    int n = 0;
    for (const DegreeFingerings& g : s.degrees) n += forked(g.chosen.row, hand.opening) ? 1 : 0;
    return n;
  };
  const auto cost = [](const FingeringSearch& s) {
    long c = 0;
    for (const DegreeFingerings& g : s.degrees) c += g.chosen.playability;
    return c;
  };
  for (int limit : {-1, 4}) {
    FingeringSettings s;
    s.hand = hand_of(l, d);
    s.max_open_changes = limit;
    const FingeringSearch by_cents = search_fingerings(d, s);
    s.prefer_playable = 3.0f;
    const FingeringSearch playable = search_fingerings(d, s);
    for (const DegreeFingerings& g : playable.degrees) {
      EXPECT_LE(std::fabs(g.chosen.cents), std::fabs(g.best[0].cents) + 3.0f) << "degree " << g.degree;
      if (g.degree > 1) {
        EXPECT_LE(g.open_changes, limit < 0 ? 12 : limit);
      }
    }
    EXPECT_LT(cost(playable), cost(by_cents)) << limit;
    if (limit < 0) {
      EXPECT_LE(forks(playable, *s.hand), forks(by_cents, *s.hand));
    } else {
      EXPECT_LT(forks(playable, *s.hand), forks(by_cents, *s.hand));
    }
  }
}

// The path on three degrees of two holes, the middle one without a mode in
// any row and its first-ranked row 11: the degrees beside it are chosen as
// if it were not there (by cents alone, moves to it costing nothing, no
// limit of changed holes to it), where a path through it would take 01 to
// move one finger less, or find no chart at all under a limit of 0.
TEST(Playability, PlayableChartLeavesADegreeWithoutAModeOutOfItsPath) {
  const float nan = std::nanf("");
  const std::vector<FingeringSpace> spaces(3, FingeringSpace({0, 0}, {0, 1}, -1));  // rows 00 01 10 11
  const std::vector<Evaluated> near = {{500.0f, 1.0f}, {501.0f, 2.0f}, {530.0f, 50.0f}, {530.0f, 50.0f}};
  const std::vector<Evaluated> none = {{0.0f, nan}, {0.0f, nan}, {0.0f, nan}, {0.0f, nan}};
  const std::vector<std::vector<Evaluated>> found = {near, none, near};
  const std::vector<std::vector<long>> order = {{0, 1, 2, 3}, {3, 0, 1, 2}, {0, 1, 2, 3}};
  const Hand hand{{0, 1}, {FingerKind::kFinger, FingerKind::kFinger}, {0, 1}};
  for (int limit : {-1, 0, 1, 2}) {
    const ChartChoice c = playable_chart(order, found, spaces, hand, 3.0f, limit);
    EXPECT_EQ(c.picks, (std::vector<std::size_t>{0, 0, 0})) << "limit " << limit;
    EXPECT_EQ(c.outside, std::vector<int>{2}) << "limit " << limit;
  }
  // With a mode in the middle too, the path holds it: row 01 beside 11.
  const std::vector<Evaluated> middle = {{500.0f, 40.0f}, {501.0f, 40.0f}, {530.0f, 40.0f}, {530.0f, 1.0f}};
  const ChartChoice held = playable_chart(order, {near, middle, near}, spaces, hand, 3.0f, 1);
  EXPECT_EQ(held.picks, (std::vector<std::size_t>{1, 0, 1}));
  EXPECT_TRUE(held.outside.empty());
}

// A degree that finds no mode in any fingering stands apart from the
// playable chart's path: the other degrees are chosen as they are when the
// description stops before it (the notes of this one do not depend on the
// count of degrees), and it keeps its first-ranked fingering.
TEST(Playability, DegreeWithoutAModeTakesNoPartInThePath) {
  Description high = example_description(std::filesystem::path(VRL_SOURCE_DIR) / "examples/diatonic6");
  high.IDECAL = -10;  // the top degree finds no mode in any row
  ASSERT_EQ(high.LEVRES, 0.0f);
  Description five = high;
  five.NTESS = 5;
  for (int limit : {-1, 0, 1, 2}) {
    SCOPED_TRACE(testing::Message() << "limit " << limit);
    FingeringSettings s;
    s.hand = hand_of(default_layout(6), high);
    s.prefer_playable = 3.0f;
    s.max_open_changes = limit;
    bool refused = false;
    FingeringSearch shorter;
    try {
      shorter = search_fingerings(five, s);
    } catch (const Error&) {
      refused = true;
    }
    if (refused) {
      EXPECT_THROW(search_fingerings(high, s), Error);
      continue;
    }
    const FingeringSearch found = search_fingerings(high, s);
    ASSERT_EQ(found.degrees.size(), 6u);
    EXPECT_FALSE(std::isfinite(found.degrees[5].best[0].cents));
    EXPECT_EQ(found.outside_chart, std::vector<int>{6});
    EXPECT_EQ(found.degrees[5].chosen.row, found.degrees[5].best[0].row);
    for (std::size_t k = 0; k < 5; ++k) {
      EXPECT_EQ(found.degrees[k].chosen.row, shorter.degrees[k].chosen.row) << "degree " << k + 1;
    }
  }
}

TEST(Playability, RefusedWithoutAHandOrAChart) {
  const Description d = example_description(std::filesystem::path(VRL_SOURCE_DIR) / "examples/pendant4");
  FingeringSettings s;
  s.prefer_playable = 3.0f;
  try {
    search_fingerings(d, s);
    ADD_FAILURE() << "searched without a hand";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "the most playable fingerings need the hand that plays them (a layout)");
  }
  s.hand = hand_of(default_layout(4), d);
  s.max_open_changes = 0;
  try {
    search_fingerings(d, s);
    ADD_FAILURE() << "a chart with no hole changing";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), Fault::kInvalid);
    EXPECT_EQ(std::string(e.what()),
              "no chart of the fingerings within 3 cents of each degree's best keeps within 0 changed holes between "
              "neighbouring degrees");
  }
}

}  // namespace
}  // namespace vrl
