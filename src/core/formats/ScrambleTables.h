#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvex {

// The two 8-byte tables of a project file header; their XOR is the key of scrambled records.
struct ScrambleTables {
    std::array<uint8_t, 8> table1{0x3A, 0x91, 0x5C, 0xE7, 0x12, 0x6B, 0xD4, 0x08};
    std::array<uint8_t, 8> table2{0xC5, 0x2E, 0x77, 0x40, 0xB9, 0x03, 0x8F, 0x66};

    uint8_t KeyByte(size_t k) const { return table1[k % 8] ^ table2[k % 8]; }
    bool operator==(const ScrambleTables& o) const {
        return table1 == o.table1 && table2 == o.table2;
    }
};

// Scrambling and unscrambling are the same XOR with the key repeating along the array.
inline void Unscramble(const ScrambleTables& tables, uint8_t* bytes, size_t length) {
    uint8_t key[8];
    for (size_t j = 0; j < 8; ++j) {
        key[j] = tables.KeyByte(j);
    }
    for (size_t k = 0; k < length; ++k) {
        bytes[k] ^= key[k % 8];
    }
}

} // namespace orvex
