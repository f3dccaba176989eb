#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvex {

// Point-level normalised voltage in uV/A; value i lies at (i - zeroIndex) * sampleInterval us.
struct NormalisedCurve {
    std::vector<float> values;
    // Different for every curve made while the program runs: what is derived from a curve is
    // known to be stale when the point's curve has another id.
    uint64_t id = 0;
    int32_t count() const { return static_cast<int32_t>(values.size()); }
};

struct Measurement {
    int32_t index = 0;
    int32_t currentCount = 0;
    int32_t voltageCount = 0;
    float currentAmplitude = 0.0f;
    std::vector<float> current1, current2; // amperes
    std::vector<float> voltage1, voltage2; // microvolts, baseline and offset removed
};

struct SurveyPoint {
    int32_t pointNumber = 0;
    // Acquisition parameters: read from the project file and written back unchanged.
    int32_t sampleInterval = 0;
    int32_t zeroIndex = 0;
    int32_t currentOffset = 0;
    int32_t currentLength = 0;
    int32_t recordLength = 0;

    int32_t peakCurrent = 0;
    bool curveValid = false;
    std::unique_ptr<NormalisedCurve> curve;
    std::vector<std::unique_ptr<Measurement>> measurements;

    int32_t measurementCount() const { return static_cast<int32_t>(measurements.size()); }
    Measurement* FindMeasurement(int32_t index) const;
};

struct SurveyLine {
    int32_t lineNumber = 0;
    std::vector<std::unique_ptr<SurveyPoint>> points;

    int32_t pointCount() const { return static_cast<int32_t>(points.size()); }
    SurveyPoint* FindPoint(int32_t pointNumber) const;
};

// The survey of the open project: lines, their points and each point's measurements, all in
// the order they were first added. Elements are heap-allocated so that references held by
// views and dialogs stay valid until the element itself is deleted.
class SurveyStore {
public:
    std::vector<std::unique_ptr<SurveyLine>> lines;

    int32_t lineCount() const { return static_cast<int32_t>(lines.size()); }

    SurveyLine* FindLine(int32_t lineNumber) const;
    SurveyPoint* FindPoint(int32_t lineNumber, int32_t pointNumber) const;
    Measurement* FindMeasurement(int32_t lineNumber, int32_t pointNumber, int32_t index) const;

    SurveyLine* AddLine(int32_t lineNumber);
    SurveyPoint* AddPoint(int32_t lineNumber, int32_t pointNumber);
    // Takes the four arrays (sized by the counts) and computes the measurement's current.
    // Returns none when the point already has a measurement with this index.
    Measurement* AddMeasurement(int32_t lineNumber, int32_t pointNumber, int32_t index,
                                std::vector<float> current1, std::vector<float> current2,
                                std::vector<float> voltage1, std::vector<float> voltage2);

    // Takes a measurement whose counts and current are already set, under m->index. Returns
    // none (and drops it) when the point already has a measurement with this index.
    Measurement* AddMeasurement(int32_t lineNumber, int32_t pointNumber,
                                std::unique_ptr<Measurement> m);

    void DeleteMeasurement(int32_t lineNumber, int32_t pointNumber, int32_t index);
    void DeletePoint(int32_t lineNumber, int32_t pointNumber);
    void Clear();

    // Taking an element out and putting it back where it was, for undo: the element keeps its
    // address, so what referred to it before refers to it again. `position` is its place among
    // its siblings; none when there is no such element.
    std::unique_ptr<SurveyPoint> TakePoint(int32_t lineNumber, int32_t pointNumber,
                                           size_t& position);
    void PutBackPoint(int32_t lineNumber, size_t position, std::unique_ptr<SurveyPoint> point);
    // The point's curve is computed again without the measurement, as DeleteMeasurement does.
    std::unique_ptr<Measurement> TakeMeasurement(int32_t lineNumber, int32_t pointNumber,
                                                 int32_t index, size_t& position);
    void PutBackMeasurement(int32_t lineNumber, int32_t pointNumber, size_t position,
                            std::unique_ptr<Measurement> measurement);
};

} // namespace orvex
