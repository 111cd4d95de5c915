// Record lines and the rewriting of a description's text.
#include "vrl/rewrite.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "base/shortest.h"
#include "vrl/error.h"

namespace vrl {

namespace {

// The blank goes in only when the line already holds something, so values end up separated by one
// blank with none at either end, and a line started with an integer can be continued with floats.
void append(std::string& line, float v) {
  if (!line.empty()) line += ' ';
  line += shortest_decimal(v);
}

// Bits are compared rather than values: 0 and -0 count as different, since they are written as
// different texts, and a NaN equals itself when its bits are the same, which == would deny.
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// Both lists are walked up to a's NTROU, so the caller must first have made sure that the two
// counts agree and fit the lists. Entries past that count are ignored.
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
    case ValueRecord::kPitch:
      return !same_bits(a.DIAPAS, b.DIAPAS);
    case ValueRecord::kLengths:
    case ValueRecord::kReferences: {
      const auto& x = record == ValueRecord::kLengths ? a.LBRUTE : a.RREF;
      const auto& y = record == ValueRecord::kLengths ? b.LBRUTE : b.RREF;
      for (int i = 0; i < a.NTROU; ++i) {
        if (!same_bits(x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)])) return true;
      }
      return false;
    }
    case ValueRecord::kAir: {
      bool differs = !same_bits(a.RHO, b.RHO) || !same_bits(a.GAMMA, b.GAMMA) || !same_bits(a.PATM, b.PATM);
      for (std::size_t i = 0; i < a.RESERVE.size(); ++i) differs = differs || !same_bits(a.RESERVE[i], b.RESERVE[i]);
      return differs;
    }
    case ValueRecord::kExcitation: {
      // The two arrays must list the same fields in the same order, because they are compared by
      // position. IANCHE is an integer and is compared on its own.
      const float x[] = {a.GAIN, a.PHASE, a.BJET, a.LJET, a.KJET, a.HJET, a.VJET, a.DVJET, a.LEVRES, a.PAREMB};
      const float y[] = {b.GAIN, b.PHASE, b.BJET, b.LJET, b.KJET, b.HJET, b.VJET, b.DVJET, b.LEVRES, b.PAREMB};
      bool differs = a.IANCHE != b.IANCHE;
      for (std::size_t i = 0; i < std::size(x); ++i) differs = differs || !same_bits(x[i], y[i]);
      return differs;
    }
    // The fingering record lands here and reports no difference. It is compared row by row through
    // row_differs instead, so that single rows can be replaced.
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
    case ValueRecord::kPitch:
      return "DIAPAS";
    case ValueRecord::kFingering:
      return "DOIGTE";
    case ValueRecord::kLengths:
      return "LBRUTE";
    case ValueRecord::kReferences:
      return "RREF";
    case ValueRecord::kAir:
      return "RHO GAMMA PATM";
    case ValueRecord::kExcitation:
      return "IANCHE GAIN PHASE ...";
    default:
      return "DCOL LCOL DLEMB0 SEMB";
  }
}

// The lists hold kMaxHoles diameters; a hand-set count beyond them is
// refused before any is read.
void check_holes(int NTROU) {
  // Only the upper limit is tested. A zero or negative count passes, and the loops over the holes
  // then run no times.
  if (NTROU > kMaxHoles) {
    throw Error(Fault::kInvalid,
                "too many holes: NTROU = " + std::to_string(NTROU) + " (at most " + std::to_string(kMaxHoles) + ")");
  }
}

bool row_differs(const Description& a, const Description& b, int row) {
  const std::size_t k = static_cast<std::size_t>(row);
  for (int i = 0; i < a.NTROU; ++i) {
    if (a.DOIGTE[k][static_cast<std::size_t>(i)] != b.DOIGTE[k][static_cast<std::size_t>(i)]) return true;
  }
  return false;
}

std::string row_line(const Description& d, int row) {
  std::string line;
  for (int i = 0; i < d.NTROU; ++i) {
    if (i > 0) line += ' ';
    line += std::to_string(d.DOIGTE[static_cast<std::size_t>(row)][static_cast<std::size_t>(i)]);
  }
  return line;
}

