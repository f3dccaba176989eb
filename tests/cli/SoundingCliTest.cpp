// orvex-cli sounding: apparent resistivity gate by gate of a point of a project that
// `orvex-cli simulate` made. The simulator's survey is a half-space of 20 ohm-m with a zone of
// 4 ohm-m at every point, so each point is a homogeneous half-space of known resistivity; its
// records hold the step response (the current's ramp is not folded into them), and so it is
// read with --ramp-us 0 where the model must come back.
#include "CliRunner.h"
#include "TempDir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace orvex {
namespace {

using test::CliRun;
using test::TempDir;

const char* const kHeader = "time_us,value,std_error,rho_late_ohmm,rho_all_ohmm,depth_m,flag";

struct Row {
    int time = 0;
    double value = 0, error = 0, late = 0, all = 0, depth = 0;
    std::string flag;
};

std::vector<Row> Rows(const std::string& csv) {
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, kHeader);
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) {
            f.push_back(field);
        }
        EXPECT_EQ(f.size(), 7u) << line;
        if (f.size() != 7) {
            continue;
        }
        auto number = [](const std::string& s) { return s.empty() ? NAN : std::stod(s); };
        rows.push_back({std::stoi(f[0]), number(f[1]), number(f[2]), number(f[3]), number(f[4]),
                        number(f[5]), f[6]});
    }
    return rows;
}

