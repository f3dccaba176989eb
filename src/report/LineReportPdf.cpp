/*
 * Renders a line report into PDF bytes with QPdfWriter on A4 at 600 dpi, and writes them to a
 * file. All layout is in millimetres that Mm converts to device pixels. Each drawing helper takes
 * a y in mm and returns the y below what it drew, so callers chain them down the page.
 * LineReportPdfBytes loads both section images first and counts the table pages so every footer
 * can show the total. It then paints the first page, the settings page with the decay chart, and
 * the table pages in order. ReportApplication supplies the QGuiApplication this needs when the
 * program has none.
 */
#include "LineReportPdf.h"

#include "OffscreenQt.h"
#include "platform/FileBytes.h"
#include "services/Messages.h"

#include <QBuffer>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace orvex {

namespace {

constexpr int kDpi = 600;
constexpr double kPageWidth = 210.0, kPageHeight = 297.0, kMargin = 15.0; // mm
constexpr double kContentWidth = kPageWidth - 2 * kMargin;
constexpr double kRowHeight = 6.0; // mm, of the table

// At 600 dpi one millimetre is 600 / 25.4 ≈ 23.6 device pixels, so the 15 mm margin becomes about
// 354.3 pixels.
double Mm(double mm) {
    return mm * kDpi / 25.4;
}

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// printf into a QString, for the catalogue's patterns.
template <typename... Args> QString Format(const char* pattern, Args... args) {
    // snprintf cuts a result longer than 511 bytes short rather than writing past the buffer.
    char text[512];
    std::snprintf(text, sizeof text, pattern, args...);
    return QString::fromUtf8(text);
}

std::string Number(double v, const char* format = "%g") {
    char text[64];
    // With "%g" a number keeps up to six significant digits without trailing zeros: 40.0 gives
    // "40" and 0.000125 gives "0.000125".
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// Latin letters and digits in DejaVu Sans, Chinese in Noto Sans CJK SC: set in the CJK font,
// the digits that follow Latin letters lose their text in the PDF (a reader's search and copy
// find nothing there).
QFont ReportFont(double points, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Writes a line of text with its top at y (mm) and returns the y below it.
double TextLine(QPainter& p, double x, double y, const QString& text, const QFont& font) {
    p.setFont(font);
    const QFontMetricsF metrics(font, p.device());
    // Adding the ascent puts the baseline below y, so y is the top of the text rather than its
    // baseline.
    p.drawText(QPointF(Mm(x), Mm(y) + metrics.ascent()), text);
    return y + metrics.height() * 25.4 / kDpi * 1.25;
}

// Text wrapped into the content's width from y; the y below it.
double Paragraph(QPainter& p, double y, const QString& text, const QFont& font) {
    p.setFont(font);
    // The box is a whole page high, so the wrapped text is never cut off at the bottom.
    // boundingRect uses the same flags as drawText, so the returned y matches what was drawn; 1.5
    // mm of space follows.
    const QRectF box(Mm(kMargin), Mm(y), Mm(kContentWidth), Mm(kPageHeight));
    const QRectF used = p.boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    p.drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    return y + used.height() * 25.4 / kDpi + 1.5;
}

// The image scaled into the box (mm) keeping its shape, centred across; the y below it.
double Image(QPainter& p, double y, const QImage& image, double maxHeight) {
    // Images narrower than one pixel were already rejected, so this never divides by zero. A
    // 2000×500 image has an aspect of 0.25, so at the full 180 mm width it would be 45 mm high.
    // With maxHeight 40 it becomes 160 × 40 mm, with 10 mm on either side.
    const double aspect = static_cast<double>(image.height()) / image.width();
    double width = kContentWidth, height = width * aspect;
    if (height > maxHeight) {
        height = maxHeight;
        width = height / aspect;
    }
    const QRectF target(Mm(kMargin + (kContentWidth - width) / 2), Mm(y), Mm(width), Mm(height));
    p.drawImage(target, image);
    return y + height + 4.0;
}

void Footer(QPainter& p, int page, int pages) {
    const QFont font = ReportFont(8);
    p.setFont(font);
    p.setPen(Qt::black);
    // The footer sits in the bottom margin, 3 mm below the content area, at 285 mm from the top.
    p.drawText(QRectF(Mm(kMargin), Mm(kPageHeight - kMargin + 3), Mm(kContentWidth), Mm(6)),
               Qt::AlignHCenter | Qt::AlignTop, Format(text::kReportPage, page, pages));
}

// "10" with the exponent raised, at the right of `right` (or centred under `centre`).
void PowerOfTen(QPainter& p, int exponent, const QPointF& at, bool alignRight) {
    // The exponent is set at 5 pt and raised by 0.45 of the mantissa's ascent. For y-axis labels,
    // alignRight puts the label's right edge at the point and centres it on the grid line by half
    // an ascent. Otherwise the label is centred below the point.
    const QFont base = ReportFont(7);
    QFont small = base;
    small.setPointSizeF(5);
    const QFontMetricsF bm(base, p.device()), sm(small, p.device());
    const QString mantissa = QStringLiteral("10"), power = QString::number(exponent);
    const double width = bm.horizontalAdvance(mantissa) + sm.horizontalAdvance(power);
    const double left = alignRight ? at.x() - width : at.x() - width / 2;
    const double baseline = alignRight ? at.y() + bm.ascent() / 2 : at.y() + bm.ascent();
    p.setFont(base);
    p.drawText(QPointF(left, baseline), mantissa);
    p.setFont(small);
    p.drawText(QPointF(left + bm.horizontalAdvance(mantissa), baseline - bm.ascent() * 0.45),
               power);
}

// The decay curves of every point, gate values against time on log-log axes, each value with a
// bar of one standard error either side; a gate the inversion did not take is drawn hollow.
void DecayChart(QPainter& p, const QRectF& area, const std::vector<ReportPoint>& points) {
    // The range covers only gates with positive time and value and a finite value, the only ones a
    // log axis can place. The low end uses value − error where that is positive, so the error bar
    // fits. When no gate qualifies, the bounds stay at +inf and −inf.
    double tLow = std::numeric_limits<double>::infinity(), tHigh = -tLow;
    double vLow = tLow, vHigh = -tLow;
    for (const ReportPoint& point : points) {
        for (const ReportGate& g : point.gates) {
            if (g.value > 0 && g.time > 0 && std::isfinite(g.value)) {
                tLow = std::min(tLow, g.time);
                tHigh = std::max(tHigh, g.time);
                const double below = g.value - g.error;
                vLow = std::min(vLow, below > 0 ? below : g.value);
                vHigh = std::max(vHigh, g.value + std::max(0.0, g.error));
            }
        }
    }
    // The plot leaves 18 mm at the left for the value labels and axis title, 12 mm below for the
    // decade labels and time title, 2 mm above and 4 mm at the right.
    const QRectF plot(area.left() + Mm(18), area.top() + Mm(2), area.width() - Mm(22),
                      area.height() - Mm(14));
    p.setPen(QPen(Qt::black, Mm(0.2)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
    p.setFont(ReportFont(8));
    p.drawText(QRectF(plot.left(), plot.bottom() + Mm(6), plot.width(), Mm(6)), Qt::AlignHCenter,
               Text(text::kReportTimeAxis));
    // save and restore bracket the rotation, so the drawing after the vertical title keeps the
    // unrotated transform.
    p.save();
    p.translate(area.left() + Mm(3), plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-plot.height() / 2, -Mm(3), plot.height(), Mm(6)), Qt::AlignCenter,
               Text(text::kReportValueAxis));
    p.restore();
    // With no usable gate the high bound is still below the low one, so this returns. The frame
    // and axis titles are already drawn, so an empty chart still shows them.
    if (!(tHigh >= tLow) || !(vHigh >= vLow)) {
        return; // no gate to draw
    }
    // Axes snap out to whole decades. Times from 0.05 to 8 give x0 = floor(−1.30) = −2 and x1 =
    // ceil(0.90) = 1, so the axis spans 10^−2 to 10^1. When every time is 10^−3, both logs are −3,
    // and the max makes x1 = −2, so x1 − x0 is never zero.
    const int x0 = static_cast<int>(std::floor(std::log10(tLow)));
    const int x1 = std::max(x0 + 1, static_cast<int>(std::ceil(std::log10(tHigh))));
    const int y0 = static_cast<int>(std::floor(std::log10(vLow)));
    const int y1 = std::max(y0 + 1, static_cast<int>(std::ceil(std::log10(vHigh))));
    const auto X = [&](double t) {
        return plot.left() + (std::log10(t) - x0) / (x1 - x0) * plot.width();
    };
    const auto Y = [&](double v) {
        return plot.bottom() - (std::log10(v) - y0) / (y1 - y0) * plot.height();
    };
    // Decades: grid lines, ticks and labels.
    for (int e = x0; e <= x1; ++e) {
        const double x = X(std::pow(10.0, e));
        p.setPen(QPen(QColor(210, 210, 210), Mm(0.1)));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(Qt::black);
        PowerOfTen(p, e, QPointF(x, plot.bottom() + Mm(1)), false);
    }
    for (int e = y0; e <= y1; ++e) {
        const double y = Y(std::pow(10.0, e));
        p.setPen(QPen(QColor(210, 210, 210), Mm(0.1)));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(Qt::black);
        PowerOfTen(p, e, QPointF(plot.left() - Mm(1), y), true);
    }
    p.save();
    // Clipping to the plot cuts off error bars that run past the bottom edge, so they end at the
    // axis.
    p.setClipRect(plot);
    const double r = Mm(0.5), cap = Mm(0.5);
    for (size_t i = 0; i < points.size(); ++i) {
        // Hues are spread over 0–300 rather than 0–360, so the last point does not return to the
        // first point's red. Four points get hues 0, 75, 150 and 225.
        const QColor colour = QColor::fromHsv(
            static_cast<int>(300.0 * i / std::max<size_t>(1, points.size())), 220, 200);
        // Gates that cannot be placed are left out, so the polyline joins the neighbouring gates
        // across them.
        QPolygonF curve;
        for (const ReportGate& g : points[i].gates) {
            if (g.value > 0 && g.time > 0 && std::isfinite(g.value)) {
                curve << QPointF(X(g.time), Y(g.value));
            }
        }
        p.setPen(QPen(colour, Mm(0.15)));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(curve);
        for (const ReportGate& g : points[i].gates) {
            if (!(g.value > 0 && g.time > 0 && std::isfinite(g.value))) {
                continue;
            }
            const double x = X(g.time);
            // A bar is drawn only for a positive, finite error. When the error reaches the value,
            // value − error has no place on a log axis, so the bar runs past the bottom edge and
            // gets no lower cap.
            if (g.error > 0 && std::isfinite(g.error)) {
                const double top = Y(g.value + g.error);
                const double bottom =
                    g.value > g.error ? Y(g.value - g.error) : plot.bottom() + Mm(1);
                p.drawLine(QPointF(x, top), QPointF(x, bottom));
                p.drawLine(QPointF(x - cap, top), QPointF(x + cap, top));
                if (g.value > g.error) {
                    p.drawLine(QPointF(x - cap, bottom), QPointF(x + cap, bottom));
                }
            }
            // The pen still has the point's colour, so a hollow point is a white disc outlined in
            // that colour.
            p.setBrush(g.usable ? QBrush(colour) : QBrush(Qt::white));
            p.drawEllipse(QPointF(x, Y(g.value)), r, r);
        }
    }
    p.restore();
}

// A ramp given for the sounding wins. Otherwise the text shows the range measured over the points:
// 10 and 12.5 give "10-12.5", equal ends give one number, and no measured point gives "-".
QString RampText(const LineReport& report) {
    if (report.sounding.rampMicroseconds) {
        return Format(text::kReportRampGiven,
                      Number(*report.sounding.rampMicroseconds, "%.3g").c_str());
    }
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const ReportPoint& point : report.points) {
        if (point.rampMeasured) {
            low = std::min(low, point.rampMicroseconds);
            high = std::max(high, point.rampMicroseconds);
        }
    }
    if (!(high >= low)) {
        return Format(text::kReportRampMeasured, "-");
    }
    const std::string first = Number(low, "%.3g"), last = Number(high, "%.3g");
    const std::string range = first == last ? first : first + "-" + last;
    return Format(text::kReportRampMeasured, range.c_str());
}

// The second page: the decay chart, the gate settings, the loops and the inversion.
void SettingsPage(QPainter& p, const LineReport& report) {
    const QFont heading = ReportFont(11, true), body = ReportFont(9);
    double y = kMargin;
    y = TextLine(p, kMargin, y, Text(text::kReportDecayCurves), heading);
    const double chartHeight = 120.0;
    DecayChart(p, QRectF(Mm(kMargin), Mm(y), Mm(kContentWidth), Mm(chartHeight)), report.points);
    y += chartHeight + 1.0;
    y = TextLine(p, kMargin, y,
                 Format(text::kReportDecayNote, static_cast<int>(report.points.size())),
                 ReportFont(8));
    y += 3.0;
    y = TextLine(p, kMargin, y, Text(text::kReportGateSettings), heading);
    y = TextLine(
        p, kMargin, y,
        Format(text::kReportGateRange, report.gates.start, report.gates.end, report.gates.count),
        body);
    // QString::number gives up to six significant digits per gate time. The list goes through
    // Paragraph because a long one wraps over several lines.
    QString times = Text(text::kReportGateTimes);
    for (size_t g = 0; g < report.gateTimes.size(); ++g) {
        times += (g ? QStringLiteral(", ") : QString()) + QString::number(report.gateTimes[g]);
    }
    y = Paragraph(p, y, times, body);
    y += 3.0;
    y = TextLine(p, kMargin, y, Text(text::kReportLoops), heading);
    const LoopGeometry& loops = report.sounding.loops;
    y = TextLine(p, kMargin, y,
                 Format(text::kReportTransmitter, Number(loops.transmitterSide).c_str(),
                        loops.transmitterTurns),
                 body);
    y = TextLine(
        p, kMargin, y,
        Format(text::kReportReceiver, Number(loops.receiverSide).c_str(), loops.receiverTurns),
        body);
    y = TextLine(p, kMargin, y,
                 Text(report.sounding.space == Space::Half ? text::kReportHalfSpace
                                                           : text::kReportWholeSpace),
                 body);
    y = TextLine(p, kMargin, y, RampText(report), body);
    y += 3.0;
    y = TextLine(p, kMargin, y, Text(text::kReportInversion), heading);
    y = TextLine(p, kMargin, y,
                 Format(text::kReportLayers, report.inversion.layers,
                        Number(report.inversion.firstThickness).c_str()),
                 body);
    // A positive lateral value shows it; zero or a negative value shows the single-sounding text
    // instead.
    TextLine(p, kMargin, y,
             report.inversion.lateral > 0
                 ? Format(text::kReportLateral, Number(report.inversion.lateral).c_str())
                 : Text(text::kReportSingle),
             body);
}

// Five edges bound four columns, and the last edge, 170 mm, is also where the header's underline
// ends. Each cell stops 4 mm short of the next edge, so right-aligned texts keep a gap between
// columns.
constexpr double kColumns[] = {0.0, 40.0, 80.0, 125.0, 170.0}; // mm from the margin

// One row of the table at y: the texts right-aligned in their columns.
void TableRow(QPainter& p, double y, const QString (&cells)[4], const QFont& font) {
    p.setFont(font);
    for (int c = 0; c < 4; ++c) {
        const QRectF cell(Mm(kMargin + kColumns[c]), Mm(y), Mm(kColumns[c + 1] - kColumns[c] - 4.0),
                          Mm(kRowHeight));
        p.drawText(cell, Qt::AlignRight | Qt::AlignVCenter, cells[c]);
    }
}

// (297 − 30 − 10 − 6) / 6 = 41.8, truncated to 41 rows per table page.
int RowsPerPage() {
    // The page's heading and the table's header above the rows.
    return static_cast<int>((kPageHeight - 2 * kMargin - 10.0 - kRowHeight) / kRowHeight);
}

void TablePage(QPainter& p, const std::vector<ReportPoint>& points, size_t first, size_t last) {
    double y = kMargin;
    y = TextLine(p, kMargin, y, Text(text::kReportTable), ReportFont(11, true));
    // y is reset to a fixed 10 mm below the margin, so the header row sits at the same place
    // whatever height the heading took.
    y = kMargin + 10.0;
    const QString header[4] = {Text(text::kReportPointColumn), Text(text::kReportMisfitColumn),
                               Text(text::kReportDoiColumn), Text(text::kReportGatesColumn)};
    TableRow(p, y, header, ReportFont(9, true));
    p.setPen(QPen(Qt::black, Mm(0.2)));
    p.drawLine(QPointF(Mm(kMargin), Mm(y + kRowHeight)),
               QPointF(Mm(kMargin + kColumns[4]), Mm(y + kRowHeight)));
    y += kRowHeight;
    const QFont body = ReportFont(9);
    for (size_t i = first; i < last; ++i) {
        const ReportPoint& point = points[i];
        // A point without a model shows this text in both the misfit and the
        // depth-of-investigation columns.
        const QString none = Text(text::kReportNoModel);
        const QString row[4] = {
            QString::number(point.number),
            point.inverted ? QString::fromStdString(Number(point.misfit, "%.2f")) : none,
            point.inverted ? QString::fromStdString(Number(point.doi, "%.1f")) : none,
            QString::number(point.usableGates)};
        TableRow(p, y, row, body);
        y += kRowHeight;
    }
}

} // namespace

bool LineReportPdfBytes(const LineReport& report, QByteArray& pdf, std::string& error) {
    QImage images[2];
    const std::filesystem::path* files[2] = {&report.relativeImage, &report.invertedImage};
    for (int i = 0; i < 2; ++i) {
        // A failed load and a loaded image with no width are both rejected before any page is
        // drawn, so no partial PDF is produced.
        if (!images[i].load(QString::fromStdString(files[i]->string())) || images[i].width() < 1) {
            error = text::kReportImageUnreadable + files[i]->string();
            return false;
        }
    }
    const int rows = RowsPerPage();
    // Rounds up: 100 points at 41 rows take 3 pages. With no points, (0 + 40) / 41 is 0, and the
    // max still gives one page holding only the header.
    const int tablePages = std::max(
        1, static_cast<int>((report.points.size() + rows - 1) / static_cast<size_t>(rows)));
    const int pages = 2 + tablePages;

    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // With no page margins the painter's origin is the sheet's top-left corner, so every mm
    // position is measured from the sheet's edge and the code keeps its own 15 mm margins.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // This must equal kDpi, or every Mm conversion would place things at the wrong size.
    writer.setResolution(kDpi);
    writer.setTitle(Format(text::kReportHeading, report.lineNumber) + QStringLiteral(" - ") +
                    QString::fromStdString(report.projectName));
    writer.setCreator(QStringLiteral("Orvex"));
    QPainter p(&writer);
    p.setRenderHint(QPainter::Antialiasing);

    // The first page: the heading and both sections.
    double y = kMargin;
    y = TextLine(p, kMargin, y, Format(text::kReportHeading, report.lineNumber),
                 ReportFont(16, true));
    y = TextLine(p, kMargin, y,
                 Text(text::kReportProject) + QString::fromStdString(report.projectName) +
                     QStringLiteral("    ") + Text(text::kReportLine) +
                     QString::number(report.lineNumber) + QStringLiteral("    ") +
                     Text(text::kReportDate) + QString::fromStdString(report.date),
                 ReportFont(9));
    y += 3.0;
    // Whatever is left below y, less about 12 mm for each of the two section headings, is shared
    // equally by the two images. With y at 30 mm that is (297 − 15 − 30 − 24) / 2 = 114 mm each.
    const double imageHeight = (kPageHeight - kMargin - y - 2 * 12.0) / 2;
    y = TextLine(p, kMargin, y, Text(text::kReportRelativeSection), ReportFont(11, true));
    y = Image(p, y, images[0], imageHeight);
    y = TextLine(p, kMargin, y, Text(text::kReportInvertedSection), ReportFont(11, true));
    Image(p, y, images[1], imageHeight);
    Footer(p, 1, pages);

    // The pages drawn must number exactly `pages`, which every footer already printed as the
    // total.
    writer.newPage();
    SettingsPage(p, report);
    Footer(p, 2, pages);

    for (int t = 0; t < tablePages; ++t) {
        writer.newPage();
        // Table page t holds points [t × rows, (t + 1) × rows), cut at the end of the list. With
        // 41 rows, page 1 holds points 41 to 81.
        const size_t first = static_cast<size_t>(t) * static_cast<size_t>(rows);
        TablePage(p, report.points, first,
                  std::min(report.points.size(), first + static_cast<size_t>(rows)));
        Footer(p, 3 + t, pages);
    }
    // Ending the painter finishes the PDF into the buffer; before this the bytes are incomplete.
    p.end();
    return true;
}

Result WriteLineReportPdf(const LineReport& report, const std::filesystem::path& file) {
    QByteArray pdf;
    std::string error;
    // Every failure returns Failed with a message naming the file involved: the unreadable image,
    // or the report file that could not be written.
    if (!LineReportPdfBytes(report, pdf, error)) {
        return {ResultCode::Failed, error};
    }
    if (!WriteFileDurably(file,
                          std::string_view(pdf.constData(), static_cast<size_t>(pdf.size())))) {
        return {ResultCode::Failed, text::kReportNotWritten + file.string()};
    }
    return {};
}

ReportApplication::ReportApplication() {
    // Where a Qt application already runs, app_ stays empty and the destructor leaves that
    // application alone.
    if (QCoreApplication::instance()) {
        return;
    }
    PrepareOffscreenQt();
    // These are static because QGuiApplication keeps references to argc and argv for its whole
    // life, so they must outlive the constructor.
    static int argc = 1;
    static char name[] = "orvex-report";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QGuiApplication>(argc, argv);
    // Sets the default QLocale to the C locale, so locale-aware formatting in Qt does not depend
    // on the machine's settings.
    QLocale::setDefault(QLocale::c());
}

// The destructor is defined here, where QGuiApplication is a complete type, because unique_ptr
// needs that type to delete it and the header only declares it.
ReportApplication::~ReportApplication() = default;

} // namespace orvex
