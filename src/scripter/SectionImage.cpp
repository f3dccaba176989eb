#include "SectionImage.h"

#include "PngEncoder.h"
#include "platform/FileBytes.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QSvgGenerator>
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <qwt_color_map.h>
#include <qwt_interval.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_item.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_renderer.h>
#include <qwt_plot_spectrogram.h>
#include <qwt_raster_data.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>
#include <system_error>
#include <thread>

namespace orvex {

namespace {

const QString kFontFamily = QStringLiteral("Noto Sans CJK SC");

// The longer side of the map area, in the plot's own pixels; the shorter side follows from the
// data, but is never drawn shorter than an eighth of the longer one.
constexpr double kLongSide = 900.0;
constexpr double kMostStretch = 8.0;
// The PNG holds twice as many pixels as the layout, for sharp lines and text.
constexpr int kPngScale = 2;
// Contour lines follow the bilinear surface over this many steps per grid cell.
constexpr int kContourStepsPerCell = 4;

QFont Font(double points, bool bold = false) {
    QFont f(kFontFamily);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QwtText Text(const std::string& utf8, const QFont& font) {
    QwtText t(QString::fromStdString(utf8));
    t.setFont(font);
    return t;
}

// The outline of a convex polygon as one line per edge: a x + b y + c is the distance from the
// edge, positive inside.
class HullShape {
public:
    HullShape(const std::vector<PlanePoint>& hull, double extent) : tolerance_(extent * 1e-9) {
        for (size_t i = 0; i < hull.size(); ++i) {
            const PlanePoint& p = hull[i];
            const PlanePoint& q = hull[(i + 1) % hull.size()];
            const double length = std::hypot(q.x - p.x, q.y - p.y);
            if (length > 0) {
                const double a = -(q.y - p.y) / length, b = (q.x - p.x) / length;
                edges_.push_back({a, b, -(a * p.x + b * p.y)});
            }
        }
    }

    // The stretch of the line at height y inside the polygon; empty when first > second.
    std::pair<double, double> Span(double y) const {
        double lo = -std::numeric_limits<double>::infinity();
        double hi = std::numeric_limits<double>::infinity();
        for (const auto& e : edges_) {
            // e[0] x + e[1] y + e[2] >= -tolerance
            const double rest = e[1] * y + e[2] + tolerance_;
            if (e[0] > 0) {
                lo = std::max(lo, -rest / e[0]);
            } else if (e[0] < 0) {
                hi = std::min(hi, -rest / e[0]);
            } else if (rest < 0) {
                return {1.0, 0.0};
            }
        }
        return {lo, hi};
    }

    // The part of the segment p-q inside the polygon (Cyrus-Beck), or none.
    std::optional<std::pair<QPointF, QPointF>> Clip(const QPointF& p, const QPointF& q) const {
        double t0 = 0.0, t1 = 1.0;
        const double dx = q.x() - p.x(), dy = q.y() - p.y();
        for (const auto& e : edges_) {
            const double start = e[0] * p.x() + e[1] * p.y() + e[2] + tolerance_;
            const double rate = e[0] * dx + e[1] * dy;
            if (rate == 0.0) {
                if (start < 0) {
                    return std::nullopt;
                }
            } else if (rate > 0) {
                t0 = std::max(t0, -start / rate);
            } else {
                t1 = std::min(t1, -start / rate);
            }
            if (t0 > t1) {
                return std::nullopt;
            }
        }
        return std::make_pair(QPointF(p.x() + t0 * dx, p.y() + t0 * dy),
                              QPointF(p.x() + t1 * dx, p.y() + t1 * dy));
    }

private:
    std::vector<std::array<double, 3>> edges_;
    double tolerance_;
};

// The grid's values with each blank node given the mean of its filled neighbours, ring by ring,
// so that colours and lines run smoothly up to the hull's outline, which then cuts them.
std::vector<double> FilledValues(const Grid& g) {
    std::vector<double> v = g.z;
    std::vector<double> next = v;
    for (bool changed = true; changed;) {
        changed = false;
        for (int j = 0; j < g.ny; ++j) {
            for (int i = 0; i < g.nx; ++i) {
                const size_t at = static_cast<size_t>(j) * g.nx + i;
                if (v[at] < kBlankValue) {
                    continue;
                }
                double sum = 0.0;
                int count = 0;
                for (int dj = -1; dj <= 1; ++dj) {
                    for (int di = -1; di <= 1; ++di) {
                        const int ni = i + di, nj = j + dj;
                        if (ni >= 0 && ni < g.nx && nj >= 0 && nj < g.ny) {
                            const double n = v[static_cast<size_t>(nj) * g.nx + ni];
                            if (n < kBlankValue) {
                                sum += n;
                                ++count;
                            }
                        }
                    }
                }
                if (count > 0) {
                    next[at] = sum / count;
                    changed = true;
                }
            }
        }
        v = next;
    }
    return v;
}

// The grid as Qwt sees it: bilinear between the nodes, and nothing (NaN, drawn transparent)
// outside the hull when a hull is given.
class GridRaster : public QwtRasterData {
public:
    GridRaster(const Grid& grid, std::vector<double> values, const HullShape* hull,
               const QwtInterval& z)
        : grid_(grid), values_(std::move(values)), hull_(hull), dx_(grid.Dx()), dy_(grid.Dy()) {
        setInterval(Qt::XAxis, QwtInterval(grid.xlo, grid.xhi));
        setInterval(Qt::YAxis, QwtInterval(grid.ylo, grid.yhi));
        setInterval(Qt::ZAxis, z);
    }

    // Images are drawn row by row, a band of rows in each thread: the hull's stretch of the row
    // is found once in each.
    double value(double x, double y) const override {
        if (hull_) {
            thread_local const GridRaster* spanOf = nullptr;
            thread_local double spanY = 0.0;
            thread_local std::pair<double, double> span;
            if (spanOf != this || y != spanY) {
                spanOf = this;
                spanY = y;
                span = hull_->Span(y);
            }
            if (x < span.first || x > span.second) {
                return std::nan("");
            }
        }
        const double fx = std::clamp((x - grid_.xlo) / dx_, 0.0, grid_.nx - 1.0);
        const double fy = std::clamp((y - grid_.ylo) / dy_, 0.0, grid_.ny - 1.0);
        const int i = std::min(static_cast<int>(fx), grid_.nx - 2);
        const int j = std::min(static_cast<int>(fy), grid_.ny - 2);
        const double s = fx - i, t = fy - j;
        const size_t at = static_cast<size_t>(j) * grid_.nx + i;
        const double v00 = values_[at], v10 = values_[at + 1];
        const double v01 = values_[at + grid_.nx], v11 = values_[at + grid_.nx + 1];
        return (1 - t) * ((1 - s) * v00 + s * v10) + t * ((1 - s) * v01 + s * v11);
    }

private:
    const Grid& grid_;
    std::vector<double> values_;
    const HullShape* hull_;
    double dx_, dy_;
};

// Segments (pairs of points) joined into polylines where their ends meet (within `tolerance`).
std::vector<QPolygonF> Chained(const QPolygonF& segments, double tolerance) {
    using Key = std::pair<long long, long long>;
    const auto key = [tolerance](const QPointF& p) {
        return Key{std::llround(p.x() / tolerance), std::llround(p.y() / tolerance)};
    };
    const int count = segments.size() / 2;
    std::map<Key, std::vector<int>> ends; // point index (2 * segment + end) by place
    for (int i = 0; i < 2 * count; ++i) {
        ends[key(segments[i])].push_back(i);
    }
    std::vector<bool> used(static_cast<size_t>(count), false);
    // The far end of an unused segment that starts at `p`, marking it used; or -1.
    const auto next = [&](const QPointF& p) {
        for (int end : ends[key(p)]) {
            if (!used[static_cast<size_t>(end / 2)]) {
                used[static_cast<size_t>(end / 2)] = true;
                return end ^ 1;
            }
        }
        return -1;
    };
    std::vector<QPolygonF> lines;
    for (int s = 0; s < count; ++s) {
        if (used[static_cast<size_t>(s)]) {
            continue;
        }
        used[static_cast<size_t>(s)] = true;
        std::deque<QPointF> line{segments[2 * s], segments[2 * s + 1]};
        for (int end; (end = next(line.back())) >= 0;) {
            line.push_back(segments[end]);
        }
        for (int end; (end = next(line.front())) >= 0;) {
            line.push_front(segments[end]);
        }
        lines.emplace_back(QVector<QPointF>(line.begin(), line.end()));
    }
    return lines;
}

// The filled image cut at the hull, contour lines of the whole surface cut the same way, and
// the scales the map was last drawn at, so that the page can be sized for equal scales.
class SectionSpectrogram : public QwtPlotSpectrogram {
public:
    SectionSpectrogram(const GridRaster& lineData, const HullShape& hull, QSize contourRaster)
        : lineData_(lineData), hull_(hull), contourRaster_(contourRaster) {}

    bool measuring = false;
    mutable double xScale = 0.0, yScale = 0.0; // pixels per data unit

    void draw(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
              const QRectF& canvasRect) const override {
        xScale = std::fabs(xMap.pDist() / xMap.sDist());
        yScale = std::fabs(yMap.pDist() / yMap.sDist());
        if (!measuring) {
            QwtPlotSpectrogram::draw(painter, xMap, yMap, canvasRect);
        }
    }

protected:
    QSize contourRasterSize(const QRectF&, const QRect&) const override { return contourRaster_; }

    QwtRasterData::ContourLines renderContourLines(const QRectF& rect,
                                                   const QSize& raster) const override {
        if (cachedRect_ == rect && cachedRaster_ == raster) {
            return cached_;
        }
        const QwtRasterData::ContourLines all = lineData_.contourLines(
            rect, raster, contourLevels(), QwtRasterData::IgnoreAllVerticesOnLevel);
        QwtRasterData::ContourLines inside;
        chains_.clear();
        for (auto it = all.begin(); it != all.end(); ++it) {
            const QPolygonF& segments = it.value();
            QPolygonF kept;
            for (int i = 0; i + 1 < segments.size(); i += 2) {
                if (const auto part = hull_.Clip(segments[i], segments[i + 1])) {
                    kept << part->first << part->second;
                }
            }
            inside.insert(it.key(), kept);
            const std::vector<QPolygonF> lines = Chained(kept, rect.width() * 1e-9);
            chains_.insert(chains_.end(), lines.begin(), lines.end());
        }
        cachedRect_ = rect;
        cachedRaster_ = raster;
        cached_ = inside;
        return inside;
    }

    // The lines as joined up by renderContourLines: one path of polylines, not a line per
    // segment, keeps the SVG small and the joins clean.
    void drawContourLines(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                          const QwtRasterData::ContourLines&) const override {
        painter->save();
        painter->setPen(defaultContourPen());
        painter->setBrush(Qt::NoBrush);
        painter->setRenderHint(QPainter::Antialiasing, true);
        QPainterPath path;
        for (const QPolygonF& line : chains_) {
            path.moveTo(xMap.transform(line[0].x()), yMap.transform(line[0].y()));
            for (int i = 1; i < line.size(); ++i) {
                path.lineTo(xMap.transform(line[i].x()), yMap.transform(line[i].y()));
            }
        }
        painter->drawPath(path);
        painter->restore();
    }

private:
    const GridRaster& lineData_;
    const HullShape& hull_;
    QSize contourRaster_;
    mutable QRectF cachedRect_;
    mutable QSize cachedRaster_;
    mutable QwtRasterData::ContourLines cached_;
    mutable std::vector<QPolygonF> chains_;
};

// One flat colour per band between neighbouring levels, as filled contours are drawn.
// The colours run from blue for low through cyan, green and yellow to red for high.
QwtLinearColorMap* BandColours(const std::vector<double>& levels) {
    QwtLinearColorMap rainbow(QColor(0, 0, 255), QColor(255, 0, 0));
    rainbow.addColorStop(0.25, QColor(0, 255, 255));
    rainbow.addColorStop(0.5, QColor(0, 255, 0));
    rainbow.addColorStop(0.75, QColor(255, 255, 0));
    const size_t bands = levels.size() - 1;
    const double lo = levels.front(), span = levels.back() - levels.front();
    const auto colour = [&rainbow, bands](size_t band) {
        const double t = bands == 1 ? 0.5 : static_cast<double>(band) / (bands - 1);
        return QColor::fromRgb(rainbow.rgb(QwtInterval(0.0, 1.0), t));
    };
    auto* map = new QwtLinearColorMap(colour(0), colour(bands - 1));
    map->setMode(QwtLinearColorMap::FixedColors);
    for (size_t b = 1; b < bands; ++b) {
        map->addColorStop((levels[b] - lo) / span, colour(b));
    }
    return map;
}

// The colour bar's scale: a tick at every level, a value at no more than ten of them.
QwtScaleDiv LevelDivision(const std::vector<double>& levels) {
    const size_t every = (levels.size() + 9) / 10;
    QList<double> major, minor;
    for (size_t i = 0; i < levels.size(); ++i) {
        (i % every == 0 ? major : minor) << levels[i];
    }
    QwtScaleDiv div(levels.front(), levels.back());
    div.setTicks(QwtScaleDiv::MajorTick, major);
    div.setTicks(QwtScaleDiv::MinorTick, minor);
    return div;
}

// The colour bar of an inverted section: a value at each round resistivity, ticks at the bands'
// edges.
QwtScaleDiv InvertedDivision(const std::vector<double>& levels,
                             const std::vector<double>& labelled) {
    QList<double> major, minor;
    for (double v : labelled) {
        major << v;
    }
    for (double v : levels) {
        minor << v;
    }
    QwtScaleDiv div(levels.front(), levels.back());
    div.setTicks(QwtScaleDiv::MajorTick, major);
    div.setTicks(QwtScaleDiv::MinorTick, minor);
    return div;
}

// Values of a logarithmic colour bar: the resistivity, not its logarithm.
class ResistivityScaleDraw : public QwtScaleDraw {
public:
    explicit ResistivityScaleDraw(bool logarithmic) : logarithmic_(logarithmic) {}

    QwtText label(double value) const override {
        const double v = logarithmic_ ? std::pow(10.0, value) : value;
        return QwtText(QString::number(v, 'g', 4));
    }

private:
    bool logarithmic_;
};

// The depth-of-investigation line dashed, and what lies beyond it paled, both only inside the
// data's outline. Along a line "beyond" is straight down; in the fan, away from the face.
class DepthOfInvestigation : public QwtPlotItem {
public:
    DepthOfInvestigation(std::vector<PlanePoint> line, const std::vector<PlanePoint>& hull,
                         const HullShape& shape, bool fan, double extent)
        : line_(std::move(line)), shape_(shape) {
        for (const PlanePoint& p : hull) {
            hull_ << QPointF(p.x, p.y);
        }
        // The area beyond the line: the line, then the same points pushed far out, backwards.
        QPolygonF beyond;
        for (const PlanePoint& p : line_) {
            beyond << QPointF(p.x, p.y);
        }
        const double far = 10.0 * extent;
        for (auto p = line_.rbegin(); p != line_.rend(); ++p) {
            if (!fan) {
                beyond << QPointF(p->x, p->y - far);
            } else if (const double r = std::hypot(p->x, p->y); r > 0) {
                beyond << QPointF(p->x / r * (r + far), p->y / r * (r + far));
            }
        }
        QPainterPath beyondPath, hullPath;
        beyondPath.addPolygon(beyond);
        beyondPath.closeSubpath();
        hullPath.addPolygon(hull_);
        hullPath.closeSubpath();
        shaded_ = beyondPath.intersected(hullPath).toFillPolygons();
        setRenderHint(QwtPlotItem::RenderAntialiased, true);
    }

    int rtti() const override { return QwtPlotItem::Rtti_PlotUserItem + 1; }

    void draw(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
              const QRectF&) const override {
        const auto pixel = [&](const QPointF& p) {
            return QPointF(xMap.transform(p.x()), yMap.transform(p.y()));
        };
        painter->save();
        QPainterPath pale;
        for (const QPolygonF& polygon : shaded_) {
            QPolygonF mapped;
            for (const QPointF& p : polygon) {
                mapped << pixel(p);
            }
            pale.addPolygon(mapped);
            pale.closeSubpath();
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 255, 255, 150));
        painter->drawPath(pale);

        QPainterPath dashed;
        for (size_t i = 0; i + 1 < line_.size(); ++i) {
            const auto part = shape_.Clip(QPointF(line_[i].x, line_[i].y),
                                          QPointF(line_[i + 1].x, line_[i + 1].y));
            if (part) {
                dashed.moveTo(pixel(part->first));
                dashed.lineTo(pixel(part->second));
            }
        }
        QPen pen(QColor(0, 0, 0), 2.0, Qt::DashLine);
        pen.setCapStyle(Qt::FlatCap);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(dashed);
        painter->restore();
    }

private:
    std::vector<PlanePoint> line_;
    const HullShape& shape_;
    QPolygonF hull_;
    QList<QPolygonF> shaded_;
};

QImage PageImage(QSize size, int scale) {
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    const int dotsPerMeter = static_cast<int>(std::lround(96 / 0.0254 * scale));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    return image;
}

// False when the device cannot be painted on (a file that cannot be created).
bool Render(QwtPlot& plot, QPaintDevice& device) {
    QwtPlotRenderer renderer;
    renderer.setDiscardFlags(QwtPlotRenderer::DiscardNone);
    renderer.setLayoutFlag(QwtPlotRenderer::FrameWithScales, true);
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    renderer.render(&plot, &painter, QRectF(0, 0, device.width(), device.height()));
    return painter.end();
}

// The page around the map: white, the title and the axis titles, the data's extent.
void StylePlot(QwtPlot& plot, const Grid& grid, const ScripterScript& script) {
    plot.setAutoFillBackground(true);
    QPalette palette = plot.palette();
    palette.setColor(QPalette::Window, Qt::white);
    plot.setPalette(palette);
    plot.setCanvasBackground(Qt::white);
    plot.setContentsMargins(12, 8, 12, 8);
    plot.plotLayout()->setCanvasMargin(0);
    plot.plotLayout()->setAlignCanvasToScales(true);
    plot.setTitle(Text(script.title, Font(15, true)));
    plot.setAxisTitle(QwtPlot::xBottom, Text(script.xTitle, Font(11)));
    plot.setAxisTitle(QwtPlot::yLeft, Text(script.yTitle, Font(11)));
    for (int axis : {QwtPlot::xBottom, QwtPlot::yLeft, QwtPlot::yRight}) {
        plot.setAxisFont(axis, Font(9));
    }
    plot.setAxisScale(QwtPlot::xBottom, grid.xlo, grid.xhi);
    plot.setAxisScale(QwtPlot::yLeft, grid.ylo, grid.yhi);
}

// The filled bands and their contour lines, blank outside the data's outline.
SectionSpectrogram* AddBands(QwtPlot& plot, const Grid& grid, const GridRaster& lineData,
                             GridRaster* imageData, const HullShape& shape,
                             const std::vector<double>& levels) {
    const QSize contourRaster((grid.nx - 1) * kContourStepsPerCell + 1,
                              (grid.ny - 1) * kContourStepsPerCell + 1);
    auto* spectrogram = new SectionSpectrogram(lineData, shape, contourRaster);
    spectrogram->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    spectrogram->setRenderThreadCount(0); // a band of rows on each core
    spectrogram->setData(imageData);
    spectrogram->setColorMap(BandColours(levels));
    spectrogram->setDisplayMode(QwtPlotSpectrogram::ImageMode, true);
    spectrogram->setDisplayMode(QwtPlotSpectrogram::ContourMode, true);
    spectrogram->setContourLevels(
        QList<double>::fromVector(QVector<double>(levels.begin() + 1, levels.end() - 1)));
    spectrogram->setDefaultContourPen(QPen(QColor(40, 40, 40, 170), 0.0));
    spectrogram->attach(&plot);

    return spectrogram;
}

// The outline of the data: the edge of the section.
void AddOutline(QwtPlot& plot, const std::vector<PlanePoint>& hull, double z) {
    auto* outline = new QwtPlotCurve;
    QPolygonF corners;
    for (const PlanePoint& p : hull) {
        corners << QPointF(p.x, p.y);
    }
    corners << corners.front();
    outline->setSamples(corners);
    outline->setPen(QPen(Qt::black, 1.2));
    outline->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    outline->setZ(z);
    outline->attach(&plot);
}

// The colour bar beside the map, one mark per contour level.
void AddColourBar(QwtPlot& plot, const QwtInterval& zRange, const std::vector<double>& levels) {
    plot.enableAxis(QwtPlot::yRight);
    QwtScaleWidget* bar = plot.axisWidget(QwtPlot::yRight);
    bar->setColorBarEnabled(true);
    bar->setColorBarWidth(16);
    bar->setSpacing(6);
    bar->setColorMap(zRange, BandColours(levels));
    plot.setAxisScaleDiv(QwtPlot::yRight, LevelDivision(levels));
}

// Lays the page out so that the map has the size it should; the page's size.
QSize FitPage(QwtPlot& plot, SectionSpectrogram* spectrogram, const Grid& grid) {
    const double width = grid.xhi - grid.xlo, height = grid.yhi - grid.ylo;
    // The map area: equal scales, unless the data is so long and thin that the image would be a
    // line; then the shorter side is stretched to an eighth of the longer.
    const double aspect = height / width;
    const double mapWidth = aspect <= 1 ? kLongSide : kLongSide / std::min(aspect, kMostStretch);
    const double mapHeight =
        aspect <= 1 ? kLongSide * std::max(aspect, 1 / kMostStretch) : kLongSide;
    const bool equalScales = aspect >= 1 / kMostStretch && aspect <= kMostStretch;
    // As many values on the axes as fit without crowding.
    plot.setAxisMaxMajor(QwtPlot::xBottom, std::clamp(static_cast<int>(mapWidth / 70), 2, 10));
    plot.setAxisMaxMajor(QwtPlot::yLeft, std::clamp(static_cast<int>(mapHeight / 60), 2, 10));
    plot.updateAxes();

    // Size the page around the map: lay it out, see how large the map came out, correct.
    QSize page(static_cast<int>(mapWidth) + 220, static_cast<int>(mapHeight) + 140);
    plot.resize(page);
    spectrogram->measuring = true;
    bool measured = false; // the scales are those of the page as it is now
    for (int pass = 0; pass < 3; ++pass) {
        QImage probe = PageImage(page, 1);
        Render(plot, probe);
        measured = true;
        const double dw = mapWidth - spectrogram->xScale * width;
        const double dh = mapHeight - spectrogram->yScale * height;
        if (std::fabs(dw) < 0.5 && std::fabs(dh) < 0.5) {
            break;
        }
        page += QSize(static_cast<int>(std::lround(dw)), static_cast<int>(std::lround(dh)));
        page = page.expandedTo(QSize(200, 200)).boundedTo(QSize(4000, 4000));
        plot.resize(page);
        measured = false;
    }
    if (equalScales) {
        // What whole pixels leave over: widen the one axis that is drawn at the larger scale.
        if (!measured) {
            QImage probe = PageImage(page, 1);
            Render(plot, probe);
        }
        const double sx = spectrogram->xScale, sy = spectrogram->yScale;
        if (sx > sy) {
            const double extra = width * (sx / sy - 1) / 2;
            plot.setAxisScale(QwtPlot::xBottom, grid.xlo - extra, grid.xhi + extra);
        } else if (sy > sx) {
            const double extra = height * (sy / sx - 1) / 2;
            plot.setAxisScale(QwtPlot::yLeft, grid.ylo - extra, grid.yhi + extra);
        }
        plot.updateAxes();
    }
    spectrogram->measuring = false;

    return page;
}

// Both pictures of the laid-out page: the PNG at twice its size, and the SVG.
bool WriteImages(QwtPlot& plot, QSize page, const ScripterScript& script,
                 const std::filesystem::path& png, const std::filesystem::path& svg,
                 std::string& error) {
    QImage image = PageImage(page, kPngScale);
    Render(plot, image);
    // The PNG is packed and written while the SVG is drawn.
    bool pngWritten = false;
    const auto writePng = [&image, &png, &pngWritten] {
        const QByteArray bytes = EncodePng(image);
        pngWritten = !bytes.isEmpty() &&
                     WriteFileDurably(png, std::string_view(bytes.constData(),
                                                            static_cast<size_t>(bytes.size())));
    };
    std::thread pngWriter;
    try {
        pngWriter = std::thread(writePng);
    } catch (const std::system_error&) {
        writePng();
    }

    QByteArray svgBytes;
    QBuffer svgBuffer(&svgBytes);
    svgBuffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&svgBuffer);
    generator.setSize(page);
    generator.setViewBox(QRect(QPoint(0, 0), page));
    generator.setResolution(96);
    generator.setTitle(QString::fromStdString(script.title));
    const bool svgDrawn = Render(plot, generator);
    if (pngWriter.joinable()) {
        pngWriter.join();
    }
    if (!pngWritten) {
        error = "无法写入图像文件: " + png.string();
        return false;
    }
    if (!svgDrawn ||
        !WriteFileDurably(
            svg, std::string_view(svgBytes.constData(), static_cast<size_t>(svgBytes.size())))) {
        error = "无法写入图像文件: " + svg.string();
        return false;
    }
    return true;
}

} // namespace

