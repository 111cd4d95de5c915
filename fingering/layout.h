// Where the holes of an instrument are on the vessel's top view and which
// finger covers each: read from a layout file, or one of the default
// arrangements drawn for the common hole counts. The model places no hole:
// a layout serves the drawings (the drilling template, the fingering
// chart) and the playability cost of a fingering, never the acoustics.
//
//   vrl::HoleLayout l = vrl::read_layout(text, "layout.csv");  // hole,x_mm,y_mm,finger
//   vrl::check_layout(l, d.NTROU);
//   vrl::HoleLayout drawn = vrl::default_layout(4);  // l.chosen_for_drawing
//
// A layout file is a spreadsheet CSV (base/csv.h) with the header
// "hole,x_mm,y_mm,finger" and one row a hole: its number from 1 as the
// description lists them, its centre in millimetres (x to the right, y
// down, from any origin), and the finger that covers it (L1..L4, R1..R4,
// LT, RT, or free text; may be empty). One row may give "window" for the
// hole: the centre of the window, for the template.
#ifndef VRL_FINGERING_LAYOUT_H_
#define VRL_FINGERING_LAYOUT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrl {

// What a finger is to the hand, for the playability cost.
enum class FingerKind { kFinger, kThumb, kLittle };

struct LayoutHole {
  int hole = 0;       // 1-based, as the description numbers the holes
  double x_mm = 0.0;  // centre on the top view
  double y_mm = 0.0;
  std::string finger;  // as written: "L1", "RT", "left thumb", or empty
  int line = 0;        // the file's line (0: a default arrangement)
};

struct HoleLayout {
  std::string name;                                // the file's name, or "the default arrangement for 12 holes"
  std::vector<LayoutHole> holes;                   // ordered by hole number
  std::optional<double> window_x_mm, window_y_mm;  // the "window" row, when given
  bool chosen_for_drawing = false;                 // a default arrangement, not the maker's
};

// The note every drawing from a default arrangement carries.
constexpr std::string_view kDrawingOnly = "positions chosen for drawing: the model does not place holes";

// Reads a layout file as above. Throws Error (kUsage) naming name and the
// line: a header other than hole,x_mm,y_mm[,finger], a row of another
// count of fields, a hole that is not a whole number from 1 (or "window"),
// a position that is not a finite number of mm, a hole given twice.
HoleLayout read_layout(std::string_view text, const std::string& name);

// Throws Error (kUsage) naming the layout when it does not give every hole
// 1 to holes exactly once: "layout.csv: hole 5 is not given (the
// description has 6 holes)" or "layout.csv, line 8: hole 7 is beyond the
// description's 6 holes".
void check_layout(const HoleLayout& layout, int holes);

// The arrangement drawn for `holes` holes: 4 and 6 on a pendant (the index
// and middle fingers of both hands, then the thumbs), 10 and 12 on a
// transverse vessel (the holes in their usual opening order: RS LS for 12,
// then R4 R3 R2 R1 L4 L3 L2 L1 LT RT); any other count in one row with no
// fingers named. Always chosen_for_drawing.
HoleLayout default_layout(int holes);

// The kind of a finger name: a thumb ("LT", "RT", or a name holding
// "thumb"), a little finger ("L4", "R4", or a name holding "little" or
// "pinky"), else a finger; case is ignored.
FingerKind finger_kind(std::string_view finger);

}  // namespace vrl

#endif  // VRL_FINGERING_LAYOUT_H_
