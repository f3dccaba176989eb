/*
 * Computes time gates for a line's decay curves and keeps their values in a per-line cache file.
 * ComputeLineGates checks the settings against the shortest curve, and ComputeGateTimes spaces
 * count + 1 times geometrically. ComputeGateValues then samples each curve at those times, forces
 * the values to decay, smooths the small ones and drops the extra time's value. SaveGateCache
 * writes settings and rows, optionally followed by point numbers; LoadGateCacheForPoints matches
 * rows by those numbers when present, and by order otherwise.
 */
#include "gates/TimeGates.h"

#include "platform/BinaryFile.h"
#include "platform/ByteOrder.h"
#include "platform/FileBytes.h"
#include "survey/SurveyStore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvex {

std::vector<int32_t> ComputeGateTimes(GateSettings& s, int32_t sampleInterval,
                                      int64_t lastSampleTime) {
    const int64_t m = lastSampleTime;
    if (s.end >= m) {
        s.end = static_cast<int32_t>(m);
    }
    // Needs count >= 2 and start > 0, which ComputeLineGates checks first. Example: start 1000,
    // end 10000, count 3 gives r = sqrt(10), so times 1000, 3162 and about 10000, then the extra
    // 31622.
    const double r = std::exp(std::log(static_cast<double>(s.end) / s.start) / (s.count - 1));
    std::vector<int32_t> times(static_cast<size_t>(s.count) + 1);
    for (int32_t i = 0; i <= s.count; ++i) {
        const double t = std::exp(i * std::log(r)) * s.start;
        times[i] = t < 2147483647.0 ? static_cast<int32_t>(t) : INT32_MAX;
    }
    int32_t& extra = times.back();
    if (extra >= m) {
        // An extra time at or past the last sample is moved one interval below the last whole
        // multiple of the interval, so it is read inside every curve; m = 50000 and interval 40
        // give 49960.
        extra = static_cast<int32_t>(m - m % sampleInterval - sampleInterval);
    }
    return times;
}

int64_t GateSampleIndex(int32_t gateTime, int32_t zeroIndex, int32_t sampleInterval, int64_t last) {
    const float q = static_cast<float>(gateTime) / static_cast<float>(sampleInterval);
    // Adding 0.5 before the truncating cast rounds to the nearest sample for non-negative sums:
    // gate 1030 us, interval 40, zero index 10 give 25.75 + 0.5 + 10 = 36.25, so sample 36.
    const auto k = static_cast<int64_t>(static_cast<double>(q) + 0.5 + zeroIndex);
    return std::clamp<int64_t>(k, 0, last);
}

std::vector<float> ComputeGateValues(const std::vector<float>& curve, int32_t zeroIndex,
                                     const std::vector<int32_t>& gateTimes, int32_t sampleInterval,
                                     std::vector<double>* valueTimes) {
    // n is the gate count; the value at gateTimes[n] only serves as a right neighbour. The curve
    // must not be empty, or last is -1.
    const size_t n = gateTimes.size() - 1;
    const auto last = static_cast<int64_t>(curve.size()) - 1;
    std::vector<float> v(n + 1);
    // The logarithms of the times the values stand for, followed through every averaging.
    std::vector<double> lt(valueTimes ? n + 1 : 0);
    for (size_t j = 0; j <= n; ++j) {
        const int64_t k = GateSampleIndex(gateTimes[j], zeroIndex, sampleInterval, last);
        v[j] = curve[static_cast<size_t>(k)];
        if (valueTimes) {
            const double t = static_cast<double>((k - zeroIndex) * int64_t{sampleInterval});
            lt[j] = std::log(t > 0 ? t : 0.5 * sampleInterval);
        }
    }
    // A rise is first replaced by the geometric mean of its neighbours, v[j - 1] already corrected
    // and v[j + 1] still raw, and only then capped. 100, 120, 150 give sqrt(15000) ≈ 122.5, still
    // above 100, so 100; 100, 120, 80 keep 89.4.
    for (size_t j = 1; j < n; ++j) {
        if (v[j] > v[j - 1]) {
            v[j] = static_cast<float>(
                std::exp(0.5 * std::log(double{v[j + 1]}) + 0.5 * std::log(double{v[j - 1]})));
            if (valueTimes) {
                lt[j] = 0.5 * (lt[j + 1] + lt[j - 1]);
            }
            if (v[j] > v[j - 1]) {
                v[j] = v[j - 1];
                if (valueTimes) {
                    lt[j] = lt[j - 1];
                }
            }
        }
    }
    // The extra value has no right neighbour, so it is only capped.
    if (v[n] > v[n - 1]) {
        v[n] = v[n - 1];
        if (valueTimes) {
            lt[n] = lt[n - 1];
        }
    }
    // Left to right, so each mean of three uses the already smoothed value before it; the log
    // times take the same average.
    for (size_t j = 1; j < n; ++j) {
        if (v[j] < 20.0f) {
            v[j] = static_cast<float>(std::exp(
                (std::log(double{v[j - 1]}) + std::log(double{v[j]}) + std::log(double{v[j + 1]})) /
                3.0));
            if (valueTimes) {
                lt[j] = (lt[j - 1] + lt[j] + lt[j + 1]) / 3.0;
            }
        }
    }
    v.resize(n);
    if (valueTimes) {
        valueTimes->resize(n);
        for (size_t j = 0; j < n; ++j) {
            (*valueTimes)[j] = std::exp(lt[j]);
        }
    }
    return v;
}