class CliSounding : public ::testing::Test {
protected:
    // Ten points; points 5 and 6 lie in the 4 ohm-m zone. A current of 9.7 A: the curves divide
    // by the whole-number 9, which the sounding must undo.
    void SetUp() override {
        const CliRun r = test::RunOrvexCli({"simulate", Project(), "--lines", "2", "--points", "10",
                                            "--current", "9.7", "--ramp", "80"},
                                           dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
    }

    std::string Project() const { return (dir / "sim.prj").string(); }

    CliRun Sounding(int point, std::vector<std::string> more = {}, int line = 1) const {
        std::vector<std::string> words{"sounding",     Project(),
                                       "--line",       std::to_string(line),
                                       "--point",      std::to_string(point),
                                       "--gate-start", "100",
                                       "--gate-end",   "5000",
                                       "--gate-count", "20"};
        words.insert(words.end(), more.begin(), more.end());
        return test::RunOrvexCli(words, dir.path());
    }

    TempDir dir;
};

TEST_F(CliSounding, TheHalfSpacesResistivityComesBackAtEveryUsableGate) {
    for (int point = 1; point <= 10; ++point) {
        SCOPED_TRACE(point);
        const double model = point == 5 || point == 6 ? 4.0 : 20.0;
        const CliRun r = Sounding(point, {"--space", "half", "--ramp-us", "0"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::vector<Row> rows = Rows(r.out);
        ASSERT_EQ(rows.size(), 20u);
        EXPECT_EQ(rows.front().time, 100);
        int usable = 0;
        for (const Row& g : rows) {
            if (g.flag != "ok") {
                continue;
            }
            ++usable;
            EXPECT_NEAR(g.all / model, 1.0, 0.01) << g.time << " us";
            EXPECT_NEAR(g.late / model, 1.0, 0.01) << g.time << " us";
            EXPECT_GT(g.error, 0.0);
            EXPECT_LT(g.error, 0.05 * g.value) << g.time << " us";
            EXPECT_NEAR(g.depth, 1.2616 * std::sqrt(g.time * g.all), 0.06 * g.depth);
        }
        EXPECT_EQ(usable, 20);
    }
}

// A layered survey holds the response after the current's ramp: with the ramp measured from
// the records, homogeneous rock comes back within 1 % at every usable gate, in a whole space
// and on a half-space. (Beyond a few milliseconds the curve's removal of its last, noisy sample
// shifts the gates by more than that; the gates here end at 3 ms.)
TEST(CliSoundingOfALayeredSurvey, TheModelComesBackRampIncluded) {
    TempDir dir;
    for (const char* space : {"whole", "half"}) {
        SCOPED_TRACE(space);
        const std::string project = (dir / (std::string(space) + ".prj")).string();
        ASSERT_EQ(test::RunOrvexCli({"simulate", project, "--lines", "1", "--points", "2",
                                     "--measurements", "4", "--rho", "50", "--space", space,
                                     "--ramp", "60"})
                      .status,
                  0);
        const CliRun r =
            test::RunOrvexCli({"sounding", project, "--line", "1", "--point", "2", "--gate-start",
                               "20", "--gate-end", "3000", "--gate-count", "16", "--space", space});
        ASSERT_EQ(r.status, 0) << r.err;
        int usable = 0;
        for (const Row& g : Rows(r.out)) {
            if (g.flag == "ok") {
                ++usable;
                EXPECT_NEAR(g.all / 50.0, 1.0, 0.01) << g.time << " us";
            }
        }
        EXPECT_GE(usable, 14);
    }
}

TEST_F(CliSounding, TheRampIsMeasuredFromTheCurrentRecordUnlessGiven) {
    const std::vector<Row> measured = Rows(Sounding(1).out);
    const std::vector<Row> given = Rows(Sounding(1, {"--ramp-us", "80"}).out);
    const std::vector<Row> step = Rows(Sounding(1, {"--ramp-us", "0"}).out);
    ASSERT_EQ(measured.size(), 20u);
    ASSERT_EQ(given.size(), 20u);
    ASSERT_EQ(step.size(), 20u);
    for (size_t g = 0; g < measured.size(); ++g) {
        EXPECT_NEAR(measured[g].all / given[g].all, 1.0, 1e-3) << measured[g].time;
        EXPECT_EQ(measured[g].late, step[g].late); // the late-time formula knows no ramp
    }
    // At 100 us an 80 us ramp is far from a step: the same voltage needs a lower resistivity.
    EXPECT_LT(given.front().all, 0.9 * step.front().all);
}

TEST_F(CliSounding, TheWholeSpaceScalesTheLateTimeResistivity) {
    const std::vector<Row> half = Rows(Sounding(2, {"--space", "half", "--ramp-us", "0"}).out);
    const std::vector<Row> whole = Rows(Sounding(2, {"--ramp-us", "0"}).out);
    ASSERT_EQ(half.size(), whole.size());
    for (size_t g = 0; g < half.size(); ++g) {
        EXPECT_NEAR(whole[g].late / half[g].late, 1164.50 / 632.19, 2e-4);
        EXPECT_EQ(whole[g].value, half[g].value);
    }
}

TEST_F(CliSounding, LoopsScaleTheNormalisedVoltage) {
    // Twice the receiver's turns over the same records: half the voltage per unit of geometry,
    // so 2^(2/3) times the late-time resistivity.
    const std::vector<Row> usual = Rows(Sounding(3, {"--ramp-us", "0"}).out);
    const std::vector<Row> more = Rows(Sounding(3, {"--ramp-us", "0", "--rx-turns", "80"}).out);
    ASSERT_EQ(usual.size(), more.size());
    for (size_t g = 0; g < usual.size(); ++g) {
        EXPECT_NEAR(more[g].late / usual[g].late, std::pow(2.0, 2.0 / 3.0), 1e-6);
    }
}

TEST_F(CliSounding, BadInputIsRefused) {
    struct Case {
        std::vector<std::string> more;
        int point;
        int line;
        int status;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{}, 99, 1, 1, "no point 99 on line 1"},
        {{}, 1, 7, 1, "no line 7"},
        {{"--gate-count", "1"}, 1, 1, 1, "时间段必须大于2"},
        {{"--gate-start", "0"}, 1, 1, 1, "时间道起点必须大于0"},
        {{"--gate-start", "6000"}, 1, 1, 1, "时间道起点必须小于终点"},
        {{"--tx-side", "0"}, 1, 1, 1, "loop sides and turns must be greater than 0"},
        {{"--rx-side", "-1"}, 1, 1, 1, "loop sides and turns must be greater than 0"},
        {{"--tx-turns", "0"}, 1, 1, 1, "loop sides and turns must be greater than 0"},
        {{"--rx-turns", "-3"}, 1, 1, 1, "loop sides and turns must be greater than 0"},
        {{"--space", "quarter"}, 1, 1, 1, "--space: whole or half, not quarter"},
        {{"--ramp-us", "-5"}, 1, 1, 1, "--ramp-us must be 0 or more"},
        {{"--ramp-us", "fast"}, 1, 1, 1, "--ramp-us"},
        {{"--depth-coef", "2"}, 1, 1, 2, "unknown option"},
        {{"--cache"}, 1, 1, 2, "unknown option --cache"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> more = c.more;
        // Later options of the same name win over the fixture's gate settings.
        const CliRun r = Sounding(c.point, more, c.line);
        SCOPED_TRACE(c.message);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

} // namespace
} // namespace orvex
