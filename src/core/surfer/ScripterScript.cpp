/*
 * Reads a Surfer section script back into a ScripterScript. ParseScripterScript caps the size,
 * converts GBK to UTF-8 and splits lines, then scans each line for the assignments it knows,
 * keeping only their raw right-hand sides. After the scan it checks and converts those values in a
 * fixed order, so the first problem found is the error returned. ReadScripterScript checks the
 * file's size before reading it and then parses. ScriptNumber is also what the boundary-file
 * reader uses for its numbers.
 */
#include "surfer/ScripterScript.h"

#include "platform/FileBytes.h"
#include "platform/Gbk.h"
#include "services/Messages.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

namespace orvex {

namespace {

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    return s;
}

// The right end also drops CR so that ScriptNumber accepts a boundary file's lines, which are
// split on LF alone and keep their CR.
std::string_view Trim(std::string_view s) {
    s = TrimLeft(s);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// Folds case byte by byte, so only single-byte letters compare without case; the unsigned char
// cast keeps bytes above 127 from reaching tolower as negative values.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

// The right-hand side of "name = value" (names compare as Basic does, without case), or none
// when the line assigns something else.
std::optional<std::string_view> Assigned(std::string_view line, std::string_view name) {
    // Example: for "  InFileX = 1" the name InFile matches the start, but the rest begins with X
    // rather than '=', so the line is no assignment of InFile.
    line = TrimLeft(line);
    if (!StartsWithNoCase(line, name)) {
        return std::nullopt;
    }
    std::string_view rest = TrimLeft(line.substr(name.size()));
    if (rest.empty() || rest.front() != '=') {
        return std::nullopt;
    }
    return TrimLeft(rest.substr(1));
}

// The text of a quoted value on one line: from the first quote to the last one.
std::optional<std::string> Quoted(std::string_view value) {
    // With a single quote, open and close are the same and the value is refused; for "a"b" the
    // result is a"b, with the inner quote kept.
    const size_t open = value.find('"');
    const size_t close = value.rfind('"');
    if (open == std::string_view::npos || close == open) {
        return std::nullopt;
    }
    return std::string(value.substr(open + 1, close - open - 1));
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (lf == std::string_view::npos) {
            break;
        }
        text.remove_prefix(lf + 1);
    }
    return lines;
}

} // namespace

