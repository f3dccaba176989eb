#pragma once

#include "inversion/LineInversion.h"
#include "physics/Sounding.h"
#include "platform/Result.h"
#include "sections/SectionComputation.h"
#include "views/Chart.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvex {

class UiServices;
struct SurveyLine;

// What the user chooses for the inversion of a line in the preprocessing dialog.
struct InversionChoices {
    Space space = Space::Whole;
    int layers = 25;
    double lateral = 0.3; // the tie between neighbouring points
    bool single = false;  // each point alone, untied
    bool fan = false;     // the section in the advance fan of the selected directions
    bool automaticColours = true;
    double colourMin = 1.0;    // ohm-m, when the colours are not automatic
    double colourMax = 1000.0; // ohm-m

#if __cplusplus >= 202002L // the widgets are built as C++17
    bool operator==(const InversionChoices&) const = default;
#endif
};

inline constexpr int kFewestInversionLayers = 2;
inline constexpr int kMostInversionLayers = 200;

// The choices as the settings dialog shows them in its fields.
struct InversionChoiceTexts {
    bool halfSpace = false;
    std::string layers, lateral;
    bool single = false;
    bool automaticColours = true;
    std::string colourMin, colourMax;
    bool fan = false;
};

InversionChoiceTexts ShownInversionChoices(const InversionChoices& choices);

// The typed choices, or none after telling the user why not: a field that is not a number
// ("Enter an integer." / "Enter a number."), layers outside 2..200, a tie of 0 or less (unless
// each point is inverted alone), fixed colour limits a logarithmic scale cannot take
// (ColourLimitsProblem: 0 or less, the minimum not below the maximum). Fields that are not used
// (the tie of single points, automatic colours' limits) are not checked.
std::optional<InversionChoices> TakeInversionChoices(const InversionChoiceTexts& texts,
                                                     UiServices& ui);

// The loops of the export fields: the sides from the areas the fields give.
LoopGeometry LoopsOf(const SectionSettings& section);

// The inversion's settings from the user's choices and the loops of the export fields.
InversionSettings InversionSettingsOf(const InversionChoices& choices, const LoopGeometry& loops);
// The fixed colour limits of the choices; none when the colours are automatic.
std::optional<ColourLimits> ChosenColourLimits(const InversionChoices& choices);

// A line inverted as the preprocessing dialog held its gate values: each point's sounding (empty
// for a point without one) and the inversion.
struct InversionOutcome {
    ResultCode code = ResultCode::Done;
    int lineNumber = 0;
    SoundingSettings sounding;
    std::vector<Sounding> soundings;
    LineInversion inversion;
};

// What the run is given: the line and its gate values as the dialog holds them (hand
// corrections included), one row per point.
struct InversionJob {
    SurveyLine* line = nullptr;
    std::vector<int32_t> gateTimes;
    std::vector<std::vector<float>> gateValues;
    int32_t sampleInterval = 0;
    SoundingSettings sounding;
    InversionSettings settings;
};

// Inverts the line on worker threads while this thread keeps a progress window up to date
// and answerable. Done with the result; Cancelled (nothing to show) when the user pressed
// Cancel, which stops the work within one step of the inversion; Refused after a message when
// no point has a gate the inversion can use.
InversionOutcome RunLineInversion(const InversionJob& job, UiServices& ui);

// The rows of the table of points: the point number, its misfit and its depth of investigation
// as shown ("—" for a point without a model).
struct InvertedPointRow {
    std::string point, misfit, doi;
    bool hasModel = false;
};
std::vector<InvertedPointRow> InvertedPointRows(const InversionOutcome& outcome);

// The series of the model chart, in the order they are added.
enum ModelChartSeries { kModelSeries = 0, kObservedSeries, kFitSeries, kDoiSeries };

// One point of an inverted line on a chart, depth (m) along the bottom and resistivity (ohm-m)
// up the left, both logarithmic: its model as a staircase whose corners lie on the layers'
// boundaries, the all-time apparent resistivities of its usable gates at their diffusion depths
// with bars of one standard error (rho e^-s to rho e^s, s the standard error of ln rho), the
// apparent resistivity of the model's predicted data at the same depths, and the depth of
// investigation as an upright line. A point without a model leaves the chart empty but titled.
void DrawInvertedModel(Chart& chart, const InversionOutcome& outcome, size_t point);

} // namespace orvex
