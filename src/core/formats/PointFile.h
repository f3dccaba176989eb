#pragma once

#include "formats/ScrambleTables.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvex {

struct Measurement;
struct SurveyPoint;

// Reader capacity: the largest arrays a point data file may hold.
inline constexpr int32_t kMaxCurrentBytes = 6200;  // 1550 samples
inline constexpr int32_t kMaxVoltageBytes = 60200; // 15050 samples
inline constexpr int32_t kBaselineSamples = 10;

// One record as read: currents in amperes, voltages in microvolts with their baseline removed.
struct PointRecord {
    std::vector<float> current1, current2, voltage1, voltage2;
};

struct SampleCounts {
    int32_t currentCount = 0;
    int32_t voltageCount = 0;
};

enum class PointFileStatus {
    Missing,  // the file could not be opened
    Complete, // every announced record was read
    Damaged,  // the records before the first unusable one were read, the rest dropped
};

// "%04d_%04d.dat"
std::string PointFileName(int32_t lineNumber, int32_t pointNumber);

// Reads up to recordCount records and hands each whole record to onRecord with its index
// (1, 2, ...). Every record must have the counts of `expected`, or of the file's first record.
PointFileStatus ReadPointFile(const std::filesystem::path& path, int32_t recordCount,
                              const ScrambleTables& tables, std::optional<SampleCounts> expected,
                              const std::function<void(int32_t, PointRecord&&)>& onRecord);

// A point data file as the store keeps it: each record read, its voltages aligned about the
// point's zeroIndex (AlignVoltages) and its current worked out (CurrentAmplitude).
struct LoadedPointFile {
    PointFileStatus status = PointFileStatus::Missing;
    std::vector<std::unique_ptr<Measurement>> measurements; // indices 1, 2, ...
};

// ReadPointFile followed by the alignment and the current of each record, to the same bits: the
// file is read at once into `buffer` (kept by the caller between files) and each array is
// written once, in one pass over its samples. Safe to run for several files at once, each with
// a buffer of its own.
LoadedPointFile LoadPointFile(const std::filesystem::path& path, int32_t recordCount,
                              const ScrambleTables& tables, std::optional<SampleCounts> expected,
                              int32_t zeroIndex, std::vector<uint8_t>& buffer);

// Stored byte length of an array of `count` floats: 4 * count rounded up to a multiple of 8.
int32_t StoredArrayBytes(int32_t count);

// One record of a measurement, currents in milliamperes; scrambled with `tables` when given.
void AppendPointRecord(std::vector<uint8_t>& out, const Measurement& m,
                       const ScrambleTables* tables);

// The point's measurements as unscrambled records, currents in milliamperes.
std::vector<uint8_t> PointFileBytes(const SurveyPoint& point);

} // namespace orvex