std::optional<double> ScriptNumber(std::string_view text) {
    text = Trim(text);
    // std::from_chars takes no leading '+', so it is dropped first. It does accept inf and nan,
    // which isfinite then refuses, and an empty text fails the parse.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

ScripterScriptRead ParseScripterScript(std::string_view bytes) {
    if (bytes.size() > kMaxScriptBytes) {
        return {std::nullopt, text::kScriptTooLarge};
    }
    const std::string text = GbkToUtf8(std::string(bytes));
    // The views in lines, and the values kept below, point into text, which must stay alive and
    // unchanged until the parse returns.
    const std::vector<std::string_view> lines = Lines(text);

    ScripterScript s;
    std::optional<std::string> dataFile;
    std::optional<std::string_view> startAngle, endAngle, colourMin, colourMax, logScale;
    std::optional<std::string_view> doiFile;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Only the first InFile counts, as with cMin, cMax, LogScale and DoiFile; sAngle, eAngle
        // and the titles take the last line that sets them.
        if (const auto v = Assigned(lines[i], "InFile"); v && !dataFile) {
            if (v->empty() || v->front() != '"') {
                return {std::nullopt, text::kScriptInFileNotQuoted};
            }
            // The path is written as it is, so a line end inside it continues the literal on
            // the next line.
            std::string value(v->substr(1));
            // Example: the lines `InFile = "a` and `b.dat"` join into a, LF, b.dat. The lines
            // taken here are skipped by the outer loop, and a CR LF inside the path comes back as
            // LF alone.
            while (value.find('"') == std::string::npos) {
                if (++i == lines.size()) {
                    return {std::nullopt, text::kScriptInFileUnterminated};
                }
                value += '\n';
                value += lines[i];
            }
            dataFile = value.substr(0, value.rfind('"'));
        } else if (const auto a = Assigned(lines[i], "sAngle")) {
            startAngle = *a;
        } else if (const auto e = Assigned(lines[i], "eAngle")) {
            endAngle = *e;
        } else if (const auto lo = Assigned(lines[i], "cMin"); lo && !colourMin) {
            colourMin = *lo;
        } else if (const auto hi = Assigned(lines[i], "cMax"); hi && !colourMax) {
            colourMax = *hi;
        } else if (const auto log = Assigned(lines[i], "LogScale"); log && !logScale) {
            logScale = *log;
        } else if (const auto doi = Assigned(lines[i], "DoiFile"); doi && !doiFile) {
            doiFile = *doi;
        } else if (const auto bar = Assigned(lines[i], "ContourMap.ColorScale.Title")) {
            if (auto q = Quoted(*bar)) {
                s.colourTitle = std::move(*q);
            }
        } else {
            // A line can match at most one of these names, since each must be followed by '='; an
            // unquoted value leaves the title as it was.
            static constexpr std::string_view kAxes[] = {"ContourMapFrame.Axes(1).Title",
                                                         "ContourMapFrame.Axes(2).Title",
                                                         "ContourMapFrame.Axes(3).Title"};
            std::string* titles[] = {&s.xTitle, &s.title, &s.yTitle};
            for (size_t k = 0; k < 3; ++k) {
                if (const auto t = Assigned(lines[i], kAxes[k])) {
                    if (auto q = Quoted(*t)) {
                        *titles[k] = std::move(*q);
                    }
                }
            }
        }
    }

    if (!dataFile) {
        return {std::nullopt, text::kScriptNoInFile};
    }
    if (dataFile->empty()) {
        return {std::nullopt, text::kScriptInFileEmpty};
    }
    s.dataFile = *dataFile;
    // BaseName = Left(InFile, InStrRev(InFile, ".") - 1) when the dot is not the first character.
    const size_t dot = s.dataFile.rfind('.');
    // Example: C:\d\sec.dat gives C:\d\sec, while .dat, whose dot is first, stays whole; the last
    // dot counts even when it lies in a folder name.
    s.baseName = dot != std::string::npos && dot > 0 ? s.dataFile.substr(0, dot) : s.dataFile;

    // Either angle line makes this an advance section, and both must then hold numbers; in the
    // same way, one colour limit needs the other.
    if (startAngle || endAngle) {
        s.kind = SectionKind::Advance;
        const auto start = startAngle ? ScriptNumber(*startAngle) : std::nullopt;
        const auto end = endAngle ? ScriptNumber(*endAngle) : std::nullopt;
        if (!start || !end) {
            return {std::nullopt, text::kScriptFanAnglesNotNumbers};
        }
        s.startAngle = *start;
        s.endAngle = *end;
    }
    if (colourMin || colourMax) {
        const auto lo = colourMin ? ScriptNumber(*colourMin) : std::nullopt;
        const auto hi = colourMax ? ScriptNumber(*colourMax) : std::nullopt;
        if (!lo || !hi) {
            return {std::nullopt, text::kColourLimitsNotNumbers};
        }
        if (std::string problem = ColourLimitsProblem(*lo, *hi); !problem.empty()) {
            return {std::nullopt, problem};
        }
        s.colourLimits = ColourLimits{*lo, *hi};
    }
    if (logScale) {
        const std::string_view word = Trim(*logScale);
        // Checking the size as well as the case-free prefix makes this a whole-word match: True
        // and FALSE pass, truex does not, and false leaves logScale at its default.
        if (word.size() == 4 && StartsWithNoCase(word, "true")) {
            s.logScale = true;
        } else if (!(word.size() == 5 && StartsWithNoCase(word, "false"))) {
            return {std::nullopt, text::kScriptLogScaleInvalid};
        }
    }
    if (doiFile) {
        auto q = Quoted(*doiFile);
        if (!q) {
            return {std::nullopt, std::string(text::kDoiFileInvalid) + "DoiFile"};
        }
        s.doiFile = std::move(*q);
    }
    return {std::move(s), {}};
}

ScripterScriptRead ReadScripterScript(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // file_size fails on a missing file, and a folder gets the same unreadable message.
    if (ec || std::filesystem::is_directory(file, ec)) {
        return {std::nullopt, text::kScriptUnreadable + file.string()};
    }
    // Comparing the size first keeps a large file from being loaded only to be refused; the read
    // itself is capped as well.
    if (size > kMaxScriptBytes) {
        return {std::nullopt, std::string(text::kScriptTooLarge) + ": " + file.string()};
    }
    const auto bytes = ReadWholeFile(file, static_cast<int64_t>(kMaxScriptBytes));
    if (!bytes) {
        return {std::nullopt, text::kScriptUnreadable + file.string()};
    }
    return ParseScripterScript(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

} // namespace orvex
