/*
 * Reads and writes point data files, a run of records that each hold a 13-byte head, two current
 * arrays of one stored length, a 4-byte voltage length and two voltage arrays. ReadPointFile
 * streams records through ReadRecord and ReadArray into PointRecords. LoadPointFile reads the
 * whole file into the caller's buffer, and DecodeRecord turns each record into a Measurement,
 * removing baselines, aligning voltages and working out the current as it goes. Both paths pass
 * one optional SampleCounts from record to record: the first accepted record sets it, so every
 * later record must repeat its counts.
 */
#include "formats/PointFile.h"

#include "platform/BinaryFile.h"
#include "platform/ByteOrder.h"
#include "signal/SignalProcessing.h"
#include "survey/SurveyStore.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace orvex {

namespace {

// Head layout: current count at byte 0, voltage count at 4, a scramble flag byte at 8 and the
// current arrays' stored length at 9; AppendPointRecord writes the same 13 bytes.
constexpr int kRecordHeadBytes = 13;

// True when the stored length is within maxBytes and holds all count samples; the product is taken
// in 64 bits so a huge count cannot wrap. With maxBytes 6200, count 1500 and bytes 6000 fit, while
// bytes 5996 hold only 1499 samples and fail.
bool CountFits(int32_t count, int32_t bytes, int32_t maxBytes) {
    return count >= 0 && bytes >= 0 && bytes <= maxBytes && int64_t{count} * 4 <= bytes;
}

// What a record's head says of its arrays, when the program can hold them and they match the
// counts of the records before.
struct RecordHead {
    int32_t currentCount, voltageCount, currentBytes;
    bool scrambled;
};

std::optional<RecordHead> ParseRecordHead(const uint8_t* head,
                                          const std::optional<SampleCounts>& expected) {
    const RecordHead h{GetInt32(head), GetInt32(head + 4), GetInt32(head + 9), head[8] != 0};
    // At least kBaselineSamples voltage samples are required because the baseline is taken from
    // the last ten; the voltage arrays' stored length is not in the head and is checked after the
    // current arrays are read.
    if (!CountFits(h.currentCount, h.currentBytes, kMaxCurrentBytes) ||
        h.voltageCount < kBaselineSamples || int64_t{h.voltageCount} * 4 > kMaxVoltageBytes) {
        return std::nullopt;
    }
    // Once a record has been accepted its counts are in `expected`, so a record with other counts
    // is rejected rather than read.
    if (expected &&
        (expected->currentCount != h.currentCount || expected->voltageCount != h.voltageCount)) {
        return std::nullopt;
    }
    return h;
}

// Reads one stored array: `bytes` bytes, of which the first 4 * count are samples. On a
// little-endian machine the samples go straight into place.
bool ReadArray(BinaryFile& file, std::vector<uint8_t>& buffer, int32_t bytes, bool scrambled,
               const ScrambleTables& tables, std::vector<float>& out, int32_t count) {
    // CountFits has already shown bytes to be at least 4 * count, so the skip over the padding is
    // never negative.
    out.resize(static_cast<size_t>(count));
    const int64_t sampleBytes = int64_t{count} * 4;
    if constexpr (std::endian::native == std::endian::little) {
        if (!file.Read(out.data(), sampleBytes) || !file.Skip(bytes - sampleBytes)) {
            return false;
        }
        // Only the sample bytes are unscrambled here; the padding is skipped unread.
        if (scrambled) {
            Unscramble(tables, reinterpret_cast<uint8_t*>(out.data()),
                       static_cast<size_t>(sampleBytes));
        }
        return true;
    }
    // On other byte orders the whole stored array, padding included, goes into the shared buffer
    // and each float is decoded with GetFloat.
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

// Relies on at least kBaselineSamples samples, which ParseRecordHead ensures; with fewer, n -
// kBaselineSamples would wrap. The divisor 10.0f equals kBaselineSamples: ten last samples summing
// to 25.0 give a mean of 2.5, subtracted from every sample.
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
    // Reads follow the stored order (head, both current arrays, the voltage length, both voltage
    // arrays), and any failure leaves `expected` unchanged.
    if (!file.Read(head, kRecordHeadBytes)) {
        return false;
    }
    const std::optional<RecordHead> parsed = ParseRecordHead(head, expected);
    if (!parsed) {
        return false;
    }
    const auto [currentCount, voltageCount, currentBytes, scrambled] = *parsed;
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
    // Stored currents are in milliamperes; dividing by 1000 gives amperes, so 2500 becomes 2.5.
    for (auto* current : {&record.current1, &record.current2}) {
        for (float& x : *current) {
            x = x / 1000.0f;
        }
    }
    RemoveBaseline(record.voltage1);
    RemoveBaseline(record.voltage2);
    // Set only after the whole record is read, so the next record is checked against these counts.
    expected = SampleCounts{currentCount, voltageCount};
    return true;
}

// The samples of a stored array, each passed through `map` as it is read: an iterator that
// fills a vector in one pass, without first filling it with zeros.
template <class Map> class MappedSamples {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = float;
    using difference_type = std::ptrdiff_t;
    using pointer = const float*;
    using reference = float;

    // The iterator keeps a pointer to map, so the map must outlive it; the random-access tag lets
    // the vector measure the range with operator- and allocate once.
    MappedSamples(const uint8_t* at, const Map& map) : at_(at), map_(&map) {}
    // memcpy is used because at_ need not be 4-byte aligned: arrays follow the 13-byte head, so
    // they can start at odd offsets in the file's bytes.
    float operator*() const {
        if constexpr (std::endian::native == std::endian::little) {
            float x;
            std::memcpy(&x, at_, sizeof x);
            return (*map_)(x);
        }
        return (*map_)(GetFloat(at_));
    }
    MappedSamples& operator++() {
        at_ += 4;
        return *this;
    }
    MappedSamples operator++(int) {
        MappedSamples old = *this;
        at_ += 4;
        return old;
    }
    MappedSamples& operator--() {
        at_ -= 4;
        return *this;
    }
    MappedSamples& operator+=(difference_type n) {
        at_ += 4 * n;
        return *this;
    }
    MappedSamples& operator-=(difference_type n) {
        at_ -= 4 * n;
        return *this;
    }
    difference_type operator-(const MappedSamples& o) const { return (at_ - o.at_) / 4; }
    bool operator==(const MappedSamples& o) const { return at_ == o.at_; }
    bool operator!=(const MappedSamples& o) const { return at_ != o.at_; }

private:
    const uint8_t* at_;
    const Map* map_;
};

template <class Map>
void FillMapped(std::vector<float>& out, const uint8_t* samples, int32_t count, const Map& map) {
    out = std::vector<float>(MappedSamples<Map>(samples, map),
                             MappedSamples<Map>(samples + 4 * count, map));
}

float SampleAt(const uint8_t* samples, int64_t i) {
    return GetFloat(samples + 4 * i);
}

// The lowest sample from index kTailScan on, not-a-number left out (+infinity when none is left).
constexpr int32_t kTailScan = 1000;
// Eight independent running minimums let the compares of one step proceed apart; a not-a-number
// sample fails x < lane and so never enters. With count 1013 the main loop covers 1000 to 1007 and
// indices 1008 to 1012 fold into lane 0; a count of 1000 or less returns +infinity.
float TailMinimum(const uint8_t* samples, int32_t count) {
    constexpr int kLanes = 8;
    float lanes[kLanes];
    std::fill(lanes, lanes + kLanes, HUGE_VALF);
    int32_t i = kTailScan;
    for (; i + kLanes <= count; i += kLanes) {
        for (int k = 0; k < kLanes; ++k) {
            const float x = SampleAt(samples, i + k);
            lanes[k] = x < lanes[k] ? x : lanes[k];
        }
    }
    for (; i < count; ++i) {
        const float x = SampleAt(samples, i);
        lanes[0] = x < lanes[0] ? x : lanes[0];
    }
    float low = HUGE_VALF;
    for (const float x : lanes) {
        low = x < low ? x : low;
    }
    return low;
}

// Mirror of TailMinimum for the highest sample: -infinity when no sample from kTailScan on is a
// number.
float TailMaximum(const uint8_t* samples, int32_t count) {
    constexpr int kLanes = 8;
    float lanes[kLanes];
    std::fill(lanes, lanes + kLanes, -HUGE_VALF);
    int32_t i = kTailScan;
    for (; i + kLanes <= count; i += kLanes) {
        for (int k = 0; k < kLanes; ++k) {
            const float x = SampleAt(samples, i + k);
            lanes[k] = x > lanes[k] ? x : lanes[k];
        }
    }
    for (; i < count; ++i) {
        const float x = SampleAt(samples, i);
        lanes[0] = x > lanes[0] ? x : lanes[0];
    }
    float high = -HUGE_VALF;
    for (const float x : lanes) {
        high = x > high ? x : high;
    }
    return high;
}

// The baseline of a voltage array: the mean of its last kBaselineSamples samples, summed in order
// as RemoveBaseline does.
float Baseline(const uint8_t* samples, int32_t count) {
    float sum = 0.0f;
    for (int32_t i = count - kBaselineSamples; i < count; ++i) {
        sum += SampleAt(samples, i);
    }
    return sum / 10.0f;
}

// The two voltage arrays of a record, baseline removed and aligned. Subtracting a constant keeps
// the order of the samples, so the extremes AlignVoltages looks for are those of the raw samples
// less the baseline: one scan of the raw tail, then one pass that writes each sample's final
// value, (x - baseline) - offset, rounded twice as before.
void DecodeVoltages(const uint8_t* raw1, const uint8_t* raw2, int32_t count, int32_t zeroIndex,
                    Measurement& m) {
    const float mean1 = Baseline(raw1, count);
    const float mean2 = Baseline(raw2, count);
    // The probe, 500 samples past zeroIndex, is taken in 64 bits; an out-of-range probe sends the
    // record to the fallback below.
    const int64_t probe = int64_t{zeroIndex} + 500;
    if (std::isfinite(mean1) && std::isfinite(mean2) && probe >= 0 && probe < count) {
        const float a = SampleAt(raw1, probe) - mean1;
        const float b = SampleAt(raw2, probe) - mean2;
        const bool firstPositive = a > 0 && b < 0;
        // Only samples of opposite sign at the probe choose this path; equal signs, a zero or a
        // not-a-number take the fallback.
        if (firstPositive || (a < 0 && b > 0)) {
            const uint8_t* positive = firstPositive ? raw1 : raw2;
            const uint8_t* negative = firstPositive ? raw2 : raw1;
            const float meanPositive = firstPositive ? mean1 : mean2;
            const float meanNegative = firstPositive ? mean2 : mean1;
            // lo starts at the positive array's probe value and hi at the negative array's; each
            // is widened by that array's tail extreme less its baseline, then pulled in by
            // kOffsetMargin. Example: a = 3, b = -2 and a positive tail minimum of 1 give offset1
            // = 1 + kOffsetMargin, and offset2 = -2 - kOffsetMargin when the negative tail stays
            // below -2.
            float lo = firstPositive ? a : b;
            float hi = firstPositive ? b : a;
            const float tailLow = TailMinimum(positive, count) - meanPositive;
            const float tailHigh = TailMaximum(negative, count) - meanNegative;
            lo = tailLow < lo ? tailLow : lo;
            hi = tailHigh > hi ? tailHigh : hi;
            lo = lo + kOffsetMargin;
            hi = hi - kOffsetMargin;
            const float offset1 = firstPositive ? lo : hi;
            const float offset2 = firstPositive ? hi : lo;
            FillMapped(m.voltage1, raw1, count,
                       [mean1, offset1](float x) { return (x - mean1) - offset1; });
            FillMapped(m.voltage2, raw2, count,
                       [mean2, offset2](float x) { return (x - mean2) - offset2; });
            return;
        }
    }
    // No alignment, or a baseline that is not a number: as the record is read, then aligned.
    FillMapped(m.voltage1, raw1, count, [mean1](float x) { return x - mean1; });
    FillMapped(m.voltage2, raw2, count, [mean2](float x) { return x - mean2; });
    AlignVoltages(m.voltage1.data(), m.voltage2.data(), count, zeroIndex);
}

// The record at `at` in the file's bytes, decoded into a measurement; none when it is short or
// not one the program can hold (as ReadRecord). `at` moves past the record. Scrambled arrays are
// unscrambled in place.
std::unique_ptr<Measurement> DecodeRecord(uint8_t* bytes, size_t size, size_t& at,
                                          const ScrambleTables& tables,
                                          std::optional<SampleCounts>& expected,
                                          int32_t zeroIndex) {
    // take hands out the next length bytes and advances at, or gives null when fewer remain;
    // comparing with size - at cannot wrap because at never passes size.
    auto take = [&](size_t length) -> uint8_t* {
        if (length > size - at) {
            return nullptr;
        }
        uint8_t* start = bytes + at;
        at += length;
        return start;
    };
    const uint8_t* head = take(kRecordHeadBytes);
    if (!head) {
        return nullptr;
    }
    const std::optional<RecordHead> parsed = ParseRecordHead(head, expected);
    if (!parsed) {
        return nullptr;
    }
    const auto [currentCount, voltageCount, currentBytes, scrambled] = *parsed;
    // Each take runs only after the one before it succeeded, so a short file stops at the first
    // array that does not fit.
    uint8_t* current1 = take(static_cast<size_t>(currentBytes));
    uint8_t* current2 = current1 ? take(static_cast<size_t>(currentBytes)) : nullptr;
    const uint8_t* voltageHead = current2 ? take(4) : nullptr;
    if (!voltageHead) {
        return nullptr;
    }
    // The length is cast to size_t only after CountFits has shown it non-negative and within
    // kMaxVoltageBytes.
    const int32_t voltageBytes = GetInt32(voltageHead);
    if (!CountFits(voltageCount, voltageBytes, kMaxVoltageBytes)) {
        return nullptr;
    }
    uint8_t* voltage1 = take(static_cast<size_t>(voltageBytes));
    uint8_t* voltage2 = voltage1 ? take(static_cast<size_t>(voltageBytes)) : nullptr;
    if (!voltage2) {
        return nullptr;
    }
    // Only the sample bytes are unscrambled, in place in the caller's buffer, so afterwards the
    // buffer holds plain samples.
    if (scrambled) {
        for (uint8_t* array : {current1, current2}) {
            Unscramble(tables, array, static_cast<size_t>(currentCount) * 4);
        }
        for (uint8_t* array : {voltage1, voltage2}) {
            Unscramble(tables, array, static_cast<size_t>(voltageCount) * 4);
        }
    }
    auto m = std::make_unique<Measurement>();
    m->currentCount = currentCount;
    m->voltageCount = voltageCount;
    // The same division by 1000 as ReadRecord, so both paths give the same amperes.
    const auto toAmperes = [](float x) { return x / 1000.0f; };
    FillMapped(m->current1, current1, currentCount, toAmperes);
    FillMapped(m->current2, current2, currentCount, toAmperes);
    DecodeVoltages(voltage1, voltage2, voltageCount, zeroIndex, *m);
    m->currentAmplitude = CurrentAmplitude(m->current1.data(), m->current2.data(), currentCount);
    expected = SampleCounts{currentCount, voltageCount};
    return m;
}

// Writes count values times factor, zero-pads to StoredArrayBytes(count), then runs Unscramble
// over the whole stored array, padding included, when tables are given. With count 5 the 20 sample
// bytes gain 4 zero bytes.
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

// lineNumber 12 and pointNumber 7 give "0012_0007.dat"; wider numbers print in full, and 32 bytes
// hold even two negative int32 values.
std::string PointFileName(int32_t lineNumber, int32_t pointNumber) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d_%04d.dat", lineNumber, pointNumber);
    return name;
}

