#include "formats/RawCsvExport.h"

#include "platform/FileBytes.h"
#include "platform/Gbk.h"
#include "services/Messages.h"
#include "signal/SignalProcessing.h"
#include "survey/PointCurve.h"
#include "survey/SurveyStore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace orvex {

namespace {

// A write buffer: every field goes to the file as soon as it is formatted, through one block
// of memory that is handed to the system when full.
class FieldWriter {
public:
    explicit FieldWriter(std::FILE* file) : file_(file) {}
    ~FieldWriter() { Flush(); }

    void Put(const char* text, size_t length) {
        if (used_ + length > sizeof buffer_) {
            Flush();
        }
        std::memcpy(buffer_ + used_, text, length);
        used_ += length;
    }
    // The text right-aligned in `width` characters, then a comma: "%<width>s,".
    void PutField(const char* text, size_t length, size_t width) {
        const size_t pad = length < width ? width - length : 0;
        if (used_ + pad + length + 1 > sizeof buffer_) {
            Flush();
        }
        std::memset(buffer_ + used_, ' ', pad);
        std::memcpy(buffer_ + used_ + pad, text, length);
        buffer_[used_ + pad + length] = ',';
        used_ += pad + length + 1;
    }
    // "%8d,"
    void PutInt(int32_t v) {
        char digits[16];
        const auto r = std::to_chars(digits, digits + sizeof digits, v);
        PutField(digits, static_cast<size_t>(r.ptr - digits), 8);
    }
    // "%14f," of a single-precision value: six decimals, rounded as printf rounds. A float times
    // 10^6 is exact in double (24 + 14 significant bits), so rounding that product to the nearest
    // integer, ties to even, gives printf's digits without its general machinery.
    void PutValue(float value) {
        const double scaled = static_cast<double>(value) * 1e6;
        if (!std::isfinite(scaled) || std::fabs(scaled) >= 9e18) {
            char text[512];
            const int n = std::snprintf(text, sizeof text, "%14f,", static_cast<double>(value));
            Put(text, static_cast<size_t>(n));
            return;
        }
        auto units = static_cast<uint64_t>(std::fabs(std::nearbyint(scaled)));
        char digits[32];
        char* end = digits + sizeof digits;
        char* p = end;
        for (int i = 0; i < 6; ++i) {
            *--p = static_cast<char>('0' + units % 10);
            units /= 10;
        }
        *--p = '.';
        do {
            *--p = static_cast<char>('0' + units % 10);
            units /= 10;
        } while (units > 0);
        if (std::signbit(value)) {
            *--p = '-';
        }
        PutField(p, static_cast<size_t>(end - p), 14);
    }
    bool Flush() {
        if (used_ > 0 && std::fwrite(buffer_, 1, used_, file_) != used_) {
            failed_ = true;
        }
        used_ = 0;
        return !failed_;
    }
    bool Failed() const { return failed_; }

private:
    std::FILE* file_;
    char buffer_[1 << 16];
    size_t used_ = 0;
    bool failed_ = false;
};

// The curve of a point at t microseconds, or nothing past its end. At the last sample the sample
// itself is the value; a point without a usable sample interval gives nothing.
bool ValueAt(const SurveyPoint& p, int32_t t, float& value) {
    if (!p.curve || p.sampleInterval <= 0) {
        return false;
    }
    const std::vector<float>& v = p.curve->values;
    const int64_t n = static_cast<int64_t>(v.size());
    const int64_t z = p.zeroIndex;
    const int64_t q = t / p.sampleInterval;
    const int64_t f = t % p.sampleInterval;
    if (q >= n - z || z + q < 0) {
        return false;
    }
    float x = v[static_cast<size_t>(z + q)];
    if (z + q + 1 < n) {
        const auto d = static_cast<float>(p.sampleInterval);
        x = x + static_cast<float>(f) * ((v[static_cast<size_t>(z + q + 1)] - x) / d);
    }
    value = x;
    return true;
}

// The last time in microseconds at which some curve of the line has a value; -1 for none.
int64_t LastTimeWithValue(SurveyLine& line) {
    int64_t last = -1;
    for (const auto& point : line.points) {
        ComputePointCurve(*point);
        if (point->curve && point->sampleInterval > 0) {
            const int64_t samples = static_cast<int64_t>(point->curve->values.size());
            last = std::max(last, (samples - point->zeroIndex) * point->sampleInterval - 1);
        }
    }
    return last;
}

} // namespace

std::string RawCsvFileName(const std::string& projectName, int32_t lineNumber, int32_t start,
                           int32_t end) {
    char name[96];
    std::snprintf(name, sizeof name, text::kRawCsvName, lineNumber, start, end);
    return projectName + name;
}

RawExportResult ExportRawData(int32_t start, int32_t end, const std::filesystem::path& file,
                              SurveyLine* line, const std::function<void(int)>& progress) {
    if (!line || start < 0 || end < 0 || end < start) {
        return RawExportResult::NotRun;
    }
    // Rows past every curve would hold nothing but their time: they stop with the longest curve.
    const int64_t last = std::min<int64_t>(end, LastTimeWithValue(*line));
    const bool ok = ReplaceFileWith(file, [&](std::FILE* out) {
        FieldWriter w(out);
        const std::string time = Utf8ToGbk(text::kTimeTitle);
        w.PutField(time.data(), time.size(), 8);
        for (const auto& point : line->points) {
            ComputePointCurve(*point);
            char label[48];
            const int n =
                std::snprintf(label, sizeof label, text::kRawCsvColumn, point->pointNumber);
            const std::string gbk = Utf8ToGbk(std::string(label, static_cast<size_t>(n)));
            w.Put(gbk.data(), gbk.size());
        }
        w.Put("\r\n", 2);
        if (progress) {
            progress(0);
        }
        const int64_t span = last - start;
        for (int64_t t = start; t <= last; ++t) {
            w.PutInt(static_cast<int32_t>(t));
            for (const auto& point : line->points) {
                float value;
                if (ValueAt(*point, static_cast<int32_t>(t), value)) {
                    w.PutValue(value);
                }
            }
            w.Put("\r\n", 2);
            if (progress) {
                progress(span > 0 ? static_cast<int>((t - start) * 100 / span) : 100);
            }
        }
        if (progress && last < start) {
            progress(100);
        }
        return w.Flush();
    });
    return ok ? RawExportResult::Succeeded : RawExportResult::Failed;
}

} // namespace orvex
