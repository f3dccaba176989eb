#pragma once

#include <cstdint>

namespace orvex {

struct Measurement;
struct SurveyLine;
struct SurveyPoint;

enum class SelectionLevel : int32_t { Measurement = 0, Point = 1, Line = 2 };

// What the user has selected in the survey: a line, a point of it, a measurement of that, and
// which of them the curve view shows. The document holds it; the views read it.
struct Selection {
    SurveyLine* line = nullptr;
    SurveyPoint* point = nullptr;
    Measurement* measurement = nullptr;
    SelectionLevel level = SelectionLevel::Measurement;
};

} // namespace orvex