std::vector<double> InvertedLevels(double lo, double hi) {
    const int bands = std::clamp(static_cast<int>(std::lround((hi - lo) * 8)), 8, 20);
    std::vector<double> levels;
    for (int k = 0; k <= bands; ++k) {
        levels.push_back(k == bands ? hi : lo + (hi - lo) * k / bands);
    }
    return levels;
}

std::vector<double> RoundResistivities(double min, double max) {
    const auto multiples = [min, max](std::initializer_list<double> factors) {
        std::vector<double> values;
        const double tolerance = 1e-9;
        for (int e = static_cast<int>(std::floor(std::log10(min))) - 1;
             e <= static_cast<int>(std::ceil(std::log10(max))); ++e) {
            for (double f : factors) {
                // Powers of ten written out, not multiplied up: 0.1 * 3 is not 0.3.
                const double v = e >= 0 ? f * std::pow(10.0, e) : f / std::pow(10.0, -e);
                if (v >= min * (1 - tolerance) && v <= max * (1 + tolerance)) {
                    values.push_back(v);
                }
            }
        }
        return values;
    };
    std::vector<double> values = multiples({1, 2, 5});
    if (values.size() > 12) {
        values = multiples({1});
    } else if (values.size() < 2) {
        values = multiples({1, 2, 3, 4, 5, 6, 7, 8, 9});
    }
    if (values.empty()) {
        values = {min, max};
    }
    return values;
}

