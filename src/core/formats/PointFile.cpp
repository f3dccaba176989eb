#include "formats/PointFile.h"

#include "platform/BinaryFile.h"
#include "platform/ByteOrder.h"
#include "survey/SurveyStore.h"

#include <bit>
#include <cstdio>

namespace orvex {

namespace {

constexpr int kRecordHeadBytes = 13;

bool CountFits(int32_t count, int32_t bytes, int32_t maxBytes) {
    return count >= 0 && bytes >= 0 && bytes <= maxBytes && int64_t{count} * 4 <= bytes;
}

// Reads one stored array: `bytes` bytes, of which the first 4 * count are samples. On a
// little-endian machine the samples go straight into place.
bool ReadArray(BinaryFile& file, std::vector<uint8_t>& buffer, int32_t bytes, bool scrambled,
               const ScrambleTables& tables, std::vector<float>& out, int32_t count) {
    out.resize(static_cast<size_t>(count));
    const int64_t sampleBytes = int64_t{count} * 4;
    if constexpr (std::endian::native == std::endian::little) {
        if (!file.Read(out.data(), sampleBytes) || !file.Skip(bytes - sampleBytes)) {
            return false;
        }
        if (scrambled) {
            Unscramble(tables, reinterpret_cast<uint8_t*>(out.data()),
                       static_cast<size_t>(sampleBytes));
        }
        return true;
    }
    buffer.resize(static_cast<size_t>(bytes));
    if (!file.Read(buffer.data(), bytes)) {
        return false;
    }
    if (scrambled) {
        Unscramble(tables, buffer.data(), buffer.size());
    }
    for (int32_t i = 0; i < count; ++i) {
        out[i] = GetFloat(buffer.data() + 4 * i);
    }
    return true;
}

void RemoveBaseline(std::vector<float>& v) {
    const size_t n = v.size();
    float sum = 0.0f;
    for (size_t i = n - kBaselineSamples; i < n; ++i) {
        sum += v[i];
    }
    const float mean = sum / 10.0f;
    for (float& x : v) {
        x = x - mean;
    }
}

// Reads the next record; false when it is missing, short or not one the program can hold.
bool ReadRecord(BinaryFile& file, const ScrambleTables& tables,
                std::optional<SampleCounts>& expected, std::vector<uint8_t>& buffer,
                PointRecord& record) {
    uint8_t head[kRecordHeadBytes];
    if (!file.Read(head, kRecordHeadBytes)) {
        return false;
    }
    const int32_t currentCount = GetInt32(head);
    const int32_t voltageCount = GetInt32(head + 4);
    const bool scrambled = head[8] != 0;
    const int32_t currentBytes = GetInt32(head + 9);
    if (!CountFits(currentCount, currentBytes, kMaxCurrentBytes) ||
        voltageCount < kBaselineSamples || int64_t{voltageCount} * 4 > kMaxVoltageBytes) {
        return false;
    }
    if (expected &&
        (expected->currentCount != currentCount || expected->voltageCount != voltageCount)) {
        return false;
    }
    if (!ReadArray(file, buffer, currentBytes, scrambled, tables, record.current1, currentCount) ||
        !ReadArray(file, buffer, currentBytes, scrambled, tables, record.current2, currentCount)) {
        return false;
    }
    const std::optional<int32_t> voltageBytes = file.ReadInt32();
    if (!voltageBytes || !CountFits(voltageCount, *voltageBytes, kMaxVoltageBytes) ||
        !ReadArray(file, buffer, *voltageBytes, scrambled, tables, record.voltage1, voltageCount) ||
        !ReadArray(file, buffer, *voltageBytes, scrambled, tables, record.voltage2, voltageCount)) {
        return false;
    }
    for (auto* current : {&record.current1, &record.current2}) {
        for (float& x : *current) {
            x = x / 1000.0f;
        }
    }
    RemoveBaseline(record.voltage1);
    RemoveBaseline(record.voltage2);
    expected = SampleCounts{currentCount, voltageCount};
    return true;
}

void AppendArray(std::vector<uint8_t>& out, const std::vector<float>& values, int32_t count,
                 float factor, const ScrambleTables* tables) {
    const size_t start = out.size();
    for (int32_t i = 0; i < count; ++i) {
        PutFloat(out, values[i] * factor);
    }
    out.resize(start + static_cast<size_t>(StoredArrayBytes(count)), 0);
    if (tables) {
        Unscramble(*tables, out.data() + start, out.size() - start);
    }
}

} // namespace

std::string PointFileName(int32_t lineNumber, int32_t pointNumber) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d_%04d.dat", lineNumber, pointNumber);
    return name;
}

int32_t StoredArrayBytes(int32_t count) {
    return (4 * count + 7) / 8 * 8;
}

PointFileStatus ReadPointFile(const std::filesystem::path& path, int32_t recordCount,
                              const ScrambleTables& tables, std::optional<SampleCounts> expected,
                              const std::function<void(int32_t, PointRecord&&)>& onRecord) {
    BinaryFile file(path);
    if (!file.IsOpen()) {
        return PointFileStatus::Missing;
    }
    std::vector<uint8_t> buffer;
    for (int32_t index = 1; index <= recordCount; ++index) {
        PointRecord record;
        if (!ReadRecord(file, tables, expected, buffer, record)) {
            return PointFileStatus::Damaged;
        }
        onRecord(index, std::move(record));
    }
    return PointFileStatus::Complete;
}

void AppendPointRecord(std::vector<uint8_t>& out, const Measurement& m,
                       const ScrambleTables* tables) {
    const int32_t currentBytes = StoredArrayBytes(m.currentCount);
    const int32_t voltageBytes = StoredArrayBytes(m.voltageCount);
    out.reserve(out.size() + 17 + 2 * size_t(currentBytes) + 2 * size_t(voltageBytes));
    PutInt32(out, m.currentCount);
    PutInt32(out, m.voltageCount);
    out.push_back(tables ? 1 : 0);
    PutInt32(out, currentBytes);
    AppendArray(out, m.current1, m.currentCount, 1000.0f, tables);
    AppendArray(out, m.current2, m.currentCount, 1000.0f, tables);
    PutInt32(out, voltageBytes);
    AppendArray(out, m.voltage1, m.voltageCount, 1.0f, tables);
    AppendArray(out, m.voltage2, m.voltageCount, 1.0f, tables);
}

std::vector<uint8_t> PointFileBytes(const SurveyPoint& point) {
    std::vector<uint8_t> out;
    for (const auto& m : point.measurements) {
        AppendPointRecord(out, *m, nullptr);
    }
    return out;
}

} // namespace orvex