GateProblem ComputeLineGates(const std::vector<std::vector<float>>& curves,
                             const std::vector<int32_t>& zeroIndices, int32_t sampleInterval,
                             const GateSettings& wanted, LineGates& out) {
    // The last sample's time after the zero in the shortest curve: 300 samples, zero index 20,
    // interval 40 give 279 * 40 = 11160. Empty curves do not count.
    int64_t last = INT64_MAX;
    for (size_t p = 0; p < curves.size(); ++p) {
        if (!curves[p].empty()) {
            const auto samples = static_cast<int64_t>(curves[p].size());
            last = std::min(last, (samples - 1 - zeroIndices[p]) * sampleInterval);
        }
    }
    // Checked first, so a line without curves reports NoCurves whatever the settings.
    if (last == INT64_MAX || sampleInterval <= 0 || last <= 0) {
        return GateProblem::NoCurves;
    }
    GateSettings s = wanted;
    if (s.count < 2 || s.count > kMaxGateCount) {
        return GateProblem::CountOutOfRange;
    }
    if (s.start <= 0) {
        return GateProblem::StartNotPositive;
    }
    if (s.start >= std::min<int64_t>(s.end, last)) {
        return GateProblem::StartNotBelowEnd;
    }
    out.times = ComputeGateTimes(s, sampleInterval, last);
    out.settings = s;
    out.values.assign(curves.size(), {});
    for (size_t p = 0; p < curves.size(); ++p) {
        if (!curves[p].empty()) {
            out.values[p] = ComputeGateValues(curves[p], zeroIndices[p], out.times, sampleInterval);
        }
    }
    return GateProblem::None;
}

std::filesystem::path GateCachePath(const std::filesystem::path& dataFolder, int32_t lineNumber) {
    char name[32];
    std::snprintf(name, sizeof name, "_L%04d.ht", lineNumber);
    return dataFolder / name;
}

namespace {
constexpr uint8_t kPointNumbersMark[4] = {'P', 'T', 'N', 'O'};
} // namespace

bool SaveGateCache(const std::filesystem::path& file, const GateSettings& settings,
                   const std::vector<std::vector<float>>& gateValues,
                   const std::vector<int32_t>& pointNumbers) {
    std::vector<uint8_t> bytes;
    PutInt32(bytes, settings.start);
    PutInt32(bytes, settings.end);
    PutInt32(bytes, settings.count);
    for (const auto& point : gateValues) {
        for (int32_t j = 0; j < settings.count; ++j) {
            // Short rows are padded with 0.0f and long ones cut, so every row has count floats,
            // and a point without a curve stores zeros.
            PutFloat(bytes, j < static_cast<int32_t>(point.size()) ? point[j] : 0.0f);
        }
    }
    if (!pointNumbers.empty() && pointNumbers.size() == gateValues.size()) {
        for (int32_t number : pointNumbers) {
            PutInt32(bytes, number);
        }
        PutInt32(bytes, static_cast<int32_t>(pointNumbers.size()));
        bytes.insert(bytes.end(), std::begin(kPointNumbersMark), std::end(kPointNumbersMark));
    }
    return WriteFileDurably(file, bytes);
}

