/*
 * Checks the Surfer ASCII grid writer. DsaaText writes the DSAA header, the node counts, the x
 * range, the y range and the z range over the non-blank nodes, then ny rows of nx values, taking z
 * in order from index 0. WriteDsaaFile puts the same text on disk and returns false when it
 * cannot.
 */
#include "gridding/SurferGrid.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvex {
namespace {

using test::ReadBytes;
using test::TempDir;

TEST(SurferGrid, WritesTheAsciiGridLayoutRowsFromTheBottomUp) {
    Grid g;
    g.nx = 3;
    g.ny = 2;
    g.xlo = -12.5;
    g.xhi = 1000;
    g.ylo = -143.6528;
    g.yhi = -7.36;
    // Row 0 lies at ylo, the bottom of the map.
    g.z = {1, 2.5, kBlankValue, -0.125, 1e-5, 123456.789012};

    // With nx = 3, z[0..2] is the first row written and z[3..5] the second. The z range -0.125 …
    // 123456.789 leaves out the blank in z[2].
    const std::string expected = "DSAA\n"
                                 "3 2\n"
                                 "-12.5 1000\n"
                                 "-143.6528 -7.36\n"
                                 "-0.125 123456.789\n" // zlo zhi without the blank node
                                 "1 2.5 1.70141e+38\n"
                                 "-0.125 1e-05 123456.789\n";
    EXPECT_EQ(DsaaText(g), expected);

    const TempDir dir;
    ASSERT_TRUE(WriteDsaaFile(dir / "g.grd", g));
    const std::vector<uint8_t> bytes = ReadBytes(dir / "g.grd");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    EXPECT_FALSE(WriteDsaaFile(dir / "no folder" / "g.grd", g));
}

TEST(SurferGrid, TenSignificantDigitsAndTheBlankValueReadBackAsWritten) {
    Grid g;
    g.nx = 2;
    g.ny = 2;
    g.xlo = 3512345.678901234;
    g.xhi = 3512445.5;
    g.ylo = 0;
    g.yhi = 1;
    // 0.1 + 0.2 and 95.00000000001 differ from 0.3 and 95 only past the tenth significant digit,
    // so they print as 0.3 and 95; 1/3 keeps ten threes.
    g.z = {0.1 + 0.2, 95.00000000001, kBlankValue, 1.0 / 3.0};
    const std::string text = DsaaText(g);
    EXPECT_EQ(text, "DSAA\n2 2\n3512345.679 3512445.5\n0 1\n0.3 95\n"
                    "0.3 95\n1.70141e+38 0.3333333333\n");
    // Readers take any value from 1.70141e38 up as blank.
    EXPECT_GE(std::stod("1.70141e+38"), kBlankValue);
}

} // namespace
} // namespace orvex
