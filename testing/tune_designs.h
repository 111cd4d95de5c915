// Descriptions the tuner's tests share.
//
// design_text(diameters, volume, degrees): six holes opened one after the
// other, one more per degree from all closed (LA4) to all open (RE#5), an
// air jet. With the defaults and seven degrees it is an exactly determined
// design: seven notes, six diameters and the volume, and with the values
// below every note sounds on its target (0 cents as vrl reports it; the
// values were found by the tuner from a rough start). Degrees after the
// seventh repeat the all-open row.
//
// untuned_example(name): the text of a bundled example with the hole
// diameters it had before it was tuned, so that there is something to tune
// however the examples are tuned later.
//
// pendant4_in_millimetres(): untuned_example("pendant4") written in
// millimetres (coherent units, so the same cents as in metres).
#ifndef VRL_TESTING_TUNE_DESIGNS_H_
#define VRL_TESTING_TUNE_DESIGNS_H_

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "vrl/description.h"

namespace vrl {

inline const std::string kExactDiameters =
    "0.001623759 0.0017276765 0.0018416938 0.0019665044 0.0021029213 0.0022519294";
inline const std::string kExactVolume = "5.9349888e-05";

inline std::string design_text(const std::string& diameters = kExactDiameters, const std::string& volume = kExactVolume,
                               int degrees = 7) {
  std::string rows;
  for (int k = 0; k < degrees; ++k) {
    for (int i = 0; i < 6; ++i) rows += std::string(i == 0 ? "" : " ") + (i < k ? "0" : "1");
    rows += "\n";
  }
  return "Six holes opened one after the other, LA4 to RE#5, air jet, SI units\n"
         " air: RHO, GAMMA, PATM, four unused\n"
         "1.2 1.4 101325. 0. 0. 0. 0.\n"
         " VINT\n" +
         volume +
         "\n"
         " NTROU\n"
         "6\n"
         " DTROU\n" +
         diameters +
         "\n"
         " LBRUTE\n"
         "0.003 0.003 0.003 0.003 0.003 0.003\n"
         " KTROU\n"
         "1 1 1 1 1 1\n"
         " RREF\n"
         "0.003 0.003 0.003 0.003 0.003 0.003\n"
         " DIAPAS\n"
         "440.\n"
         " NTESS IDECAL\n" +
         std::to_string(degrees) +
         " 0\n"
         " DOIGTE\n" +
         rows +
         " DCOL LCOL DLEMB0 SEMB\n"
         "0.007 0.003 0. 3.5E-5\n"
         " IANCHE (0 jet), GAIN, PHASE, BJET, LJET,\n"
         " KJET, HJET, VJET, DVJET, LEVRES, PAREMB\n"
         "0 1. 0. 0.007 0.005 0.5 0.001 20. 0. 0. 0.\n";
}

// The DTROU lines of the examples as they were first written.
inline std::string untuned_diameters(const std::string& name) {
  if (name == "pendant4") return "0.0023 0.0028 0.0049 0.0097";
  if (name == "transverse12") {
    return "0.00251 0.00179 0.00303 0.00349 0.00247 0.00437 0.00512 0.00605 0.00415 0.00788 0.00949 0.00628";
  }
  return "0.00316 0.00368 0.0022 0.00466 0.00524 0.00584 0.00455";  // reed
}

// The example's text with its diameters, on line 9 of every example, put
// back to the untuned ones.
inline std::string untuned_example(const std::string& name) {
  std::ifstream in(std::string(VRL_SOURCE_DIR) + "/examples/" + name + "/vrl.dat", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  std::size_t start = 0;
  for (int line = 1; line < 9; ++line) start = s.find('\n', start) + 1;
  s.replace(start, s.find('\n', start) - start, untuned_diameters(name));
  return s;
}

inline std::string pendant4_in_millimetres() {
  std::string text = untuned_example("pendant4");
  const auto swap = [&](const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::logic_error("pendant4 no longer holds \"" + from + "\"");
    text.replace(at, from.size(), to);
  };
  swap("1.2 1.4 101325. 0. 0. 0. 0.", "1.2e-9 1.4 101.325 0. 0. 0. 0.");
  swap("\n4.32E-5\n", "\n43200.\n");
  swap("0.003 0.003 0.003 0.003\n", "3. 3. 3. 3.\n");
  swap("0.003 0.003 0.003 0.003\n", "3. 3. 3. 3.\n");
  swap("0.007 0.003 0. 3.5E-5", "7. 3. 0. 35.");
  swap("0 1. 0. 0.007 0.005 0.5 0.001 20. 0. 0. 0.", "0 1. 0. 7. 5. 0.5 1. 20000. 0. 0. 0.");
  const Description metres = load_description(untuned_example("pendant4"), "m.dat");
  std::string diameters;
  for (int i = 0; i < metres.NTROU; ++i) {
    std::ostringstream v;
    v.precision(9);
    v << static_cast<double>(metres.DTROU[static_cast<std::size_t>(i)]) * 1000.0;
    diameters += (i == 0 ? "" : " ") + v.str();
  }
  const std::size_t line = text.find("\n", text.find(" DTROU")) + 1;
  text.replace(line, text.find("\n", line) - line, diameters);
  return text;
}

}  // namespace vrl

#endif  // VRL_TESTING_TUNE_DESIGNS_H_