std::optional<std::vector<std::vector<float>>>
LoadGateCache(const std::filesystem::path& file, const GateSettings& settings, int32_t pointCount) {
    BinaryFile f(file);
    const auto start = f.ReadInt32();
    const auto end = f.ReadInt32();
    const auto count = f.ReadInt32();
    // A failed or differing header, a count outside 1..kMaxGateCount, or too few bytes for
    // pointCount rows gives none; bytes after the rows, such as point numbers, are ignored.
    if (!start || !end || !count || *start != settings.start || *end != settings.end ||
        *count != settings.count || settings.count < 1 || settings.count > kMaxGateCount ||
        pointCount < 0 || f.Remaining() < int64_t{4} * pointCount * settings.count) {
        return std::nullopt;
    }
    std::vector<std::vector<float>> values(static_cast<size_t>(pointCount));
    std::vector<uint8_t> row(4 * static_cast<size_t>(settings.count));
    for (auto& point : values) {
        f.Read(row.data(), static_cast<int64_t>(row.size()));
        point.resize(static_cast<size_t>(settings.count));
        for (int32_t j = 0; j < settings.count; ++j) {
            point[j] = GetFloat(row.data() + 4 * j);
        }
    }
    return values;
}

std::optional<std::vector<std::vector<float>>>
LoadGateCacheForPoints(const std::filesystem::path& file, const GateSettings& settings,
                       const std::vector<int32_t>& pointNumbers) {
    const auto byOrder = [&] {
        return LoadGateCache(file, settings, static_cast<int32_t>(pointNumbers.size()));
    };
    if (settings.count < 1 || settings.count > kMaxGateCount) {
        return byOrder();
    }
    // Bounded above, so that rows x row below stays far inside 64 bits for any count of rows.
    const int64_t header = 12, row = 4 * int64_t{settings.count};
    BinaryFile f(file);
    uint8_t tail[8];
    if (f.Size() < header + 8 || !f.Seek(f.Size() - 8) || !f.Read(tail, 8) ||
        !std::equal(std::begin(kPointNumbersMark), std::end(kPointNumbersMark), tail + 4)) {
        return byOrder();
    }
    const int32_t rows = GetInt32(tail);
    // The size must match the numbered layout exactly: count 24 and 3 rows give 12 + 3 * (96 + 4)
    // + 8 = 320 bytes. Anything else is read by order.
    if (rows < 0 || f.Size() != header + int64_t{rows} * (row + 4) + 8) {
        return byOrder();
    }
    const auto all = LoadGateCache(file, settings, rows);
    std::vector<uint8_t> numbers(4 * static_cast<size_t>(rows));
    // Once the file is known to carry numbers, a failure here gives none rather than a read by
    // order.
    if (!all || !f.Seek(header + int64_t{rows} * row) ||
        !f.Read(numbers.data(), static_cast<int64_t>(numbers.size()))) {
        return std::nullopt;
    }
    std::vector<std::vector<float>> values(pointNumbers.size());
    // Each point with a row's number takes that row, and a later row with the same number
    // overwrites an earlier one. Points matching no row stay empty, and OpenLineGates then keeps
    // their computed values.
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t number = GetInt32(numbers.data() + 4 * static_cast<size_t>(r));
        for (size_t p = 0; p < pointNumbers.size(); ++p) {
            if (pointNumbers[p] == number) {
                values[p] = (*all)[static_cast<size_t>(r)];
            }
        }
    }
    return values;
}

void DeleteGateCaches(const std::filesystem::path& dataFolder, const SurveyStore& store) {
    for (const auto& line : store.lines) {
        // The error_code overload keeps a missing file or failed removal from throwing, so the
        // remaining lines are still tried.
        std::error_code ec;
        std::filesystem::remove(GateCachePath(dataFolder, line->lineNumber), ec);
    }
}

} // namespace orvex
