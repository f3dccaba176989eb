#pragma once

#include "Bytes.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace orvex::test {

// A point data record as the instrument stores it: currents in mA, voltages in uV.
struct Record {
    std::vector<float> c1, c2, v1, v2; // as stored: mA and uV
    // Stored fields; by default the counts of the arrays and 4 * count rounded up to 8.
    std::optional<int32_t> currentBytes, voltageBytes, currentCount, voltageCount;
};

inline int32_t Padded(size_t count) {
    return static_cast<int32_t>((4 * count + 7) / 8 * 8);
}

// One record laid out field by field; scrambled with `key` when given.
inline void Append(Bytes& b, const Record& r, const uint8_t* key = nullptr) {
    const int32_t cb = r.currentBytes.value_or(Padded(r.c1.size()));
    const int32_t vb = r.voltageBytes.value_or(Padded(r.v1.size()));
    b.i32(r.currentCount.value_or(static_cast<int32_t>(r.c1.size())));
    b.i32(r.voltageCount.value_or(static_cast<int32_t>(r.v1.size())));
    b.u8(key ? 0x5A : 0).i32(cb);
    for (const auto* a : {&r.c1, &r.c2}) {
        const size_t start = b.size();
        b.floats(*a, static_cast<size_t>(std::max(cb, 0)));
        if (key) {
            b.xorFrom(start, key);
        }
    }
    b.i32(vb);
    for (const auto* a : {&r.v1, &r.v2}) {
        const size_t start = b.size();
        b.floats(*a, static_cast<size_t>(std::max(vb, 0)));
        if (key) {
            b.xorFrom(start, key);
        }
    }
}

inline Record MakeRecord(float scale) {
    Record r;
    for (int i = 0; i < 5; ++i) {
        r.c1.push_back(scale * (1000.0f + 7.0f * i));
        r.c2.push_back(-scale * (990.0f + 3.0f * i));
    }
    for (int i = 0; i < 13; ++i) {
        r.v1.push_back(scale * (100.0f / (i + 1) + 0.25f));
        r.v2.push_back(-scale * (90.0f / (i + 1)) + 0.5f);
    }
    return r;
}

// A point entry of a project file body.
struct Entry {
    int32_t point = 1;
    int32_t records = 1;
    int32_t sampleInterval = 10, zeroIndex = 0, currentOffset = 0, currentLength = 5,
            recordLength = 13;
};

struct LineEntry {
    int32_t line = 1;
    std::vector<Entry> points;
};

// Header: magic, dataOffset, createdTime, the two tables.
inline Bytes ProjectHeader(const uint8_t table1[8] = nullptr, const uint8_t table2[8] = nullptr,
                           int32_t dataOffset = 40) {
    Bytes b;
    b.text("VRLK").i32(dataOffset);
    for (uint16_t f : {2026, 12, 6, 12, 9, 30, 15, 250}) {
        b.u16(f);
    }
    for (int j = 0; j < 8; ++j) {
        b.u8(table1 ? table1[j] : 0);
    }
    for (int j = 0; j < 8; ++j) {
        b.u8(table2 ? table2[j] : 0);
    }
    return b;
}

inline Bytes& AppendBody(Bytes& b, const std::vector<LineEntry>& lines) {
    b.i32(static_cast<int32_t>(lines.size()));
    for (const auto& l : lines) {
        b.i32(l.line).i32(static_cast<int32_t>(l.points.size()));
        for (const auto& p : l.points) {
            b.i32(p.point).i32(p.records).i32(p.sampleInterval).i32(p.zeroIndex);
            b.i32(p.currentOffset).i32(p.currentLength).i32(p.recordLength);
        }
    }
    return b;
}

} // namespace orvex::test
