/*
 * Runs the orvex-cli forward and simulate commands and checks their output and exit status. The
 * forward test joins fixed times with each case's options, parses the CSV printed on standard
 * output and compares every value with StepVoltage or RampVoltage from the physics library.
 * Rejected models must give status 1, no output and a prefixed message on standard error. The
 * simulate test writes a project into a temporary directory, and info must then read it back.
 */
#include "CliRunner.h"
#include "TempDir.h"
#include "physics/LoopResponse.h"

#include <gtest/gtest.h>
#include <sstream>

namespace orvex {
namespace {

using test::RunOrvexCli;

// Expects a "time_us,value" header, then one time and value per line, split at the first comma; a
// wrong header is only a non-fatal failure, so the rows are still parsed.
std::vector<std::pair<double, double>> Rows(const std::string& csv) {
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "time_us,value");
    std::vector<std::pair<double, double>> rows;
    while (std::getline(in, line)) {
        const size_t comma = line.find(',');
        rows.emplace_back(std::stod(line.substr(0, comma)), std::stod(line.substr(comma + 1)));
    }
    return rows;
}

TEST(CliForward, PrintsTheNormalisedVoltageOfTheModel) {
    LoopGeometry big;
    big.transmitterSide = 10.0;
    big.transmitterTurns = 2;
    big.receiverSide = 2.0;
    big.receiverTurns = 10;
    // Each case pairs CLI words with the model the library is called with: one rho is a whole
    // space, and "air" beside a rho with interface 0 is a half space in either order.
    struct {
        std::vector<std::string> words;
        double rho;
        Space space;
        LoopGeometry loops;
        double ramp;
    } cases[] = {
        {{"--rho", "100"}, 100.0, Space::Whole, LoopGeometry{}, 0.0},
        {{"--rho", "air,100", "--interfaces", "0"}, 100.0, Space::Half, LoopGeometry{}, 0.0},
        {{"--rho", "100,air", "--interfaces", "0"}, 100.0, Space::Half, LoopGeometry{}, 0.0},
        {{"--rho", "20", "--ramp-us", "40"}, 20.0, Space::Whole, LoopGeometry{}, 40.0},
        {{"--rho", "air,20", "--interfaces", "0", "--ramp-us", "40", "--tx-side", "10",
          "--tx-turns", "2", "--rx-side", "2", "--rx-turns", "10"},
         20.0,
         Space::Half,
         big,
         40.0},
    };
    for (const auto& c : cases) {
        // The time 1000.5 checks that fractional microseconds come back unrounded, as asserted
        // after the loop.
        std::vector<std::string> words = {"forward", "--times", "1,100,1000.5"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const auto run = RunOrvexCli(words);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto rows = Rows(run.out);
        ASSERT_EQ(rows.size(), 3u);
        for (const auto& [t, value] : rows) {
            // A ramp of zero selects the step response; a positive ramp selects the ramp response
            // with that duration in microseconds.
            const double expected = c.ramp > 0 ? RampVoltage(c.space, c.loops, t, c.rho, c.ramp)
                                               : StepVoltage(c.space, c.loops, t, c.rho);
            // Comparing the ratio holds small late-time voltages to the same 0.1% as early ones;
            // c.words[1] is the rho text that names the failing case.
            EXPECT_NEAR(value / expected, 1.0, 1e-3) << c.words[1] << " at " << t;
        }
        EXPECT_EQ(rows[2].first, 1000.5);
    }
    // Nine significant digits.
    const auto run = RunOrvexCli({"forward", "--rho", "100", "--times", "100"});
    // Exact text pins the printed precision, for example 0.0635807291 for rho 100 at 100 us.
    EXPECT_EQ(run.out, "time_us,value\n100,0.0635807291\n");
}

TEST(CliForward, RefusesAModelThatCannotBeComputed) {
    const std::vector<std::vector<std::string>> bad = {
        {"--rho", "10,20,30", "--interfaces", "5,3", "--times", "1"}, // not increasing
        {"--rho", "10,20,30", "--interfaces", "5,5", "--times", "1"},
        {"--rho", "10,20", "--times", "1"}, // count
        {"--rho", "10", "--interfaces", "1,2", "--times", "1"},
        {"--rho", "0", "--times", "1"}, // resistivity
        {"--rho", "10,-1", "--interfaces", "3", "--times", "1"},
        {"--rho", "10,water", "--interfaces", "3", "--times", "1"},
        {"--rho", "10", "--times", "0"}, // time
        {"--rho", "10", "--times", "10,-5"},
        {"--rho", "10", "--times", "10,"},
        {"--rho", "10", "--times", "1", "--ramp-us", "-1"},
        {"--rho", "10", "--times", "1", "--tx-side", "0"},
        {"--rho", "10", "--interfaces", "air", "--times", "1"},
    };
    for (const auto& words : bad) {
        std::vector<std::string> all = {"forward"};
        all.insert(all.end(), words.begin(), words.end());
        const auto run = RunOrvexCli(all);
        // Status 1 marks input that was parsed but rejected; the final check shows that leaving
        // out --times gives status 2 instead.
        EXPECT_EQ(run.status, 1) << words[1];
        EXPECT_EQ(run.out, "") << words[1];
        EXPECT_NE(run.err.find("orvex-cli forward: "), std::string::npos) << run.err;
    }
    EXPECT_EQ(RunOrvexCli({"forward", "--rho", "10"}).status, 2);
}

TEST(CliSimulate, TakesALayeredEarthAndRefusesOneThatCannotBeComputed) {
    test::TempDir dir;
    const std::string project = (dir / "layered.prj").string();
    const std::vector<std::string> small = {"--lines", "1", "--points", "2", "--measurements", "1"};
    auto simulate = [&](std::vector<std::string> words) {
        // The project path must follow the subcommand, and the small survey size is appended after
        // each case's words.
        words.insert(words.begin(), {"simulate", project});
        words.insert(words.end(), small.begin(), small.end());
        return RunOrvexCli(words);
    };
    const auto made = simulate({"--rho", "50,5", "--interfaces", "20", "--space", "half"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(RunOrvexCli({"info", project}).status, 0);
    // Interfaces or a space without rho, and two resistivities without an interface, are rejected
    // just like a negative interface or an unknown space.
    const std::vector<std::vector<std::string>> bad = {
        {"--rho", "50,5", "--interfaces", "-3", "--space", "half"},
        {"--rho", "50", "--space", "quarter"},
        {"--interfaces", "20"},
        {"--space", "half"},
        {"--rho", "50,5"},
    };
    for (const auto& words : bad) {
        const auto run = simulate(words);
        EXPECT_EQ(run.status, 1) << words[0] << " " << words[1];
        EXPECT_NE(run.err.find("orvex-cli simulate: "), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace orvex
