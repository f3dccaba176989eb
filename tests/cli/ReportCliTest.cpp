// orvex-cli report: the PDF of a line from the real binary, read back with poppler.
#include "CliRunner.h"
#include "PdfText.h"
#include "TempDir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>

namespace orvex {
namespace {

using test::RunOrvexCli;
using test::TempDir;

// The gates and loops of the sounding, and the inversion's layers on top for invert and report.
const std::vector<std::string> kSounding = {
    "--gate-start", "10",    "--gate-end", "1500", "--gate-count", "12", "--ramp-us", "40",
    "--space",      "whole", "--tx-side",  "1",    "--rx-turns",   "40"};
std::vector<std::string> Words(std::vector<std::string> words,
                               const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

const std::vector<std::string> kOptions = Words(kSounding, {"--layers", "12"});

// The misfit `invert` prints for each point, "line 1 point 2 misfit 0.912345678".
std::map<std::string, double> PrintedMisfits(const std::string& out) {
    static const std::regex line(R"(line 1 point (\d+) misfit (\S+))");
    std::map<std::string, double> misfits;
    for (auto m = std::sregex_iterator(out.begin(), out.end(), line); m != std::sregex_iterator();
         ++m) {
        misfits[(*m)[1]] = std::stod((*m)[2]);
    }
    return misfits;
}

// A project of three points over a conductive bed, and a folder for the report whose name holds
// a blank and Chinese characters.
class CliReport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RunOrvexCli({"simulate", project, "--lines", "1", "--points", "3", "--rho",
                               "100,5,100", "--interfaces", "30,45", "--noise", "0.00002"})
                      .status,
                  0);
        std::filesystem::create_directories(out);
    }
    TempDir dir;
    const std::string project = (dir / "slab.prj").string();
    const std::filesystem::path out = dir / "报告 B";
};

TEST_F(CliReport, WritesTheLineWithTheMisfitsTheInversionPrinted) {
    if (!test::HavePoppler()) {
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    }
    const auto invert = RunOrvexCli(
        Words({"invert", project, "--line", "1", "-o", (dir / "m.csv").string()}, kOptions));
    ASSERT_EQ(invert.status, 0) << invert.err;
    const auto misfits = PrintedMisfits(invert.out);
    ASSERT_EQ(misfits.size(), 3u) << invert.out;

    const auto before = test::Snapshot(dir.path());
    const std::string pdf = (out / "线 1.pdf").string();
    const auto run = RunOrvexCli(Words({"report", project, "--line", "1", "-o", pdf}, kOptions));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, pdf + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(test::PdfPages(pdf), 3);
    const std::string text = test::PdfText(pdf);
    EXPECT_NE(text.find("测线1 报告"), std::string::npos) << text;
    EXPECT_NE(text.find("slab"), std::string::npos);
    EXPECT_NE(text.find("40 μs"), std::string::npos);
    const auto rows = test::TableRows(text);
    ASSERT_EQ(rows.size(), 3u) << text;
    for (size_t p = 0; p < rows.size(); ++p) {
        const std::string point = std::to_string(p + 1);
        EXPECT_EQ(rows[p][0], point);
        char misfit[32];
        std::snprintf(misfit, sizeof misfit, "%.2f", misfits.at(point));
        EXPECT_EQ(rows[p][1], misfit);
        EXPECT_GT(std::stod(rows[p][2]), 45.0) << "below the bed";
        // The usable gates are those the sounding flags "ok".
        const auto sounding =
            RunOrvexCli(Words({"sounding", project, "--line", "1", "--point", point}, kSounding));
        ASSERT_EQ(sounding.status, 0) << sounding.err;
        size_t ok = 0;
        for (size_t at = 0; (at = sounding.out.find(",ok\n", at)) != std::string::npos; ++at) {
            ++ok;
        }
        EXPECT_EQ(rows[p][3], std::to_string(ok));
    }
    // The sections were drawn in a folder of their own: beside the project only the PDF is new.
    auto after = test::Snapshot(dir.path());
    after.erase(std::filesystem::relative(pdf, dir.path()).string());
    EXPECT_EQ(after.size(), before.size());
}

TEST_F(CliReport, RefusesAsTheOtherCommandsDo) {
    const std::string pdf = (out / "r.pdf").string();
    const struct {
        std::vector<std::string> words;
        int status;
    } cases[] = {
        {{"--line", "9", "-o", pdf}, 1},
        {{"--line", "1"}, 2},
        {{"--line", "1", "-o", ""}, 1},
        {{"--line", "1", "-o", pdf, "--lateral", "0"}, 1},
        {{"--line", "1", "-o", pdf, "--spacing", "0"}, 1},
        {{"-o", pdf}, 2},
        {{"--line", "1", "-o", pdf, "--color-min", "1"}, 1},
        {{"--line", "1", "-o", pdf, "--color-min", "10", "--color-max", "5"}, 1},
        {{"--line", "1", "-o", pdf, "--render"}, 2},
    };
    const auto before = test::Snapshot(dir.path());
    for (const auto& c : cases) {
        const auto run = RunOrvexCli(Words(Words({"report", project}, c.words), kOptions));
        EXPECT_EQ(run.status, c.status) << c.words[0] << " " << c.words[1] << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("orvex-cli report: "), std::string::npos) << run.err;
    }
    // Gates the computation refuses end with its message.
    const auto gates = RunOrvexCli(Words(
        Words({"report", project, "--line", "1", "-o", pdf}, kOptions), {"--gate-count", "1"}));
    EXPECT_EQ(gates.status, 1);
    EXPECT_EQ(test::Snapshot(dir.path()), before);
}

} // namespace
} // namespace orvex