// Rounds 4 * count up to a multiple of 8: count 5 gives 20, stored as 24; count 6 gives 24
// exactly.
int32_t StoredArrayBytes(int32_t count) {
    return (4 * count + 7) / 8 * 8;
}

// expected is taken by value, so counts learned from the file stay here; when Damaged is returned,
// the records before the bad one have already gone to onRecord.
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

LoadedPointFile LoadPointFile(const std::filesystem::path& path, int32_t recordCount,
                              const ScrambleTables& tables, std::optional<SampleCounts> expected,
                              int32_t zeroIndex, std::vector<uint8_t>& buffer) {
    LoadedPointFile loaded;
    BinaryFile file(path);
    if (!file.IsOpen()) {
        return loaded;
    }
    const auto size = static_cast<size_t>(file.Size());
    // The buffer only grows, so a caller reusing it across files allocates only for the largest.
    if (buffer.size() < size) {
        buffer.resize(size);
    }
    // A file that shrank since its size was taken ends where its bytes do.
    size_t got = size;
    if (!file.Read(buffer.data(), static_cast<int64_t>(size))) {
        got = static_cast<size_t>(file.Position());
    }
    // Complete stands until a record fails; the measurements decoded before that failure are kept.
    loaded.status = PointFileStatus::Complete;
    size_t at = 0;
    for (int32_t index = 1; index <= recordCount; ++index) {
        std::unique_ptr<Measurement> m =
            DecodeRecord(buffer.data(), got, at, tables, expected, zeroIndex);
        if (!m) {
            loaded.status = PointFileStatus::Damaged;
            break;
        }
        m->index = index;
        loaded.measurements.push_back(std::move(m));
    }
    return loaded;
}

