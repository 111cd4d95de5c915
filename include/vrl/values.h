// The real values of a description by their record names: which record
// holds each, how to read and set it, and its name for messages. The
// tuner, the calibration, the tolerance study, the designer and the fuzz
// targets name values so; nothing here needs the solver.
//
//   vrl::VariedValue v{vrl::TunedRecord::kDTROU, 2};  // DTROU(3)
//   vrl::set_value(d, v, 0.0049f);
//   std::cout << vrl::value_name(v) << " = " << vrl::value_of(d, v) << '\n';
#ifndef VRL_VALUES_H_
#define VRL_VALUES_H_

#include <optional>
#include <string>
#include <string_view>

#include "vrl/description.h"
#include "vrl/error.h"

namespace vrl {

// A description the tuner cannot work on, or a request that does not fit
// it: an Error of kind kTune, tied to no stream. what() is the whole
// message without the program name.
class TuneError : public Error {
 public:
  explicit TuneError(const std::string& message) : Error(Fault::kTune, message) {}
  // A fault of an input read from a stream (the calibration's measured
  // notes): "stream, line N: message", line <= 0 leaving the line out.
  TuneError(const std::string& stream, int line, const std::string& message)
      : Error(Fault::kTune, stream, line, message) {}
};

// The real values the tuner and the calibration may change, by their
// record names. DTROU, LBRUTE and RREF hold one value per hole.
enum class TunedRecord {
  kDTROU,   // the hole diameters
  kVINT,    // the inner volume of the vessel
  kSEMB,    // the window area (a value of the record DCOL LCOL DLEMB0 SEMB)
  kLBRUTE,  // the raw length of each hole
  kRREF,    // the reference length of each hole
  kRHO,
  kGAMMA,
  kPATM,    // the air
  kDIAPAS,  // the reference LA, Hz
  kDCOL,
  kLCOL,
  kDLEMB0,  // the embouchure, with SEMB
  kGAIN,
  kPHASE,
  kBJET,
  kLJET,
  kKJET,
  kHJET,
  kVJET,
  kDVJET,
  kLEVRES,
  kPAREMB,  // the excitation
};

// DTROU, LBRUTE, RREF.
constexpr bool per_hole(TunedRecord r) {
  return r == TunedRecord::kDTROU || r == TunedRecord::kLBRUTE || r == TunedRecord::kRREF;
}

// The record's name as the description's comments write it ("LBRUTE").
const char* record_name(TunedRecord r);

// The record of that name (any case); nothing when none has it.
std::optional<TunedRecord> find_record(std::string_view name);

// One value that moves: DTROU(hole + 1), LBRUTE(hole + 1), VINT, SEMB...
struct VariedValue {
  TunedRecord record;
  int hole = 0;  // 0-based, for the per-hole records only

  bool operator==(const VariedValue&) const = default;
};

// "DTROU(3)", "LBRUTE(1)", "VINT", "SEMB".
std::string value_name(const VariedValue& v);

// The value v names in d, and the same set. A hole outside the lists (below
// 0 or from kMaxHoles on) throws TuneError; one beyond d's NTROU but inside
// them is read and set as any other.
float value_of(const Description& d, const VariedValue& v);
void set_value(Description& d, const VariedValue& v, float value);

// The value record that holds v (for its lines, Description::span).
ValueRecord record_of(const VariedValue& v);

}  // namespace vrl

#endif  // VRL_VALUES_H_
