// The lists of vrl-tune's command line (and of the Python tune(), which
// takes the same texts): the record names of --vary ("DTROU,VINT") and the
// holes of --holes ("1,3-5"), and the varied values they give for a
// description; the maker's units (--unit), bounds (--min-diameter,
// --max-diameter, --bound) and drill sizes (--drills). On the command line
// a length is in mm, a volume in cm3 and an area in mm2, whatever the unit
// of the description (tuner/maker_units.h); each is converted once, in
// double, and rounded to float where it is stored. Every fault is an
// OptionError naming the option.
#ifndef VRL_PROGRAMS_VALUE_LISTS_H_
#define VRL_PROGRAMS_VALUE_LISTS_H_

#include <string>
#include <string_view>
#include <vector>

#include "description/units.h"
#include "programs/numbers.h"
#include "programs/option_error.h"
#include "tuner/maker_units.h"
#include "tuner/tune.h"
#include "vrl/description.h"
#include "vrl/error.h"

namespace vrl {

struct VaryRequest {
  bool diameters = false;  // DTROU
  bool volume = false;     // VINT
  bool window = false;     // SEMB
  std::vector<int> holes;  // 1-based, ascending, no repeat; empty: every hole
  // Every other name, in the order given: one value ("GAIN", "LBRUTE(3)",
  // "DTROU(2)"), or a per-hole record without an index, hole -1, for every
  // hole ("LBRUTE").
  std::vector<VariedValue> others;
};

// Record names separated by commas, in any case and any order: DTROU, VINT,
// SEMB, or any real value of a description by its record name (RHO GAMMA
// PATM VINT DTROU LBRUTE RREF DIAPAS DCOL LCOL DLEMB0 SEMB GAIN PHASE BJET
// LJET KJET HJET VJET DVJET LEVRES PAREMB), a per-hole one with a 1-based
// index in parentheses for one hole. A name given twice counts once.
// option names the option in messages. Throws OptionError on an unknown or
// empty name, or an index outside 1 to kMaxHoles.
VaryRequest parse_vary(std::string_view list, std::string_view option = "--vary");

// An entry of a list without the spaces and tabs at its ends.
std::string_view trim_entry(std::string_view entry);

// The entries of a list separated by commas, each trimmed, an empty one
// kept: "a, b,," gives "a", "b", "", "".
std::vector<std::string_view> split_entries(std::string_view list);

// One name of such a list: a per-hole record without an index gives hole -1.
// Throws OptionError (why after option and the name).
VariedValue parse_value_name(std::string_view option, std::string_view name);

// The bound factor of --range: a finite number above 1. Throws OptionError.
float parse_range(std::string_view text);

// The values request names for d: the diameters first (in hole order),
// then VINT, then SEMB, then the others in their order (a per-hole record
// without an index: every hole of d), each once. Throws OptionError when a
// hole is beyond d's NTROU.
std::vector<VariedValue> varied_values(const VaryRequest& request, const Description& d);

// A positive finite number of the option named option (a size in mm).
// Throws OptionError.
double parse_positive(std::string_view option, std::string_view text);

// One --bound: "DTROU(3)=4:6.5", "VINT=30:45", "GAIN=0.5:2"; one value
// (a per-hole record with its index); LOW < HIGH, both positive, in the
// command line's units. Throws OptionError.
struct BoundRequest {
  VariedValue value;
  double low = 0.0, high = 0.0;
};
BoundRequest parse_bound(std::string_view text);

// The limits of values, in the description's unit: --min-diameter and
// --max-diameter (mm; 0 and infinity when absent) for every varied hole,
// cut to the range; a --bound for its value alone, instead of the range.
// Throws OptionError when min >= max, when a bound names a value not
// varied or a value twice.
std::vector<ValueLimits> value_limits(const std::vector<VariedValue>& values, double min_diameter_mm,
                                      double max_diameter_mm, const std::vector<BoundRequest>& bounds, LengthUnit unit);

// --drills as a step: "0.5" (every multiple of 0.5 mm); false when text is
// not a number (it then names a file).
bool is_drill_step(std::string_view text);

// The drill sizes in the description's unit from a step in mm, or from the
// text of a file of sizes in mm, one per line, as a spreadsheet saves one
// column (base/csv.h: a byte-order mark, CRLF, blank lines and lines
// beginning with '#' skipped, "3.5mm" taken, a decimal comma only where it
// cannot part two fields: "3,5" is refused with a hint), after an optional
// header "mm", "size" or "diameter" (with "mm", "(mm)" or "_mm" after it).
// name is the file's name in messages. Throws OptionError on a size that
// is not a positive number, or a file with none.
DrillSizes drill_step(double step_mm, LengthUnit unit);
DrillSizes drill_file(std::string_view text, const std::string& name, LengthUnit unit);

}  // namespace vrl

#endif  // VRL_PROGRAMS_VALUE_LISTS_H_
