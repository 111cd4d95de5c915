// Comment records, value records with their echo, and fingering rows echoed
// 20 values to a line.
#include "driver/description.h"

#include <span>
#include <vector>

#include "textio/echo.h"
#include "textio/errors.h"
#include "textio/fields.h"

namespace vrl {

namespace {

// Reads the description strictly in file order, since each read advances the same LineReader,
// mostly alternating comment lines with value records. Values go through Target pointers straight
// into Run, and the echo is then formatted from those stored variables. NTROU and NTESS size what
// follows, so each is checked against its capacity before the lists or rows it governs are cut to
// length.
void comment(LineReader& dat, std::ostream& report, Run& run) {
  run.LIGNE = read_text80(dat);
  write_line(report, run.LIGNE);
}

// Reads one value record and writes its echo.
void values(LineReader& dat, std::ostream& report, const std::vector<Target>& targets) {
  read_values(dat, targets);
  std::vector<EchoValue> echo;
  echo.reserve(targets.size());
  for (const Target& t : targets) {
    // A Target holds an int* or a float*. get_if returns a pointer to the held pointer, hence the
    // double dereference.
    if (int* const* ip = std::get_if<int*>(&t)) {
      echo.emplace_back(**ip);
    } else {
      echo.emplace_back(*std::get<float*>(t));
    }
  }
  echo_write(report, echo);
}

// A count read from the file: the value when positive, otherwise zero.
int count_of(int value) { return value > 0 ? value : 0; }

void check_capacity(const LineReader& dat, const char* what, const char* name, int value, int capacity) {
  if (value > capacity) {
    throw RunError(Fault::kCapacity, dat.name(), dat.line_number(),
                   std::string("too many ") + what + ": " + name + " = " + std::to_string(value) +
                       " (at most " + std::to_string(capacity) + ")");
  }
}

// One fingering row: the values right-aligned in 2 columns, 20 to a line.
void echo_fingering_row(std::ostream& report, std::span<const int> row) {
  Record line;
  for (std::size_t j = 0; j < row.size(); ++j) {
    line.integer(2, row[j]);
    // The second condition leaves the last line to the write after the loop: 45 values break after
    // 20 and 40 and leave 5, while 40 values break only after 20. An empty row still writes one
    // record.
    if ((j + 1) % 20 == 0 && j + 1 < row.size()) {
      line.write(report);
      line = Record();
    }
  }
  line.write(report);
}

}  // namespace

void read_description(LineReader& dat, std::ostream& report, Run& run) {
  write_line(report, kDottedLine);
  comment(dat, report, run);  // 1: title
  write_line(report, kDottedLine);

  comment(dat, report, run);  // 2
  values(dat, report,
         {&run.RHO, &run.GAMMA, &run.PATM, &run.RESERVE[0], &run.RESERVE[1], &run.RESERVE[2], &run.RESERVE[3]});
  comment(dat, report, run);  // 4
  values(dat, report, {&run.VINT});
  comment(dat, report, run);  // 6
  values(dat, report, {&run.NTROU});
  check_capacity(dat, "holes", "NTROU", run.NTROU, kMaxHoles);
  // A negative NTROU passes the capacity check and becomes 0 here, so the cast cannot turn it into
  // a huge length.
  const auto holes = static_cast<std::size_t>(count_of(run.NTROU));

  std::vector<Target> targets;
  // Generic because KTROU holds ints and the other lists floats. Entries past the first holes ones
  // keep their earlier contents.
  auto hole_record = [&](auto& list) {
    comment(dat, report, run);
    targets.clear();
    add_targets(targets, std::span(list).first(holes));
    values(dat, report, targets);
  };
  hole_record(run.DTROU);   // 8, 9
  hole_record(run.LBRUTE);  // 10, 11
  hole_record(run.KTROU);   // 12, 13
  hole_record(run.RREF);    // 14, 15

  comment(dat, report, run);  // 16
  values(dat, report, {&run.DIAPAS});
  comment(dat, report, run);  // 18
  values(dat, report, {&run.NTESS, &run.IDECAL});
  check_capacity(dat, "degrees", "NTESS", run.NTESS, kMaxDegrees);
  const auto degrees = static_cast<std::size_t>(count_of(run.NTESS));

  comment(dat, report, run);  // 20
  // With degrees at 0 no row is read and the next record taken is comment 22.
  for (std::size_t i = 0; i < degrees; ++i) {  // 21
    std::span<int> row = std::span(run.DOIGTE[i]).first(holes);
    targets.clear();
    add_targets(targets, row);
    read_values(dat, targets);
    echo_fingering_row(report, row);
  }

  comment(dat, report, run);  // 22
  values(dat, report, {&run.DCOL, &run.LCOL, &run.DLEMB0, &run.SEMB});
  comment(dat, report, run);  // 24
  comment(dat, report, run);  // 25
  values(dat, report,
         {&run.IANCHE, &run.GAIN, &run.PHASE, &run.BJET, &run.LJET, &run.KJET, &run.HJET, &run.VJET, &run.DVJET,
          &run.LEVRES, &run.PAREMB});
}

}  // namespace vrl
