// The plausibility checks of a description.
#include "description/plausibility.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "base/shortest.h"
#include "description/reader.h"

namespace vrl {

namespace {

bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The value in the unit's power as an SI value.
double si(float value, const PlausibilityUnit& unit, int power) {
  return static_cast<double>(value) * std::pow(unit.metres, power);
}

std::string unit_name(const PlausibilityUnit& unit, int power) {
  return std::string(unit.name) + (power == 2 ? "2" : power == 3 ? "3" : "");
}

// A bound for people: 6 significant digits at most ("0.0005", "1e-06").
std::string bound_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// "0.0005 to 0.03 m", in the unit of the description.
std::string range_text(PlausibleRange r, const PlausibilityUnit& unit, int power) {
  const double scale = std::pow(unit.metres, power);
  return bound_text(r.low / scale) + " to " + bound_text(r.high / scale) + " " + unit_name(unit, power);
}

// A hint at the unit the value may have been written in.
std::string hint(double value_si, PlausibleRange r, int power) {
  if (!(value_si > 0.0) || !std::isfinite(value_si)) return "";
  for (const auto& [factor, name] : {std::pair{1e-3, "mm"}, std::pair{1e-2, "cm"}}) {
    const double as = value_si * std::pow(factor, power);
    if (as >= r.low && as <= r.high) {
      return "; are the sizes in " + std::string(name) + (power == 2 ? "2" : power == 3 ? "3" : "") + "?";
    }
  }
  return "";
}

void check_value(std::vector<PlausibilityWarning>& out, bool skip, int line, const std::string& name, float value,
                 PlausibleRange r, const PlausibilityUnit& unit, int power, bool zero_allowed = false) {
  // A zero is taken as written: it is no unit's mistake, and the model
  // shows what it does.
  (void)zero_allowed;
  if (skip || value == 0.0f) return;
  const double v = si(value, unit, power);
  if (v >= r.low && v <= r.high) return;
  out.push_back({line, name + " = " + shortest_decimal(value) + " " + unit_name(unit, power) +
                           " is not a vessel flute's (they have " + range_text(r, unit, power) + ")" +
                           hint(v, r, power)});
}

// The lines of text as std::getline gives them: without their '\n' (a
// '\r' before it stays), the last one also when no line end follows it.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::vector<PlausibilityWarning> check_plausibility(const Description& d, std::string_view text,
                                                    const PlausibilityUnit& unit) {
  std::vector<PlausibilityWarning> out;
  const std::vector<std::string_view> lines = lines_of(text);

  // A decimal comma on a line of a value record: a whole number, a comma
  // and digits standing alone between blanks ("0,002 0,0025"). Commas that
  // separate values ("0.003,0.003", "1,1,1,1") are the reader's own syntax
  // and are not taken for one. The values of such a record are not checked
  // further: they are the comma's doing.
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::array<bool, kValueRecordCount> comma{};
  for (std::size_t r = 0; r < d.spans.size(); ++r) {
    const LineSpan& span = d.spans[r];
    for (int n = span.first; n > 0 && n <= span.last && n <= static_cast<int>(lines.size()); ++n) {
      const std::string_view l = lines[static_cast<std::size_t>(n - 1)];
      for (std::size_t i = 1; i + 1 < l.size(); ++i) {
        if (l[i] != ',' || !digit(l[i - 1]) || !digit(l[i + 1])) continue;
        std::size_t a = i, b = i + 1;
        while (a > 0 && digit(l[a - 1])) --a;
        if (a > 0 && (l[a - 1] == '-' || l[a - 1] == '+')) --a;
        while (b < l.size() && digit(l[b])) ++b;
        if ((a > 0 && !blank(l[a - 1])) || (b < l.size() && !blank(l[b]))) continue;
        std::string fixed(l.substr(a, b - a));
        fixed[i - a] = '.';
        out.push_back({n, "a decimal comma? write " + fixed});
        comma[r] = true;
        break;
      }
    }
  }

  const int volume_line = d.span(ValueRecord::kVolume).first;
  check_value(out, comma[static_cast<std::size_t>(ValueRecord::kVolume)], volume_line, "VINT", d.VINT, kVolumeRange,
              unit, 3);
  const int holes = std::clamp(d.NTROU, 0, kMaxHoles);
  // The widest hole a vessel of that volume holds: the diameter of a
  // sphere of that volume.
  const double vint = si(d.VINT, unit, 3);
  const double widest = vint > 0.0 ? std::cbrt(6.0 * vint / std::numbers::pi) : 0.0;
  auto each_hole = [&](ValueRecord record, const char* name, const auto& list, PlausibleRange r, bool zero_allowed) {
    const int line = d.span(record).first;
    for (int i = 0; i < holes; ++i) {
      const std::string value = std::string(name) + "(" + std::to_string(i + 1) + ")";
      const std::size_t before = out.size();
      check_value(out, comma[static_cast<std::size_t>(record)], line, value, list[static_cast<std::size_t>(i)], r, unit,
                  1, zero_allowed);
      if (out.size() > before) break;  // one warning a record: the others are alike
    }
  };
  each_hole(ValueRecord::kDiameters, "DTROU", d.DTROU, kDiameterRange, false);
  const bool diameters_read = !comma[static_cast<std::size_t>(ValueRecord::kDiameters)];
  for (int i = 0; i < holes && widest > 0.0 && diameters_read; ++i) {
    const double dia = si(d.DTROU[static_cast<std::size_t>(i)], unit, 1);
    if (dia > widest && dia <= kDiameterRange.high) {
      out.push_back(
          {d.span(ValueRecord::kDiameters).first,
           "DTROU(" + std::to_string(i + 1) + ") = " + shortest_decimal(d.DTROU[static_cast<std::size_t>(i)]) + " " +
               std::string(unit.name) + " is wider than the vessel (VINT = " + shortest_decimal(d.VINT) + " " +
               unit_name(unit, 3) + " is a sphere " + shortest_decimal(static_cast<float>(widest / unit.metres)) + " " +
               std::string(unit.name) + " across)"});
      break;
    }
  }
  each_hole(ValueRecord::kLengths, "LBRUTE", d.LBRUTE, kLengthRange, true);
  each_hole(ValueRecord::kReferences, "RREF", d.RREF, kLengthRange, false);

  // Fingering codes other than 0 and 1, on the row's own line (the text is
  // read again for the rows' lines only when there is such a code).
  std::vector<LineSpan> rows;
  bool rows_read = false;
  const int degrees = std::clamp(d.NTESS, 0, kMaxDegrees);
  for (int k = 0; k < degrees; ++k) {
    for (int i = 0; i < holes; ++i) {
      const int code = d.DOIGTE[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)];
      if (code == 0 || code == 1) continue;
      if (!rows_read) rows = fingering_row_lines(text, "description");
      rows_read = true;
      const int line = static_cast<std::size_t>(k) < rows.size() ? rows[static_cast<std::size_t>(k)].first
                                                                 : d.span(ValueRecord::kFingering).first;
      out.push_back({line, "fingering code " + std::to_string(code) + " for hole " + std::to_string(i + 1) +
                               " of degree " + std::to_string(k + 1) + " (a code is 0 open or 1 closed)"});
      break;
    }
  }

