/*
 * Builds a synthetic survey in a SurveyStore and writes it as a project file plus one point file
 * per point. For each line and point, MakeWaveform shapes a current record with a linear turn-off
 * ramp and a voltage record. The voltage comes either from a uniform half-space whose resistivity
 * depends on where the point lies on its line, or from one layered earth computed once. Gaussian
 * noise from a seeded generator is added to both. ValidateSimulation checks the options that the
 * other functions depend on, such as a zero index inside the record.
 */
#include "simulation/SurveySimulator.h"

#include "formats/PointFile.h"
#include "formats/ProjectFile.h"
#include "physics/LayeredResponse.h"
#include "physics/LoopResponse.h"
#include "platform/FileBytes.h"
#include "survey/SurveyStore.h"

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>

namespace fs = std::filesystem;

namespace orvex {

namespace {

// Maps the position to a fraction of the line: with 11 points, position 5 gives 0.5. Fractions
// within [zoneStart, zoneEnd], both ends included, get the zone resistivity. A one-point line uses
// fraction 0.
double Resistivity(const SimulationOptions& o, int position) {
    const double fraction =
        o.pointsPerLine > 1 ? static_cast<double>(position) / (o.pointsPerLine - 1) : 0.0;
    return fraction >= o.zoneStart && fraction <= o.zoneEnd ? o.zoneResistivity
                                                            : o.backgroundResistivity;
}

struct Waveform {
    std::vector<float> current;  // one half-period, amperes, positive
    std::vector<float> response; // voltage in uV, positive
};

// The normalised voltage (uV/A, gain included) at each time after the ramp's end that a record
// holds: at t = i - zeroIndex samples, and at half a sample for the samples up to the end.
using UnitResponse = std::function<double(double timeUs)>;

// The lambda holds o by reference, so the options must outlive the returned function.
UnitResponse HalfSpaceResponse(const SimulationOptions& o, double resistivity) {
    return [&o, resistivity](double t) {
        return SimulatedNormalisedVoltage(t, resistivity, o.loops, o.gain);
    };
}

UnitResponse LayeredEarthResponse(const SimulationOptions& o) {
    std::vector<double> times;
    for (int i = std::max(o.zeroIndex, 0); i < o.recordLength; ++i) {
        times.push_back(std::max(i - o.zeroIndex, 0) * static_cast<double>(o.sampleInterval));
    }
    // The first time is t = 0 (i = zeroIndex); it is replaced by half a sample, and the lookup
    // below answers every t under one step from this entry.
    times.front() = 0.5 * o.sampleInterval;
    // Shared so that each copy of the returned function uses the one computed vector.
    auto values = std::make_shared<std::vector<double>>(
        ComputeLayeredResponse(*o.earth, o.loops, times, o.rampTime, false).values);
    const double step = o.sampleInterval, gain = o.gain;
    return [values, step, gain](double t) {
        // Rounds to the nearest sample and clamps to the last entry. With step 2, t = 5 gives
        // lround(2.5) = 3.
        const size_t i = t < step ? 0 : static_cast<size_t>(std::lround(t / step));
        return gain * (*values)[std::min(i, values->size() - 1)];
    };
}

Waveform MakeWaveform(const SimulationOptions& o, const UnitResponse& unit, double current) {
    Waveform w;
    w.current.resize(static_cast<size_t>(o.currentCount));
    // At least one sample, so a zero ramp time never divides by zero.
    const double rampSamples = std::max(o.rampTime / o.sampleInterval, 1.0);
    for (int j = 0; j < o.currentCount; ++j) {
        const double beforeEnd = o.currentOffset - j;
        // Full current until rampSamples before currentOffset, then a linear fall to 0 at the
        // offset. With offset 100 and a 4-sample ramp: j = 96 gives 1, j = 98 gives 0.5, j = 100
        // gives 0.
        const double level = beforeEnd >= rampSamples ? 1.0
                             : beforeEnd <= 0         ? 0.0
                                                      : beforeEnd / rampSamples;
        w.current[j] = static_cast<float>(current * level);
    }
    w.response.resize(static_cast<size_t>(o.recordLength));
    for (int i = 0; i < o.recordLength; ++i) {
        const double t = std::max(i - o.zeroIndex, 0) * static_cast<double>(o.sampleInterval);
        const double early = std::max(t, 0.5 * o.sampleInterval);
        // Zero before the ramp starts. From there up to zeroIndex, t is 0, so each sample takes
        // the half-sample response.
        w.response[i] =
            i < o.zeroIndex - rampSamples ? 0.0f : static_cast<float>(current * unit(early));
    }
    return w;
}

std::vector<float> Noisy(const std::vector<float>& clean, float sign, double offset, double noise,
                         std::mt19937_64& rng) {
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<float> out(clean.size());
    for (size_t i = 0; i < clean.size(); ++i) {
        // A sign of -1 mirrors the record for the opposite half-period; the offset is added with
        // the same sign in both halves.
        out[i] = static_cast<float>(sign * clean[i] + offset + noise * gauss(rng));
    }
    return out;
}

} // namespace

double HalfSpaceStepOffResponse(double timeSeconds, double resistivity, double a) {
    const double sigma = 1.0 / resistivity;
    const double theta = std::sqrt(kMu0 * sigma / (4.0 * timeSeconds));
    // dh/dt = -I / (sigma a^3) * factor; B = mu0 h.
    return kMu0 * HalfSpaceRateBracket(theta * a) / (kMu0 * sigma * a * a * a);
}

double SimulatedNormalisedVoltage(double timeUs, double resistivity, const LoopSettings& loops,
                                  double gain) {
    const double txArea = loops.transmitterSide * loops.transmitterSide;
    const double radius = std::sqrt(txArea / std::numbers::pi);
    // The square transmitter is replaced by a circle of equal area: side 10 gives area 100 and
    // radius sqrt(100/pi), about 5.64. The time is converted from microseconds to seconds.
    const double dBdt = HalfSpaceStepOffResponse(timeUs * 1e-6, resistivity, radius);
    const double rxArea = loops.receiverSide * loops.receiverSide;
    const double volts = loops.transmitterTurns * loops.receiverTurns * rxArea * dBdt;
    // Scaled by both turn counts and the receiver area, then converted to microvolts and
    // multiplied by the gain.
    return volts * 1e6 * gain;
}

// Returns the first problem found, or an empty string when there is none. An invalid earth is
// reported before any of the checks in the table.
std::string ValidateSimulation(const SimulationOptions& o) {
    const struct {
        bool ok;
        const char* problem;
    } checks[] = {
        {o.lineCount >= 0 && o.pointsPerLine >= 0, "line and point counts must not be negative"},
        {o.measurements >= 1, "at least one measurement per point"},
        {o.pointStep != 0 && o.gapEvery >= 0, "point step must not be 0, gap-every not negative"},
        {o.sampleInterval > 0, "sample interval must be positive"},
        {o.recordLength >= kBaselineSamples && o.recordLength <= kMaxVoltageBytes / 4,
         "record length must be 10 to 15050 samples"},
        {o.currentCount >= 2 && o.currentCount <= kMaxCurrentBytes / 4,
         "current count must be 2 to 1550 samples"},
        {o.zeroIndex >= 0 && o.zeroIndex < o.recordLength, "zero index must lie in the record"},
        {o.currentOffset >= 0 && o.currentOffset < o.currentCount,
         "current offset must lie in the current record"},
        {o.rampTime >= 0 && o.current > 0 && o.gain > 0, "ramp, current and gain: positive"},
        {o.loops.transmitterSide > 0 && o.loops.receiverSide > 0 && o.loops.transmitterTurns > 0 &&
             o.loops.receiverTurns > 0,
         "loop sides and turns must be positive"},
        {o.backgroundResistivity > 0 && o.zoneResistivity > 0, "resistivities must be positive"},
        {o.noise >= 0, "noise must not be negative"},
    };
    if (o.earth) {
        if (const std::string problem = EarthProblem(*o.earth); !problem.empty()) {
            return problem;
        }
    }
    for (const auto& c : checks) {
        if (!c.ok) {
            return c.problem;
        }
    }
    return {};
}

void SimulateSurvey(const SimulationOptions& o, SurveyStore& store) {
    // The fixed seed makes the same options produce the same survey.
    std::mt19937_64 rng(o.seed);
    std::normal_distribution<double> jitter(0.0, 1.0);
    // The same earth everywhere: its response is computed once.
    const UnitResponse layered = o.earth ? LayeredEarthResponse(o) : UnitResponse();
    for (int l = 0; l < o.lineCount; ++l) {
        const int lineNumber = o.firstLine + l;
        int pointNumber = o.firstPoint;
        for (int k = 0; k < o.pointsPerLine; ++k) {
            SurveyPoint* point = store.AddPoint(lineNumber, pointNumber);
            point->sampleInterval = o.sampleInterval;
            point->zeroIndex = o.zeroIndex;
            point->currentOffset = o.currentOffset;
            point->currentLength = o.currentLength;
            point->recordLength = o.recordLength;
            for (int m = 1; m <= o.measurements; ++m) {
                // Each measurement's current varies with a standard deviation of 1 % of the
                // nominal value; the baseline below varies with 10 %.
                const double current = o.current * (1.0 + 0.01 * jitter(rng));
                const Waveform w = MakeWaveform(
                    o, o.earth ? layered : HalfSpaceResponse(o, Resistivity(o, k)), current);
                const double base = o.baseline * (1.0 + 0.1 * jitter(rng));
                const double currentNoise = o.noise > 0 ? 1e-4 * o.current : 0.0;
                store.AddMeasurement(lineNumber, pointNumber, m,
                                     Noisy(w.current, 1.0f, 0.0, currentNoise, rng),
                                     Noisy(w.current, -1.0f, 0.0, currentNoise, rng),
                                     Noisy(w.response, 1.0f, base, o.noise, rng),
                                     Noisy(w.response, -1.0f, base, o.noise, rng));
            }
            pointNumber += o.pointStep;
            // An extra step is skipped after every gapEvery points. With first point 1, step 1 and
            // gapEvery 3, the numbers are 1, 2, 3, 5, 6, 7, 9.
            if (o.gapEvery > 0 && (k + 1) % o.gapEvery == 0) {
                pointNumber += o.pointStep;
            }
        }
    }
}

std::string WriteSimulatedProject(const fs::path& projectFile, const SurveyStore& store,
                                  const SimulationOptions& o) {
    fs::path dataFolder = projectFile;
    // The data folder is the project path without its extension: "a/survey.prj" gives "a/survey".
    dataFolder.replace_extension();
    std::error_code ec;
    fs::create_directories(dataFolder, ec);
    if (ec) {
        return "cannot create " + dataFolder.string() + ": " + ec.message();
    }
    std::vector<uint8_t> project = ProjectHeaderBytes(o.createdTime, o.tables);
    const std::vector<uint8_t> body = ProjectBodyBytes(store);
    project.insert(project.end(), body.begin(), body.end());
    if (!WriteFileDurably(projectFile, project)) {
        return "cannot write " + projectFile.string();
    }
    for (const auto& line : store.lines) {
        for (const auto& point : line->points) {
            std::vector<uint8_t> bytes;
            for (const auto& m : point->measurements) {
                // With scramble set, the project's tables go to each record; otherwise a null
                // pointer is passed.
                AppendPointRecord(bytes, *m, o.scramble ? &o.tables : nullptr);
            }
            const fs::path file = dataFolder / PointFileName(line->lineNumber, point->pointNumber);
            if (!WriteFileDurably(file, bytes)) {
                // Stops at the first point file that fails; files already written stay on disk.
                return "cannot write " + file.string();
            }
        }
    }
    return {};
}

} // namespace orvex
