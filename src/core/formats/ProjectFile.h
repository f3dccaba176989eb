#pragma once

#include "formats/ScrambleTables.h"
#include "platform/Platform.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

namespace orvex {

class BinaryFile;
class SurveyStore;

inline constexpr char kProjectMagic[4] = {'V', 'R', 'L', 'K'};
inline constexpr int32_t kProjectHeaderBytes = 40;
inline constexpr int32_t kTablesOffset = 24;
inline constexpr int32_t kPointEntryFields = 7;

struct PointEntry {
    int32_t pointNumber = 0;
    int32_t measurementCount = 0;
    int32_t sampleInterval = 0;
    int32_t zeroIndex = 0;
    int32_t currentOffset = 0;
    int32_t currentLength = 0;
    int32_t recordLength = 0;
};

enum class HeaderStatus { Ok, WrongMagic };

struct ProjectHeader {
    int32_t dataOffset = 0;
    ScrambleTables tables;
};

// Reads the magic, dataOffset and the two tables, and leaves the file at the body when there
// is one (HasBody). A file too short for the tables keeps the tables given in `header`.
HeaderStatus ReadProjectHeader(BinaryFile& file, ProjectHeader& header);
bool HasBody(const BinaryFile& file, const ProjectHeader& header);

// The 40-byte header of a new project file.
std::vector<uint8_t> ProjectHeaderBytes(const SystemTime& createdTime,
                                        const ScrambleTables& tables);
// The body listing the store's lines and points.
std::vector<uint8_t> ProjectBodyBytes(const SurveyStore& store);

// Writes the project file as a save leaves it: the old file with the new body written at its
// dataOffset and its old tail kept, or a new header and the body when the old file is missing
// or has no usable header. False when a byte could not be read or written.
bool WriteProjectFileForSave(std::FILE* out, const std::filesystem::path& oldFile,
                             const SystemTime& createdTime, const ScrambleTables& tables,
                             const SurveyStore& store);

} // namespace orvex