// The line of a changed fingering row. A row written as plain codes
// ("1 0 1 ...", one blank-separated 0 or 1 per hole) keeps what follows
// them on its line (a note name, say) from the blank after its last code.
std::string fingering_line(std::string_view old_line, const Description& d, int row) {
  // After each round pos stands just behind the last accepted code, so once the loop ends
  // everything from pos on is the rest of the old line.
  std::size_t pos = 0;
  for (int i = 0; i < d.NTROU; ++i) {
    while (pos < old_line.size() && (old_line[pos] == ' ' || old_line[pos] == '\t')) ++pos;
    const bool code = pos < old_line.size() && (old_line[pos] == '0' || old_line[pos] == '1');
    // A code must be followed by a blank, a tab or the end of the line. In "0,0,1,1,1,1" the first
    // 0 is followed by a comma, so the whole row is written anew as plain codes.
    const bool ends = pos + 1 >= old_line.size() || old_line[pos + 1] == ' ' || old_line[pos + 1] == '\t';
    if (!code || !ends) return row_line(d, row);
    ++pos;
  }
  // A rest holding a comma, a slash or an asterisk is dropped along with the old codes instead of
  // being carried over.
  if (pos < old_line.size() && old_line.find_first_of(",/*", pos) != std::string_view::npos) return row_line(d, row);
  // With "1 1 1 1 1 1   LA4" and the third code changed to 0, pos is 11, the rest is "   LA4" and
  // the result is "1 1 0 1 1 1   LA4".
  return row_line(d, row) + std::string(old_line.substr(pos));
}

// The lines of a text without their line ends, numbered from 1 (index 0
// unused).
std::vector<std::string_view> text_lines(std::string_view text) {
  // The one empty entry at index 0 lets a line number from a LineSpan serve directly as the index.
  // The views point into text and are good only as long as it lives.
  std::vector<std::string_view> lines(1);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t lf = text.find('\n', pos);
    std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    // The test end > pos keeps an empty line from looking at the character before its own start.
    // At most one carriage return is cut.
    std::size_t cut = end > pos && text[end - 1] == '\r' ? end - 1 : end;
    lines.push_back(text.substr(pos, cut - pos));
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  return lines;
}

}  // namespace

std::string record_line(const Description& d, ValueRecord record) {
  std::string line;
  switch (record) {
    case ValueRecord::kDiameters:
      // Checked here as well because this function can be called without going through
      // rewrite_description.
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
    case ValueRecord::kPitch:
      append(line, d.DIAPAS);
      break;
    case ValueRecord::kLengths:
      check_holes(d.NTROU);
      for (int i = 0; i < d.NTROU; ++i) append(line, d.LBRUTE[static_cast<std::size_t>(i)]);
      break;
    case ValueRecord::kReferences:
      check_holes(d.NTROU);
      for (int i = 0; i < d.NTROU; ++i) append(line, d.RREF[static_cast<std::size_t>(i)]);
      break;
    case ValueRecord::kAir:
      append(line, d.RHO);
      append(line, d.GAMMA);
      append(line, d.PATM);
      // The reserved values belong to the record's line too. Since the new line replaces the whole
      // record, leaving them out would lose them.
      for (float r : d.RESERVE) append(line, r);
      break;
    case ValueRecord::kExcitation:
      // Written as an integer, not through append, and it starts the line, so append then puts a
      // blank before GAIN.
      line = std::to_string(d.IANCHE);
      for (float v : {d.GAIN, d.PHASE, d.BJET, d.LJET, d.KJET, d.HJET, d.VJET, d.DVJET, d.LEVRES, d.PAREMB}) {
        append(line, v);
      }
      break;
    default:
      break;
  }
  return line;
}

