#pragma once

#include "formats/ScrambleTables.h"
#include "physics/LayeredEarth.h"
#include "physics/LoopResponse.h"
#include "platform/Platform.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orvex {

class SurveyStore;

using LoopSettings = LoopGeometry;

struct SimulationOptions {
    int lineCount = 3;
    int firstLine = 1;
    int pointsPerLine = 30;
    int firstPoint = 1;
    int pointStep = 1;
    int gapEvery = 0; // skip one point number after every this many points; 0: no gaps
    int measurements = 3;

    int sampleInterval = 10; // us
    int zeroIndex = 100;
    int recordLength = 2000; // voltage samples
    int currentCount = 800;
    int currentOffset = 300; // current sample at which the turn-off ramp ends
    int currentLength = 600;
    double rampTime = 40.0; // us

    LoopSettings loops;
    double current = 10.0; // A
    double gain = 1.0;     // receiver amplification; 1: the voltage the loop itself sees

    // Without a layered earth: a half-space of the background resistivity, a step-off
    // response, and a zone of another resistivity along each line.
    double backgroundResistivity = 20.0; // ohm m
    double zoneResistivity = 4.0;
    double zoneStart = 0.4; // fraction of the line
    double zoneEnd = 0.6;
    // With one: this earth at every point, its response after the current's linear ramp.
    std::optional<LayeredEarth> earth;

    double baseline = 1e-3; // uV
    double noise = 2e-6;    // uV, standard deviation
    uint64_t seed = 1;

    bool scramble = false;
    ScrambleTables tables;
    // The header's creation time: fixed, so that the same options give the same bytes.
    SystemTime createdTime{2026, 1, 4, 1, 8, 0, 0, 0};
};

// d(B_z)/dt at the centre of a circular loop on a homogeneous half-space after a step
// turn-off of 1 A, in T/s (Ward and Hohmann 1988, eq. 4.98, with its series where theta*a is
// small and the closed form loses its digits).
double HalfSpaceStepOffResponse(double timeSeconds, double resistivity, double loopRadius);

// The receiver voltage in uV per ampere of transmitter current at a time after turn-off.
double SimulatedNormalisedVoltage(double timeUs, double resistivity, const LoopSettings& loops,
                                  double gain);

// What is wrong with the options, or empty when a survey can be made of them.
std::string ValidateSimulation(const SimulationOptions& options);

// Builds the survey in memory, voltages in uV and currents in A as the instrument records them.
void SimulateSurvey(const SimulationOptions& options, SurveyStore& store);

// Writes the store as an instrument project: the project file and its data folder, the records
// scrambled when `scramble` is set. Returns an error text, empty on success.
std::string WriteSimulatedProject(const std::filesystem::path& projectFile,
                                  const SurveyStore& store, const SimulationOptions& options);

} // namespace orvex