std::vector<double> ContourLevels(double zlo, double zhi) {
    double range = zhi - zlo;
    if (!(range > std::max(std::fabs(zlo), std::fabs(zhi)) * 1e-12)) {
        // One value everywhere: a single band around it.
        const double step = std::pow(10.0, std::floor(std::log10(std::max(std::fabs(zlo), 1.0))));
        return {zlo - step / 2, zlo + step / 2};
    }
    constexpr int kMostBands = 20;
    const double decade = std::pow(10.0, std::floor(std::log10(range / kMostBands)));
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0, 20.0}) {
        const double step = factor * decade;
        const double first = std::floor(zlo / step), last = std::ceil(zhi / step);
        if (last - first <= kMostBands) {
            std::vector<double> levels;
            for (double k = first; k <= last; ++k) {
                levels.push_back(k * step);
            }
            if (levels.size() < 2) {
                levels.push_back(levels.back() + step);
            }
            return levels;
        }
    }
    return {zlo, zhi};
}

bool DrawSectionImage(const Grid& grid, const std::vector<PlanePoint>& hull,
                      const ScripterScript& script, const std::filesystem::path& png,
                      const std::filesystem::path& svg, std::string& error,
                      const std::vector<PlanePoint>& doiLine) {
    std::vector<double> levels;
    if (script.Inverted()) {
        const auto scaled = [&script](double v) { return script.logScale ? std::log10(v) : v; };
        levels = InvertedLevels(scaled(script.colourLimits->min), scaled(script.colourLimits->max));
    } else {
        double zlo = kBlankValue, zhi = -kBlankValue;
        for (double v : grid.z) {
            if (v < kBlankValue) {
                zlo = std::min(zlo, v);
                zhi = std::max(zhi, v);
            }
        }
        levels = ContourLevels(zlo, zhi);
    }
    const QwtInterval zRange(levels.front(), levels.back());

    const double width = grid.xhi - grid.xlo, height = grid.yhi - grid.ylo;
    const HullShape shape(hull, std::max(width, height));
    std::vector<double> filled = FilledValues(grid);
    const GridRaster lineData(grid, filled, nullptr, zRange);
    auto* imageData = new GridRaster(grid, std::move(filled), &shape, zRange);

    QwtPlot plot;
    StylePlot(plot, grid, script);
    SectionSpectrogram* spectrogram = AddBands(plot, grid, lineData, imageData, shape, levels);
    AddOutline(plot, hull, spectrogram->z() + 1);
    AddColourBar(plot, zRange, levels);
    if (script.Inverted()) {
        std::vector<double> labelled;
        for (double v : RoundResistivities(script.colourLimits->min, script.colourLimits->max)) {
            labelled.push_back(script.logScale ? std::log10(v) : v);
        }
        plot.setAxisScaleDraw(QwtPlot::yRight, new ResistivityScaleDraw(script.logScale));
        plot.setAxisScaleDiv(QwtPlot::yRight, InvertedDivision(levels, labelled));
        plot.setAxisTitle(QwtPlot::yRight, Text(script.colourTitle, Font(10)));
        if (doiLine.size() >= 2) {
            auto* doi = new DepthOfInvestigation(
                doiLine, hull, shape, script.kind == SectionKind::Advance, std::max(width, height));
            doi->setZ(spectrogram->z() + 0.5); // under the outline
            doi->attach(&plot);
        }
    }
    const QSize page = FitPage(plot, spectrogram, grid);
    return WriteImages(plot, page, script, png, svg, error);
}

} // namespace orvex
