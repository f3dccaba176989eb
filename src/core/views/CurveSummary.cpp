/*
 * Builds, once per curve, per-block extremes so a chart can find the first, last, lowest and
 * highest drawable points of any index range by reading whole blocks instead of every sample.
 * BuildLevels fills a 16-point and a 256-point level, each twice: once counting finite values and
 * once counting only values above zero. Range walks single points up to a small-block boundary,
 * small blocks up to a large one, large blocks, then back down, merging in index order through
 * Take and TakeBlock. Logarithms are taken on first use, and the log-x table is shared between
 * summaries with equal zeroIndex, step and size.
 */
#include "views/CurveSummary.h"

#include <algorithm>
#include <cmath>

namespace orvex {

CurveSummary::CurveSummary(std::vector<float> values, int64_t zeroIndex, int64_t step)
    : y_(std::move(values)), zeroIndex_(zeroIndex), step_(step) {
    BuildLevels();
}

void CurveSummary::TakeLogX() const {
    {
        // The last table made serves every summary of the same x that asks while it lives.
        struct Key {
            int64_t zeroIndex, step;
            size_t size;
        };
        // Function-local statics common to all summaries; the weak_ptr lets the table die with its
        // last user, after which the next request builds a new one.
        static Key lastKey{0, 0, 0};
        static std::weak_ptr<const std::vector<double>> last;
        // All three fields must match: X depends on zeroIndex and step, and the table length on
        // the size.
        if (auto shared = last.lock(); shared && lastKey.zeroIndex == zeroIndex_ &&
                                       lastKey.step == step_ && lastKey.size == y_.size()) {
            logX_ = std::move(shared);
        } else {
            auto table = std::make_shared<std::vector<double>>(y_.size());
            // std::log gives -inf at zero and NaN below it; Placeable excludes those points for a
            // log x axis.
            for (size_t k = 0; k < y_.size(); ++k) {
                (*table)[k] = std::log(X(k));
            }
            logX_ = table;
            last = table;
            lastKey = Key{zeroIndex_, step_, y_.size()};
        }
    }
}

void CurveSummary::TakeLogY() const {
    // LogY takes a size different from y_ as the sign that this table is missing.
    logY_.resize(y_.size());
    for (size_t k = 0; k < y_.size(); ++k) {
        logY_[k] = std::log(static_cast<double>(y_[k]));
    }
}

bool CurveSummary::Placeable(size_t i, bool logX, bool logY) const {
    const float y = y_[i];
    // NaN and infinite values are never placeable; on a log axis zero and negative values are not
    // either.
    return std::isfinite(y) && !(logY && y <= 0) && !(logX && X(i) <= 0);
}

size_t CurveSummary::FirstAtOrPast(double x, size_t from, size_t to) const {
    // Starts at the index the formula predicts and steps to the exact boundary; e.g. step 10,
    // zeroIndex 5, x 23: ceil(2.3) + 5 = 8, X(7) = 20 < 23, X(8) = 30, so 8.
    if (step_ > 0 && std::isfinite(x) && from < to) {
        // Near zeroIndex + x / step; the comparisons settle the rounding.
        const double guess =
            std::ceil(x / static_cast<double>(step_)) + static_cast<double>(zeroIndex_);
        // The guess is clamped to [from, to] before the cast, so a negative or huge guess cannot
        // wrap.
        size_t i = guess <= static_cast<double>(from) ? from
                   : guess >= static_cast<double>(to) ? to
                                                      : static_cast<size_t>(guess);
        while (i > from && X(i - 1) >= x) {
            --i;
        }
        while (i < to && X(i) < x) {
            ++i;
        }
        return i;
    }
    // x grows with the index when the step is positive; it is the same everywhere otherwise.
    size_t lo = from;
    size_t hi = to;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        // With step 0 every X is 0, so the search gives from when x <= 0 and to when x > 0.
        if (step_ > 0 ? X(mid) < x : !(X(mid) >= x)) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

void CurveSummary::Take(Extremes& e, size_t i) const {
    // The first point sets all four; strict comparisons keep the earlier index on ties.
    if (e.first == kNone) {
        e.first = e.low = e.high = i;
    } else if (y_[i] < y_[e.low]) {
        e.low = i;
    } else if (y_[i] > y_[e.high]) {
        e.high = i;
    }
    e.last = i;
}

void CurveSummary::TakeBlock(Extremes& e, const Block& b) const {
    // A block without placeable points leaves e unchanged.
    if (b.first == kNoPoint) {
        return;
    }
    if (e.first == kNone) {
        e.first = b.first;
        e.low = b.low;
        e.high = b.high;
    } else {
        // Strict comparisons keep the earlier index on equal values, as blocks arrive in index
        // order.
        if (y_[b.low] < y_[e.low]) {
            e.low = b.low;
        }
        if (y_[b.high] > y_[e.high]) {
            e.high = b.high;
        }
    }
    e.last = b.last;
}

const std::vector<CurveSummary::Block>& CurveSummary::Level(size_t blockSize, bool logY) const {
    // Any blockSize other than kSmall selects the large level.
    return blockSize == kSmall ? small_[logY ? 1 : 0] : large_[logY ? 1 : 0];
}

void CurveSummary::BuildLevels() {
    const size_t n = y_.size();
    for (int kind = 0; kind < 2; ++kind) {
        const bool logY = kind == 1;
        std::vector<Block>& small = small_[kind];
        // Ceiling division: e.g. 100 points make 7 small blocks, the last holding points 96 to 99.
        small.assign((n + kSmall - 1) / kSmall, Block{kNoPoint, kNoPoint, kNoPoint, kNoPoint});
        for (size_t b = 0; b < small.size(); ++b) {
            Extremes e;
            for (size_t i = b * kSmall; i < std::min(n, (b + 1) * kSmall); ++i) {
                // logX is false here because blocks depend on y only; Range cuts off non-positive
                // x by moving from instead.
                if (Placeable(i, false, logY)) {
                    Take(e, i);
                }
            }
            if (e.first != kNone) {
                small[b] = Block{static_cast<uint32_t>(e.first), static_cast<uint32_t>(e.last),
                                 static_cast<uint32_t>(e.low), static_cast<uint32_t>(e.high)};
            }
        }
        // Large blocks are merged from the small level, 16 small blocks each, not from the points.
        constexpr size_t kPer = kLarge / kSmall;
        std::vector<Block>& large = large_[kind];
        large.assign((small.size() + kPer - 1) / kPer,
                     Block{kNoPoint, kNoPoint, kNoPoint, kNoPoint});
        for (size_t b = 0; b < large.size(); ++b) {
            Extremes e;
            for (size_t s = b * kPer; s < std::min(small.size(), (b + 1) * kPer); ++s) {
                TakeBlock(e, small[s]);
            }
            if (e.first != kNone) {
                large[b] = Block{static_cast<uint32_t>(e.first), static_cast<uint32_t>(e.last),
                                 static_cast<uint32_t>(e.low), static_cast<uint32_t>(e.high)};
            }
        }
    }
}

size_t CurveSummary::FirstPositiveX() const {
    // X(i) > 0 from here on when the step is positive; nowhere or everywhere otherwise.
    if (step_ > 0) {
        // X(i) > 0 exactly when i > zeroIndex; e.g. zeroIndex -3 gives 0, and zeroIndex 50 on 40
        // points gives 40.
        return static_cast<size_t>(std::clamp<int64_t>(zeroIndex_ + 1, 0, int64_t(y_.size())));
    }
    return y_.empty() || X(0) > 0 ? 0 : y_.size();
}

CurveSummary::Extremes CurveSummary::Range(size_t from, size_t to, bool logX, bool logY) const {
    Extremes e;
    // from past to then yields no point, as every loop below ends at once.
    to = std::min(to, y_.size());
    if (logX) {
        from = std::max(from, FirstPositiveX());
    }
    size_t i = from;
    auto scanTo = [&](size_t end) {
        for (; i < end; ++i) {
            if (Placeable(i, false, logY)) {
                Take(e, i);
            }
        }
    };
    // Points one by one up to a small block, small blocks up to a large one, large blocks, and
    // back down: in the order of the points, so that the first of equal values is kept.
    const std::vector<Block>& small = Level(kSmall, logY);
    const std::vector<Block>& large = Level(kLarge, logY);
    // Rounds i up to a multiple of kSmall; e.g. from 5 to 600: points 5 to 15, small blocks 16 to
    // 255, large block 256 to 511, small blocks 512 to 591, points 592 to 599.
    scanTo(std::min(to, (i + kSmall - 1) / kSmall * kSmall));
    // Stops at a large-block boundary or when the next small block would pass to.
    for (; i + kSmall <= to && i % kLarge != 0; i += kSmall) {
        TakeBlock(e, small[i / kSmall]);
    }
    for (; i + kLarge <= to; i += kLarge) {
        TakeBlock(e, large[i / kLarge]);
    }
    for (; i + kSmall <= to; i += kSmall) {
        TakeBlock(e, small[i / kSmall]);
    }
    scanTo(to);
    return e;
}

} // namespace orvex
