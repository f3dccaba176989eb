/*
 * Turns gate values into the tables of a section. Each gate gets an apparent resistivity and, from
 * that resistivity, a depth. An advance fan may have its end rows equalised, and the inputs and
 * results are checked before the resistivity is mapped onto 10..95. The depth has to be computed
 * before NormaliseResistivity rewrites the table in place. SectionFiles' Compute runs
 * SectionProblem before normalising, so a flat table never reaches its division. The file also
 * holds the fan's direction geometry and the step from typed fields to settings.
 */
#include "sections/SectionComputation.h"

#include "services/Messages.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvex {

namespace {

constexpr double kResistivityConstant = 100000.0 * 6.32;
constexpr double kTwoThirds = 0.6666666666666666;
constexpr double kMinusTwoThirds = -0.6666666666666666;
constexpr double kMinusFiveThirds = -1.6666666666666667;
constexpr double kDepthSearchStart = 1000000.0;

} // namespace

// k 0 gives 180, k 6 gives 90 and k 12 gives 0.
int FanDirectionDegrees(int k) {
    return 180 - 15 * k;
}

double FanDirectionRadians(int k) {
    // The integer product is divided by 180.0, so k 4 gives 120/180 pi, that is 2pi/3, the same
    // angle as FanDirectionDegrees(4).
    return ((12 - k) * 15 / 180.0) * std::numbers::pi;
}

void ApplyTypedFields(const TypedSectionFields& typed, SectionSettings& s) {
    // The side is cast to float before LoopArea, so the area is the single-precision square, just
    // as a typed value would give.
    s.transmitterArea = LoopArea(static_cast<float>(typed.transmitterSide));
    s.transmitterTurns = typed.transmitterTurns;
    s.receiverArea = LoopArea(static_cast<float>(typed.receiverSide));
    s.receiverTurns = typed.receiverTurns;
    // The round trip through float drops the digits a double holds beyond single precision, so 0.1
    // is not exactly 0.1 afterwards.
    s.pointSpacing = static_cast<double>(static_cast<float>(typed.pointSpacing));
    s.depthCoefficient = static_cast<double>(static_cast<float>(typed.depthCoefficient));
}

double LoopArea(float side) {
    // The product is formed in float, then widened: a side of 2 gives exactly 4.0.
    return static_cast<double>(side * side);
}

std::string DirectionProblem(const SectionSettings& settings) {
    const auto selected =
        std::count(settings.angleSelected.begin(), settings.angleSelected.end(), true);
    // Two or more selected directions give the empty string.
    return selected == 0 ? text::kNoDirection : selected == 1 ? text::kOneDirection : "";
}

SectionTable ComputeResistivity(const std::vector<std::vector<float>>& gateValues,
                                const std::vector<int32_t>& gateTimes, int32_t gateCount,
                                const SectionSettings& s) {
    // The loop factors do not depend on the gate, so they are computed once outside the loops.
    const double transmitter = std::pow(s.transmitterTurns * s.transmitterArea, kTwoThirds);
    const double receiver = std::pow(s.receiverTurns * s.receiverArea, kTwoThirds);
    SectionTable table(gateValues.size());
    for (size_t i = 0; i < gateValues.size(); ++i) {
        table[i].resize(static_cast<size_t>(gateCount));
        for (int32_t j = 0; j < gateCount; ++j) {
            // Every row must hold at least gateCount values and gateTimes at least gateCount
            // times; Compute checks both before calling.
            const double v = gateValues[i][static_cast<size_t>(j)];
            const double t = gateTimes[static_cast<size_t>(j)];
            table[i][j] = kResistivityConstant * transmitter * receiver *
                          std::pow(v, kMinusTwoThirds) * std::pow(t, kMinusFiveThirds);
        }
    }
    return table;
}

SectionTable ComputeDepth(const SectionTable& resistivity, const std::vector<int32_t>& gateTimes,
                          double depthCoefficient) {
    SectionTable depth(resistivity.size());
    // Starting the search at 1e6 makes the shift the smallest depth whenever that is below 1e6.
    double shallowest = kDepthSearchStart;
    for (size_t i = 0; i < resistivity.size(); ++i) {
        depth[i].resize(resistivity[i].size());
        for (size_t j = 0; j < resistivity[i].size(); ++j) {
            const double t = gateTimes[j];
            // This uses the resistivity as computed, before NormaliseResistivity maps it onto
            // 10..95.
            depth[i][j] = std::sqrt(t * resistivity[i][j] * 0.25 / std::numbers::pi);
            if (depth[i][j] < shallowest) {
                shallowest = depth[i][j];
            }
        }
    }
    for (auto& row : depth) {
        for (double& h : row) {
            // Depth 40 with shallowest 10 and coefficient 2 becomes (40 - 10) x 2 x 3 = 180.
            h = (h - shallowest) * depthCoefficient * 3.0;
        }
    }
    return depth;
}

void EqualiseFanEnds(SectionTable& depth) {
    if (depth.empty()) {
        return;
    }
    // An empty row counts as a largest depth of 0, which the check below turns away.
    auto largest = [](const std::vector<double>& row) {
        double m = row.empty() ? 0.0 : row.front();
        for (double v : row) {
            m = v > m ? v : m;
        }
        return m;
    };
    const double a = largest(depth.front());
    const double b = largest(depth.back());
    // Both must exceed 1; that also keeps either ratio from dividing by zero.
    if (!(a > 1 && b > 1)) {
        return;
    }
    // The end with the smaller maximum is stretched: a 50 and b 100 scale the front row by 2.
    if (b > a) {
        ScaleValues(depth.front().data(), static_cast<int32_t>(depth.front().size()), b / a);
    } else {
        ScaleValues(depth.back().data(), static_cast<int32_t>(depth.back().size()), a / b);
    }
}

void NormaliseResistivity(SectionTable& resistivity) {
    if (resistivity.empty() || resistivity.front().empty()) {
        return;
    }
    double lo = resistivity[0][0];
    double hi = resistivity[0][0];
    for (const auto& row : resistivity) {
        for (double v : row) {
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
    }
    // lo maps to 10 and hi to 95; hi equal to lo would divide by zero, which SectionProblem rules
    // out first.
    const double scale = 85.0 / (hi - lo);
    for (auto& row : resistivity) {
        for (double& v : row) {
            v = (v - lo) * scale + 10.0;
        }
    }
}

void ScaleValues(double* values, int32_t count, double factor) {
    // A null pointer or a count of zero or less leaves everything as it was.
    if (!values || count <= 0) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        values[i] *= factor;
    }
}

std::string SectionProblem(const std::vector<std::vector<float>>& gateValues, int32_t gateCount,
                           const SectionTable& resistivity) {
    for (const auto& row : gateValues) {
        // A row shorter than gateCount is checked only as far as it goes.
        for (int32_t j = 0; j < gateCount && j < static_cast<int32_t>(row.size()); ++j) {
            // Written as !(v > 0) so that NaN is refused as well as 0 and negatives.
            if (!(row[static_cast<size_t>(j)] > 0.0f) ||
                !std::isfinite(row[static_cast<size_t>(j)])) {
                return text::kGateValueNotPositive;
            }
        }
    }
    bool allEqual = true;
    for (const auto& row : resistivity) {
        for (double v : row) {
            if (!std::isfinite(v)) {
                return text::kResistivityInvalid;
            }
            // Every entry is compared with the first; one different finite value is enough to
            // clear the flag.
            allEqual = allEqual && v == resistivity[0][0];
        }
    }
    if (allEqual) {
        return text::kResistivityFlat;
    }
    return {};
}

} // namespace orvex
