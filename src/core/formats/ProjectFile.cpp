/*
 * Reads and writes project files: a 40-byte header (4-byte magic, the int32 dataOffset, eight
 * 16-bit time fields, then the two 8-byte tables at byte 24) and a body listing the store's lines
 * and points. A save builds the body with ProjectBodyBytes. When the old file has a usable header,
 * it streams the old bytes before dataOffset, writes the new body there and copies the old bytes
 * past the new body's end; otherwise it writes a fresh header before the body.
 */
#include "formats/ProjectFile.h"

#include "platform/BinaryFile.h"
#include "platform/ByteOrder.h"
#include "survey/SurveyStore.h"

#include <algorithm>
#include <cstring>

namespace orvex {

HeaderStatus ReadProjectHeader(BinaryFile& file, ProjectHeader& header) {
    char magic[4];
    if (!file.Read(magic, 4) || std::memcmp(magic, kProjectMagic, 4) != 0) {
        return HeaderStatus::WrongMagic;
    }
    // A missing offset reads as 0.
    header.dataOffset = file.ReadInt32().value_or(0);
    ScrambleTables tables;
    // The tables replace the caller's only when both were read.
    if (file.Seek(kTablesOffset) && file.Read(tables.table1.data(), 8) &&
        file.Read(tables.table2.data(), 8)) {
        header.tables = tables;
    }
    if (HasBody(file, header)) {
        file.Seek(header.dataOffset);
    }
    return HeaderStatus::Ok;
}

bool HasBody(const BinaryFile& file, const ProjectHeader& header) {
    return header.dataOffset >= 0 && file.Size() > header.dataOffset;
}

std::vector<uint8_t> ProjectHeaderBytes(const SystemTime& t, const ScrambleTables& tables) {
    std::vector<uint8_t> out(kProjectMagic, kProjectMagic + 4);
    PutInt32(out, kProjectHeaderBytes);
    for (uint16_t field :
         {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds}) {
        PutUInt16(out, field);
    }
    out.insert(out.end(), tables.table1.begin(), tables.table1.end());
    out.insert(out.end(), tables.table2.begin(), tables.table2.end());
    return out;
}

// Body layout: the line count, then for each line its number and point count followed by seven
// int32 fields per point, in PointEntry's order.
std::vector<uint8_t> ProjectBodyBytes(const SurveyStore& store) {
    std::vector<uint8_t> out;
    PutInt32(out, store.lineCount());
    for (const auto& line : store.lines) {
        PutInt32(out, line->lineNumber);
        PutInt32(out, line->pointCount());
        for (const auto& p : line->points) {
            for (int32_t field :
                 {p->pointNumber, p->measurementCount(), p->sampleInterval, p->zeroIndex,
                  p->currentOffset, p->currentLength, p->recordLength}) {
                PutInt32(out, field);
            }
        }
    }
    return out;
}

namespace {

// Copies `length` bytes from the old file's current position, a block at a time.
bool CopyBytes(BinaryFile& from, int64_t length, std::FILE* to) {
    // Blocks are at most 1 MiB and never larger than length.
    std::vector<uint8_t> block(static_cast<size_t>(std::min<int64_t>(length, 1 << 20)));
    while (length > 0) {
        const int64_t n = std::min<int64_t>(length, static_cast<int64_t>(block.size()));
        if (!from.Read(block.data(), n) ||
            std::fwrite(block.data(), 1, static_cast<size_t>(n), to) != static_cast<size_t>(n)) {
            return false;
        }
        length -= n;
    }
    return true;
}

bool Put(const std::vector<uint8_t>& bytes, std::FILE* to) {
    return std::fwrite(bytes.data(), 1, bytes.size(), to) == bytes.size();
}

} // namespace

bool WriteProjectFileForSave(std::FILE* out, const std::filesystem::path& oldFile,
                             const SystemTime& createdTime, const ScrambleTables& tables,
                             const SurveyStore& store) {
    const std::vector<uint8_t> body = ProjectBodyBytes(store);
    BinaryFile old(oldFile);
    char magic[4];
    const bool usable = old.IsOpen() && old.Size() >= kProjectHeaderBytes && old.Read(magic, 4) &&
                        std::memcmp(magic, kProjectMagic, 4) == 0;
    // -1 marks an unusable old file and, like an offset outside 40 to the old size, leads to a
    // fresh header.
    const int64_t offset = usable ? old.ReadInt32().value_or(-1) : -1;
    if (offset < kProjectHeaderBytes || offset > old.Size()) {
        return Put(ProjectHeaderBytes(createdTime, tables), out) && Put(body, out);
    }
    // Streamed, so that however large the old file is the save holds one block of it.
    const int64_t tail = offset + static_cast<int64_t>(body.size());
    return old.Seek(0) && CopyBytes(old, offset, out) && Put(body, out) &&
           (old.Size() <= tail || (old.Seek(tail) && CopyBytes(old, old.Size() - tail, out)));
}

} // namespace orvex
