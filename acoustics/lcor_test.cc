#include "acoustics/lcor.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace vrl {
namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

struct Holes {
  std::vector<float> LBRUTE, CP, DTROU, RREF;
  std::vector<int> KTROU;
  void add(float lbrute, float cp, float dtrou, int ktrou, float rref) {
    LBRUTE.push_back(lbrute);
    CP.push_back(cp);
    DTROU.push_back(dtrou);
    KTROU.push_back(ktrou);
    RREF.push_back(rref);
  }
  int count() const { return static_cast<int>(LBRUTE.size()); }
};

std::vector<float> run(const Holes& h, std::string* console = nullptr) {
  std::vector<float> out(static_cast<std::size_t>(h.count()) + 1, -1.0f);
  std::ostringstream con;
  lcor(h.LBRUTE, h.CP, h.DTROU, h.count(), h.KTROU, h.RREF, out, &con);
  if (console) *console = con.str();
  return out;
}

struct ClassCase {
  int KTROU;
  float CP;
  std::uint32_t want;
};

// LBRUTE 3.5, diameter 0.8 (a = 0.4), RREF 1.2, so p = (1/3)^0.39.
const ClassCase kClasses[] = {
    {0, 0.0f, 0x40847ae1},  {0, 1.0f, 0x40770a3d},  {0, 0.5f, 0x40800000},  {1, 0.0f, 0x408307c1},
    {1, 1.0f, 0x4081eb85},  {1, 0.5f, 0x408279a3},  {2, 0.0f, 0x408194a1},  {2, 1.0f, 0x40770a3d},
    {2, 0.5f, 0x407d19c0},  {3, 0.0f, 0x40802181},  {3, 1.0f, 0x4081eb85},  {3, 0.5f, 0x40810683},
    {-1, 0.0f, 0x4085ee01}, {-1, 1.0f, 0x4081eb85}, {-1, 0.5f, 0x4083ecc3},
};

TEST(Lcor, CorrectedLengthOfEachClassAndState) {
  Holes h;
  for (const ClassCase& c : kClasses) h.add(3.5f, c.CP, 0.8f, c.KTROU, 1.2f);
  const std::vector<float> got = run(h);
  for (int i = 0; i < h.count(); ++i) {
    const ClassCase& c = kClasses[i];
    EXPECT_EQ(bits(got[i]), c.want) << "KTROU=" << c.KTROU << " CP=" << c.CP << std::hex << " got 0x" << bits(got[i])
                                    << " (" << got[i] << ") want 0x" << c.want;
  }
  EXPECT_EQ(got[h.count()], -1.0f);  // beyond NTROU: untouched
}

struct HoleCase {
  float LBRUTE, CP, DTROU;
  int KTROU;
  float RREF;
  std::uint32_t want;
};

// Holes where the float roundings of a/RREF and of its power show in the
// length: kept in double, either would change the last bit.
const HoleCase kRoundings[] = {
    {0.3f, 0.0f, 0.8f, 2, 0.9f, 0x3f5e97ed},                                                // both
    {4.600109100341797f, 0.25f, 1.8800753355026245f, 1, 0.5623231530189514f, 0x40c374d2},   // both
    {0.6267479062080383f, 0.25f, 1.2203603982925415f, 3, 0.2837219536304474f, 0x3fdd291e},  // the power
    {0.587638795375824f, 0.25f, 1.3380588293075562f, 3, 0.5326773524284363f, 0x3fd5c632},   // the ratio
};

TEST(Lcor, RatioAndPowerAreRoundedToFloat) {
  for (const HoleCase& c : kRoundings) {
    Holes h;
    h.add(c.LBRUTE, c.CP, c.DTROU, c.KTROU, c.RREF);
    const float got = run(h)[0];
    EXPECT_EQ(bits(got), c.want) << "LBRUTE=" << c.LBRUTE << " CP=" << c.CP << " DTROU=" << c.DTROU
                                 << " KTROU=" << c.KTROU << " RREF=" << c.RREF << std::hex << " got 0x" << bits(got)
                                 << " want 0x" << c.want;
  }
}

