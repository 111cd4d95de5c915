// The layout file's reader, its check against a description's holes, the
// default arrangements and the kinds of finger names.
#include "fingering/layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "base/csv.h"
#include "base/trim.h"
#include "vrl/error.h"

namespace vrl {

namespace {

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// One hole number: digits only, from 1.
std::optional<int> hole_number(std::string_view field) {
  if (field.empty() || field.size() > 6) return std::nullopt;
  int n = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n >= 1 ? std::optional<int>(n) : std::nullopt;
}

struct Place {
  double x, y;
  const char* finger;
};

HoleLayout arranged(int holes, const std::vector<Place>& places, double window_x, double window_y) {
  HoleLayout l;
  l.name = "the default arrangement for " + std::to_string(holes) + " holes";
  l.chosen_for_drawing = true;
  l.window_x_mm = window_x;
  l.window_y_mm = window_y;
  for (std::size_t i = 0; i < places.size(); ++i) {
    l.holes.push_back({static_cast<int>(i) + 1, places[i].x, places[i].y, places[i].finger, 0});
  }
  return l;
}

}  // namespace

HoleLayout read_layout(std::string_view text, const std::string& name) {
  const CsvTable table = read_csv(text, name);
  HoleLayout layout;
  layout.name = name;
  const char* expected = "hole,x_mm,y_mm,finger (a hole number or \"window\", two numbers of mm, a finger)";
  bool first = true;
  for (const CsvRow& row : table.rows) {
    const auto fault = [&](const std::string& why) { return Error(Fault::kUsage, name, row.line, why); };
    const std::vector<std::string>& f = row.fields;
    if (first && ascii_lower(f[0]) == "hole") {
      first = false;
      const bool header = (f.size() == 3 || f.size() == 4) && ascii_lower(f[1]) == "x_mm" &&
                          ascii_lower(f[2]) == "y_mm" && (f.size() == 3 || ascii_lower(f[3]) == "finger");
      if (!header) throw fault("the header is not " + std::string("hole,x_mm,y_mm,finger"));
      continue;
    }
    first = false;
    if (f.size() < 3 || f.size() > 4) {
      throw fault(std::to_string(f.size()) + (f.size() == 1 ? " field" : " fields") + ", where " + expected +
                  " was expected");
    }
    const std::optional<double> x = csv_number(f[1], "mm");
    const std::optional<double> y = csv_number(f[2], "mm");
    if (!x || !y) {
      throw fault("the position " + quoted(!x ? f[1] : f[2]) + " is not a number of mm");
    }
    if (ascii_lower(f[0]) == "window") {
      if (layout.window_x_mm) throw fault("the window is given twice");
      layout.window_x_mm = *x;
      layout.window_y_mm = *y;
      continue;
    }
    const std::optional<int> hole = hole_number(f[0]);
    if (!hole) throw fault("the hole " + quoted(f[0]) + " is not a whole number from 1 (or \"window\")");
    for (const LayoutHole& h : layout.holes) {
      if (h.hole == *hole)
        throw fault("hole " + std::to_string(*hole) + " is given twice (first on line " + std::to_string(h.line) + ")");
    }
    layout.holes.push_back({*hole, *x, *y, f.size() == 4 ? f[3] : std::string(), row.line});
  }
  std::sort(layout.holes.begin(), layout.holes.end(),
            [](const LayoutHole& a, const LayoutHole& b) { return a.hole < b.hole; });
  return layout;
}

void check_layout(const HoleLayout& layout, int holes) {
  const std::string of = " (the description has " + std::to_string(holes) + (holes == 1 ? " hole)" : " holes)");
  for (const LayoutHole& h : layout.holes) {
    if (h.hole > holes) {
      throw Error(Fault::kUsage, layout.name, h.line,
                  "hole " + std::to_string(h.hole) + " is beyond the description's " + std::to_string(holes) +
                      (holes == 1 ? " hole" : " holes"));
    }
  }
  for (int n = 1; n <= holes; ++n) {
    const bool given =
        std::any_of(layout.holes.begin(), layout.holes.end(), [n](const LayoutHole& h) { return h.hole == n; });
    if (!given) throw Error(Fault::kUsage, layout.name, 0, "hole " + std::to_string(n) + " is not given" + of);
  }
}

HoleLayout default_layout(int holes) {
  // Millimetres on the top view; the thumbs, under the vessel, are drawn
  // below the fingers.
  switch (holes) {
    case 4:
      return arranged(4, {{52, 52, "R2"}, {18, 52, "L2"}, {50, 32, "R1"}, {20, 32, "L1"}}, 35, 10);
    case 6:
      return arranged(
          6, {{52, 52, "R2"}, {18, 52, "L2"}, {50, 32, "R1"}, {20, 32, "L1"}, {45, 70, "RT"}, {25, 70, "LT"}}, 35, 10);
    case 10:
      return arranged(10,
                      {{150, 26, "R4"},
                       {135, 22, "R3"},
                       {120, 20, "R2"},
                       {105, 22, "R1"},
                       {86, 24, "L4"},
                       {71, 20, "L3"},
                       {56, 18, "L2"},
                       {41, 20, "L1"},
                       {50, 50, "LT"},
                       {112, 52, "RT"}},
                      14, 22);
    case 12:
      return arranged(12,
                      {{141, 38, "R4"},
                       {80, 37, "L4"},
                       {150, 26, "R4"},
                       {135, 22, "R3"},
                       {120, 20, "R2"},
                       {105, 22, "R1"},
                       {86, 24, "L4"},
                       {71, 20, "L3"},
                       {56, 18, "L2"},
                       {41, 20, "L1"},
                       {50, 52, "LT"},
                       {112, 54, "RT"}},
                      14, 22);
    default:
      break;
  }
  std::vector<Place> row;
  for (int h = 0; h < std::max(holes, 0); ++h) row.push_back({20.0 + 16.0 * h, 30.0, ""});
  return arranged(holes, row, 6.0, 30.0);
}

FingerKind finger_kind(std::string_view finger) {
  const std::string f = ascii_lower(finger);
  if (f == "lt" || f == "rt" || f.find("thumb") != std::string::npos) return FingerKind::kThumb;
  if (f == "l4" || f == "r4" || f.find("little") != std::string::npos || f.find("pinky") != std::string::npos) {
    return FingerKind::kLittle;
  }
  return FingerKind::kFinger;
}

}  // namespace vrl
