// The speed of sound (Cramer 1993) and the density (CIPM-2007) of moist air
// with CO2.
#include "acoustics/air.h"

#include <cmath>

#include "base/shortest.h"

namespace vrl {

namespace {

// The saturation vapour pressure over water, Pa, at kelvin (CIPM-2007 eq.
// A1.2, Davis 1992), and the enhancement factor at pa and celsius (A1.3).
double saturation_pressure(double kelvin) {
  return std::exp(1.2378847e-5 * kelvin * kelvin - 1.9121316e-2 * kelvin + 33.93711047 - 6.3431645e3 / kelvin);
}

double enhancement(double pa, double celsius) { return 1.00062 + 3.14e-8 * pa + 5.6e-7 * celsius * celsius; }

// Cramer's eq. A1: t in C, p in Pa, xw and xc mole fractions.
double cramer_speed(double t, double p, double xw, double xc) {
  const double a[16] = {331.5024,  0.603055,  -0.000528, 51.471935, 0.1495874, -0.000782, -1.82e-7,  3.73e-8,
                        -2.93e-10, -85.20931, -0.228525, 5.91e-5,   -2.835149, -2.15e-13, 29.179762, 0.000486};
  return a[0] + a[1] * t + a[2] * t * t + (a[3] + a[4] * t + a[5] * t * t) * xw + (a[6] + a[7] * t + a[8] * t * t) * p +
         (a[9] + a[10] * t + a[11] * t * t) * xc + a[12] * xw * xw + a[13] * p * p + a[14] * xc * xc +
         a[15] * xw * p * xc;
}

// CIPM-2007 eq. A1.1 with the compressibility of A1.4: kg/m3.
double cipm_density(double t, double p, double xw, double xc) {
  const double T = t + 273.15;
  const double Ma = (28.96546 + 12.011 * (xc - 0.0004)) * 1e-3;  // kg/mol, dry air with xc of CO2
  const double Mv = 18.01528e-3;
  const double R = 8.314472;
  const double Z = 1.0 -
                   p / T *
                       (1.58123e-6 - 2.9331e-8 * t + 1.1043e-10 * t * t + (5.707e-6 - 2.051e-8 * t) * xw +
                        (1.9898e-4 - 2.376e-6 * t) * xw * xw) +
                   p * p / (T * T) * (1.83e-11 - 0.765e-8 * xw * xw);
  return p * Ma / (Z * R * T) * (1.0 - xw * (1.0 - Mv / Ma));
}

std::string decimal(float v) { return shortest_decimal(v); }

}  // namespace

AirState air_state(const Air& air) {
  const double t = static_cast<double>(air.celsius);
  const double p = static_cast<double>(air.kpa) * 1000.0;
  const double h = static_cast<double>(air.humidity) / 100.0;
  const double xc = static_cast<double>(air.co2) / 100.0;
  const double xw = h * enhancement(p, t) * saturation_pressure(t + 273.15) / p;
  return {cramer_speed(t, p, xw, xc), cipm_density(t, p, xw, xc), xw, xc, p};
}

std::string outside_formula_range(const Air& air) {
  std::string out;
  const auto add = [&out](const std::string& what) { out += (out.empty() ? "" : "; ") + what; };
  if (air.celsius < 0.0f) add(decimal(air.celsius) + " C is below the 0 C the speed of sound was fitted from");
  if (air.celsius > 30.0f) add(decimal(air.celsius) + " C is above the 30 C the speed of sound was fitted to");
  if (air.kpa < 75.0f || air.kpa > 102.0f) {
    add(decimal(air.kpa) + " kPa is outside the 75 to 102 kPa the speed of sound was fitted over");
  }
  if (air_state(air).water_fraction > 0.06) add("the water vapour is above the 6 % the speed of sound was fitted to");
  if (air.co2 > 1.0f) add(decimal(air.co2) + " % CO2 is above the 1 % the speed of sound was fitted to");
  return out;
}

}  // namespace vrl
