/*
 * Appends little-endian integers, float bit patterns, text and raw bytes to one growing buffer,
 * each call returning the builder so fields chain in file order; xorFrom then scrambles a tail of
 * what has been built.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace orvex::test {

// Builds little-endian file bytes field by field, the way a layout table lists them.
class Bytes {
public:
    // Emits the low byte first: 0x01020304 becomes 04 03 02 01.
    Bytes& i32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) {
            data.push_back(static_cast<uint8_t>(u >> (8 * i)));
        }
        return *this;
    }
    Bytes& u16(uint16_t v) {
        data.push_back(static_cast<uint8_t>(v & 0xFF));
        data.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    Bytes& u8(uint8_t v) {
        data.push_back(v);
        return *this;
    }
    Bytes& f32(float f) {
        uint32_t u;
        // Copies the float's bit pattern, not its value, so 1.0f goes out as 0x3F800000.
        std::memcpy(&u, &f, 4);
        return i32(static_cast<int32_t>(u));
    }
    Bytes& floats(const std::vector<float>& values, size_t storedBytes) {
        const size_t start = data.size();
        for (float v : values) {
            f32(v);
        }
        // Pads with zeros or cuts to exactly storedBytes: five floats (20 bytes) with storedBytes
        // 24 gain four zero bytes.
        data.resize(start + storedBytes, 0);
        return *this;
    }
    Bytes& text(const std::string& s) {
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& b) {
        data.insert(data.end(), b.begin(), b.end());
        return *this;
    }
    // XORs the bytes from `start` on with the repeating 8-byte key.
    Bytes& xorFrom(size_t start, const uint8_t key[8]) {
        for (size_t k = start; k < data.size(); ++k) {
            data[k] ^= key[(k - start) % 8];
        }
        return *this;
    }
    size_t size() const { return data.size(); }

    std::vector<uint8_t> data;
};

} // namespace orvex::test
