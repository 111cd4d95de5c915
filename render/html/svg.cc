// The SVG writer: escaping, number formats, elements and axes.
#include "render/html/svg.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "render/utf8.h"

namespace vrl {

namespace {

void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The code point of the well-formed UTF-8 sequence at text[i] and its
// length; length 0 when the bytes there are not one.
std::uint32_t decode_utf8(std::string_view text, std::size_t i, std::size_t& length) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  length = 0;
  if (b0 < 0x80) {
    length = 1;
    return b0;
  }
  std::size_t n;
  std::uint32_t code;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    code = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    code = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong form
    if (b0 == 0xED) hi = 0x9F;  // no surrogate
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    code = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char b = byte(i + k);
    if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
    code = (code << 6) | (b & 0x3F);
  }
  length = n;
  return code;
}

// Characters XML 1.0 forbids or HTML5 calls errors in text: C0 controls but
// tab, line feed and carriage return; DEL and the C1 controls; U+FFFE, U+FFFF.
bool forbidden(std::uint32_t code) {
  if (code < 0x20) return code != 0x09 && code != 0x0A && code != 0x0D;
  if (code >= 0x7F && code <= 0x9F) return true;
  return code == 0xFFFE || code == 0xFFFF;
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// The fixed notation of a finite value with that many decimals, rounded
// from its exact binary value, a tie to even: std::to_chars where the C++
// library has it, else snprintf, whose "%.*f" rounds the same way in the
// C library of the designer's module (the designer's browser test
// compares the charts of both).
std::string fixed_text(double value, int decimals) {
  // Room for the 309 integer digits of the largest double, the sign, the
  // point and the decimals.
  std::vector<char> buffer(static_cast<std::size_t>(decimals) + 320);
#if defined(__cpp_lib_to_chars)
  const std::to_chars_result r =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  return std::string(buffer.data(), r.ptr);
#else
  const int n = std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
  return std::string(buffer.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
#endif
}

}  // namespace

std::string xml_escape(std::string_view raw) {
  // Ill-formed bytes shown as in every other output; what is left decodes.
  const std::string valid = valid_utf8(raw);
  const std::string_view text = valid;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length;
    std::uint32_t code = decode_utf8(text, i, length);
    if (length == 0) {  // not reached: valid_utf8 left none
      code = kReplacement;
      length = 1;
    }
    i += length;
    if (forbidden(code)) code = kReplacement;
    switch (code) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        append_utf8(out, code);
    }
  }
  return out;
}

std::string fixed_decimals(double value, int decimals, bool plus) {
  if (!std::isfinite(value)) return "\u2014";
  if (decimals < 0) decimals = 0;
  std::string digits = fixed_text(std::fabs(value), decimals);
  const bool zero = digits.find_first_not_of("0.") == std::string::npos;
  if (zero) return digits;
  if (std::signbit(value)) return "\u2212" + digits;
  return plus ? "+" + digits : digits;
}

