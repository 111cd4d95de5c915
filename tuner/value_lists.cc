// Parsing the tuner's option lists.
#include "tuner/value_lists.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "vrl/model.h"
#include "textio/errors.h"

namespace vrl {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> split_commas(std::string_view list) {
  std::vector<std::string_view> items;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    items.push_back(trim(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return items;
}

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return u;
}

// A hole number: digits only, at least 1.
int hole_number(std::string_view text, std::string_view list) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || text.front() == '-' ||
      text.front() == '+') {
    throw OptionError("--holes: bad hole number " + quote_token(text) + " in " + quote_token(list) +
                      " (expected numbers and ranges like 1,3-5)");
  }
  if (value < 1) throw OptionError("--holes: hole numbers start at 1 (got " + quote_token(text) + ")");
  if (value > kMaxHoles) {
    throw OptionError("--holes: hole " + quote_token(text) + " is beyond the " + std::to_string(kMaxHoles) +
                      " holes a description can have");
  }
  return value;
}

}  // namespace

VaryRequest parse_vary(std::string_view list) {
  VaryRequest request;
  for (std::string_view item : split_commas(list)) {
    const std::string name = upper(item);
    if (name == "DTROU") {
      request.diameters = true;
    } else if (name == "VINT") {
      request.volume = true;
    } else if (name == "SEMB") {
      request.window = true;
    } else if (name.empty()) {
      throw OptionError("--vary: empty name in " + quote_token(list) + " (expected DTROU, VINT, SEMB)");
    } else {
      throw OptionError("--vary: unknown value " + quote_token(item) + " (expected DTROU, VINT, SEMB)");
    }
  }
  return request;
}

std::vector<int> parse_holes(std::string_view list) {
  std::vector<int> holes;
  for (std::string_view item : split_commas(list)) {
    if (item.empty()) throw OptionError("--holes: empty entry in " + quote_token(list) + " (expected numbers and ranges like 1,3-5)");
    const std::size_t dash = item.find('-', 1);
    if (dash == std::string_view::npos) {
      holes.push_back(hole_number(item, list));
      continue;
    }
    const int first = hole_number(trim(item.substr(0, dash)), list);
    const int last = hole_number(trim(item.substr(dash + 1)), list);
    if (last < first) throw OptionError("--holes: range " + quote_token(item) + " runs backwards");
    for (int h = first; h <= last; ++h) holes.push_back(h);
  }
  std::sort(holes.begin(), holes.end());
  holes.erase(std::unique(holes.begin(), holes.end()), holes.end());
  return holes;
}

float parse_range(std::string_view text) {
  const std::string_view t = trim(text);
  double value = 0.0;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  const bool number = !t.empty() && error == std::errc() && end == t.data() + t.size();
  const float range = static_cast<float>(value);
  if (!number || !std::isfinite(range) || !(range > 1.0f)) {
    throw OptionError("--range: " + quote_token(text) + " is not a factor above 1 (each value stays within [v/F, v*F])");
  }
  return range;
}

std::vector<VariedValue> varied_values(const VaryRequest& request, const Description& d) {
  std::vector<VariedValue> values;
  const int holes = d.NTROU > 0 ? d.NTROU : 0;
  if (request.diameters) {
    if (request.holes.empty()) {
      for (int i = 0; i < holes; ++i) values.push_back({TunedRecord::kDTROU, i});
    } else {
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
  return values;
}

}  // namespace vrl
