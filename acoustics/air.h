// The air an instrument is played in: its speed of sound and its density
// from its temperature, humidity, CO2 and pressure.
//
//   vrl::Air breath{35.0f, 100.0f, 4.0f, 101.325f};
//   vrl::AirState s = vrl::air_state(breath);  // s.speed m/s, s.density kg/m3
//
// The speed is the zero-frequency speed of sound of Cramer's interpolating
// equation (O. Cramer, "The variation of the specific heat ratio and the
// speed of sound in air with temperature, pressure, humidity, and CO2
// concentration", J. Acoust. Soc. Am. 93(5), 2510-2516, 1993, eq. A1),
// fitted over 0 to 30 C, 75 to 102 kPa, a water mole fraction up to 0.06 and
// a CO2 mole fraction up to 0.01, where its uncertainty is stated as under
// 300 ppm (0.5 cent). The density is the CIPM-2007 equation of state of
// moist air (A. Picard, R. S. Davis, M. Glaeser, K. Fujii, "Revised formula
// for the density of moist air (CIPM-2007)", Metrologia 45, 149-155, 2008),
// stated to 22 ppm over 15 to 27 C and 60 to 110 kPa. Both take the water
// mole fraction from the relative humidity with the saturation vapour
// pressure and the enhancement factor of that paper (Davis 1992). Outside
// those ranges the figures are extrapolated: in_formula_range says so.
#ifndef VRL_ACOUSTICS_AIR_H_
#define VRL_ACOUSTICS_AIR_H_

#include <string>

namespace vrl {

// The conditions, as a maker gives them; the defaults are the standard air
// of every run that names none: 20 C, dry, 0.04 % CO2, 101.325 kPa.
struct Air {
  float celsius = 20.0f;  // temperature, degrees Celsius
  float humidity = 0.0f;  // relative humidity, percent (0 to 100)
  float co2 = 0.04f;      // CO2, percent by volume (mole fraction times 100)
  float kpa = 101.325f;   // pressure, kilopascals
};

// What the formulas give, in SI units, in double (nothing is stored).
struct AirState {
  double speed;           // zero-frequency speed of sound, m/s
  double density;         // kg/m3
  double water_fraction;  // mole fraction of water vapour
  double co2_fraction;    // mole fraction of CO2
  double pascals;         // the pressure, Pa
};

// REQUIRES: a temperature above -273.15 C and a positive pressure (the
// values are not validated here; parse_air refuses the others).
AirState air_state(const Air& air);

// Empty when every condition lies where both formulas were fitted;
// otherwise what lies outside, in words ("35 C is above the 30 C the speed
// of sound was fitted to").
std::string outside_formula_range(const Air& air);

}  // namespace vrl

#endif  // VRL_ACOUSTICS_AIR_H_
