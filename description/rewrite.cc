// Record lines and the rewriting of a description's text.
#include "vrl/rewrite.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "textio/shortest.h"
#include "vrl/error.h"

namespace vrl {

namespace {

void append(std::string& line, float v) {
  if (!line.empty()) line += ' ';
  line += shortest_decimal(v);
}

bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool record_differs(const Description& a, const Description& b, ValueRecord record) {
  switch (record) {
    case ValueRecord::kDiameters:
      for (int i = 0; i < a.NTROU; ++i) {
        if (!same_bits(a.DTROU[static_cast<std::size_t>(i)], b.DTROU[static_cast<std::size_t>(i)])) return true;
      }
      return false;
    case ValueRecord::kVolume:
      return !same_bits(a.VINT, b.VINT);
    case ValueRecord::kEmbouchure:
      return !same_bits(a.DCOL, b.DCOL) || !same_bits(a.LCOL, b.LCOL) || !same_bits(a.DLEMB0, b.DLEMB0) ||
             !same_bits(a.SEMB, b.SEMB);
    default:
      return false;
  }
}

const char* record_title(ValueRecord record) {
  switch (record) {
    case ValueRecord::kDiameters:
      return "DTROU";
    case ValueRecord::kVolume:
      return "VINT";
    default:
      return "DCOL LCOL DLEMB0 SEMB";
  }
}

// The lists hold kMaxHoles diameters; a hand-set count beyond them is
// refused before any is read.
void check_holes(int NTROU) {
  if (NTROU > kMaxHoles) {
    throw Error(Fault::kInvalid,
                "too many holes: NTROU = " + std::to_string(NTROU) + " (at most " + std::to_string(kMaxHoles) + ")");
  }
}

}  // namespace

std::string record_line(const Description& d, ValueRecord record) {
  std::string line;
  switch (record) {
    case ValueRecord::kDiameters:
      check_holes(d.NTROU);
      for (int i = 0; i < d.NTROU; ++i) append(line, d.DTROU[static_cast<std::size_t>(i)]);
      break;
    case ValueRecord::kVolume:
      append(line, d.VINT);
      break;
    case ValueRecord::kEmbouchure:
      append(line, d.DCOL);
      append(line, d.LCOL);
      append(line, d.DLEMB0);
      append(line, d.SEMB);
      break;
    default:
      break;
  }
  return line;
}

std::string rewrite_description(std::string_view text, const Description& original, const Description& tuned) {
  // The diameters are written for the holes the file declares: a tuned
  // description with other holes would not read back as it stands.
  if (tuned.NTROU != original.NTROU) {
    throw Error(Fault::kInvalid, "the tuned description has " + std::to_string(tuned.NTROU) +
                                     " holes and the original " + std::to_string(original.NTROU) +
                                     " (NTROU cannot be changed by a rewrite)");
  }
  check_holes(original.NTROU);
  struct Change {
    LineSpan span;
    std::string line;
  };
  std::vector<Change> changes;
  for (ValueRecord record : {ValueRecord::kVolume, ValueRecord::kDiameters, ValueRecord::kEmbouchure}) {
    if (!record_differs(original, tuned, record)) continue;
    const LineSpan span = original.span(record);
    if (span.first <= 0 || span.last < span.first) {
      throw Error(Fault::kInvalid, std::string("the record ") + record_title(record) + " was not read from the file");
    }
    changes.push_back({span, record_line(tuned, record)});
  }
  std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.span.first < b.span.first; });

  std::string out;
  out.reserve(text.size() + 64);
  std::size_t pos = 0;
  int line = 1;
  std::size_t next = 0;  // the next change to make
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    if (next < changes.size() && line >= changes[next].span.first) {
      if (line == changes[next].span.last) {
        // The record's one line, with the line end its last line had.
        std::string_view ending;
        if (lf != std::string_view::npos) ending = lf > pos && text[lf - 1] == '\r' ? "\r\n" : "\n";
        out += changes[next].line;
        out += ending;
        ++next;
      }
    } else {
      out.append(text.substr(pos, end - pos));
    }
    pos = end;
    ++line;
  }
  if (next < changes.size()) throw Error(Fault::kInvalid, "the description's text ends before the record it was read from");
  return out;
}

}  // namespace vrl