// The 17 reserved bytes are the 13-byte head and the 4-byte voltage length; the flag byte is 1
// exactly when tables are given, as ParseRecordHead reads it.
void AppendPointRecord(std::vector<uint8_t>& out, const Measurement& m,
                       const ScrambleTables* tables) {
    const int32_t currentBytes = StoredArrayBytes(m.currentCount);
    const int32_t voltageBytes = StoredArrayBytes(m.voltageCount);
    out.reserve(out.size() + 17 + 2 * size_t(currentBytes) + 2 * size_t(voltageBytes));
    PutInt32(out, m.currentCount);
    PutInt32(out, m.voltageCount);
    out.push_back(tables ? 1 : 0);
    PutInt32(out, currentBytes);
    // Amperes times 1000 give the stored milliamperes; voltages are written unscaled.
    AppendArray(out, m.current1, m.currentCount, 1000.0f, tables);
    AppendArray(out, m.current2, m.currentCount, 1000.0f, tables);
    PutInt32(out, voltageBytes);
    AppendArray(out, m.voltage1, m.voltageCount, 1.0f, tables);
    AppendArray(out, m.voltage2, m.voltageCount, 1.0f, tables);
}

// Each record goes out with a zero flag byte and unscrambled arrays.
std::vector<uint8_t> PointFileBytes(const SurveyPoint& point) {
    std::vector<uint8_t> out;
    for (const auto& m : point.measurements) {
        AppendPointRecord(out, *m, nullptr);
    }
    return out;
}

} // namespace orvex
