/*
 * Reads and writes the settings file: the eleven integers of kFields, in that order as 32-bit
 * values, followed by the path passed as surferPath, in GBK and ending in a zero byte.
 * LoadSettings and ReadSurferPath each parse the same prefix from ReadPrefix, which caps how much
 * is read. UserConfigFolder and ChooseSettingsFolder pick the folder these functions are given,
 * and the first time a config folder is used, a settings file in the start folder is copied into
 * it.
 */
#include "formats/AppSettings.h"

#include "platform/ByteOrder.h"
#include "platform/FileBytes.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvex {

namespace {

// A path longer than this is not one; the rest of such a file is ignored.
constexpr int64_t kLargestSettingsFile = 64 * 1024;

// The eleven integers in file order.
constexpr int32_t AppSettings::*kFields[] = {
    &AppSettings::reserved0,     &AppSettings::reserved4,   &AppSettings::reserved8,
    &AppSettings::waveTimeLimit, &AppSettings::reserved16,  &AppSettings::reserved20,
    &AppSettings::waveTimeStart, &AppSettings::waveTimeEnd, &AppSettings::gateStart,
    &AppSettings::gateEnd,       &AppSettings::gateCount};

std::vector<uint8_t> ReadPrefix(const std::filesystem::path& folder) {
    // An oversized file is read up to the limit: its integers and path still count.
    std::error_code ec;
    const std::filesystem::path file = folder / kSettingsFileName;
    // When the size cannot be read, file_size returns the largest uintmax_t, so a missing file
    // also takes this branch; fopen then fails and the result is empty.
    if (std::filesystem::file_size(file, ec) > static_cast<uintmax_t>(kLargestSettingsFile)) {
        std::vector<uint8_t> bytes(kLargestSettingsFile);
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (!f) {
            return {};
        }
        // Shrinks to the bytes actually read, so a short read yields a short prefix.
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
        return bytes;
    }
    return ReadWholeFile(file, kLargestSettingsFile).value_or(std::vector<uint8_t>{});
}

} // namespace

AppSettings LoadSettings(const std::filesystem::path& folder) {
    AppSettings settings;
    const std::vector<uint8_t> bytes = ReadPrefix(folder);
    size_t offset = 0;
    for (auto field : kFields) {
        // Stops at the first incomplete integer: a 10-byte file sets the first two fields and
        // leaves the rest at their defaults.
        if (offset + 4 > bytes.size()) {
            break;
        }
        settings.*field = GetInt32(bytes.data() + offset);
        offset += 4;
    }
    return settings;
}

bool SaveSettings(const std::filesystem::path& folder, const AppSettings& settings,
                  const std::string& surferPath) {
    std::vector<uint8_t> bytes;
    for (auto field : kFields) {
        PutInt32(bytes, settings.*field);
    }
    const std::string path = Utf8ToGbk(surferPath);
    bytes.insert(bytes.end(), path.begin(), path.end());
    bytes.push_back(0);
    return WriteFileDurably(folder / kSettingsFileName, bytes);
}

std::string ReadSurferPath(const std::filesystem::path& folder) {
    const std::vector<uint8_t> bytes = ReadPrefix(folder);
    if (bytes.size() <= kSettingsPathOffset) {
        return {};
    }
    const auto begin = bytes.begin() + kSettingsPathOffset;
    // Without a terminating zero, the path runs to the end of the prefix read.
    const auto end = std::find(begin, bytes.end(), uint8_t{0});
    return GbkToUtf8(std::string(begin, end));
}

std::filesystem::path UserConfigFolder(const char* xdgConfigHome, const char* home) {
    // Only absolute values count, and xdgConfigHome wins over home; with neither, the empty result
    // makes ChooseSettingsFolder keep startFolder.
    if (xdgConfigHome && std::filesystem::path(xdgConfigHome).is_absolute()) {
        return std::filesystem::path(xdgConfigHome) / "orvex";
    }
    if (home && std::filesystem::path(home).is_absolute()) {
        return std::filesystem::path(home) / ".config" / "orvex";
    }
    return {};
}

std::filesystem::path ChooseSettingsFolder(const std::filesystem::path& configFolder,
                                           const std::filesystem::path& startFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (configFolder.empty()) {
        return startFolder;
    }
    if (fs::exists(configFolder / kSettingsFileName, ec)) {
        return configFolder;
    }
    fs::create_directories(configFolder, ec);
    if (!fs::is_directory(configFolder, ec)) {
        return startFolder;
    }
    const fs::path old = startFolder / kSettingsFileName;
    if (!startFolder.empty() && fs::is_regular_file(old, ec)) {
        const std::vector<uint8_t> bytes = ReadPrefix(startFolder);
        // An empty read of a non-empty file counts as a failure, so the config folder is not
        // chosen without the old settings; a zero-length file is copied as empty.
        const bool unread = bytes.empty() && fs::file_size(old, ec) != 0;
        if (unread || !WriteFileDurably(configFolder / kSettingsFileName, bytes)) {
            return startFolder;
        }
    }
    return configFolder;
}

} // namespace orvex
