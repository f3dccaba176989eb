#include "signal/SignalProcessing.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvex {

namespace {

constexpr int32_t kProbeOffset = 500;
constexpr int32_t kTailStart = 1000;
constexpr float kSpikeSettleLevel = 50000.0f;

constexpr double kFir21[21] = {0.0074, 0.0094, 0.0154, 0.0248, 0.0366, 0.0496, 0.0627,
                               0.0745, 0.0838, 0.0898, 0.0919, 0.0898, 0.0838, 0.0745,
                               0.0627, 0.0496, 0.0366, 0.0248, 0.0154, 0.0094, 0.0074};

// lo becomes the smallest positive[i] and hi the largest negative[i] for i from the tail start
// on, where they go past the values given; a non-number never takes their place. The samples
// are scanned in eight independent lanes that the compiler can run side by side; the result is
// the same value as a scan in order (only the sign of a zero could differ, and it does not
// survive the margin added next).
void TailExtremes(const float* positive, const float* negative, int32_t count, float& lo,
                  float& hi) {
    constexpr int kLanes = 8;
    float los[kLanes];
    float his[kLanes];
    std::fill(los, los + kLanes, lo);
    std::fill(his, his + kLanes, hi);
    int32_t i = kTailStart;
    for (; i + kLanes <= count; i += kLanes) {
        for (int k = 0; k < kLanes; ++k) {
            los[k] = positive[i + k] < los[k] ? positive[i + k] : los[k];
            his[k] = negative[i + k] > his[k] ? negative[i + k] : his[k];
        }
    }
    for (; i < count; ++i) {
        los[0] = positive[i] < los[0] ? positive[i] : los[0];
        his[0] = negative[i] > his[0] ? negative[i] : his[0];
    }
    for (int k = 0; k < kLanes; ++k) {
        lo = los[k] < lo ? los[k] : lo;
        hi = his[k] > hi ? his[k] : hi;
    }
}

} // namespace

void AlignVoltages(float* voltage1, float* voltage2, int32_t count, int32_t zeroIndex) {
    const int64_t probe = int64_t{zeroIndex} + kProbeOffset;
    if (probe < 0 || probe >= count) {
        return;
    }
    const float a = voltage1[probe];
    const float b = voltage2[probe];
    float* positive;
    float* negative;
    float lo;
    float hi;
    if (a > 0 && b < 0) {
        positive = voltage1, negative = voltage2, lo = a, hi = b;
    } else if (a < 0 && b > 0) {
        positive = voltage2, negative = voltage1, lo = b, hi = a;
    } else {
        return;
    }
    TailExtremes(positive, negative, count, lo, hi);
    lo = lo + kOffsetMargin;
    hi = hi - kOffsetMargin;
    for (int32_t i = 0; i < count; ++i) {
        positive[i] = positive[i] - lo;
        negative[i] = negative[i] - hi;
    }
}

void SmoothFir21(float* x, int32_t n) {
    if (n < 22) {
        return;
    }
    const int32_t m = n - 22;
    // Four outputs at a time, each summed over t in order: the same bits as one at a time, and
    // safe in place because output i reads nothing before x[i].
    constexpr int kLanes = 4;
    int32_t i = 0;
    for (; i + kLanes <= m; i += kLanes) {
        double y[kLanes] = {0.0, 0.0, 0.0, 0.0};
        for (int t = 0; t <= 20; ++t) {
            for (int k = 0; k < kLanes; ++k) {
                y[k] += kFir21[t] * static_cast<double>(x[i + k + t]);
            }
        }
        for (int k = 0; k < kLanes; ++k) {
            x[i + k] = static_cast<float>(y[k]);
        }
    }
    for (; i < m; ++i) {
        double y = 0.0;
        for (int t = 0; t <= 20; ++t) {
            y += kFir21[t] * static_cast<double>(x[i + t]);
        }
        x[i] = static_cast<float>(y);
    }
    std::fill(x + (n - 21), x + n, x[m]);
    for (int32_t k = n - 12; k >= 11; --k) {
        x[k] = x[k - 11];
    }
    std::fill(x + 1, x + 12, x[0]);
}

