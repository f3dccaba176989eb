#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace orvex {

struct SurveyLine;

enum class RawExportResult {
    NotRun,    // no line, a negative start or end, or an end before the start
    Succeeded, // "导出成功"
    Failed,    // "导出失败": the file could not be written
};

// "<project>_线%04d_原始数据_<start>_<end>.csv"
std::string RawCsvFileName(const std::string& projectName, int32_t lineNumber, int32_t start,
                           int32_t end);

// Writes the normalised curves of a line as a table: one row per microsecond from start to end,
// one column per point, linearly interpolated between samples (GBK header, CR LF, a comma after
// every field). progress(percent) follows every row.
RawExportResult ExportRawData(int32_t start, int32_t end, const std::filesystem::path& file,
                              SurveyLine* line, const std::function<void(int)>& progress = {});

} // namespace orvex