std::string svg_number(double value) {
  if (!std::isfinite(value)) return "0";
  std::string s = fixed_text(value, 2);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

SvgAttributes::SvgAttributes(std::string_view css_class) { set("class", css_class); }

SvgAttributes& SvgAttributes::set(std::string_view name, std::string_view value) {
  text_ += ' ';
  text_ += name;
  text_ += "=\"";
  text_ += xml_escape(value);
  text_ += '"';
  return *this;
}

SvgAttributes& SvgAttributes::set(std::string_view name, double number) { return set(name, svg_number(number)); }

SvgCanvas::SvgCanvas(double width, double height, const SvgAttributes& attributes) {
  out_ = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + svg_number(width) + " " + svg_number(height) +
         "\"" + attributes.text() + ">\n";
}

void SvgCanvas::line(double x1, double y1, double x2, double y2, const SvgAttributes& a) {
  out_ += "<line" + SvgAttributes().set("x1", x1).set("y1", y1).set("x2", x2).set("y2", y2).text() + a.text() + "/>\n";
}

void SvgCanvas::rect(double x, double y, double width, double height, const SvgAttributes& a) {
  out_ += "<rect" + SvgAttributes().set("x", x).set("y", y).set("width", width).set("height", height).text() +
          a.text() + "/>\n";
}

void SvgCanvas::circle(double cx, double cy, double r, const SvgAttributes& a, std::string_view tooltip) {
  out_ += "<circle" + SvgAttributes().set("cx", cx).set("cy", cy).set("r", r).text() + a.text();
  if (tooltip.empty()) {
    out_ += "/>\n";
  } else {
    out_ += "><title>" + xml_escape(tooltip) + "</title></circle>\n";
  }
}

namespace {

std::string point_list(std::span<const SvgPoint> points) {
  std::string s;
  for (const SvgPoint& p : points) {
    if (!s.empty()) s += ' ';
    s += svg_number(p.x);
    s += ',';
    s += svg_number(p.y);
  }
  return s;
}

}  // namespace

void SvgCanvas::polyline(std::span<const SvgPoint> points, const SvgAttributes& a) {
  if (points.size() < 2) return;
  out_ += "<polyline points=\"" + point_list(points) + "\"" + a.text() + "/>\n";
}

void SvgCanvas::polygon(std::span<const SvgPoint> points, const SvgAttributes& a, std::string_view tooltip) {
  if (points.empty()) return;
  out_ += "<polygon points=\"" + point_list(points) + "\"" + a.text();
  if (tooltip.empty()) {
    out_ += "/>\n";
  } else {
    out_ += "><title>" + xml_escape(tooltip) + "</title></polygon>\n";
  }
}

void SvgCanvas::text(double x, double y, std::string_view content, Anchor anchor, const SvgAttributes& a,
                     double degrees) {
  SvgAttributes position;
  position.set("x", x).set("y", y);
  if (anchor == Anchor::kMiddle) position.set("text-anchor", "middle");
  if (anchor == Anchor::kEnd) position.set("text-anchor", "end");
  if (degrees != 0.0) {
    position.set("transform", "rotate(" + svg_number(degrees) + " " + svg_number(x) + " " + svg_number(y) + ")");
  }
  out_ += "<text" + position.text() + a.text() + ">" + xml_escape(content) + "</text>\n";
}

void SvgCanvas::begin_group(const SvgAttributes& a) {
  out_ += "<g" + a.text() + ">\n";
  ++open_groups_;
}

void SvgCanvas::end_group() {
  if (open_groups_ == 0) return;
  out_ += "</g>\n";
  --open_groups_;
}

std::string SvgCanvas::finish() {
  while (open_groups_ > 0) end_group();
  out_ += "</svg>\n";
  return std::move(out_);
}

double LinearScale::operator()(double v) const {
  if (d1 == d0) return 0.5 * (p0 + p1);
  return p0 + (v - d0) * (p1 - p0) / (d1 - d0);
}

std::vector<double> nice_ticks(double lo, double hi, int count) {
  std::vector<double> ticks;
  if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi) || count < 1) return ticks;
  // Of the round steps near (hi - lo) / count, the one whose number of
  // ticks comes nearest count (the larger step on a tie).
  const double raw = (hi - lo) / static_cast<double>(count);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const auto ticks_of = [&](double step) {
    const double slack = step * 1e-9;
    return std::floor((hi + slack) / step) - std::ceil((lo - slack) / step) + 1.0;
  };
  double step = magnitude;
  double miss = HUGE_VAL;
  for (double decade : {0.1, 1.0, 10.0}) {
    for (double mantissa : {1.0, 2.0, 5.0}) {
      const double candidate = mantissa * decade * magnitude;
      const double off = std::fabs(ticks_of(candidate) - static_cast<double>(count));
      if (off <= miss) {
        miss = off;
        step = candidate;
      }
    }
  }
  const double slack = step * 1e-9;
  for (double k = std::ceil((lo - slack) / step); k * step <= hi + slack; k += 1.0) {
    ticks.push_back(k == 0.0 ? 0.0 : k * step);
  }
  return ticks;
}

std::vector<Tick> thin_ticks(std::span<const Tick> ticks, std::size_t anchor, double min_gap) {
  if (ticks.empty()) return {};
  if (anchor >= ticks.size()) anchor = 0;
  std::vector<Tick> below, kept;
  double last = ticks[anchor].at;
  for (std::size_t i = anchor; i-- > 0;) {
    if (std::fabs(ticks[i].at - last) >= min_gap) {
      below.push_back(ticks[i]);
      last = ticks[i].at;
    }
  }
  kept.assign(below.rbegin(), below.rend());
  kept.push_back(ticks[anchor]);
  last = ticks[anchor].at;
  for (std::size_t i = anchor + 1; i < ticks.size(); ++i) {
    if (std::fabs(ticks[i].at - last) >= min_gap) {
      kept.push_back(ticks[i]);
      last = ticks[i].at;
    }
  }
  return kept;
}

void left_axis(SvgCanvas& c, std::span<const Tick> ticks, double x, double y_top, double y_bottom, double grid_right) {
  c.begin_group(SvgAttributes("axis"));
  for (const Tick& t : ticks) {
    if (grid_right > x) c.line(x, t.at, grid_right, t.at, SvgAttributes("grid"));
    c.line(x - 4, t.at, x, t.at);
    c.text(x - 7, t.at + 4, t.label, Anchor::kEnd);
  }
  c.line(x, y_top, x, y_bottom);
  c.end_group();
}

void bottom_axis(SvgCanvas& c, std::span<const Tick> ticks, double y, double x_left, double x_right, double grid_top) {
  c.begin_group(SvgAttributes("axis"));
  for (const Tick& t : ticks) {
    if (grid_top < y) c.line(t.at, grid_top, t.at, y, SvgAttributes("grid"));
    c.line(t.at, y, t.at, y + 4);
    c.text(t.at, y + 17, t.label, Anchor::kMiddle);
  }
  c.line(x_left, y, x_right, y);
  c.end_group();
}

}  // namespace vrl
