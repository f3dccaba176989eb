/*
 * Checks ReadSectionData and ParseSectionData on text of x y z lines. Blank lines and columns past
 * the third are skipped. A line that is not three finite numbers empties the points and is named
 * by its 1-based number in badLine and in the error. A missing file, a folder or an oversized file
 * gives an error.
 */
#include "formats/SectionData.h"

#include "TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteBytes;

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(SectionData, ReadsXyzLinesWithAnyBlanksAndLineEnds) {
    // Mixes CRLF and LF line ends, blank and whitespace-only lines, tabs, signs and exponents,
    // trailing words and a last line with no end; four points must come out.
    const std::string text = "5.0000 -607.3282 87.3725\r\n"
                             "\r\n"
                             "  10\t-0.0000   1e1\n"
                             "   \t \n"
                             "+15.5 -3 -2.5e-3 extra columns are not read\n"
                             "20 0 95"; // no line end after the last line
    const TempDir dir;
    WriteBytes(dir / "s.dat", Bytes(text));
    const SectionDataRead r = ReadSectionData(dir / "s.dat");
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.points.size(), 4u);
    const double expected[4][3] = {
        {5, -607.3282, 87.3725}, {10, 0, 10}, {15.5, -3, -2.5e-3}, {20, 0, 95}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.points[i].x, expected[i][0]) << i;
        EXPECT_EQ(r.points[i].y, expected[i][1]) << i;
        EXPECT_EQ(r.points[i].z, expected[i][2]) << i;
    }
    EXPECT_TRUE(ParseSectionData("").points.empty());
    EXPECT_TRUE(ParseSectionData("").error.empty());
}

TEST(SectionData, ALineThatIsNotThreeNumbersIsNamedByItsNumber) {
    struct Case {
        std::string text;
        int64_t line;
    };
    const Case cases[] = {
        {"1 2\n", 1},
        {"1 2 3\r\n4 5 6\r\n\r\nx 2 3\r\n", 4},
        {"1 2 3\n1,2,3\n", 2},
        {"1 2 3abc\n", 1},
        {"1 2 nan\n", 1},
        {"1 -inf 3\n", 1},
        {"1e999 2 3\n", 1},
        {"1 2 3\n4 5 6\n7 8\n", 3},
        {std::string("1 2 3\n4 5\0 6\n", 13), 2},
        {"\xB6\xA5 2 3\n", 1},
    };
    for (const Case& c : cases) {
        const SectionDataRead r = ParseSectionData(c.text);
        EXPECT_EQ(r.badLine, c.line) << c.text;
        EXPECT_NE(r.error.find("第 " + std::to_string(c.line) + " 行"), std::string::npos)
            << r.error;
        EXPECT_TRUE(r.points.empty()) << c.text;
    }
}

TEST(SectionData, AMissingOrOversizedFileIsAnError) {
    const TempDir dir;
    EXPECT_FALSE(ReadSectionData(dir / "missing.dat").error.empty());
    EXPECT_FALSE(ReadSectionData(dir.path()).error.empty());
    const fs::path big = dir / "big.dat";
    WriteBytes(big, Bytes("1 2 3\n"));
    // The file is grown to one byte past kMaxSectionDataBytes, so only its size can cause the
    // error.
    fs::resize_file(big, kMaxSectionDataBytes + 1);
    const SectionDataRead r = ReadSectionData(big);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(r.points.empty());
}

} // namespace
} // namespace orvex