void SmoothAfterSpike(float* p, int32_t n) {
    if (n <= 0) {
        return;
    }
    int32_t b = 0;
    for (int32_t i = 1; i < n; ++i) {
        if (std::fabs(p[i]) > std::fabs(p[b])) {
            b = i;
        }
    }
    int32_t j = b + 1;
    for (int32_t i = b + 1; i < n; ++i) {
        if (std::fabs(p[i]) <= kSpikeSettleLevel) {
            j = i;
            break;
        }
    }
    std::vector<float> q(p, p + n);
    SmoothFir21(q.data(), n);
    for (int32_t k = std::max(j - 2, 0); k <= j + 2 && k < n; ++k) {
        p[k] = (q[k] + p[k]) * 0.5f;
    }
    for (int32_t k = j + 3; k < n; ++k) {
        p[k] = q[k];
    }
}

float EstimateCurrent(const float* a, int32_t n) {
    if (n < 2) {
        return 0.0f;
    }
    // The differences d[i] = a[i + 1] - a[i], smoothed after their spike as SmoothAfterSpike
    // does; only the first of them is used below, so only it is worked out. SmoothAfterSpike
    // changes d[0] only when the spike settles within two samples, to the mean of d[0] and the
    // first output of the 21-tap filter.
    const int32_t m = n - 1;
    auto d = [a](int32_t i) { return a[i + 1] - a[i]; };
    int32_t spike = 0;
    float spikeSize = std::fabs(d(0));
    for (int32_t i = 1; i < m; ++i) {
        const float size = std::fabs(d(i));
        if (size > spikeSize) {
            spike = i;
            spikeSize = size;
        }
    }
    int32_t settled = spike + 1;
    for (int32_t i = spike + 1; i < m; ++i) {
        if (std::fabs(d(i)) <= kSpikeSettleLevel) {
            settled = i;
            break;
        }
    }
    float first = d(0);
    if (settled <= 2) {
        float filtered = first;
        if (m >= 22) {
            double y = 0.0;
            for (int t = 0; t <= 20; ++t) {
                y += kFir21[t] * static_cast<double>(d(t));
            }
            filtered = static_cast<float>(y);
        }
        first = (filtered + first) * 0.5f;
    }
    float best = first;
    int32_t k = 0;
    for (int32_t i = 1; i <= n - 2; ++i) {
        if (a[i] > best) {
            best = a[i];
            k = i;
        }
    }
    float s = 0.0f;
    int terms = 0;
    for (int32_t i = k; i >= k - 4 && i >= 1; --i) {
        s += a[i];
        ++terms;
    }
    if (terms == 0) {
        return 0.0f;
    }
    const float result = static_cast<float>(std::fabs(static_cast<double>(s / terms)));
    return std::isfinite(result) ? result : 0.0f;
}

float CurrentAmplitude(const float* current1, const float* current2, int32_t n) {
    std::vector<float> a(std::max(n, 0));
    for (int32_t i = 0; i < n; ++i) {
        const float diff = current2[i] - current1[i];
        a[i] = static_cast<float>(std::fabs(static_cast<double>(diff)) * 0.5);
    }
    return EstimateCurrent(a.data(), n);
}

std::optional<double> TurnOffRampSamples(const float* a, int32_t n, float level) {
    if (!(level > 0) || !std::isfinite(level) || n < 2) {
        return std::nullopt;
    }
    const double upper = 0.9 * level, lower = 0.1 * level;
    // The last sample at or above 90 %: the turn-off starts after it.
    int32_t high = n - 1;
    while (high >= 0 && !(a[high] >= upper)) {
        --high;
    }
    if (high < 0 || high == n - 1) {
        return std::nullopt;
    }
    int32_t low = high + 1;
    while (low < n && !(a[low] <= lower)) {
        ++low;
    }
    if (low >= n) {
        return std::nullopt;
    }
    // Where the straight lines between neighbouring samples cross the two levels.
    auto crossing = [&](int32_t i, double value) {
        const double before = a[i - 1], after = a[i];
        return before == after ? double(i) : (i - 1) + (before - value) / (before - after);
    };
    const double t90 = crossing(high + 1, upper);
    const double t10 = crossing(low, lower);
    return std::max(t10 - t90, 0.0) / 0.8;
}

} // namespace orvex
