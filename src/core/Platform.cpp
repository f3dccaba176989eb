// The only place with calls that differ between operating systems.
#include "Platform.h"

#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace orvex {

// Gives local calendar time from the system clock, with the milliseconds taken from the epoch
// count modulo 1000. Year and month are made absolute and 1-based, and dayOfWeek counts from 0 for
// Sunday, as tm_wday does.
SystemTime LocalSystemTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    SystemTime t;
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
    // fflush hands the stdio buffer to the system and fsync then pushes it to the disk; skipping
    // the flush would sync a file still missing its last bytes.
    if (std::fflush(file) != 0) {
        return false;
    }
    return fsync(fileno(file)) == 0;
}

// Syncing the folder makes creations and renames inside it durable; a failure to open or sync it
// is ignored.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace orvex
