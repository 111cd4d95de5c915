// Parsing vrl-tune's option lists, units, bounds and drill sizes.
#include "programs/value_lists.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "base/csv.h"
#include "base/errors.h"
#include "base/shortest.h"
#include "vrl/model.h"

namespace vrl {

// Option texts become requests first and, once a description is known, concrete values and their
// limits. Lists are cut at commas and names resolved to a record and a 0-based hole, where -1
// stands for every hole. varied_values expands that -1 and checks holes against NTROU;
// value_limits then gives each value its limits at the same index. Option numbers count only when
// their whole trimmed text is consumed. Trimmed and split entries are views into the caller's
// text, which must outlive them.
std::string_view trim_entry(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> split_entries(std::string_view list) {
  std::vector<std::string_view> items;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    // In "a,,b" the second entry starts at 2 and its comma is also at 2, so the length is 0 and
    // the empty entry is kept.
    const std::size_t length = comma == std::string_view::npos ? std::string_view::npos : comma - start;
    items.push_back(trim_entry(list.substr(start, length)));
    // Leaving only after the push gives an empty list one empty entry. After a trailing comma
    // start equals the list's size, which substr still accepts, so a last empty entry follows.
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return items;
}

namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return u;
}

}  // namespace

// What the lists of value names take, in their messages.
constexpr const char* kNamesHint = " (expected record names such as DTROU, VINT, SEMB, LBRUTE(3), GAIN)";

VariedValue parse_value_name(std::string_view option, std::string_view item) {
  const std::string name = upper(trim_entry(item));
  const std::size_t open = name.find('(');
  // Without a parenthesis open is npos and the whole name is looked up; "LBRUTE(3)" is looked up
  // as "LBRUTE".
  const std::optional<TunedRecord> record = find_record(std::string_view(name).substr(0, open));
  if (!record) {
    throw OptionError(std::string(option) + ": unknown value " + quote_token(item) + kNamesHint);
  }
  // A record with one value gets 0, so a negative hole can be read as "every hole" without looking
  // at the record again.
  if (open == std::string::npos) return {*record, per_hole(*record) ? -1 : 0};
  if (!per_hole(*record)) {
    throw OptionError(std::string(option) + ": " + quote_token(item) + " has an index, but " + record_name(*record) +
                      " is one value");
  }
  // For "LBRUTE(3)" the size is 9 and open is 6, so 9 - 6 - 2 = 1 character is taken. The size
  // test keeps the unsigned subtraction from wrapping on "LBRUTE(", which gives no digits.
  const std::string digits = name.substr(open + 1, name.size() > open + 2 ? name.size() - open - 2 : 0);
  int hole = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), hole);
  // from_chars stops at the first character it cannot use, so end is compared to refuse "3x"; a
  // number too large for int comes back as an error.
  if (name.back() != ')' || digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      hole < 1 || hole > kMaxHoles) {
    throw OptionError(std::string(option) + ": " + quote_token(item) + " names no hole from 1 to " +
                      std::to_string(kMaxHoles));
  }
  return {*record, hole - 1};
}

// The bare DTROU, VINT and SEMB become flags, which forget repeats and position. "DTROU(2)" does
// not match the bare name and goes to others.
VaryRequest parse_vary(std::string_view list, std::string_view option) {
  VaryRequest request;
  for (std::string_view item : split_entries(list)) {
    const std::string name = upper(item);
    if (name == "DTROU") {
      request.diameters = true;
    } else if (name == "VINT") {
      request.volume = true;
    } else if (name == "SEMB") {
      request.window = true;
    } else if (name.empty()) {
      throw OptionError(std::string(option) + ": empty name in " + quote_token(list) + kNamesHint);
    } else {
      const VariedValue v = parse_value_name(option, item);
      // Only identical entries merge here: "LBRUTE" and "LBRUTE(2)" are both kept, and
      // varied_values removes the overlap once the holes are known.
      if (std::find(request.others.begin(), request.others.end(), v) == request.others.end()) {
        request.others.push_back(v);
      }
    }
  }
  return request;
}

namespace {

// from_chars also reads "inf" and "nan", which isfinite turns away, and its decimal mark is a
// point in any locale. value may be overwritten even when the result is false, as with "2x".
bool parse_number(std::string_view text, double& value) {
  const std::string_view t = trim_entry(text);
  if (!t.empty() && t.front() == '+') return false;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  return !t.empty() && error == std::errc() && end == t.data() + t.size() && std::isfinite(value);
}

}  // namespace

