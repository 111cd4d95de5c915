// The real values of a description by their record names: which record
// holds each, where it is stored, and its name for messages. The tuner, the
// calibration and the tolerance study all name values so; nothing here
// needs the solver.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vrl/values.h"

namespace vrl {

namespace {

// The 1-based number of v's hole, for messages; any int has one.
long long hole_number(const VariedValue& v) { return static_cast<long long>(v.hole) + 1; }

// The list entry of a hole, which must lie inside the lists.
std::size_t hole_entry(const VariedValue& v) {
  if (v.hole < 0 || v.hole >= kMaxHoles) {
    throw TuneError("there is no hole " + std::to_string(hole_number(v)) + " (holes are 1 to " +
                    std::to_string(kMaxHoles) + ")");
  }
  return static_cast<std::size_t>(v.hole);
}

struct RecordEntry {
  TunedRecord record;
  const char* name;
  ValueRecord in;
};

constexpr RecordEntry kRecords[] = {
    {TunedRecord::kDTROU, "DTROU", ValueRecord::kDiameters},
    {TunedRecord::kVINT, "VINT", ValueRecord::kVolume},
    {TunedRecord::kSEMB, "SEMB", ValueRecord::kEmbouchure},
    {TunedRecord::kLBRUTE, "LBRUTE", ValueRecord::kLengths},
    {TunedRecord::kRREF, "RREF", ValueRecord::kReferences},
    {TunedRecord::kRHO, "RHO", ValueRecord::kAir},
    {TunedRecord::kGAMMA, "GAMMA", ValueRecord::kAir},
    {TunedRecord::kPATM, "PATM", ValueRecord::kAir},
    {TunedRecord::kDIAPAS, "DIAPAS", ValueRecord::kPitch},
    {TunedRecord::kDCOL, "DCOL", ValueRecord::kEmbouchure},
    {TunedRecord::kLCOL, "LCOL", ValueRecord::kEmbouchure},
    {TunedRecord::kDLEMB0, "DLEMB0", ValueRecord::kEmbouchure},
    {TunedRecord::kGAIN, "GAIN", ValueRecord::kExcitation},
    {TunedRecord::kPHASE, "PHASE", ValueRecord::kExcitation},
    {TunedRecord::kBJET, "BJET", ValueRecord::kExcitation},
    {TunedRecord::kLJET, "LJET", ValueRecord::kExcitation},
    {TunedRecord::kKJET, "KJET", ValueRecord::kExcitation},
    {TunedRecord::kHJET, "HJET", ValueRecord::kExcitation},
    {TunedRecord::kVJET, "VJET", ValueRecord::kExcitation},
    {TunedRecord::kDVJET, "DVJET", ValueRecord::kExcitation},
    {TunedRecord::kLEVRES, "LEVRES", ValueRecord::kExcitation},
    {TunedRecord::kPAREMB, "PAREMB", ValueRecord::kExcitation},
};

const RecordEntry& entry_of(TunedRecord r) {
  for (const RecordEntry& e : kRecords) {
    if (e.record == r) return e;
  }
  return kRecords[0];
}

// The float a value names in d (a pointer into d).
template <typename D>
auto* slot(D& d, const VariedValue& v) {
  switch (v.record) {
    case TunedRecord::kDTROU:
      return &d.DTROU[hole_entry(v)];
    case TunedRecord::kLBRUTE:
      return &d.LBRUTE[hole_entry(v)];
    case TunedRecord::kRREF:
      return &d.RREF[hole_entry(v)];
    case TunedRecord::kVINT:
      return &d.VINT;
    case TunedRecord::kSEMB:
      return &d.SEMB;
    case TunedRecord::kRHO:
      return &d.RHO;
    case TunedRecord::kGAMMA:
      return &d.GAMMA;
    case TunedRecord::kPATM:
      return &d.PATM;
    case TunedRecord::kDIAPAS:
      return &d.DIAPAS;
    case TunedRecord::kDCOL:
      return &d.DCOL;
    case TunedRecord::kLCOL:
      return &d.LCOL;
    case TunedRecord::kDLEMB0:
      return &d.DLEMB0;
    case TunedRecord::kGAIN:
      return &d.GAIN;
    case TunedRecord::kPHASE:
      return &d.PHASE;
    case TunedRecord::kBJET:
      return &d.BJET;
    case TunedRecord::kLJET:
      return &d.LJET;
    case TunedRecord::kKJET:
      return &d.KJET;
    case TunedRecord::kHJET:
      return &d.HJET;
    case TunedRecord::kVJET:
      return &d.VJET;
    case TunedRecord::kDVJET:
      return &d.DVJET;
    case TunedRecord::kLEVRES:
      return &d.LEVRES;
    case TunedRecord::kPAREMB:
      return &d.PAREMB;
  }
  return &d.VINT;
}

}  // namespace

const char* record_name(TunedRecord r) { return entry_of(r).name; }

std::optional<TunedRecord> find_record(std::string_view name) {
  for (const RecordEntry& e : kRecords) {
    const std::string_view n = e.name;
    bool same = n.size() == name.size();
    for (std::size_t i = 0; same && i < n.size(); ++i) {
      const char c = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
      same = c == n[i];
    }
    if (same) return e.record;
  }
  return std::nullopt;
}

std::string value_name(const VariedValue& v) {
  if (per_hole(v.record)) return std::string(record_name(v.record)) + "(" + std::to_string(hole_number(v)) + ")";
  return record_name(v.record);
}

float value_of(const Description& d, const VariedValue& v) { return *slot(d, v); }

void set_value(Description& d, const VariedValue& v, float value) { *slot(d, v) = value; }

ValueRecord record_of(const VariedValue& v) { return entry_of(v.record).in; }

}  // namespace vrl
