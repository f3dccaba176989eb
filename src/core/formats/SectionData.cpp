/*
 * Reads section data files of "x y z" rows into points. ReadSectionData refuses a folder or an
 * oversized file, reads the bytes and hands them to ParseSectionData. ParseSectionData splits the
 * text on LF and reads three numbers per line. It stops at the first bad line with a message that
 * carries the line's number and its shortened text.
 */
#include "formats/SectionData.h"

#include "platform/FileBytes.h"
#include "services/Messages.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace orvex {

namespace {

bool Blank(char c) {
    // '\r' counts as a blank, so a CR LF line end leaves only trailing blank space behind.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The next field of the line, advancing past it; empty at the end of the line.
std::string_view NextField(std::string_view& line) {
    size_t start = 0;
    while (start < line.size() && Blank(line[start])) {
        ++start;
    }
    size_t end = start;
    while (end < line.size() && !Blank(line[end])) {
        ++end;
    }
    const std::string_view field = line.substr(start, end - start);
    line.remove_prefix(end);
    return field;
}

bool FiniteNumber(std::string_view field, double& value) {
    // from_chars refuses a leading '+', so a single one is dropped. "+-1" and "++1" keep theirs
    // and stay rejected. isfinite turns away "inf" and "nan", which from_chars accepts.
    if (field.size() > 1 && field.front() == '+' && field[1] != '-' && field[1] != '+') {
        field.remove_prefix(1);
    }
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    return ec == std::errc() && end == field.data() + field.size() && std::isfinite(value);
}

// Trailing blanks, including '\r', are trimmed before the line is cut to 60 characters plus "...".
std::string Shown(std::string_view line) {
    constexpr size_t kShown = 60;
    while (!line.empty() && Blank(line.back())) {
        line.remove_suffix(1);
    }
    return line.size() > kShown ? std::string(line.substr(0, kShown)) + "..." : std::string(line);
}

} // namespace

SectionDataRead ParseSectionData(std::string_view text) {
    SectionDataRead r;
    // Skips a UTF-8 byte order mark.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    int64_t number = 0;
    while (!text.empty()) {
        // Every line is counted, blank ones included, so the reported number matches the file.
        ++number;
        const size_t lf = text.find('\n');
        const std::string_view line = text.substr(0, lf);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);

        std::string_view rest = line;
        const std::string_view first = NextField(rest);
        // Fields after the third are ignored.
        if (first.empty()) {
            continue;
        }
        DataPoint p;
        if (!FiniteNumber(first, p.x) || !FiniteNumber(NextField(rest), p.y) ||
            !FiniteNumber(NextField(rest), p.z)) {
            // The points are cleared so that a partly read file is never used.
            r.points.clear();
            r.badLine = number;
            char lead[96];
            std::snprintf(lead, sizeof lead, text::kBadDataLine, static_cast<int>(number));
            r.error = lead + Shown(line);
            return r;
        }
        r.points.push_back(p);
    }
    return r;
}

SectionDataRead ReadSectionData(const std::filesystem::path& file) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        return {{}, text::kDataFileUnreadable + file.string(), 0};
    }
    const auto size = std::filesystem::file_size(file, ec);
    // If file_size fails, the limit passed to ReadWholeFile still bounds the read.
    if (!ec && size > static_cast<uintmax_t>(kMaxSectionDataBytes)) {
        return {{}, text::kDataFileTooLarge + file.string(), 0};
    }
    const auto bytes = ReadWholeFile(file, kMaxSectionDataBytes);
    if (!bytes) {
        return {{}, text::kDataFileUnreadable + file.string(), 0};
    }
    return ParseSectionData(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

} // namespace orvex
