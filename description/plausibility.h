// What a description says that no vessel flute has: sizes out of the range
// of any such instrument in the description's length unit, a hole wider
// than the vessel, a fingering code other than 0 and 1, a decimal comma in
// a value record, and most notes without a mode. Each finding is a warning
// tied to a line of the file; the programs print them, and refuse or go on
// as they are told (--strict, --force). The plain run never checks.
#ifndef VRL_DESCRIPTION_PLAUSIBILITY_H_
#define VRL_DESCRIPTION_PLAUSIBILITY_H_

#include <string>
#include <string_view>
#include <vector>

#include "vrl/description.h"
#include "vrl/evaluation.h"

namespace vrl {

struct PlausibilityWarning {
  int line;             // of the description file, from 1
  std::string message;  // without the file and line
};

// The unit the description's lengths are written in: metres per unit and
// its name ("m", "cm", "mm", "in"); areas and the volume in its square and
// cube.
struct PlausibilityUnit {
  double metres = 1.0;
  std::string_view name = "m";
};

// The ranges any vessel flute keeps to, in SI units.
struct PlausibleRange {
  double low, high;
};
constexpr PlausibleRange kVolumeRange{1e-6, 5e-3};       // VINT, m3: 1 cm3 to 5 litres
constexpr PlausibleRange kDiameterRange{0.5e-3, 30e-3};  // DTROU and DCOL, m
constexpr PlausibleRange kLengthRange{0.1e-3, 0.1};      // LBRUTE, RREF, LCOL, m
constexpr PlausibleRange kAreaRange{1e-6, 2e-3};         // SEMB, m2: 1 mm2 to 20 cm2

// The warnings of d, read from text (the file's whole text, for the lines
// of the fingering rows and the decimal commas), in file order.
std::vector<PlausibilityWarning> check_plausibility(const Description& d, std::string_view text,
                                                    const PlausibilityUnit& unit = {});

// A warning when more than half of the notes found no mode (the sizes are
// then most likely in another unit), tied to the diameters' line.
std::vector<PlausibilityWarning> check_modes(const Description& d, const std::vector<NoteResult>& notes);

// What the programs check: check_plausibility, and when it finds nothing
// (a mistake it names also loses the modes), check_modes over the notes.
std::vector<PlausibilityWarning> plausibility_warnings(const Description& d, std::string_view text,
                                                       const std::vector<NoteResult>& notes,
                                                       const PlausibilityUnit& unit = {});

// "FILE, line N: message".
std::string warning_line(const std::string& file, const PlausibilityWarning& w);

}  // namespace vrl

#endif  // VRL_DESCRIPTION_PLAUSIBILITY_H_
