// The only place with calls that differ between operating systems.
#include "platform/Platform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The parent's environment, passed unchanged to the spawned program.
extern char** environ;

namespace orvex {

void KeepFreedMemory() {
#if defined(__GLIBC__)
    // call_once applies the settings a single time, however many callers or threads reach this
    // point.
    static std::once_flag once;
    std::call_once(once, [] {
        // Blocks up to 32 MB from the heap (a record's arrays are well below), and no trimming
        // of the heap's top until 1 GB lies free there.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    });
#endif
}

SystemTime LocalSystemTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // Milliseconds within the current second, taken from the same clock reading as the seconds.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    SystemTime t;
    // struct tm counts years from 1900 and months from 0; dayOfWeek keeps tm's numbering, with 0
    // for Sunday.
    t.year = static_cast<uint16_t>(local.tm_year + 1900);
    t.month = static_cast<uint16_t>(local.tm_mon + 1);
    t.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
    t.day = static_cast<uint16_t>(local.tm_mday);
    t.hour = static_cast<uint16_t>(local.tm_hour);
    t.minute = static_cast<uint16_t>(local.tm_min);
    t.second = static_cast<uint16_t>(local.tm_sec);
    t.milliseconds = static_cast<uint16_t>(ms);
    return t;
}

bool SyncFile(std::FILE* file) {
    // The C stream's buffer is flushed into the descriptor first, because fsync alone would miss
    // bytes still buffered.
    if (std::fflush(file) != 0) {
        return false;
    }
    return fsync(fileno(file)) == 0;
}

void SyncFolder(const std::filesystem::path& folder) {
    // A folder that cannot be opened is simply not synced; no error is reported.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

namespace {

// Reads a pipe to its end, keeping at most `limit` bytes; the rest is read and dropped so that
// the writer never blocks.
void ReadUntilClosed(int fd, std::string& out, size_t limit) {
    char buffer[4096];
    while (true) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried, while an error or the end of the pipe ends
        // the loop.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        // Appends only as much as the limit leaves, and nothing once out holds `limit` bytes; for
        // a limit of 10, 8 bytes held and n of 4, 2 bytes are kept.
        out.append(buffer, std::min(static_cast<size_t>(n), limit - std::min(limit, out.size())));
    }
}

} // namespace

std::FILE* CreateFileBeside(const std::filesystem::path& target, std::filesystem::path& created) {
    // The serial, combined with the process id, gives a different name on each call and in each
    // process; it is atomic so that calls from several threads stay distinct.
    static std::atomic<uint32_t> serial{0};
    if (!target.has_filename()) {
        return nullptr;
    }
    // A name already taken (EEXIST) moves on to the next serial; any other error returns null at
    // once, as do 100 taken names in a row.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, ".orvex-%d-%u.part~", static_cast<int>(getpid()),
                      serial.fetch_add(1));
        created = target.parent_path() / name;
        // O_EXCL: a file or a link already there is never opened; 0666 lets the umask decide.
        const int fd = open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            std::FILE* file = fdopen(fd, "wb");
            // When fdopen fails, the file just made is closed and removed, and null is returned.
            if (!file) {
                close(fd);
                unlink(created.c_str());
            }
            return file;
        }
        if (errno != EEXIST) {
            return nullptr;
        }
    }
    return nullptr;
}

namespace {

// The folders this process holds locked, by device and inode, with how many holders each has:
// a holder inside another (a command that loads and saves under one lock) shares it.
struct HeldFolder {
    // The descriptor whose flock holds the lock, and the number of FolderLock objects sharing it.
    int fd;
    int holders;
};
std::mutex heldMutex;
// Keyed by device and inode, so different paths to one folder share a single entry.
std::map<std::pair<uint64_t, uint64_t>, HeldFolder> held;

} // namespace

FolderLock::FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds wait) {
    // An empty path locks the current folder.
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    // A folder that cannot be opened leaves acquired_ true and key_ empty, so the destructor does
    // nothing.
    if (fd < 0 || fstat(fd, &info) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return;
    }
    const std::pair<uint64_t, uint64_t> key{info.st_dev, info.st_ino};
    {
        const std::lock_guard<std::mutex> guard(heldMutex);
        // A folder this process already holds gains one more holder, and no second flock is taken.
        if (auto it = held.find(key); it != held.end()) {
            ++it->second.holders;
            close(fd);
            key_ = key;
            return;
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Polls a non-blocking flock every 5 ms until it succeeds or the deadline passes.
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            break; // no locks on this file system: nobody to wait for
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            close(fd);
            acquired_ = false;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::lock_guard<std::mutex> guard(heldMutex);
    // Also reached when the file system has no locks, in which case the entry is held without a
    // flock and nested holders still share it.
    held[key] = {fd, 1};
    key_ = key;
}

FolderLock::~FolderLock() {
    if (!key_) {
        return;
    }
    const std::lock_guard<std::mutex> guard(heldMutex);
    auto it = held.find(*key_);
    // Only the last holder closes the descriptor and erases the entry.
    if (it != held.end() && --it->second.holders == 0) {
        close(it->second.fd); // releases the lock
        held.erase(it);
    }
}

std::filesystem::path MakeTemporaryFolder(const std::string& prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) {
        return {};
    }
    // mkdtemp replaces the six X's in place and creates the folder with access for its owner only.
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        return {};
    }
    return pattern;
}

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    // /proc/self/exe names the running executable; if it cannot be read, the current folder is
    // used instead.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) : self.parent_path();
}

int RunAndWait(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& workingFolder, std::string* errorOutput) {
    // argv[0] is the program path; argv points into the strings of words, so words must outlive
    // the spawn.
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    int errorPipe[2] = {-1, -1};
    // The pipe is made only when error output is wanted. O_CLOEXEC keeps both ends out of the
    // child, except the copy placed onto its stderr by dup2.
    if (errorOutput && pipe2(errorPipe, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child changes to the working folder before it starts the program.
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    if (errorOutput) {
        posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
    }
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (errorOutput) {
        // The parent closes its write end, so the read sees the end of the pipe once every copy of
        // that end held by the child is closed.
        close(errorPipe[1]);
        if (rc == 0) {
            // Draining stderr before waitpid keeps a child with a lot of error output from
            // blocking on a full pipe.
            ReadUntilClosed(errorPipe[0], *errorOutput, 64 * 1024);
        }
        close(errorPipe[0]);
    }
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // A child ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace orvex
