/*
 * Keeps the survey tree of lines, points and measurements, each owned through a unique_ptr so its
 * address lasts until it is removed. Lookups are linear scans by number or index, and the Add
 * methods create missing parents and return what already exists, except that a repeated
 * measurement index is refused with nullptr. Every change to a point's measurements clears
 * curveValid; the delete, take and put-back paths then call ComputePointCurve at once, while the
 * Add paths leave it to whoever next needs the curve. The Take and PutBack pairs move elements out
 * and back in at a recorded position.
 */
#include "survey/SurveyStore.h"

#include "signal/SignalProcessing.h"
#include "survey/PointCurve.h"

#include <algorithm>

namespace orvex {

// Returns the first match; the Add methods refuse a second measurement with the same index.
Measurement* SurveyPoint::FindMeasurement(int32_t index) const {
    for (const auto& m : measurements) {
        if (m->index == index) {
            return m.get();
        }
    }
    return nullptr;
}

SurveyPoint* SurveyLine::FindPoint(int32_t pointNumber) const {
    for (const auto& p : points) {
        if (p->pointNumber == pointNumber) {
            return p.get();
        }
    }
    return nullptr;
}

SurveyLine* SurveyStore::FindLine(int32_t lineNumber) const {
    for (const auto& l : lines) {
        if (l->lineNumber == lineNumber) {
            return l.get();
        }
    }
    return nullptr;
}

SurveyPoint* SurveyStore::FindPoint(int32_t lineNumber, int32_t pointNumber) const {
    const SurveyLine* line = FindLine(lineNumber);
    return line ? line->FindPoint(pointNumber) : nullptr;
}

Measurement* SurveyStore::FindMeasurement(int32_t lineNumber, int32_t pointNumber,
                                          int32_t index) const {
    const SurveyPoint* point = FindPoint(lineNumber, pointNumber);
    return point ? point->FindMeasurement(index) : nullptr;
}

// An existing line is returned unchanged, so AddPoint and PutBackPoint can call this without
// looking first.
SurveyLine* SurveyStore::AddLine(int32_t lineNumber) {
    if (SurveyLine* line = FindLine(lineNumber)) {
        return line;
    }
    auto line = std::make_unique<SurveyLine>();
    line->lineNumber = lineNumber;
    lines.push_back(std::move(line));
    return lines.back().get();
}

SurveyPoint* SurveyStore::AddPoint(int32_t lineNumber, int32_t pointNumber) {
    SurveyLine* line = AddLine(lineNumber);
    if (SurveyPoint* point = line->FindPoint(pointNumber)) {
        return point;
    }
    auto point = std::make_unique<SurveyPoint>();
    point->pointNumber = pointNumber;
    line->points.push_back(std::move(point));
    return line->points.back().get();
}

Measurement* SurveyStore::AddMeasurement(int32_t lineNumber, int32_t pointNumber, int32_t index,
                                         std::vector<float> current1, std::vector<float> current2,
                                         std::vector<float> voltage1, std::vector<float> voltage2) {
    // On a repeated index nothing is added and the four arrays are destroyed with the parameters.
    if (FindMeasurement(lineNumber, pointNumber, index)) {
        return nullptr;
    }
    SurveyPoint* point = AddPoint(lineNumber, pointNumber);
    auto m = std::make_unique<Measurement>();
    m->index = index;
    // Each count is the shorter of its pair, so any index below it is valid in both arrays; e.g.
    // current records of 1000 and 998 samples give currentCount 998.
    m->currentCount = static_cast<int32_t>(std::min(current1.size(), current2.size()));
    m->voltageCount = static_cast<int32_t>(std::min(voltage1.size(), voltage2.size()));
    m->current1 = std::move(current1);
    m->current2 = std::move(current2);
    m->voltage1 = std::move(voltage1);
    m->voltage2 = std::move(voltage2);
    // Computed after the moves, from the arrays m now owns, over currentCount samples.
    m->currentAmplitude = CurrentAmplitude(m->current1.data(), m->current2.data(), m->currentCount);
    point->measurements.push_back(std::move(m));
    // Only marks the curve stale; it is computed when a view next asks for it.
    point->curveValid = false;
    return point->measurements.back().get();
}

Measurement* SurveyStore::AddMeasurement(int32_t lineNumber, int32_t pointNumber,
                                         std::unique_ptr<Measurement> m) {
    // m must not be null, as m->index is read before anything else.
    if (FindMeasurement(lineNumber, pointNumber, m->index)) {
        return nullptr;
    }
    SurveyPoint* point = AddPoint(lineNumber, pointNumber);
    point->measurements.push_back(std::move(m));
    point->curveValid = false;
    return point->measurements.back().get();
}

void SurveyStore::DeleteMeasurement(int32_t lineNumber, int32_t pointNumber, int32_t index) {
    SurveyPoint* point = FindPoint(lineNumber, pointNumber);
    if (!point) {
        return;
    }
    // A point that already has no measurements is removed from its line, while the line stays; a
    // point emptied by the erase below stays until this is called again.
    if (point->measurements.empty()) {
        DeletePoint(lineNumber, pointNumber);
        return;
    }
    // Cleared before the erase so ComputePointCurve rebuilds instead of returning early; if no
    // measurement is left it still returns early and the previous curve object remains.
    point->curveValid = false;
    // Removes every measurement with this index; an unknown index removes nothing, yet the curve
    // is still recomputed.
    std::erase_if(point->measurements, [index](const auto& m) { return m->index == index; });
    ComputePointCurve(*point);
}

// Erases only the first point with this number; the line stays even when it becomes empty.
void SurveyStore::DeletePoint(int32_t lineNumber, int32_t pointNumber) {
    SurveyLine* line = FindLine(lineNumber);
    if (!line) {
        return;
    }
    auto it = std::find_if(line->points.begin(), line->points.end(),
                           [pointNumber](const auto& p) { return p->pointNumber == pointNumber; });
    if (it != line->points.end()) {
        line->points.erase(it);
    }
}

std::unique_ptr<SurveyPoint> SurveyStore::TakePoint(int32_t lineNumber, int32_t pointNumber,
                                                    size_t& position) {
    SurveyLine* line = FindLine(lineNumber);
    if (!line) {
        return nullptr;
    }
    for (size_t i = 0; i < line->points.size(); ++i) {
        if (line->points[i]->pointNumber == pointNumber) {
            std::unique_ptr<SurveyPoint> point = std::move(line->points[i]);
            // position is written only when a point is found and is left untouched otherwise.
            line->points.erase(line->points.begin() + static_cast<std::ptrdiff_t>(i));
            position = i;
            return point;
        }
    }
    return nullptr;
}

void SurveyStore::PutBackPoint(int32_t lineNumber, size_t position,
                               std::unique_ptr<SurveyPoint> point) {
    // AddLine recreates the line if it was removed in the meantime.
    SurveyLine* line = AddLine(lineNumber);
    // Clamped so a position taken from a longer list inserts at the end; e.g. position 5 in a line
    // of 3 points inserts at index 3.
    position = std::min(position, line->points.size());
    line->points.insert(line->points.begin() + static_cast<std::ptrdiff_t>(position),
                        std::move(point));
}

std::unique_ptr<Measurement> SurveyStore::TakeMeasurement(int32_t lineNumber, int32_t pointNumber,
                                                          int32_t index, size_t& position) {
    SurveyPoint* point = FindPoint(lineNumber, pointNumber);
    if (!point) {
        return nullptr;
    }
    for (size_t i = 0; i < point->measurements.size(); ++i) {
        if (point->measurements[i]->index == index) {
            std::unique_ptr<Measurement> m = std::move(point->measurements[i]);
            point->measurements.erase(point->measurements.begin() + static_cast<std::ptrdiff_t>(i));
            position = i;
            point->curveValid = false;
            // Recomputed at once from the remaining measurements, so the point no longer reflects
            // the one taken out.
            ComputePointCurve(*point);
            return m;
        }
    }
    return nullptr;
}

void SurveyStore::PutBackMeasurement(int32_t lineNumber, int32_t pointNumber, size_t position,
                                     std::unique_ptr<Measurement> measurement) {
    // Unlike PutBackPoint, a missing point is not recreated, and the measurement is destroyed on
    // return.
    SurveyPoint* point = FindPoint(lineNumber, pointNumber);
    if (!point) {
        return;
    }
    position = std::min(position, point->measurements.size());
    point->measurements.insert(point->measurements.begin() + static_cast<std::ptrdiff_t>(position),
                               std::move(measurement));
    point->curveValid = false;
    ComputePointCurve(*point);
}

void SurveyStore::Clear() {
    // Destroys every line and, through ownership, every point and measurement; any pointer to them
    // held elsewhere is invalid afterwards.
    lines.clear();
}

} // namespace orvex
