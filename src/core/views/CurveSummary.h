#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvex {

// A curve sampled at equal steps, point i at x = (i - zeroIndex) * step, y = values[i], with
// what a chart needs to draw it at the width of its canvas rather than at the length of the
// curve: the lowest and highest point of every block of points at two block sizes, counted
// apart for linear and for logarithmic axes (where points at or below zero have no place), and
// the natural logarithms of x and y, taken once. Built once when the curve changes; every
// redraw then reads about two blocks per pixel column.
class CurveSummary {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    CurveSummary(std::vector<float> values, int64_t zeroIndex, int64_t step);

    size_t size() const { return y_.size(); }
    double X(size_t i) const {
        return static_cast<double>((static_cast<int64_t>(i) - zeroIndex_) * step_);
    }
    double Y(size_t i) const { return static_cast<double>(y_[i]); }
    // log(X(i)) and log(Y(i)) as std::log gives them; taken on first use.
    double LogX(size_t i) const {
        if (!logX_) {
            TakeLogX();
        }
        return (*logX_)[i];
    }
    double LogY(size_t i) const {
        if (logY_.size() != y_.size()) {
            TakeLogY();
        }
        return logY_[i];
    }
    // Whether the point has a place on axes of these kinds.
    bool Placeable(size_t i, bool logX, bool logY) const;

    // The first index in [from, to) whose x is at or past `x`, or `to`.
    size_t FirstAtOrPast(double x, size_t from, size_t to) const;

    // The placeable points of [from, to): the first and the last, the first of the lowest and
    // the first of the highest; all kNone when there is none.
    struct Extremes {
        size_t first = kNone, last = kNone, low = kNone, high = kNone;
    };
    Extremes Range(size_t from, size_t to, bool logX, bool logY) const;

private:
    struct Block {
        uint32_t first, last, low, high; // kNoPoint when the block has no placeable point
    };
    static constexpr uint32_t kNoPoint = UINT32_MAX;
    static constexpr size_t kSmall = 16;
    static constexpr size_t kLarge = 256;

    void BuildLevels();
    void TakeLogX() const;
    void TakeLogY() const;
    void Take(Extremes& e, size_t i) const;
    void TakeBlock(Extremes& e, const Block& b) const;
    const std::vector<Block>& Level(size_t blockSize, bool logY) const;
    size_t FirstPositiveX() const;

    std::vector<float> y_;
    int64_t zeroIndex_;
    int64_t step_;
    // [0]: finite y, [1]: finite y above zero; by blocks of kSmall and of kLarge points.
    std::vector<Block> small_[2], large_[2];
    // logX_ is shared by the summaries of equal x, as are those of the points of a line.
    mutable std::shared_ptr<const std::vector<double>> logX_;
    mutable std::vector<double> logY_;
};

} // namespace orvex
