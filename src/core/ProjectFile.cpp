/*
 * Reads and builds project files: a header of magic bytes, a body offset, a creation time and two
 * scramble tables, followed by a body listing lines and their points. ReadProjectHeader leaves the
 * file positioned at the body when there is one. ProjectFileForSave either writes a fresh header
 * before the body or writes the body into an existing file at its recorded offset.
 */
#include "ProjectFile.h"

#include "BinaryFile.h"
#include "ByteOrder.h"
#include "SurveyStore.h"

#include <algorithm>
#include <cstring>

namespace orvex {

HeaderStatus ReadProjectHeader(BinaryFile& file, ProjectHeader& header) {
    char magic[4];
    if (!file.Read(magic, 4) || std::memcmp(magic, kProjectMagic, 4) != 0) {
        return HeaderStatus::WrongMagic;
    }
    header.dataOffset = file.ReadInt32().value_or(0);
    ScrambleTables tables;
    // Tables that cannot be read leave header.tables as the caller set them, and the status is
    // still Ok.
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
    // A body needs at least one byte past the offset; e.g. offset 64 in a 64-byte file means there
    // is none.
    return header.dataOffset >= 0 && file.Size() > header.dataOffset;
}

std::vector<uint8_t> ProjectHeaderBytes(const SystemTime& t, const ScrambleTables& tables) {
    std::vector<uint8_t> out(kProjectMagic, kProjectMagic + 4);
    // The body offset written is kProjectHeaderBytes, and ProjectFileForSave appends the body
    // right after these header bytes.
    PutInt32(out, kProjectHeaderBytes);
    for (uint16_t field :
         {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds}) {
        PutUInt16(out, field);
    }
    out.insert(out.end(), tables.table1.begin(), tables.table1.end());
    out.insert(out.end(), tables.table2.begin(), tables.table2.end());
    return out;
}

// Each line is written as its number and point count, then each point as seven int32 fields in
// this order. The loader reads these back as the point number followed by the six fields of its
// entry.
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

std::vector<uint8_t> ProjectFileForSave(const std::optional<std::vector<uint8_t>>& oldFile,
                                        const SystemTime& createdTime, const ScrambleTables& tables,
                                        const SurveyStore& store) {
    const std::vector<uint8_t> body = ProjectBodyBytes(store);
    // The old file is reused only when it starts with the magic and records an offset between the
    // header size and its own size.
    const bool usable = oldFile && oldFile->size() >= kProjectHeaderBytes &&
                        std::memcmp(oldFile->data(), kProjectMagic, 4) == 0 &&
                        GetInt32(oldFile->data() + 4) >= kProjectHeaderBytes &&
                        GetInt32(oldFile->data() + 4) <= static_cast<int64_t>(oldFile->size());
    if (!usable) {
        std::vector<uint8_t> out = ProjectHeaderBytes(createdTime, tables);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
    std::vector<uint8_t> out = *oldFile;
    const size_t offset = static_cast<size_t>(GetInt32(out.data() + 4));
    // The new body overwrites the old one at its offset, and the vector grows only if the new body
    // is longer. E.g. a 500-byte file with offset 100 and a 300-byte body stays 500 bytes long,
    // with bytes 400 to 499 unchanged.
    out.resize(std::max(out.size(), offset + body.size()));
    std::copy(body.begin(), body.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
    return out;
}

} // namespace orvex
