#pragma once

#include "physics/LayeredEarth.h"
#include "physics/LoopResponse.h"

#include <functional>
#include <vector>

namespace orvex {

// One point's data for an inversion: its usable gates, their values and standard errors.
struct InversionData {
    std::vector<double> times;  // us after the end of the ramp
    std::vector<double> values; // uV/A, positive
    std::vector<double> errors; // uV/A, the gates' standard errors (0 when unknown)
    double rampMicroseconds = 0.0;
    // When after the gates: the values have had the level at this time taken off, and the
    // model's responses have their own value there taken off likewise.
    double referenceMicroseconds = 0.0;
};

struct InversionSettings {
    Space space = Space::Whole; // the rock behind the loop: Whole as the first layer, Half air
    LoopGeometry loops;
    int layers = 25;
    double firstThickness = 1.0; // m
    // Strength of the ties between neighbouring points' log-resistivities: the standard
    // deviation of their difference; 0 inverts every point alone.
    double lateral = 0.0;
    double relativeError = 0.03; // added in quadrature to every gate's standard error
    int maxIterations = 12;
    double doiThreshold = 0.8;
};

// Layers ahead of the loop along its axis: the depths of their tops (the first at 0).
struct LayerDepths {
    std::vector<double> tops; // m, increasing; the last layer reaches to infinity
};

// Thicknesses growing logarithmically from firstThickness, the last top at maxDepth.
LayerDepths MakeLayerDepths(int layers, double firstThickness, double maxDepth);

// The earth of a model: log-resistivities of the layers, the rock behind the loop as the
// settings say.
LayeredEarth EarthOf(const LayerDepths& depths, const std::vector<double>& logResistivity,
                     Space space);

struct InvertedPoint {
    std::vector<double> logResistivity; // per layer
    double misfit = 0.0;                // root mean square of the error-normalised residuals
    double doi = 0.0;                   // depth of investigation, m
    int iterations = 0;
    std::vector<double> predicted; // uV/A at the sounding's times, of the final model
};

struct InvertedLine {
    LayerDepths depths;
    std::vector<InvertedPoint> points;
    bool cancelled = false;
};

// Smooth (Occam) inversion of each sounding on one set of layers, alone (lateral 0) or tied
// to its neighbours in one system. `cancelled` is asked between steps; `progress` hears the
// fraction done. Soundings without a usable gate come back empty.
InvertedLine InvertSoundings(const std::vector<InversionData>& soundings,
                             const InversionSettings& settings,
                             const std::function<bool()>& cancelled = {},
                             const std::function<void(double)>& progress = {});

} // namespace orvex