float parse_range(std::string_view text) {
  const std::string_view t = trim_entry(text);
  double value = 0.0;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  const bool number = !t.empty() && error == std::errc() && end == t.data() + t.size();
  // The checks below use the float that is returned, not the double: 1e39 becomes infinite as a
  // float and 1.00000001 rounds to 1.0f, so both are refused.
  const float range = static_cast<float>(value);
  if (!number || !std::isfinite(range) || !(range > 1.0f)) {
    throw OptionError("--range: " + quote_token(text) +
                      " is not a factor above 1 (each value stays within [v/F, v*F])");
  }
  return range;
}

std::vector<VariedValue> varied_values(const VaryRequest& request, const Description& d) {
  std::vector<VariedValue> values;
  // A negative NTROU counts as no hole.
  const int holes = d.NTROU > 0 ? d.NTROU : 0;
  if (request.diameters) {
    if (request.holes.empty()) {
      for (int i = 0; i < holes; ++i) values.push_back({TunedRecord::kDTROU, i});
    } else {
      // The list is 1-based and the stored index 0-based. These pushes skip the duplicate check,
      // relying on holes having no repeat.
      for (int h : request.holes) {
        if (h > holes) {
          throw OptionError("--holes names hole " + std::to_string(h) + ", but the description has " +
                            (holes > 0 ? "holes 1 to " + std::to_string(holes) : std::string("no hole")));
        }
        values.push_back({TunedRecord::kDTROU, h - 1});
      }
    }
  }
  if (request.volume) values.push_back({TunedRecord::kVINT});
  if (request.window) values.push_back({TunedRecord::kSEMB});
  // Drops what is already present, so "DTROU(1)" after the bare DTROU adds nothing and the first
  // place is kept.
  const auto add = [&](VariedValue v) {
    if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
  };
  for (const VariedValue& v : request.others) {
    if (!per_hole(v.record)) {
      add(v);
    } else if (v.hole < 0) {
      // With three holes, "LBRUTE(2),LBRUTE" gives holes 2, 1, 3. With no hole the bare name adds
      // nothing and is no fault, whereas an indexed one throws below.
      for (int i = 0; i < holes; ++i) add({v.record, i});
    } else if (v.hole >= holes) {
      throw OptionError(value_name(v) + " names hole " + std::to_string(v.hole + 1) + ", but the description has " +
                        (holes > 0 ? "holes 1 to " + std::to_string(holes) : std::string("no hole")));
    } else {
      add(v);
    }
  }
  return values;
}

double parse_positive(std::string_view option, std::string_view text) {
  double value = 0.0;
  if (!parse_number(text, value) || !(value > 0.0)) {
    throw OptionError(std::string(option) + ": " + quote_token(text) + " is not a positive number");
  }
  return value;
}

BoundRequest parse_bound(std::string_view text) {
  // Builds the exception without throwing it, so that each check can throw it with its own reason.
  const auto bad = [&](const std::string& why) {
    return OptionError("--bound: " + quote_token(text) + " " + why +
                       " (expected NAME=LOW:HIGH, e.g. DTROU(3)=4:6.5 in mm or VINT=30:45 in cm3)");
  };
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) throw bad("has no '='");
  BoundRequest b;
  try {
    // The inner message is replaced, so a bad name also shows the whole bound and the expected
    // form.
    b.value = parse_value_name("--bound", text.substr(0, equals));
  } catch (const OptionError&) {
    throw bad("does not name a real value of the description (DTROU(k), VINT, SEMB, GAIN, ...)");
  }
  if (b.value.hole < 0)
    throw bad("names every hole: give one, e.g. " + std::string(record_name(b.value.record)) + "(3)");
  const std::string_view range = text.substr(equals + 1);
  const std::size_t colon = range.find(':');
  if (colon == std::string_view::npos) throw bad("has no ':' between its limits");
  // Only low is tested for its sign; high must exceed it below and is then positive too.
  if (!parse_number(range.substr(0, colon), b.low) || !parse_number(range.substr(colon + 1), b.high) ||
      !(b.low > 0.0)) {
    throw bad("has a limit that is not a positive number");
  }
  if (!(b.low < b.high)) throw bad("has its lower limit not below its upper");
  return b;
}

