#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace orvex {

inline constexpr const char* kSettingsFileName = "xinfo.inf";
inline constexpr int kSettingsPathOffset = 44;

// Display and export settings kept between runs in "xinfo.inf".
struct AppSettings {
    int32_t reserved0 = 10;
    int32_t reserved4 = 0;
    int32_t reserved8 = 10;
    int32_t waveTimeLimit = 100000;
    int32_t reserved16 = 500;
    int32_t reserved20 = 0;
    int32_t waveTimeStart = 100;
    int32_t waveTimeEnd = 10000;
    int32_t gateStart = 1000;
    int32_t gateEnd = 10000;
    int32_t gateCount = 24;

#if __cplusplus >= 202002L // the widgets are built as C++17
    bool operator==(const AppSettings&) const = default;
#endif
};

// The settings of `folder`'s file; the defaults for a missing file and for the fields a short
// file does not reach.
AppSettings LoadSettings(const std::filesystem::path& folder);

// Writes the eleven integers and the Surfer path (GBK, 0-terminated); false when the file could
// not be written.
[[nodiscard]] bool SaveSettings(const std::filesystem::path& folder, const AppSettings& settings,
                                const std::string& surferPath);

// The Surfer path stored in the file (UTF-8), empty when there is none.
std::string ReadSurferPath(const std::filesystem::path& folder);

// The user's configuration folder for the program: $XDG_CONFIG_HOME/orvex when that is an
// absolute path, else $HOME/.config/orvex; empty when neither is known.
std::filesystem::path UserConfigFolder(const char* xdgConfigHome, const char* home);

// The folder whose settings file the program reads and writes: `configFolder`, created when
// missing. A settings file in `startFolder` (where the program was started from, where it used
// to be kept) is copied there, byte for byte, when `configFolder` has none; from then on the
// configuration folder's is used. `startFolder` itself when the configuration folder is unknown
// or cannot hold the file, so that the settings are not lost.
std::filesystem::path ChooseSettingsFolder(const std::filesystem::path& configFolder,
                                           const std::filesystem::path& startFolder);

} // namespace orvex
