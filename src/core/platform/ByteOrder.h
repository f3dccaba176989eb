/*
 * Encodes and decodes 16- and 32-bit integers and floats as little-endian bytes by shifting, so
 * the result does not depend on the host. The getters read from a raw pointer that must hold four
 * bytes. The Put functions append to a vector, and SetInt32 overwrites in place. Floats travel as
 * their bit pattern, copied with memcpy through a uint32.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace orvex {

// Little-endian fields of the instrument's files, independent of the host's byte order.
inline int32_t GetInt32(const uint8_t* p) {
    // For the bytes 01 02 03 04 this gives 0x04030201.
    const uint32_t u =
        uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    return static_cast<int32_t>(u);
}

inline void PutUInt16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void PutInt32(std::vector<uint8_t>& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(u >> shift));
    }
}

inline void SetInt32(uint8_t* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(u >> (8 * i));
    }
}

inline float GetFloat(const uint8_t* p) {
    const auto u = static_cast<uint32_t>(GetInt32(p));
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

inline void PutFloat(std::vector<uint8_t>& out, float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    PutInt32(out, static_cast<int32_t>(u));
}

} // namespace orvex
