#pragma once

#include "platform/Result.h"
#include "reports/LineReport.h"

#include <filesystem>
#include <memory>

class QByteArray;
class QGuiApplication;

namespace orvex {

// Lays the report out on A4 pages: the heading and both section images on the first, the decay
// curves with their error bars (drawn as vectors), the gate settings, the loops and the
// inversion's settings on the second, the table of points (point, misfit, depth of
// investigation, usable gates) from the third on, as many pages as it takes. Chinese text is
// set in Noto Sans CJK SC, Latin text and numbers in DejaVu Sans. Needs a running Qt
// application (ReportApplication). False, with the reason, when an image cannot be read.
bool LineReportPdfBytes(const LineReport& report, QByteArray& pdf, std::string& error);

// The report's PDF written beside `file` and renamed over it, so that a failed or cancelled
// write leaves the old file whole.
Result WriteLineReportPdf(const LineReport& report, const std::filesystem::path& file);

class PdfReportWriter : public ReportWriter {
public:
    Result Write(const LineReport& report, const std::filesystem::path& file) override {
        return WriteLineReportPdf(report, file);
    }
};

// The Qt application a program without one (orvex-cli) draws the report in, for as long as it
// lives: offscreen unless QT_QPA_PLATFORM says otherwise, so that it runs without a display.
// Where an application runs already it starts none.
class ReportApplication {
public:
    ReportApplication();
    ~ReportApplication();
    ReportApplication(const ReportApplication&) = delete;
    ReportApplication& operator=(const ReportApplication&) = delete;

private:
    std::unique_ptr<QGuiApplication> app_;
};

} // namespace orvex
