// The maker's units of a value: a length in mm, a volume in cm3, an area
// in mm2, whatever the unit the description is written in; the air, DIAPAS
// and the excitation's factors as the description writes them. The tuner's
// messages, the reports and the command line state values in them. Each
// conversion is made in double; the caller rounds where it stores.
#ifndef VRL_TUNER_MAKER_UNITS_H_
#define VRL_TUNER_MAKER_UNITS_H_

#include "description/units.h"
#include "tuner/tune.h"

namespace vrl {

// The kind of quantity a value is, for the units of the command line.
enum class Quantity { kLength, kVolume, kArea, kAsWritten };

inline Quantity quantity_of(TunedRecord r) {
  switch (r) {
    case TunedRecord::kDTROU:
    case TunedRecord::kLBRUTE:
    case TunedRecord::kRREF:
    case TunedRecord::kDCOL:
    case TunedRecord::kLCOL:
    case TunedRecord::kDLEMB0:
    case TunedRecord::kBJET:
    case TunedRecord::kLJET:
    case TunedRecord::kHJET:
      return Quantity::kLength;
    case TunedRecord::kVINT:
      return Quantity::kVolume;
    case TunedRecord::kSEMB:
      return Quantity::kArea;
    default:
      return Quantity::kAsWritten;  // the air, DIAPAS, the excitation's factors and speeds
  }
}

// "mm", "cm3", "mm2", or "" for a value the command line states as the
// description writes it.
inline const char* maker_unit(const VariedValue& v) {
  switch (quantity_of(v.record)) {
    case Quantity::kLength:
      return "mm";
    case Quantity::kVolume:
      return "cm3";
    case Quantity::kArea:
      return "mm2";
    case Quantity::kAsWritten:
      return "";
  }
  return "";
}

// The command line's units in one unit of the description, for v.
inline double maker_per_unit(const VariedValue& v, LengthUnit unit) {
  const double mm = mm_per_unit(unit);
  switch (quantity_of(v.record)) {
    case Quantity::kLength:
      return mm;
    case Quantity::kVolume:
      return mm * mm * mm / 1000.0;  // cm3
    case Quantity::kArea:
      return mm * mm;
    case Quantity::kAsWritten:
      return 1.0;
  }
  return 1.0;
}

inline double to_maker(const VariedValue& v, float value, LengthUnit unit) {
  return static_cast<double>(value) * maker_per_unit(v, unit);
}

inline double from_maker(const VariedValue& v, double maker, LengthUnit unit) {
  return maker / maker_per_unit(v, unit);
}

}  // namespace vrl

#endif  // VRL_TUNER_MAKER_UNITS_H_
