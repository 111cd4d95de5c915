// The pressures and the shrinkage plan of the command lines.
#include "programs/breath_options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

#include "base/csv.h"
#include "base/errors.h"
#include "base/trim.h"

namespace vrl {

namespace {

std::string_view blanks_trimmed(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

// A finite number written plainly (no '+', nothing after it).
std::optional<double> plain_number(std::string_view text) {
  const std::string_view t = blanks_trimmed(text);
  double value = 0.0;
  if (t.empty() || t.front() == '+') return std::nullopt;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (error != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

PressureRange parse_pressures(std::string_view option, std::string_view text) {
  const auto bad = [&](const std::string& why) {
    return OptionError(std::string(option) + ": " + quote_token(text) + " " + why +
                       " (expected LOW:HIGH in pascals, e.g. 100:2000)");
  };
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) throw bad("has no ':' between its pressures");
  const std::optional<double> low = plain_number(text.substr(0, colon));
  const std::optional<double> high = plain_number(text.substr(colon + 1));
  if (!low || !high || !(*low > 0.0) || !(*high > 0.0)) throw bad("is not two positive numbers");
  if (!(*low < *high)) throw bad("does not go from a lower pressure to a higher one");
  // A breath lies far inside these bounds; beyond them the charts' scales
  // and the sweep mean nothing. The pressures are stored as floats: the
  // two must stay apart.
  if (*low < kLeastBreathPa || *high > kMostBreathPa) throw bad("gives a pressure outside 1 to 100000 Pa");
  if (!(static_cast<float>(*low) < static_cast<float>(*high))) {
    throw bad("gives two pressures that are the same to float precision");
  }
  return {*low, *high};
}

bool is_pressure_range(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.find('/') != std::string_view::npos) return false;
  return plain_number(text.substr(0, colon)).has_value();
}

std::vector<float> geometric_curve(const PressureRange& p, int notes) {
  std::vector<float> pa;
  for (int k = 0; k < notes; ++k) {
    const double t = notes > 1 ? static_cast<double>(k) / static_cast<double>(notes - 1) : 0.0;
    pa.push_back(static_cast<float>(k == notes - 1 && notes > 1 ? p.high : p.low * std::pow(p.high / p.low, t)));
  }
  return pa;
}

std::vector<float> curve_file(std::string_view option, std::string_view text, const std::string& name, int notes) {
  const CsvTable table = read_csv(text, name);
  std::vector<float> pa(static_cast<std::size_t>(notes > 0 ? notes : 0), std::numeric_limits<float>::quiet_NaN());
  const auto bad = [&](int line, const std::string& why) {
    return OptionError(std::string(option) + ": " + name + (line > 0 ? ", line " + std::to_string(line) : "") + ": " +
                       why);
  };
  bool first = true;
  for (const CsvRow& row : table.rows) {
    const bool header = first && row.fields.size() == 2 && !plain_number(row.fields[0]);
    first = false;
    if (header) continue;
    if (row.fields.size() != 2) throw bad(row.line, "expected two fields, degree,pa");
    const std::optional<double> degree = plain_number(row.fields[0]);
    const std::optional<double> value = csv_number(row.fields[1], "pa");
    if (!degree || *degree != std::floor(*degree) || *degree < 1.0 || *degree > static_cast<double>(notes)) {
      throw bad(row.line, quote_token(row.fields[0]) + " is not a degree from 1 to " + std::to_string(notes));
    }
    if (!value || !(*value > 0.0)) throw bad(row.line, quote_token(row.fields[1]) + " is not a positive pressure");
    if (*value < kLeastBreathPa || *value > kMostBreathPa) {
      throw bad(row.line, quote_token(row.fields[1]) + " is outside 1 to 100000 Pa");
    }
    float& slot = pa[static_cast<std::size_t>(*degree) - 1];
    if (!std::isnan(slot)) throw bad(row.line, "degree " + row.fields[0] + " is given twice");
    slot = static_cast<float>(*value);
  }
  for (std::size_t k = 0; k < pa.size(); ++k) {
    if (std::isnan(pa[k]))
      throw bad(0, "degree " + std::to_string(k + 1) + " has no pressure (every degree needs one)");
  }
  return pa;
}

std::vector<ClayStep> parse_shrink(std::string_view text) {
  const auto bad = [&](const std::string& why) {
    return OptionError("--shrink: " + quote_token(text) + " " + why +
                       " (expected a percentage, e.g. 12%, or the steps from wet to fired, e.g. "
                       "drying=6%,bisque=5%,glaze=1%)");
  };
  const auto percent = [&](std::string_view t) {
    t = blanks_trimmed(t);
    if (t.empty() || t.back() != '%') throw bad("gives a shrinkage without its percent sign");
    t.remove_suffix(1);
    const std::optional<double> s = plain_number(t);
    if (!s || *s < 0.0 || !(*s < 50.0)) throw bad("gives a shrinkage that is not from 0% up to 50%");
    return *s / 100.0;
  };
  std::vector<ClayStep> plan;
  if (text.find('=') == std::string_view::npos) {
    plan.push_back({"fired", percent(text)});
    return plan;
  }
  std::set<std::string> names;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view entry = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) throw bad("has a step without NAME=");
    const std::string name(blanks_trimmed(entry.substr(0, equals)));
    if (name.empty()) throw bad("has a step without a name");
    for (char ch : name) {
      const bool ok =
          (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_';
      if (!ok) throw bad("names a step " + quote_token(name) + " with a character other than a letter, digit, - or _");
    }
    if (name == kWetStage) throw bad("names a step \"wet\", the name of the clay before the first step");
    if (!names.insert(name).second) throw bad("names the step " + quote_token(name) + " twice");
    plan.push_back({name, percent(entry.substr(equals + 1))});
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Many steps could otherwise grow the fired sizes back beyond a float.
  double left = 1.0;
  for (const ClayStep& step : plan) left *= 1.0 - step.shrink;
  if (!(left > 0.5)) {
    char total[32];
    std::snprintf(total, sizeof total, "%.4g", 100.0 * (1.0 - left));
    throw bad("shrinks the clay by " + std::string(total) + "% in all, not less than 50%");
  }
  return plan;
}

}  // namespace vrl
