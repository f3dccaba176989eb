/*
 * Runs the orvex-cli binary from tests as a separate process and collects what it printed.
 * StartOrvexCli spawns it without a shell. Standard input comes from /dev/null, and standard
 * output and error go to two files in a temporary folder owned by the returned StartedCli. WaitFor
 * then waits for that process and reads both files back into a CliRun. RunOrvexCli does the two in
 * a row, while calling them apart lets a test act while the tool still runs. A spawn that fails
 * records a test failure and leaves pid at -1, which WaitFor turns into status -1 and empty text.
 */
#pragma once

#include "TempDir.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// The test's own environment, copied into the child's so the tool sees the same variables.
extern char** environ;

namespace orvex::test {

struct CliRun {
    int status = -1; // exit status, or -1 when the program did not exit normally
    std::string out, err;
};

// Makes a string of the file's bytes unchanged, with no newline or encoding translation.
inline std::string TextOf(const std::filesystem::path& p) {
    const std::vector<uint8_t> bytes = ReadBytes(p);
    return {bytes.begin(), bytes.end()};
}

// orvex-cli started and not yet waited for.
struct StartedCli {
    // Stays -1 when the spawn fails; WaitFor then returns at once without waiting.
    pid_t pid = -1;
    // Holds the stdout and stderr files; it must live until WaitFor has read them.
    std::unique_ptr<TempDir> streams = std::make_unique<TempDir>();
};

// Starts orvex-cli with the words as its arguments (no shell), in `workingFolder` when one is
// given; standard output and error go to files in a folder of their own, so that the folders
// of the test see only what the tool writes.
inline StartedCli StartOrvexCli(const std::vector<std::string>& words,
                                const std::filesystem::path& workingFolder = {},
                                const std::vector<std::string>& extraEnvironment = {},
                                const char* program = ORVEX_CLI) {
    StartedCli started;
    const std::filesystem::path outPath = *started.streams / "stdout";
    const std::filesystem::path errPath = *started.streams / "stderr";
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), words.begin(), words.end());
    std::vector<char*> argv;
    // posix_spawn takes non-const char*, so these point into argvText, which outlives the spawn;
    // the null pointer ends the list as it requires.
    for (auto& w : argvText) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order added, so descriptors 0 to 2 are opened before any change of
    // folder and the stream paths do not depend on workingFolder.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (!workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    }
    // Extra entries go ahead of the inherited ones, so a name given in both appears twice, the
    // extra one first.
    std::vector<std::string> envText(extraEnvironment);
    for (char** e = environ; *e; ++e) {
        envText.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : envText) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    const int spawned =
        posix_spawn(&started.pid, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number rather than setting errno.
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program << ": error " << spawned;
        started.pid = -1;
    }
    return started;
}

inline CliRun WaitFor(const StartedCli& started) {
    CliRun r;
    if (started.pid < 0) {
        return r;
    }
    int wstatus = 0;
    // Repeats the wait until it returns the child's status, for example after an interrupting
    // signal.
    while (waitpid(started.pid, &wstatus, 0) < 0) {
    }
    // A process ended by a signal gets -1, the same status as a spawn that failed.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.out = TextOf(*started.streams / "stdout");
    r.err = TextOf(*started.streams / "stderr");
    return r;
}

inline CliRun RunOrvexCli(const std::vector<std::string>& words,
                          const std::filesystem::path& workingFolder = {},
                          const std::vector<std::string>& extraEnvironment = {},
                          const char* program = ORVEX_CLI) {
    return WaitFor(StartOrvexCli(words, workingFolder, extraEnvironment, program));
}

} // namespace orvex::test
