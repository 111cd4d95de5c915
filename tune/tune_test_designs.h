// Descriptions the tuner's tests share.
//
// design_text(diameters, volume, degrees): six holes opened one after the
// other, one more per degree from all closed (LA4) to all open (RE#5), an
// air jet. With the defaults and seven degrees it is an exactly determined
// design: seven notes, six diameters and the volume, and with the values
// below every note sounds on its target (0 cents as vrl reports it; the
// values were found by the tuner from a rough start). Degrees after the
// seventh repeat the all-open row.
#ifndef VRL_TUNE_TUNE_TEST_DESIGNS_H_
#define VRL_TUNE_TUNE_TEST_DESIGNS_H_

#include <string>

namespace vrl {

inline const std::string kExactDiameters =
    "0.001623759 0.0017276765 0.0018416938 0.0019665044 0.0021029213 0.0022519294";
inline const std::string kExactVolume = "5.9349888e-05";

inline std::string design_text(const std::string& diameters = kExactDiameters,
                               const std::string& volume = kExactVolume, int degrees = 7) {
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

}  // namespace vrl

#endif  // VRL_TUNE_TUNE_TEST_DESIGNS_H_
