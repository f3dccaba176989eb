// orvex-cli explains itself: help per command, --version, progress only on a terminal, the
// summary of `info`, and the exit statuses of a wrong command line.
#include "CliRunner.h"
#include "TempDir.h"
#include "platform/BuildInfo.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvex {
namespace {

using test::CliRun;
using test::RunOrvexCli;
using test::TempDir;

std::string Simulated(const TempDir& dir, const std::vector<std::string>& more = {}) {
    const std::string project = (dir / "p.prj").string();
    std::vector<std::string> words = {"simulate", project};
    words.insert(words.end(), more.begin(), more.end());
    const CliRun r = RunOrvexCli(words);
    EXPECT_EQ(r.status, 0) << r.err;
    return project;
}

// Runs "<command> --help" for each command and checks for a clean exit, an empty standard error,
// the usage line, a table row for every option and each listed default. It then checks that the
// top-level help gives each command a row of its own.
TEST(CliHelp, EveryCommandListsItsOptionsAndTheirDefaults) {
    // The four loop options belong to every command except info, curve, resave, raw-csv and gates,
    // that is to simulate, section, forward, sounding and invert.
    const std::vector<std::string> loops = {"--tx-side", "--tx-turns", "--rx-side", "--rx-turns"};
    // The three gate options are expected only for section, sounding and invert.
    const std::vector<std::string> gates = {"--gate-start", "--gate-end", "--gate-count"};
    struct Case {
        std::string command;
        std::vector<std::string> options;
        std::vector<std::string> shown; // an option as the help lists it, with its default
    };
    // An empty third list means only the names are checked for that command; positional words such
    // as PROJECT.prj and KIND are matched the same way as options.
    const std::vector<Case> cases = {
        {"info", {"PROJECT.prj", "--summary"}, {}},
        {"curve", {"PROJECT.prj", "--line", "--point", "--measurement"}, {}},
        {"simulate",
         {"OUT.prj",
          "--lines",
          "--first-line",
          "--points",
          "--first-point",
          "--point-step",
          "--gap-every",
          "--measurements",
          "--sample-interval",
          "--zero-index",
          "--record-length",
          "--current-count",
          "--current-offset",
          "--current-length",
          "--ramp",
          "--current",
          "--gain",
          "--background",
          "--zone-resistivity",
          "--zone-start",
          "--zone-end",
          "--rho",
          "--interfaces",
          "--space",
          "--baseline",
          "--noise",
          "--seed",
          "--scramble",
          "--tables"},
         {"--lines INT=3", "--points INT=30", "--record-length INT=2000", "--noise NUMBER=2e-06",
          "--space whole|half=whole", "--rx-turns INT=40"}},
        {"resave", {"PROJECT.prj", "--delete-point", "--delete-measurement", "--as"}, {}},
        {"raw-csv",
         {"PROJECT.prj", "--line", "--all-lines", "--start", "--end", "-o,--output"},
         {}},
        {"section",
         {"KIND", "PROJECT.prj", "--line", "--all-lines", "--spacing", "--depth-coef", "--angles",
          "--cache", "-o,--output", "--render"},
         {"--spacing NUMBER=5", "--depth-coef NUMBER=2", "--tx-turns INT=4"}},
        {"gates", {"PROJECT.prj", "--line", "--start", "--end", "--count", "--cache"}, {}},
        {"forward", {"--rho", "--interfaces", "--times", "--ramp-us"}, {"--ramp-us NUMBER=0"}},
        {"sounding", {"PROJECT.prj", "--line", "--point", "--space", "--ramp-us"}, {}},
        {"invert",
         {"PROJECT.prj", "--line", "--all-lines", "--space", "--layers", "--lateral", "--single",
          "--ramp-us", "-o,--output", "--section", "--spacing", "--fan", "--angles", "--render",
          "--color-min", "--color-max"},
         {"--layers INT=25", "--lateral NUMBER=0.3", "--spacing NUMBER=5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const CliRun r = RunOrvexCli({c.command, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("usage: orvex-cli " + c.command + " [OPTIONS]"), std::string::npos)
            << r.out;
        // Works on a copy so the shared options can be appended per command without touching the
        // table; every command must list --help and --quiet.
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"--help", "--quiet"});
        // For example, forward ends with its own four options, --help, --quiet and the four loop
        // options, but no gate options, while gates gets neither group despite its name.
        if (c.command != "info" && c.command != "curve" && c.command != "resave" &&
            c.command != "raw-csv" && c.command != "gates") {
            options.insert(options.end(), loops.begin(), loops.end());
        }
        if (c.command == "section" || c.command == "sounding" || c.command == "invert") {
            options.insert(options.end(), gates.begin(), gates.end());
        }
        // The pattern needs a newline, two spaces, an optional "-h," and then the option followed
        // by a space, "=" or newline, so "--help" matches as "\n  -h,--help " and "--line" never
        // matches inside "--lines".
        for (const std::string& option : options) {
            // Listed at the start of a row of the table, not only mentioned in a description.
            EXPECT_TRUE(std::regex_search(r.out, std::regex("\n  (-h,)?" + option + "[ =\n]")))
                << option << "\n"
                << r.out;
        }
        // The two spaces before and the space after make the match whole, so a row reading
        // "--lines INT=30" would not satisfy "--lines INT=3".
        for (const std::string& shown : c.shown) {
            EXPECT_NE(r.out.find("  " + shown + " "), std::string::npos) << shown << "\n" << r.out;
        }
    }
    // The tool's own help names every command.
    const CliRun top = RunOrvexCli({"--help"});
    EXPECT_EQ(top.status, 0);
    for (const Case& c : cases) {
        EXPECT_NE(top.out.find("\n  " + c.command + " "), std::string::npos) << c.command;
    }
}

// Standard output must be exactly the program name, the version constant and a newline, and the
// constant must be dotted digits: "1.4" or "2.0.1" pass, but a bare "3" fails because at least one
// dotted part is required.
TEST(CliHelp, VersionIsTheProjectsOnStandardOutput) {
    const CliRun r = RunOrvexCli({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("orvex-cli ") + kProgramVersion + "\n");
    EXPECT_TRUE(std::regex_match(std::string(kProgramVersion), std::regex(R"(\d+(\.\d+)+)")));
    EXPECT_EQ(r.err, "");
}

// Every wrong command line must fail with empty standard output and the expected words on standard
// error. Status 2 covers an unknown command or option, a missing option or value, and a KIND
// outside its choices; status 1 covers values that parse badly or fall out of range.
TEST(CliHelp, AWrongCommandLineIsAUsageErrorAndAWrongNumberARefusal) {
    TempDir dir;
    const std::string p = Simulated(dir, {"--lines", "1", "--points", "2"});
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string said;
    };
    // Integers must be plain decimal, so "0x1" and "1e0" are refused, and "inf" is refused as a
    // number although it names a floating-point value.
    const std::vector<Case> cases = {
        {{"frobnicate", p}, 2, "orvex-cli: unknown command frobnicate"},
        {{"info", p, "--verbose"}, 2, "orvex-cli info: unknown option --verbose"},
        {{"curve", p, "--line", "1"}, 2, "--point is required"},
        {{"curve", p, "--line", "1", "--point"}, 2, "--point: 1 required INT missing"},
        {{"section", "sideways", p, "--line", "1", "--gate-start", "100", "--gate-end", "900",
          "--gate-count", "5"},
         2,
         "roof-floor or advance"},
        {{"curve", p, "--line", "0x1", "--point", "1"}, 1, "--line: not an integer: 0x1"},
        {{"curve", p, "--line", "1", "--point", "1e0"}, 1, "--point: not an integer: 1e0"},
        {{"forward", "--rho", "10", "--times", "1", "--ramp-us", "inf"},
         1,
         "--ramp-us: not a number: inf"},
        {{"invert", p, "--line", "1", "--gate-start", "10", "--gate-end", "900", "--gate-count",
          "5", "--layers", "201"},
         1,
         "--layers"},
        // A seed below 0 has no unsigned value to become.
        {{"simulate", (dir / "q.prj").string(), "--seed", "-1"}, 1, "--seed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        const CliRun r = RunOrvexCli(c.words, dir.path());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // A usage error shows the command's usage; a refused value only says why.
        EXPECT_EQ(r.err.find("usage: orvex-cli") != std::string::npos, c.status == 2) << r.err;
    }
    // The refused seed must stop simulate before it writes anything, so q.prj never appears.
    EXPECT_FALSE(std::filesystem::exists(dir / "q.prj"));
}

// An exact table of how much the project holds, for a person.
TEST(CliInfo, SummaryIsAShortTable) {
    TempDir dir;
    // 3 lines of 5 points give 15 points, and 2 measurements at each give 30; --current-offset is
    // passed but has no row in the summary.
    const std::string p =
        Simulated(dir, {"--lines", "3", "--points", "5", "--measurements", "2", "--sample-interval",
                        "20", "--record-length", "900", "--current-offset", "200"});
    const CliRun r = RunOrvexCli({"info", p, "--summary"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Every label is padded to 17 characters so the values start in one column, such as "sample
    // interval" plus two spaces; the last two rows carry their units.
    EXPECT_EQ(r.out, "lines            3\n"
                     "points           15\n"
                     "measurements     30\n"
                     "sample interval  20 us\n"
                     "record length    900 samples\n");
    EXPECT_EQ(r.err, "");
}

// orvex-cli with its standard error on a pseudo-terminal: what it wrote there, and its status.
CliRun RunOnATerminal(const std::vector<std::string>& words) {
    CliRun r;
    // O_NOCTTY keeps the master from becoming the test's controlling terminal; grantpt and
    // unlockpt must succeed before the slave side can be opened.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << errno;
        return r;
    }
    // Copied at once, since ptsname may return a static buffer that a later call overwrites.
    const std::string slave = ptsname(master);
    TempDir streams;
    const std::string out = (streams / "stdout").string();
    std::vector<std::string> text = {ORVEX_CLI};
    text.insert(text.end(), words.begin(), words.end());
    // The argv pointers point into text, which must stay alive until posix_spawn has run; the list
    // ends with the null pointer that argv requires.
    std::vector<char*> argv;
    for (auto& w : text) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null so the tool cannot wait for input, and standard output goes to a
    // file so only standard error is a terminal. The parent never opens the slave, which leaves
    // the child as its only writer.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, slave.c_str(), O_RDWR | O_NOCTTY, 0);
    posix_spawn_file_actions_addclose(&actions, master);
    pid_t pid = -1;
    // posix_spawn returns an error number rather than setting errno, so that number is what the
    // failure reports.
    const int spawned = posix_spawn(&pid, ORVEX_CLI, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        close(master);
        ADD_FAILURE() << "cannot start orvex-cli: " << spawned;
        return r;
    }
    // Read while it runs, so that a full terminal never holds it up; the end of its last
    // writer closes the terminal (EIO).
    char buffer[4096];
    int wstatus = 0;
    bool ended = false;
    // A poll that times out after 100 ms is the point at which to check, without blocking, whether
    // the child has ended; a read of zero or less ends the loop before the child is reaped.
    while (!ended) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 100) > 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            r.err.append(buffer, static_cast<size_t>(n));
        } else {
            ended = waitpid(pid, &wstatus, WNOHANG) == pid;
        }
    }
    close(master);
    // When the loop ended on a read, the child has not been waited for yet, so wait for it here to
    // collect its status; a child killed by a signal gives -1.
    if (!ended) {
        waitpid(pid, &wstatus, 0);
    }
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    // The stdout file is read only after the child has exited, so it is complete.
    r.out = test::TextOf(out);
    return r;
}

// The same info run must show no progress when standard error is a file, a progress line redrawn
// in place and reaching 100% when it is a terminal, and nothing there with --quiet; standard
// output must be the same in all three runs.
TEST(CliProgress, OnlyOnATerminalAndNotWithQuiet) {
    TempDir dir;
    const std::string p = Simulated(dir, {"--lines", "2", "--points", "10"});
    const CliRun expected = RunOrvexCli({"info", p});
    ASSERT_EQ(expected.status, 0);
    EXPECT_EQ(expected.err, ""); // standard error is a file here

    const CliRun shown = RunOnATerminal({"info", p});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, expected.out); // progress never mixes into the output
    EXPECT_NE(shown.err.find("100%"), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find('\r'), std::string::npos) << shown.err; // redrawn in place

    const CliRun quiet = RunOnATerminal({"info", p, "--quiet"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, expected.out);
    EXPECT_EQ(quiet.err, "");
}

} // namespace
} // namespace orvex