// The same lengths in closed form: 1.6a open and 0.9a closed for class 0,
// 0.5a more when closed for the classes other than 0 and 2, and a
// radius-ratio term KTROU/2 * 0.65a(p-1) on the open part.
TEST(Lcor, ClosedForms) {
  const double a = 0.4, lb = 3.5;
  const double p = std::pow(a / 1.2, 0.39);
  for (const ClassCase& c : kClasses) {
    const double cp = c.CP;
    const double t1 = c.KTROU == 0 ? 0.0 : c.KTROU * 0.5 * 0.65 * a * (1 - cp) * (p - 1);
    const double t2 = (c.KTROU == 0 || c.KTROU == 2) ? 0.0 : 0.5 * a * cp;
    const double want = lb + (1 - cp) * 0.7 * a + 0.9 * a + t1 + t2;
    Holes h;
    h.add(3.5f, c.CP, 0.8f, c.KTROU, 1.2f);
    EXPECT_NEAR(run(h)[0], want, 1e-6) << "KTROU=" << c.KTROU << " CP=" << cp;
  }
}

TEST(Lcor, RadiusEqualToReferenceOrZeroDiameterLeavesNoRatioTerm) {
  for (int k : {0, 1, 2, 3, -1}) {
    Holes h;
    h.add(3.5f, 0.0f, 0.8f, k, 0.4f);  // a = RREF: p = 1
    h.add(3.5f, 0.0f, 0.0f, k, 1.2f);  // a = 0: p = 0, every term 0
    h.add(3.5f, 1.0f, 0.0f, k, 1.2f);
    const std::vector<float> got = run(h);
    EXPECT_EQ(bits(got[0]), 0x40847ae1u) << "KTROU=" << k << std::hex << " got 0x" << bits(got[0]);
    EXPECT_EQ(got[1], 3.5f) << "KTROU=" << k;
    EXPECT_EQ(got[2], 3.5f) << "KTROU=" << k;
  }
}

TEST(Lcor, NoHoleIsSilent) {
  for (int ntrou : {0, -2}) {
    Holes h;
    h.add(3.5f, 0.0f, 0.8f, 1, 1.2f);
    std::vector<float> out = {-1.0f, -1.0f};
    std::ostringstream con;
    lcor(h.LBRUTE, h.CP, h.DTROU, ntrou, h.KTROU, h.RREF, out, &con);
    EXPECT_EQ(out[0], -1.0f) << "NTROU=" << ntrou;
    EXPECT_EQ(con.str(), "") << "NTROU=" << ntrou;
  }
}

TEST(Lcor, OneConsoleLinePerHoleInOrder) {
  Holes h;
  h.add(3.5f, 0.0f, 0.8f, 0, 1.2f);
  h.add(12.25f, 1.0f, 0.8f, 1, 1.2f);
  h.add(-0.5f, 0.5f, 0.0f, 2, 1.2f);
  std::string console;
  run(h, &console);
  // clang-format off
  EXPECT_EQ(console,
            " TROU N0     1 OUVERT?=   0.00000 LBRUTE=     3.50000 LCORRIGE=     4.14000\n"
            " TROU N0     2 OUVERT?=   1.00000 LBRUTE=    12.25000 LCORRIGE=    12.81000\n"
            " TROU N0     3 OUVERT?=   0.50000 LBRUTE=    -0.50000 LCORRIGE=    -0.50000\n");
  // clang-format on
}

TEST(Lcor, BadReferenceGivesNaNOnlyForClassesThatUseIt) {
  Holes h;
  h.add(3.5f, 0.0f, 0.8f, 1, -1.0f);
  h.add(3.5f, 0.0f, 0.8f, 0, -1.0f);
  const std::vector<float> got = run(h);
  EXPECT_TRUE(std::isnan(got[0]));
  EXPECT_EQ(bits(got[1]), 0x40847ae1u);
}

// The powers formed once and the corrections built on them give lcor's
// lengths and trace, for every class and state, a bad reference included.
TEST(Lcor, PowersFormedOnceGiveTheSameLengthsAndTrace) {
  Holes h;
  for (const ClassCase& c : kClasses) h.add(3.5f, c.CP, 0.8f, c.KTROU, 1.2f);
  h.add(3.5f, 0.0f, 0.8f, 1, -1.0f);
  h.add(2.0f, 0.25f, 0.0f, 3, 0.5f);
  std::string direct_trace;
  const std::vector<float> direct = run(h, &direct_trace);

  std::vector<float> P(static_cast<std::size_t>(h.count()));
  lcor_powers(h.DTROU, h.count(), h.KTROU, h.RREF, P);
  std::vector<float> split(direct.size(), -1.0f);
  std::ostringstream con;
  lcor_with_powers(h.LBRUTE, h.CP, h.DTROU, h.count(), h.KTROU, P, split, &con);
  EXPECT_EQ(con.str(), direct_trace);
  for (std::size_t i = 0; i < direct.size(); ++i) EXPECT_EQ(bits(split[i]), bits(direct[i])) << "hole " << i + 1;
}

}  // namespace
}  // namespace vrl
