#include "modes/proxi.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace vrl {
namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

const char kBelow[] =
    " ATTENTION, LA FREQUENCE THEORIQUE EST EN DECA DE\n"
    " LA FREQUENCE DU PREMIER MODE TROUVE\n";
const char kAbove[] =
    " ATTENTION, LA FREQUENCE THEORIQUE EST AU DELA DE\n"
    " LA FREQUENCE DU DERNIER MODE TROUVE\n";

struct Case {
  const char* what;
  float OREF;
  std::vector<float> ZPOS;
  float OTUBE;
  std::uint32_t CENTS, SJUS;
  const char* console;
};

// clang-format off
const Case kCases[] = {
    {"nearer zero below", 1040, {900, 1000, 1100}, 1000, 0xc287cceb, 0x3d1d89d9, ""},
    {"nearer zero above", 1040, {900, 1100, 1200}, 1100, 0x42c2353f, 0x3d6c4ec5, ""},
    {"exact tie goes up", 1050, {1000, 1100}, 1100, 0x42a112f7, 0x3d430c31, ""},
    // Both logarithms are rounded to float: unrounded, either would give
    // 0x424cb15d.
    {"cents from the float logarithms", 1000, {900, 1030}, 1030, 0x424cb15c,
     0x3cf5c28f, ""},
    {"target below every zero", 1000, {1100, 1200}, 1100, 0x43250115, 0x3dcccccd,
     kBelow},
    {"target above every zero", 1050, {900, 1000}, 1000, 0xc2a8ef34, 0x3d430c31,
     kAbove},
    {"target on a zero", 1000, {900, 1000, 1100}, 1000, 0, 0, ""},
    {"target on the highest zero", 1100, {900, 1000, 1100}, 1100, 0, 0, kAbove},
    {"single zero above", 900, {1000}, 1000, 0x4336675a, 0x3de38e39, kBelow},
    {"single zero on the target", 1000, {1000}, 1000, 0, 0, kAbove},
    {"single zero below", 1000, {900}, 900, 0xc336675a, 0x3dcccccd, kAbove},
};
// clang-format on

TEST(Proxi, SelectsTheNearestBracketingZero) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.what << ": OREF=" << c.OREF);
    float cents = -1, sjus = -1, otube = -1;
    std::ostringstream con;
    proxi(c.OREF, c.ZPOS, static_cast<int>(c.ZPOS.size()), cents, sjus, otube, &con);
    EXPECT_EQ(otube, c.OTUBE);
    EXPECT_EQ(bits(cents), c.CENTS) << "CENTS " << cents << std::hex << " (0x" << bits(cents) << ")";
    EXPECT_EQ(bits(sjus), c.SJUS) << "SJUS " << sjus << std::hex << " (0x" << bits(sjus) << ")";
    EXPECT_EQ(con.str(), c.console);

    // Without a trace: the same bits, and the warning the trace showed.
    float quiet_cents = -1, quiet_sjus = -1, quiet_otube = -1;
    proxi(c.OREF, c.ZPOS, static_cast<int>(c.ZPOS.size()), quiet_cents, quiet_sjus, quiet_otube, nullptr);
    EXPECT_EQ(bits(quiet_otube), bits(otube));
    EXPECT_EQ(bits(quiet_cents), bits(cents));
    EXPECT_EQ(bits(quiet_sjus), bits(sjus));
    const std::string shown = c.console;
    const ModeWarning expected = shown == kBelow   ? ModeWarning::kBelowFirstMode
                                 : shown == kAbove ? ModeWarning::kAboveLastMode
                                                   : ModeWarning::kNone;
    EXPECT_EQ(mode_warning(c.OREF, c.ZPOS, static_cast<int>(c.ZPOS.size())), expected);
  }
}

TEST(Proxi, DeviationsInClosedForm) {
  float cents, sjus, otube;
  std::ostringstream con;
  const std::vector<float> zpos = {900, 1000, 1100};
  proxi(1040, zpos, 3, cents, sjus, otube, &con);
  EXPECT_NEAR(cents, 1200 * std::log2(1000.0 / 1040.0), 1e-4);
  EXPECT_NEAR(sjus, 40.0 / 1040.0, 1e-8);
}

TEST(Proxi, NoZeroGivesPositiveNaN) {
  for (int nz : {0, -1}) {
    float cents = 1, sjus = 1, otube = 1;
    std::ostringstream con;
    proxi(1000, {}, nz, cents, sjus, otube, &con);
    EXPECT_EQ(con.str(), kAbove) << "NZ=" << nz;
    EXPECT_EQ(mode_warning(1000, {}, nz), ModeWarning::kNoMode);
    for (float v : {otube, cents, sjus}) {
      EXPECT_TRUE(std::isnan(v)) << "NZ=" << nz;
      EXPECT_FALSE(std::signbit(v)) << "NZ=" << nz << std::hex << " bits 0x" << bits(v);
    }
  }
}

}  // namespace
}  // namespace vrl