// Works in three steps: refuse counts that cannot be written, collect a replacement for each
// changed record, then copy the text once while swapping those lines in. The spans come from
// original, so original must have been read from this same text.
std::string rewrite_description(std::string_view text, const Description& original, const Description& tuned) {
  // The diameters are written for the holes the file declares: a tuned
  // description with other holes would not read back as it stands.
  if (tuned.NTROU != original.NTROU) {
    throw Error(Fault::kInvalid, "the tuned description has " + std::to_string(tuned.NTROU) +
                                     " holes and the original " + std::to_string(original.NTROU) +
                                     " (NTROU cannot be changed by a rewrite)");
  }
  // One check covers both descriptions, as their counts are equal by now. It must come before
  // record_differs and row_differs index the lists.
  check_holes(original.NTROU);
  // Likewise the fingering rows: one per degree the file declares.
  if (tuned.NTESS != original.NTESS) {
    throw Error(Fault::kInvalid, "the tuned description has " + std::to_string(tuned.NTESS) +
                                     " degrees and the original " + std::to_string(original.NTESS) +
                                     " (NTESS cannot be changed by a rewrite)");
  }
  if (original.NTESS > kMaxDegrees) {
    throw Error(Fault::kInvalid, "too many degrees: NTESS = " + std::to_string(original.NTESS) + " (at most " +
                                     std::to_string(kMaxDegrees) + ")");
  }
  // The lines of span, both ends included, give way to line. It carries no final line end, but may
  // hold '\n' between fingering rows.
  struct Change {
    LineSpan span;
    std::string line;
  };
  std::vector<Change> changes;
  for (ValueRecord record :
       {ValueRecord::kAir, ValueRecord::kVolume, ValueRecord::kDiameters, ValueRecord::kLengths,
        ValueRecord::kReferences, ValueRecord::kPitch, ValueRecord::kEmbouchure, ValueRecord::kExcitation}) {
    // An unchanged record is skipped before its span is looked at, so a record that was never read
    // is an error only if it was changed.
    if (!record_differs(original, tuned, record)) continue;
    const LineSpan span = original.span(record);
    // Lines count from 1, so a zeroed span means the record has no lines. A last line before the
    // first would never be reached by the copy loop, which would then drop the rest of the text.
    if (span.first <= 0 || span.last < span.first) {
      throw Error(Fault::kInvalid, std::string("the record ") + record_title(record) + " was not read from the file");
    }
    changes.push_back({span, record_line(tuned, record)});
  }
  // The fingering record is one row per degree, each read from the line
  // after the row before. When each row took one line, only the changed
  // rows are written again; otherwise the whole record, one row a line.
  const int rows = original.NTESS > 0 ? original.NTESS : 0;
  bool fingering_changed = false;
  for (int k = 0; k < rows; ++k) fingering_changed = fingering_changed || row_differs(original, tuned, k);
  if (fingering_changed) {
    const LineSpan span = original.span(ValueRecord::kFingering);
    if (span.first <= 0 || span.last < span.first) {
      throw Error(Fault::kInvalid, "the record DOIGTE was not read from the file");
    }
    // Each row starts on a new line, so as many lines as rows means one line apiece, and row k
    // sits on line first + k. Seven rows with one split in two take eight lines and go to the
    // other branch.
    if (span.last - span.first + 1 == rows) {
      const std::vector<std::string_view> lines = text_lines(text);
      for (int k = 0; k < rows; ++k) {
        const int at = span.first + k;
        if (!row_differs(original, tuned, k) || at >= static_cast<int>(lines.size())) continue;
        changes.push_back({{at, at}, fingering_line(lines[static_cast<std::size_t>(at)], tuned, k)});
      }
    } else {
      std::string all;
      // Rows are built from the codes alone here, so notes on the old lines are not kept.
      for (int k = 0; k < rows; ++k) all += (k > 0 ? "\n" : "") + row_line(tuned, k);
      changes.push_back({span, all});
    }
  }
  // The copy loop looks only at the next change, so changes must come in the order of their lines,
  // whatever order they were collected in.
  std::sort(changes.begin(), changes.end(),
            [](const Change& a, const Change& b) { return a.span.first < b.span.first; });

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
        // Line breaks between rows take the ending of the record's last line, so a CRLF text stays
        // CRLF. If that line had no ending, a plain '\n' still separates the rows.
        for (char c : changes[next].line) {
          if (c == '\n')
            out += ending.empty() ? std::string_view("\n") : ending;
          else
            out += c;
        }
        out += ending;
        ++next;
      }
    } else {
      out.append(text.substr(pos, end - pos));
    }
    pos = end;
    ++line;
  }
  // A change left over means its last line was never reached, as with a span of 3 to 3 in a text
  // of one line. Throwing here keeps an incomplete text from being returned.
  if (next < changes.size())
    throw Error(Fault::kInvalid, "the description's text ends before the record it was read from");
  return out;
}

}  // namespace vrl