  const int embouchure = d.span(ValueRecord::kEmbouchure).first;
  const bool comma_e = comma[static_cast<std::size_t>(ValueRecord::kEmbouchure)];
  check_value(out, comma_e, embouchure, "DCOL", d.DCOL, kDiameterRange, unit, 1);
  check_value(out, comma_e, embouchure, "LCOL", d.LCOL, kLengthRange, unit, 1, true);
  check_value(out, comma_e, embouchure, "SEMB", d.SEMB, kAreaRange, unit, 2);

  std::stable_sort(out.begin(), out.end(),
                   [](const PlausibilityWarning& a, const PlausibilityWarning& b) { return a.line < b.line; });
  return out;
}

std::vector<PlausibilityWarning> check_modes(const Description& d, const std::vector<NoteResult>& notes) {
  const auto without =
      std::count_if(notes.begin(), notes.end(), [](const NoteResult& n) { return n.warning == ModeWarning::kNoMode; });
  if (notes.empty() || 2 * without <= static_cast<std::ptrdiff_t>(notes.size())) return {};
  return {{d.span(ValueRecord::kDiameters).first > 0 ? d.span(ValueRecord::kDiameters).first
                                                     : d.span(ValueRecord::kVolume).first,
           std::to_string(without) + " of " + std::to_string(notes.size()) +
               " notes found no mode: are the sizes in another unit?"}};
}

std::vector<PlausibilityWarning> plausibility_warnings(const Description& d, std::string_view text,
                                                       const std::vector<NoteResult>& notes,
                                                       const PlausibilityUnit& unit) {
  std::vector<PlausibilityWarning> out = check_plausibility(d, text, unit);
  if (out.empty()) out = check_modes(d, notes);
  return out;
}

std::string warning_line(const std::string& file, const PlausibilityWarning& w) {
  return file + ", line " + std::to_string(w.line) + ": " + w.message;
}

}  // namespace vrl
