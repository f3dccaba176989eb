#pragma once

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace orvex::test {

// What a command printed on its standard output; empty when it could not run. The paths given
// to it come from the tests' own temporary folders.
inline std::string CommandOutput(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            out.append(buffer, n);
        }
        pclose(pipe);
    }
    return out;
}

// Whether poppler's pdfinfo and pdftotext are there to read a PDF with.
inline bool HavePoppler() {
    return CommandOutput("command -v pdfinfo && command -v pdftotext").find("pdftotext") !=
           std::string::npos;
}

// The text of a PDF as pdftotext lays it out (rows kept on their lines).
inline std::string PdfText(const std::filesystem::path& pdf) {
    return CommandOutput("pdftotext -layout '" + pdf.string() + "' -");
}

// The number of pages pdfinfo reads in a PDF; -1 when it cannot read it.
inline int PdfPages(const std::filesystem::path& pdf) {
    const std::string info = CommandOutput("pdfinfo '" + pdf.string() + "'");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// The rows of the points' table: point, misfit (or —), depth of investigation, gates.
inline std::vector<std::vector<std::string>> TableRows(const std::string& text) {
    static const std::regex row(R"(^\s*(\d+)\s+(\d+\.\d\d|—)\s+(\d+\.\d|—)\s+(\d+)\s*$)");
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, row)) {
            rows.push_back({m[1], m[2], m[3], m[4]});
        }
    }
    return rows;
}

} // namespace orvex::test
