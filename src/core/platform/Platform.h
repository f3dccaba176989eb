#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvex {

// Local date and time in the eight 16-bit fields of the instrument's header.
struct SystemTime {
    uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0;
    uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
};

SystemTime LocalSystemTime();

// From now on memory the program frees is kept for its next allocations rather than handed
// back to the system, and large blocks come from that same memory: a project loaded again
// reuses the pages of the one before instead of faulting in new ones. Where the C library
// offers no such setting it does nothing.
void KeepFreedMemory();

// Pushes a written file's data to the disk; false when the system reports an error.
bool SyncFile(std::FILE* file);
// Makes the entries of a folder (renames, new files) durable.
void SyncFolder(const std::filesystem::path& folder);

// Creates a new, empty file with a name of its own in the folder of `target` (never an existing
// file, never through a link), open for writing; `created` names it. Null when it cannot.
std::FILE* CreateFileBeside(const std::filesystem::path& target, std::filesystem::path& created);

// An exclusive lock on a folder that every process of the program respects, waited for at most
// `wait`. The system releases it when the last holder in this process goes, and when the
// process ends in any way. Within one process a second holder shares the lock.
class FolderLock {
public:
    FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds wait);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False only when another holder kept it for the whole wait. A folder that cannot be opened,
    // or a file system without locks, has nobody to wait for.
    bool Acquired() const { return acquired_; }

private:
    std::optional<std::pair<uint64_t, uint64_t>> key_; // the folder's device and inode
    bool acquired_ = true;
};

// A new, empty folder of the program's own under the system's temporary folder, its name
// starting with `prefix`; empty when none can be made. The caller removes it.
std::filesystem::path MakeTemporaryFolder(const std::string& prefix);

// The folder of the running program.
std::filesystem::path ExecutableFolder();

// Starts a program with its arguments (no shell) in a working folder and waits for it; its
// exit status, or -1 when it could not be started or did not end by itself. What it writes on
// its standard error goes to `errorOutput` (its first 64 KiB) when one is given.
int RunAndWait(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& workingFolder, std::string* errorOutput = nullptr);

} // namespace orvex