std::vector<ValueLimits> value_limits(const std::vector<VariedValue>& values, double min_diameter_mm,
                                      double max_diameter_mm, const std::vector<BoundRequest>& bounds,
                                      LengthUnit unit) {
  // Written as a negation so that a NaN is refused as well; the defaults 0 and infinity pass.
  if (!(min_diameter_mm < max_diameter_mm)) {
    throw OptionError("--min-diameter must be below --max-diameter");
  }
  // No finger hole is wider than this: a larger bound is a slip of the unit.
  constexpr double kWidestHoleMm = 1000.0;
  if (min_diameter_mm > kWidestHoleMm) {
    throw OptionError("--min-diameter: " + shortest_decimal(static_cast<float>(min_diameter_mm)) +
                      " mm is wider than any hole (the diameters on the command line are in mm)");
  }
  // limits[j] belongs to values[j]. A value that is neither a diameter nor bounded keeps the
  // defaults of ValueLimits.
  std::vector<ValueLimits> limits(values.size());
  for (std::size_t j = 0; j < values.size(); ++j) {
    if (values[j].record != TunedRecord::kDTROU) continue;
    limits[j].low = static_cast<float>(from_maker(values[j], min_diameter_mm, unit));
    limits[j].high = static_cast<float>(from_maker(values[j], max_diameter_mm, unit));
  }
  // Bounds are applied after the diameters' limits because they overwrite them: with a minimum of
  // 2 and DTROU(3)=4:6.5, hole 3 gets 4 to 6.5.
  for (std::size_t b = 0; b < bounds.size(); ++b) {
    const VariedValue& v = bounds[b].value;
    for (std::size_t k = 0; k < b; ++k) {
      if (bounds[k].value == v) throw OptionError("--bound: " + value_name(v) + " is bounded twice");
    }
    const auto at = std::find(values.begin(), values.end(), v);
    if (at == values.end()) throw OptionError("--bound names " + value_name(v) + ", which is not varied");
    ValueLimits& l = limits[static_cast<std::size_t>(at - values.begin())];
    l.low = static_cast<float>(from_maker(v, bounds[b].low, unit));
    l.high = static_cast<float>(from_maker(v, bounds[b].high, unit));
    l.replace_range = true;
  }
  return limits;
}

bool is_drill_step(std::string_view text) {
  double value = 0.0;
  return parse_number(text, value);
}

DrillSizes drill_step(double step_mm, LengthUnit unit) {
  if (!(step_mm > 0.0) || !std::isfinite(step_mm))
    throw OptionError("--drills: the step must be a positive number of mm");
  DrillSizes d;
  // The step stays in double: 0.5 mm becomes 0.0005 for a description in metres.
  d.step = step_mm / mm_per_unit(unit);
  return d;
}

DrillSizes drill_file(std::string_view text, const std::string& name, LengthUnit unit) {
  DrillSizes d;
  const CsvTable table = read_csv(text, name);
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const CsvRow& row = table.rows[r];
    // The row is joined again with its separator so that a message can quote all of it, not just
    // the first field.
    std::string item;
    for (std::size_t i = 0; i < row.fields.size(); ++i)
      item += (i ? std::string(1, table.separator) : "") + row.fields[i];
    std::string word = row.fields[0];
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A header naming the one column, before the first size.
    if (r == 0 && row.fields.size() == 1 &&
        (word == "mm" || word == "size" || word == "size mm" || word == "size (mm)" || word == "size_mm" ||
         word == "diameter" || word == "diameter mm" || word == "diameter (mm)" || word == "diameter_mm")) {
      continue;
    }
    // A row with several fields is never read as a size, even if its first field is a number.
    const std::optional<double> mm = row.fields.size() == 1 ? csv_number(row.fields[0], "mm") : std::nullopt;
    if (!mm || !(*mm > 0.0)) {
      std::string why = " is not a size in mm";
      // "2,5" arrives as the fields "2" and "5", both numbers, so "2.5" is suggested. "2;3" has
      // another separator and gets the hint below.
      if (row.fields.size() == 2 && table.separator == ',' && csv_number(row.fields[0]) &&
          csv_number(row.fields[1], "mm")) {
        why += " (a decimal comma? write " + row.fields[0] + "." + row.fields[1] + ")";
      } else if (row.fields.size() > 1) {
        why += " (one size a line)";
      }
      throw OptionError("--drills: " + name + ", line " + std::to_string(row.line) + ": " + quote_token(item) + why);
    }
    // Divided in double and rounded once, so 2.5 mm in metres is the float nearest 0.0025.
    d.sizes.push_back(static_cast<float>(*mm / mm_per_unit(unit)));
  }
  // Reached also by a file holding nothing but comments or a header.
  if (d.sizes.empty()) throw OptionError("--drills: " + name + " lists no size");
  return d;
}

}  // namespace vrl
