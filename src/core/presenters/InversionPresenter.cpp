/*
 * Converts inversion choices between the settings dialog's texts and typed settings, runs a line
 * inversion on a worker thread, and turns the outcome into table rows and a model chart.
 * TakeInversionChoices checks the texts and refuses with a message. LoopsOf and
 * InversionSettingsOf build the settings an InversionJob carries. RunLineInversion fills an
 * InversionOutcome whose point numbers, soundings and inverted points are all read by the same
 * point index, which InvertedPointRows and DrawInvertedModel use. The calling thread polls a
 * progress window, passing Cancel to the worker through an atomic flag and reading progress back
 * through an atomic fraction.
 */
#include "presenters/InversionPresenter.h"

#include "physics/ApparentResistivity.h"
#include "presenters/DialogValue.h"
#include "services/Messages.h"
#include "services/UiServices.h"
#include "surfer/SurferScripts.h"
#include "survey/SurveyStore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>

namespace orvex {

namespace {

// snprintf cuts longer text to 159 characters and still ends the 160-byte buffer with a null, so
// the result is always a complete string.
template <typename... Args> std::string Formatted(const char* format, Args... args) {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Always returns false. The message goes under the preprocessing caption, whatever the refusal.
bool Refuse(UiServices& ui, const char* text) {
    ui.ShowMessage(text, text::kPreprocessCaption, MessageButtons::Ok);
    return false;
}

// How long the run waits for the workers between looks at the progress window: short enough
// that a press on Cancel is taken at once, long enough that the window costs nothing.
constexpr std::chrono::milliseconds kPoll{20};

} // namespace

// The lateral tie and the colour limits are shown even when single points or automatic colours
// leave them unused, so the fields keep their last values.
InversionChoiceTexts ShownInversionChoices(const InversionChoices& c) {
    return {c.space == Space::Half,
            std::to_string(c.layers),
            ShownDialogNumber(c.lateral),
            c.single,
            c.automaticColours,
            ShownDialogNumber(c.colourMin),
            ShownDialogNumber(c.colourMax),
            c.fan};
}

// Flags are copied as they are. The number fields are checked in the order layers, tie, colours,
// stopping at the first failure with its own message. For example, layers "1" is below
// kFewestInversionLayers (2), so kInversionLayersRange is shown and nothing is returned.
std::optional<InversionChoices> TakeInversionChoices(const InversionChoiceTexts& t,
                                                     UiServices& ui) {
    InversionChoices c;
    c.space = t.halfSpace ? Space::Half : Space::Whole;
    c.single = t.single;
    c.automaticColours = t.automaticColours;
    c.fan = t.fan;
    const auto layers = ParseDialogInteger(t.layers);
    if (!layers) {
        Refuse(ui, text::kEnterInteger);
        return std::nullopt;
    }
    if (*layers < kFewestInversionLayers || *layers > kMostInversionLayers) {
        Refuse(ui, text::kInversionLayersRange);
        return std::nullopt;
    }
    c.layers = *layers;
    if (!c.single) {
        const auto lateral = ParseDialogNumber(t.lateral);
        if (!lateral) {
            Refuse(ui, text::kEnterNumber);
            return std::nullopt;
        }
        // Written as !(x > 0) so that a NaN is refused along with zero and negative ties.
        if (!(*lateral > 0.0)) {
            Refuse(ui, text::kInversionLateralNotPositive);
            return std::nullopt;
        }
        c.lateral = *lateral;
    } else if (const auto lateral = ParseDialogNumber(t.lateral); lateral && *lateral > 0.0) {
        c.lateral = *lateral; // kept for the next time the points are tied again
    }
    // With automatic colours the limit texts are not read, and c.colourMin and c.colourMax stay at
    // their defaults of 1 and 1000.
    if (!c.automaticColours) {
        const auto low = ParseDialogNumber(t.colourMin);
        const auto high = ParseDialogNumber(t.colourMax);
        if (!low || !high) {
            Refuse(ui, text::kEnterNumber);
            return std::nullopt;
        }
        // ColourLimitsProblem returns an empty string for a usable pair; any other text is the
        // message shown.
        if (const std::string problem = ColourLimitsProblem(*low, *high); !problem.empty()) {
            Refuse(ui, problem.c_str());
            return std::nullopt;
        }
        c.colourMin = *low;
        c.colourMax = *high;
    }
    return c;
}

// Each loop is taken as a square, with its side the square root of its area: an area of 100 gives
// a side of 10. A negative area gives NaN.
LoopGeometry LoopsOf(const SectionSettings& section) {
    LoopGeometry loops;
    loops.transmitterSide = std::sqrt(section.transmitterArea);
    loops.transmitterTurns = section.transmitterTurns;
    loops.receiverSide = std::sqrt(section.receiverArea);
    loops.receiverTurns = section.receiverTurns;
    return loops;
}

InversionSettings InversionSettingsOf(const InversionChoices& choices, const LoopGeometry& loops) {
    InversionSettings s;
    s.space = choices.space;
    s.loops = loops;
    s.layers = choices.layers;
    // Single points get a tie of 0, whatever tie value the choices kept.
    s.lateral = choices.single ? 0.0 : choices.lateral;
    return s;
}

std::optional<ColourLimits> ChosenColourLimits(const InversionChoices& choices) {
    if (choices.automaticColours) {
        return std::nullopt;
    }
    return ColourLimits{choices.colourMin, choices.colourMax};
}

InversionOutcome RunLineInversion(const InversionJob& job, UiServices& ui) {
    InversionOutcome out;
    // The sounding settings are copied first, so even a refused outcome carries them.
    out.sounding = job.sounding;
    if (!job.line) {
        out.code = ResultCode::Refused;
        return out;
    }
    const SurveyLine& line = *job.line;
    out.lineNumber = line.lineNumber;
    const size_t count = line.points.size();
    // One point number per point, in line order, filled before the gate check. InvertedPointRows
    // walks this list.
    for (const auto& point : line.points) {
        out.inversion.pointNumbers.push_back(point->pointNumber);
    }
    const std::vector<InversionData> data = SoundingsOfValues(
        line, job.sampleInterval, job.gateTimes, job.gateValues, job.sounding, out.soundings);
    // std::all_of is true on an empty range, so a line with no points is refused here too, with
    // the same message.
    if (std::all_of(data.begin(), data.end(),
                    [](const InversionData& d) { return d.times.empty(); })) {
        ui.ShowMessage(text::kInversionNoGates, text::kPreprocessCaption, MessageButtons::Ok);
        out.code = ResultCode::Refused;
        return out;
    }

    std::unique_ptr<ProgressWindow> window = ui.CreateProgressWindow();
    window->SetTitle(text::kInversionTitle);
    window->SetCancelMessage(text::kCancelMessage);
    window->SetLine(1, text::kInversionLine1);
    // The second progress line carries the line number and the point count.
    window->SetLine(2, Formatted(text::kInversionLine2, line.lineNumber, static_cast<int>(count)));
    window->SetRange(0, 100);
    window->Start();

    // stop, done and data are captured by reference from this frame. The loop below does not leave
    // until the future is ready, so they are still alive for as long as the worker runs.
    std::atomic<bool> stop{false};
    std::atomic<double> done{0.0};
    std::future<InvertedLine> work =
        std::async(std::launch::async, [&data, &stop, &done, settings = job.settings] {
            return InvertSoundings(
                data, settings, [&stop] { return stop.load(); },
                [&done](double fraction) { done.store(fraction); });
        });
    // The window is asked at least once, so that a Cancel pressed as the work began counts.
    do {
        // The fraction is clamped to 0..1, then scaled to the 0..100 range: 0.437 shows 43, and a
        // value above 1 shows 100.
        window->SetPosition(static_cast<int>(std::clamp(done.load(), 0.0, 1.0) * 100.0));
        // The window is asked only until Cancel is first seen. After that the flag stays set, and
        // the worker's stop callback reads it.
        if (!stop.load() && window->HasUserCancelled()) {
            stop.store(true);
        }
    } while (work.wait_for(kPoll) != std::future_status::ready);
    // get() rethrows any exception the worker threw.
    out.inversion.inverted = work.get();
    // Either the flag set here or the inversion's own cancelled mark makes the run Cancelled. The
    // result is emptied so no partial model is shown.
    if (stop.load() || out.inversion.inverted.cancelled) {
        out.code = ResultCode::Cancelled;
        out.inversion.inverted = {};
        return out;
    }
    // The bar is filled to the end on success, since the last reported fraction may stop short of
    // 1.
    window->SetPosition(100);
    return out;
}

// Each row comes from pointNumbers. A point beyond inverted.points, or one with an empty
// logResistivity, shows kNoValue for both misfit and doi. Otherwise the misfit has two decimals
// (1.234 gives "1.23") and the doi has one.
std::vector<InvertedPointRow> InvertedPointRows(const InversionOutcome& outcome) {
    std::vector<InvertedPointRow> rows;
    const auto& points = outcome.inversion.inverted.points;
    for (size_t p = 0; p < outcome.inversion.pointNumbers.size(); ++p) {
        InvertedPointRow row;
        row.point = std::to_string(outcome.inversion.pointNumbers[p]);
        row.hasModel = p < points.size() && !points[p].logResistivity.empty();
        row.misfit = row.hasModel ? Formatted("%.2f", points[p].misfit) : text::kNoValue;
        row.doi = row.hasModel ? Formatted("%.1f", points[p].doi) : text::kNoValue;
        rows.push_back(row);
    }
    return rows;
}

namespace {

// The apparent resistivity the sounding's way of reading a gate gives a predicted value: the
// observed gate's all-time resistivity moved by the ratio of the all-time resistivities of
// the two values, so that a model that fits the gate lies on its resistivity.
double PredictedResistivity(const InversionOutcome& outcome, size_t point, const SoundingGate& g,
                            double predicted) {
    // Both all-time values use the same ramp, reference time, rock and loops, so only the gate
    // value differs between them. For example, with an allResistivity of 100, an observed value of
    // 80 and a model value of 88, the result is 100 × 88 / 80 = 110.
    const Sounding& s = outcome.soundings[point];
    const double tLast = s.referenceMicroseconds;
    const SoundingSettings& set = outcome.sounding;
    const AllTimeResistivity model = AllTimeApparentResistivity(
        set.space, set.loops, g.sampleTime, predicted, s.rampMicroseconds, tLast);
    const AllTimeResistivity observed = AllTimeApparentResistivity(
        set.space, set.loops, g.sampleTime, g.value, s.rampMicroseconds, tLast);
    // NaN is returned when either value has no solution or the observed one is not positive.
    // DrawInvertedModel drops NaN through its isfinite check.
    if (model.fit == ResistivityFit::NoSolution || observed.fit == ResistivityFit::NoSolution ||
        !(observed.resistivity > 0.0)) {
        return std::nan("");
    }
    return g.allResistivity * model.resistivity / observed.resistivity;
}

} // namespace

void DrawInvertedModel(Chart& chart, const InversionOutcome& outcome, size_t point) {
    chart.RemoveAllSeries();
    // RemoveAllSeries comes first, then one line series is added for each enum value from
    // kModelSeries to kDoiSeries. This makes the series indices equal the enum values used below.
    for (int s = kModelSeries; s <= kDoiSeries; ++s) {
        chart.AddLineSeries();
    }
    chart.SetSeriesColour(kModelSeries, kBlack);
    chart.SetSeriesColour(kObservedSeries, kRed);
    chart.SetPointMarkers(kObservedSeries, true);
    chart.SetSeriesColour(kFitSeries, kBlue);
    chart.SetSeriesColour(kDoiSeries, 0x008000); // green
    chart.SetAxisTitle(ChartAxis::Bottom, text::kDepthTitle);
    chart.SetAxisTitle(ChartAxis::Left, text::kTrueResistivityTitle);
    chart.SetAxisLogarithmic(ChartAxis::Bottom, true);
    chart.SetAxisLogarithmic(ChartAxis::Left, true);
    chart.SetAxisAutomatic(ChartAxis::Bottom);
    chart.SetAxisAutomatic(ChartAxis::Left);

    const auto& numbers = outcome.inversion.pointNumbers;
    const auto& points = outcome.inversion.inverted.points;
    // The number is 0 when the point is beyond pointNumbers; it is used only in the header.
    const int number = point < numbers.size() ? numbers[point] : 0;
    // These three checks guard every index into points and soundings below. A point that fails
    // them keeps the empty series and gets only a header.
    if (point >= points.size() || points[point].logResistivity.empty() ||
        point >= outcome.soundings.size()) {
        chart.SetHeader(Formatted(text::kInversionNoModel, outcome.lineNumber, number));
        return;
    }
    const InvertedPoint& model = points[point];
    const Sounding& sounding = outcome.soundings[point];
    chart.SetHeader(Formatted(text::kInversionModelHeader, outcome.lineNumber, number));

    // The observed gates and the model's fit, at the gates' diffusion depths; the predicted
    // values follow the gates the inversion used, in their order.
    std::vector<double> depth, rho, low, high, fitDepth, fitRho;
    // used counts the gates the inversion took (flag Ok, positive sample time), in the order of
    // model.predicted. k is taken before the finite-value and depth check, so a gate skipped only
    // for drawing still uses its slot. For example, with three Ok gates where the second has depth
    // 0, the third is matched with predicted[2].
    size_t used = 0;
    for (const SoundingGate& g : sounding.gates) {
        if (g.flag != GateFlag::Ok || !(g.sampleTime > 0.0)) {
            continue;
        }
        const size_t k = used++;
        if (!std::isfinite(g.allResistivity) || !(g.depth > 0.0)) {
            continue;
        }
        depth.push_back(g.depth);
        rho.push_back(g.allResistivity);
        // A log error s gives a bar from rho·e^-s to rho·e^s. With rho 100 and s 0.1, the bar runs
        // from about 90.5 to 110.5.
        low.push_back(g.allResistivity * std::exp(-g.allResistivityLogError));
        high.push_back(g.allResistivity * std::exp(g.allResistivityLogError));
        if (k < model.predicted.size() && model.predicted[k] > 0.0) {
            const double fitted = PredictedResistivity(outcome, point, g, model.predicted[k]);
            if (std::isfinite(fitted) && fitted > 0.0) {
                fitDepth.push_back(g.depth);
                fitRho.push_back(fitted);
            }
        }
    }

    // The staircase: each layer from its top to its bottom, the first from above the shallowest
    // depth drawn, the last, unbounded one on past the deepest.
    const std::vector<double>& tops = outcome.inversion.inverted.depths.tops;
    // Only as many layers are drawn as both tops and logResistivity have.
    const size_t layers = std::min(tops.size(), model.logResistivity.size());
    // The first layer's top is not used. The start is tops[1], or 1.0 when there are fewer than
    // two layers, lowered by any shallower observed depth so the steps start on a logarithmic
    // axis.
    double shallowest = layers > 1 ? tops[1] : 1.0;
    double deepest = layers > 0 ? tops[layers - 1] : 1.0;
    for (double d : depth) {
        shallowest = std::min(shallowest, d);
        deepest = std::max(deepest, d);
    }
    // The end is pushed out at least to the depth of investigation, so the doi line falls under
    // the staircase.
    deepest = std::max(deepest, model.doi);
    std::vector<double> stairX, stairY;
    for (size_t j = 0; j < layers; ++j) {
        const double r = std::exp(model.logResistivity[j]);
        // Each layer adds two corners at the same resistivity. With tops {0,5,10}, observed depths
        // from 3 to 40 and doi 30, the x pairs are 1.5→5, 5→10 and 10→60.
        stairX.push_back(j == 0 ? shallowest / 2.0 : tops[j]);
        stairY.push_back(r);
        stairX.push_back(j + 1 < layers ? tops[j + 1] : deepest * 1.5);
        stairY.push_back(r);
    }

    // HUGE_VAL and 0 are starting values that any positive finite value replaces. Only such
    // values, from the model, the bars and the fit, set the doi line's height.
    double lowest = HUGE_VAL, highest = 0.0;
    for (const auto* values : {&stairY, &low, &high, &fitRho}) {
        for (double v : *values) {
            if (v > 0.0 && std::isfinite(v)) {
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
        }
    }
    chart.AddPoints(kModelSeries, stairX, stairY);
    chart.AddPoints(kObservedSeries, depth, rho);
    chart.SetErrorBars(kObservedSeries, depth, low, high);
    chart.AddPoints(kFitSeries, fitDepth, fitRho);
    // The doi line is drawn only when the doi is positive and some value was found. It reaches 1.2
    // times beyond the range: values from 10 to 500 give a line from about 8.3 to 600.
    if (model.doi > 0.0 && highest > 0.0) {
        chart.AddPoints(kDoiSeries, {model.doi, model.doi}, {lowest / 1.2, highest * 1.2});
    }
}

} // namespace orvex
