// Header and result blocks of the report, on a grid of seven 10-column
// fields.
#include "render/report.h"

#include "description/reader.h"
#include "textio/fields.h"

namespace vrl {

// Lays out the report on a grid of seven ten-column fields, padded by Record and written out line
// by line. The header names the columns once and the result block fills the same fields for one
// note, so a change of width or order in either has to be made in both.
void write_header(std::ostream& report) {
  Record ruler;
  for (int k = 0; k < 7; ++k) ruler.skip(9).text("|");

  write_line(report, kDottedLine);
  write_line(report, "   NOTE    JUSTESS  EMBOUCHUR  EMISSION   PERTES    VOLUME    CRITERE");
  write_line(report, "                                                    TIMBRE");
  Record().skip(50).text(" LIBERTE").write(report);
  write_line(report, kDottedLine);
  ruler.write(report);
  write_line(report, "            SJUS(%)    DLEMB      ZRE       PCR      PRAYR      SCRIT ");
  ruler.write(report);
  write_line(report, "   OREF      OTUBE     DEBIT      Q         PCV      STIM");
  ruler.write(report);
  Record().skip(10).text("   CENTS             ESTVRL               SLIB   ").write(report);
  ruler.write(report);
  write_line(report, kDottedLine);
}

void write_result_block(const Run& run, std::ostream& report) {
  const float zero = 0.0f;
  // NDEG counts from 1 and NOMNOT from 0. NDEG must be at least 1, since 0 would become a huge
  // index in the unsigned cast.
  const auto degree = static_cast<std::size_t>(run.NDEG - 1);
  Record name_line;
  name_line.text(10, run.NOMNOT[degree]).exp(10, 2, run.SJUS).exp(10, 2, run.DLEMB);
  for (int k = 0; k < 4; ++k) name_line.exp(10, 2, zero);
  name_line.write(report);

  Record frequency_line;
  frequency_line.fix(10, 1, run.OREF).fix(10, 1, run.OTUBE);
  for (int k = 0; k < 4; ++k) frequency_line.exp(10, 2, zero);
  frequency_line.write(report);

  // The skips leave fields 1, 3 and 5 blank, which puts CENTS and the two zeros under CENTS,
  // ESTVRL and SLIB of the header.
  Record().skip(10).fix(10, 1, run.CENTS).skip(10).exp(10, 2, zero).skip(10).exp(10, 2, zero).write(report);
  write_line(report, kDottedLine);
}

}  // namespace vrl
