// orvex-cli: the program's survey operations in batch.
#include "CommandLine.h"
#include "QtLeakSuppressions.h"
#ifdef ORVEX_CRASH_HOOK
#include "CrashHook.h"
#endif
#include "ConsoleUi.h"
#include "LineReportPdf.h"
#include "document/ProjectDocument.h"
#include "formats/AppSettings.h"
#include "formats/RawCsvExport.h"
#include "gates/LineGates.h"
#include "inversion/LineInversion.h"
#include "physics/LayeredResponse.h"
#include "physics/Sounding.h"
#include "platform/BuildInfo.h"
#include "platform/FileBytes.h"
#include "reports/LineReport.h"
#include "sections/SectionFiles.h"
#include "services/Messages.h"
#include "signal/SignalProcessing.h"
#include "simulation/SurveySimulator.h"
#include "surfer/SurferScripts.h"
#include "survey/PointCurve.h"

#include <CLI/CLI.hpp>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <unistd.h>

namespace orvex {

namespace {

// A project that cannot be read or written. Main reports it through its generic handler with
// status 1 and no usage.
struct ProjectError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Any result other than Done, including a cancelled load, becomes an error naming the path.
void Load(ProjectDocument& doc, const std::string& path) {
    if (doc.OpenProjectFile(path) != JobResult::Done) {
        throw ProjectError("cannot read project " + path);
    }
}

// Nine significant digits round-trip a float. For example, 0.1f widened to double prints as
// "0.100000001", and 1.5 prints as "1.5".
std::string Number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// The JSON text of `value`, its numbers of single precision written with the nine significant
// digits that bring them back exactly ("%.9g"; nlohmann would write the double's digits).
void WriteJson(const nlohmann::ordered_json& value, std::string& out) {
    // Objects and arrays are walked recursively in their stored order. Keys go through dump so
    // that they are quoted and escaped. Integers, strings, booleans and non-finite floats are
    // written by nlohmann's own dump.
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            // The comma is written before every member except the first.
            out += first ? "" : ",";
            out += nlohmann::ordered_json(key).dump() + ":";
            WriteJson(item, out);
            first = false;
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        for (size_t i = 0; i < value.size(); ++i) {
            out += i ? "," : "";
            WriteJson(value[i], out);
        }
        out += ']';
    } else if (value.is_number_float() && std::isfinite(value.get<double>())) {
        out += Number(value.get<double>());
    } else {
        out += value.dump();
    }
}

// "10" when every point has the same value, "10 to 20" when they differ, "-" without points.
std::string Spread(const std::set<int32_t>& values, const char* unit) {
    // The set is sorted, so begin is the smallest value and rbegin the largest. For example, {10,
    // 20, 40} with " us" gives "10 to 40 us".
    if (values.empty()) {
        return "-";
    }
    std::string text = std::to_string(*values.begin());
    if (values.size() > 1) {
        text += " to " + std::to_string(*values.rbegin());
    }
    return text + unit;
}

// The project in a few lines for a person: how much it holds and how it was recorded.
std::string Summary(const SurveyStore& store) {
    // Counts every point and measurement of every line and gathers the distinct sample intervals
    // and record lengths for Spread.
    size_t points = 0, measurements = 0;
    std::set<int32_t> intervals, lengths;
    for (const auto& line : store.lines) {
        for (const auto& point : line->points) {
            ++points;
            measurements += point->measurements.size();
            intervals.insert(point->sampleInterval);
            lengths.insert(point->recordLength);
        }
    }
    const std::pair<const char*, std::string> rows[] = {
        {"lines", std::to_string(store.lines.size())},
        {"points", std::to_string(points)},
        {"measurements", std::to_string(measurements)},
        {"sample interval", Spread(intervals, " us")},
        {"record length", Spread(lengths, " samples")},
    };
    std::string out;
    for (const auto& [name, value] : rows) {
        // Pads each name to 17 columns so that the values line up. "record length" (13 characters)
        // gets 4 spaces, and every name here is shorter than 17.
        out += name + std::string(17 - std::string(name).size(), ' ') + value + "\n";
    }
    return out;
}

// The positional name must match the one DeclareInfo gives to Word.
int Info(const Arguments& args, ConsoleUi& ui) {
    ProjectDocument doc(ui);
    Load(doc, args.Positional("PROJECT.prj"));
    if (args.Flag("summary")) {
        std::cout << Summary(doc.store);
        return 0;
    }
    // The JSON is built line by line, point by point, in the store's order.
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (const auto& line : doc.store.lines) {
        nlohmann::ordered_json points = nlohmann::ordered_json::array();
        for (const auto& point : line->points) {
            SurveyPoint& pt = *point;
            ComputePointCurve(pt);
            nlohmann::ordered_json measurements = nlohmann::ordered_json::array();
            for (const auto& ms : pt.measurements) {
                measurements.push_back({{"index", ms->index},
                                        {"currentCount", ms->currentCount},
                                        {"voltageCount", ms->voltageCount},
                                        {"currentAmplitude", ms->currentAmplitude}});
            }
            points.push_back({{"point", pt.pointNumber},
                              {"sampleInterval", pt.sampleInterval},
                              {"zeroIndex", pt.zeroIndex},
                              {"currentOffset", pt.currentOffset},
                              {"currentLength", pt.currentLength},
                              {"recordLength", pt.recordLength},
                              {"peakCurrent", pt.peakCurrent},
                              {"measurements", std::move(measurements)}});
        }
        lines.push_back({{"line", line->lineNumber}, {"points", std::move(points)}});
    }
    std::string out;
    // WriteJson is used rather than dump so that float fields keep the nine-digit form.
    WriteJson(nlohmann::ordered_json{{"lines", std::move(lines)}}, out);
    std::cout << out << "\n";
    return 0;
}

// The line and point are read before the project is loaded, so a missing number fails without
// reading anything.
int Curve(const Arguments& args, ConsoleUi& ui) {
    ProjectDocument doc(ui);
    const std::string path = args.Positional("PROJECT.prj");
    const int lineNumber = args.RequiredInt("line");
    const int pointNumber = args.RequiredInt("point");
    Load(doc, path);
    SurveyPoint* point = doc.store.FindPoint(lineNumber, pointNumber);
    if (!point) {
        throw ValueError("no point " + std::to_string(pointNumber) + " on line " +
                         std::to_string(lineNumber));
    }
    std::string out = "time_us,value\n";
    // Converts a sample index to microseconds from time zero in 64 bits. With zeroIndex 20 and
    // sampleInterval 10, index 25 gives 50 and index 0 gives -200.
    auto row = [&](int32_t i, float value) {
        out += std::to_string((int64_t{i} - point->zeroIndex) * point->sampleInterval) + "," +
               Number(value) + "\n";
    };
    // With --measurement, one measurement's normalised voltage is written sample by sample,
    // voltageCount rows. Without it, the point's curve is computed and written.
    if (const auto m = args.Value("measurement")) {
        const int index = ParseInt(*m, "--measurement");
        const Measurement* ms = point->FindMeasurement(index);
        if (!ms) {
            throw ValueError("no measurement " + std::to_string(index));
        }
        for (int32_t i = 0; i < ms->voltageCount; ++i) {
            row(i, MeasurementNormalisedVoltage(*ms, i));
        }
    } else {
        ComputePointCurve(*point);
        // A point with no curve after ComputePointCurve is refused instead of producing an empty
        // CSV.
        if (!point->curve) {
            throw ValueError("the point has no measurements");
        }
        for (int32_t i = 0; i < point->curve->count(); ++i) {
            row(i, point->curve->values[i]);
        }
    }
    std::cout << out;
    return 0;
}

// Expects "HEX16,HEX16". Each part must be exactly 16 hexadecimal digits, and digits 2j and 2j+1
// become byte j of its table. A missing comma leaves the second part empty, and a third part stays
// inside the second; both are refused by the length and character check.
ScrambleTables ParseTables(const std::string& text) {
    ScrambleTables tables;
    const auto comma = text.find(',');
    const std::string parts[2] = {text.substr(0, comma),
                                  comma == std::string::npos ? "" : text.substr(comma + 1)};
    for (int t = 0; t < 2; ++t) {
        if (parts[t].size() != 16 ||
            parts[t].find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            throw ValueError("--tables: two tables of 16 hex digits, separated by a comma");
        }
        auto& table = t == 0 ? tables.table1 : tables.table2;
        for (int j = 0; j < 8; ++j) {
            table[j] = static_cast<uint8_t>(std::stoi(parts[t].substr(2 * j, 2), nullptr, 16));
        }
    }
    return tables;
}

// The words of "a,b,c" (or of another separator); an empty text is one empty word.
std::vector<std::string> Split(const std::string& text, char separator) {
    // The words are everything between separators. "1,,2" gives {"1", "", "2"}, and a trailing
    // separator gives a trailing empty word. On the last word `end` is npos, and substr stops at
    // the end of the text.
    std::vector<std::string> words;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        words.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return words;
        }
        start = end + 1;
    }
}

// "1,2.5,3": numbers separated by commas; `air` where air is allowed.
std::vector<double> NumberList(const std::string& text, const std::string& what, bool air) {
    std::vector<double> numbers;
    for (const std::string& word : Split(text, ',')) {
        numbers.push_back(air && word == "air" ? kAir : ParseDouble(word, what));
    }
    return numbers;
}

// The earth of --rho and --interfaces, refused when it cannot be computed.
LayeredEarth EarthFrom(const Arguments& args) {
    // Without --rho, the empty text yields one empty word, which ParseDouble refuses. Callers that
    // need a clearer message check for --rho first.
    LayeredEarth earth;
    earth.resistivities = NumberList(args.Value("rho").value_or(""), "--rho", true);
    if (const auto z = args.Value("interfaces")) {
        earth.interfaces = NumberList(*z, "--interfaces", false);
    }
    // EarthProblem returns an empty string for an earth it accepts; any other text is the refusal.
    if (const std::string problem = EarthProblem(earth); !problem.empty()) {
        throw ValueError(problem);
    }
    return earth;
}

Space SpaceFrom(const Arguments& args) {
    // The "whole" declared for --space is help text only, so the same default is supplied here.
    const std::string space = args.Value("space").value_or("whole");
    if (space != "whole" && space != "half") {
        throw ValueError(text::kSoundingSpaceInvalid + space);
    }
    return space == "half" ? Space::Half : Space::Whole;
}

// The earth ahead of a loop lying on its surface, air behind it.
LayeredEarth OnTheSurface(const LayeredEarth& ahead) {
    // The first interface must lie above 0; the negated test also refuses NaN. For example, --rho
    // 100,10 --interfaces 30 becomes resistivities air,100,10 with interfaces 0,30.
    if (!ahead.interfaces.empty() && !(ahead.interfaces.front() > 0.0)) {
        throw ValueError("with --space half the interfaces lie ahead of the loop (above 0)");
    }
    LayeredEarth earth = ahead;
    earth.resistivities.insert(earth.resistivities.begin(), kAir);
    earth.interfaces.insert(earth.interfaces.begin(), 0.0);
    return earth;
}

// The loops' options; sides and turns of 0 or below are refused.
LoopGeometry LoopsFrom(const Arguments& args) {
    // Each field keeps LoopGeometry's default unless its option was given.
    LoopGeometry loops;
    loops.transmitterSide = args.Double("tx-side", loops.transmitterSide);
    loops.transmitterTurns = args.Int("tx-turns", loops.transmitterTurns);
    loops.receiverSide = args.Double("rx-side", loops.receiverSide);
    loops.receiverTurns = args.Int("rx-turns", loops.receiverTurns);
    if (!(loops.transmitterSide > 0) || !(loops.receiverSide > 0) ||
        !std::isfinite(loops.transmitterSide) || !std::isfinite(loops.receiverSide) ||
        loops.transmitterTurns <= 0 || loops.receiverTurns <= 0) {
        throw ValueError(text::kSoundingLoopInvalid);
    }
    return loops;
}

// The normalised voltage of the loop in a layered earth at the times given.
int Forward(const Arguments& args, ConsoleUi&) {
    // --rho and --times are declared without required, so their absence is reported here as a
    // usage error with status 2.
    if (!args.Value("rho") || !args.Value("times")) {
        throw UsageError("forward needs --rho and --times");
    }
    const LayeredEarth earth = EarthFrom(args);
    const std::vector<double> times = NumberList(*args.Value("times"), "--times", false);
    for (double t : times) {
        // The negated comparison also refuses NaN, so only positive times pass.
        if (!(t > 0.0)) {
            throw ValueError("times must be positive (microseconds after the ramp)");
        }
    }
    // Left out, the ramp is 0.
    const double ramp = args.Double("ramp-us", 0.0);
    if (!(ramp >= 0.0)) {
        throw ValueError(text::kSoundingRampInvalid);
    }
    const LayeredResponse response =
        ComputeLayeredResponse(earth, LoopsFrom(args), times, ramp, false);
    std::cout << "time_us,value\n";
    // Writes one row per requested time, in the order given, pairing each time with the response
    // value at the same index.
    for (size_t i = 0; i < times.size(); ++i) {
        std::cout << Number(times[i]) << "," << Number(response.values[i]) << "\n";
    }
    return 0;
}

int Simulate(const Arguments& args, ConsoleUi&) {
    // Starts from SimulationOptions' defaults and overrides each field whose option was given.
    SimulationOptions o;
    o.lineCount = args.Int("lines", o.lineCount);
    o.firstLine = args.Int("first-line", o.firstLine);
    o.pointsPerLine = args.Int("points", o.pointsPerLine);
    o.firstPoint = args.Int("first-point", o.firstPoint);
    o.pointStep = args.Int("point-step", o.pointStep);
    o.gapEvery = args.Int("gap-every", o.gapEvery);
    o.measurements = args.Int("measurements", o.measurements);
    o.sampleInterval = args.Int("sample-interval", o.sampleInterval);
    o.zeroIndex = args.Int("zero-index", o.zeroIndex);
    o.recordLength = args.Int("record-length", o.recordLength);
    o.currentCount = args.Int("current-count", o.currentCount);
    o.currentOffset = args.Int("current-offset", o.currentOffset);
    o.currentLength = args.Int("current-length", o.currentLength);
    o.rampTime = args.Double("ramp", o.rampTime);
    o.current = args.Double("current", o.current);
    o.loops.transmitterSide = args.Double("tx-side", o.loops.transmitterSide);
    o.loops.transmitterTurns = args.Int("tx-turns", o.loops.transmitterTurns);
    o.loops.receiverSide = args.Double("rx-side", o.loops.receiverSide);
    o.loops.receiverTurns = args.Int("rx-turns", o.loops.receiverTurns);
    o.gain = args.Double("gain", o.gain);
    o.backgroundResistivity = args.Double("background", o.backgroundResistivity);
    o.zoneResistivity = args.Double("zone-resistivity", o.zoneResistivity);
    o.zoneStart = args.Double("zone-start", o.zoneStart);
    o.zoneEnd = args.Double("zone-end", o.zoneEnd);
    o.baseline = args.Double("baseline", o.baseline);
    o.noise = args.Double("noise", o.noise);
    // The seed is read as a number because its range, up to 1.8e19, exceeds int. The NumberIn
    // range keeps it below 2^64, so the cast stays in range.
    o.seed = static_cast<uint64_t>(args.Double("seed", 1));
    o.scramble = args.Flag("scramble");
    if (const auto t = args.Value("tables")) {
        o.tables = ParseTables(*t);
    }
    // --rho replaces the default earth with a layered one at every point, and --space half puts
    // air on top. The earth's other options are refused on their own.
    if (args.Value("rho")) {
        o.earth = EarthFrom(args);
        if (SpaceFrom(args) == Space::Half) {
            o.earth = OnTheSurface(*o.earth);
        }
    } else if (args.Value("interfaces") || args.Value("space")) {
        throw ValueError("--interfaces and --space describe the earth of --rho");
    }
    const std::string output = args.Positional("OUT.prj");
    // ValidateSimulation sees all options together and returns an empty string when it accepts
    // them.
    const std::string problem = ValidateSimulation(o);
    if (!problem.empty()) {
        throw ValueError(problem);
    }
    SurveyStore store;
    SimulateSurvey(o, store);
    // An empty string means the project was written.
    const std::string error = WriteSimulatedProject(output, store, o);
    if (!error.empty()) {
        throw ProjectError(error);
    }
    return 0;
}

// Splits on ':' and requires exactly `count` integers. "3:12" with count 2 gives {3, 12}. "3:12:1"
// with count 2 is a usage error, while "3:x" is a value error raised before the count is checked.
std::vector<int> SplitNumbers(const std::string& text, size_t count, const std::string& what) {
    std::vector<int> numbers;
    for (const std::string& word : Split(text, ':')) {
        numbers.push_back(ParseInt(word, what));
    }
    if (numbers.size() != count) {
        throw UsageError(what + " takes " + (count == 2 ? "L:P" : "L:P:M") + ", not " + text);
    }
    return numbers;
}

// All deletions are parsed before the lock and the load, so a malformed one stops the command
// before the project is touched.
int Resave(const Arguments& args, ConsoleUi& ui) {
    ProjectDocument doc(ui);
    const std::string path = args.Positional("PROJECT.prj");
    std::vector<std::vector<int>> points, measurements;
    for (const auto& v : args.Values("delete-point")) {
        points.push_back(SplitNumbers(v, 2, "--delete-point"));
    }
    for (const auto& v : args.Values("delete-measurement")) {
        measurements.push_back(SplitNumbers(v, 3, "--delete-measurement"));
    }
    // The whole command under the project's lock: another save can neither come between the
    // load and the save nor be undone by it.
    std::error_code ec;
    const ProjectLock whole(std::filesystem::absolute(path, ec));
    if (!whole.Acquired()) {
        throw ProjectError(text::kSaveBusy + path);
    }
    Load(doc, path);
#ifdef ORVEX_CRASH_HOOK
    // Set after the load, so only the deletions' and the save's file operations are counted.
    const std::unique_ptr<FileSystem> dying = DyingFileSystemFromEnvironment();
    if (dying) {
        doc.SetFileSystem(*dying);
    }
#endif
    // Measurements are deleted before points, so a measurement whose point is also deleted is
    // still found.
    for (const auto& m : measurements) {
        doc.DeleteMeasurement(m[0], m[1], m[2]);
    }
    for (const auto& p : points) {
        doc.DeletePoint(p[0], p[1]);
    }
    const auto as = args.Value("as");
    // --as saves under the new name; otherwise the project is saved in place. Any result other
    // than Done gives status 1.
    const JobResult result = as ? doc.SaveProjectAsFile(*as) : doc.SaveProjectCommand();
    return result == JobResult::Done ? 0 : 1;
}

// The lines a command works on: --line L or --all-lines (which leaves no room for -o FILE).
std::vector<SurveyLine*> ChosenLines(const Arguments& args, const SurveyStore& store) {
    // Both -o tests come before the line test, so "-o FILE --all-lines" is reported as a usage
    // error even when --line is also given.
    if (args.Value("output") && args.Flag("all-lines")) {
        throw UsageError("-o names one file; leave it out with --all-lines");
    }
    if (args.Value("output") && args.Value("output")->empty()) {
        throw ValueError("-o names no file");
    }
    const bool all = args.Flag("all-lines");
    const auto line = args.Value("line");
    // Equal values mean both or neither were given, and both cases are usage errors.
    if (all == static_cast<bool>(line)) {
        throw UsageError("give either --line L or --all-lines");
    }
    std::vector<SurveyLine*> lines;
    if (all) {
        for (const auto& l : store.lines) {
            lines.push_back(l.get());
        }
        return lines;
    }
    // The line's word was already checked as an integer while parsing, so ParseInt here only turns
    // it into a number.
    const int number = ParseInt(*line, "--line");
    SurveyLine* found = store.FindLine(number);
    if (!found) {
        throw ValueError("no line " + std::to_string(number));
    }
    // The pointers belong to the store and stay valid only while the document that loaded it
    // lives.
    return {found};
}

int RawCsv(const Arguments& args, ConsoleUi& ui) {
    // The sample range is checked before the load. For example, start 10 and end 5 is refused.
    const std::string path = args.Positional("PROJECT.prj");
    const int start = args.RequiredInt("start");
    const int end = args.RequiredInt("end");
    if (start < 0 || end < start) {
        throw ValueError("the range must run from 0 or later to its end");
    }
    ProjectDocument doc(ui);
    Load(doc, path);
    const std::vector<SurveyLine*> lines = ChosenLines(args, doc.store);
    const auto output = args.Value("output");
    int status = 0;
    for (SurveyLine* line : lines) {
        // Without -o, each line gets a file in the project's folder named from the project, the
        // line and the range.
        const std::filesystem::path file =
            output ? std::filesystem::path(*output)
                   : doc.Location().Folder() /
                         RawCsvFileName(doc.Location().Name(), line->lineNumber, start, end);
        // A failed line is reported and the remaining lines are still exported; the status becomes
        // 1 at the end.
        if (ExportRawData(start, end, file, line) != RawExportResult::Succeeded) {
            std::cerr << text::kExportFailed << ": " << file.string() << "\n";
            status = 1;
        } else {
            std::cout << file.string() << "\n";
        }
    }
    return status;
}

// The gates of a line as the preprocessing dialog has them when it opens on it (with useCache
// the line's hand-edited values when their settings match); settings the computation refuses
// end the command with the dialog's message.
OpenedLineGates LineGateValues(const SurveyLine& line, const GateSettings& wanted,
                               int32_t sampleInterval, const std::filesystem::path& dataFolder,
                               bool useCache) {
    OpenedLineGates gates;
    const GateProblem problem =
        OpenLineGates(line, sampleInterval, wanted, dataFolder, useCache, gates);
    if (problem != GateProblem::None) {
        throw ValueError("line " + std::to_string(line.lineNumber) + ": " +
                         GateProblemText(problem));
    }
    return gates;
}

// The gate values of one line as CSV: a header of the gate times in us, then one row per point
// of the line; a point without a curve has a row of empty fields.
int Gates(const Arguments& args, ConsoleUi& ui) {
    // The line is found before the gates are computed, so a missing line is reported as such.
    const std::string path = args.Positional("PROJECT.prj");
    const int lineNumber = args.RequiredInt("line");
    const GateSettings wanted{args.RequiredInt("start"), args.RequiredInt("end"),
                              args.RequiredInt("count")};
    ProjectDocument doc(ui);
    Load(doc, path);
    const SurveyLine* line = doc.store.FindLine(lineNumber);
    if (!line) {
        throw ValueError("no line " + std::to_string(lineNumber));
    }
    const OpenedLineGates gates = LineGateValues(*line, wanted, doc.sampleInterval,
                                                 doc.Location().DataFolder(), args.Flag("cache"));
    // The column count comes from the settings the computation used.
    const auto count = static_cast<size_t>(gates.computed.settings.count);
    std::string out = "point";
    for (size_t j = 0; j < count; ++j) {
        out += ',';
        out += std::to_string(gates.computed.times[j]);
    }
    out += "\n";
    for (size_t p = 0; p < line->points.size(); ++p) {
        out += std::to_string(line->points[p]->pointNumber);
        // gates.values follows the order of line->points, so index p serves both. A point without
        // a curve has an empty vector and writes a row of commas, "7,,," for three gates.
        const std::vector<float>& values = gates.values[p];
        for (size_t j = 0; j < count; ++j) {
            out += ',';
            if (!values.empty()) {
                out += Number(values[j]);
            }
        }
        out += "\n";
    }
    std::cout << out;
    return 0;
}

// The space, loops and ramp of a sounding's options; sides and turns of 0 or below, a negative
// ramp and an unknown space are refused.
SoundingSettings SoundingSettingsFrom(const Arguments& args) {
    // The ramp is set only when --ramp-us is given; otherwise SoundingSettings keeps its own
    // value.
    SoundingSettings settings;
    settings.space = SpaceFrom(args);
    settings.loops = LoopsFrom(args);
    if (const auto ramp = args.Value("ramp-us")) {
        const double us = ParseDouble(*ramp, "--ramp-us");
        if (!(us >= 0) || !std::isfinite(us)) {
            throw ValueError(text::kSoundingRampInvalid);
        }
        settings.rampMicroseconds = us;
    }
    return settings;
}

// A number of the sounding's CSV; empty where there is none.
std::string Field(double v) {
    // Writes a non-finite value as an empty CSV field rather than as "nan" or "inf".
    return std::isfinite(v) ? Number(v) : "";
}

// The apparent resistivity of one point gate by gate, as CSV.
int SoundingCommand(const Arguments& args, ConsoleUi& ui) {
    // Every option is read and checked before the project is loaded.
    const std::string path = args.Positional("PROJECT.prj");
    const int lineNumber = args.RequiredInt("line");
    const int pointNumber = args.RequiredInt("point");
    const GateSettings wanted{args.RequiredInt("gate-start"), args.RequiredInt("gate-end"),
                              args.RequiredInt("gate-count")};
    const SoundingSettings settings = SoundingSettingsFrom(args);
    ProjectDocument doc(ui);
    Load(doc, path);
    const SurveyLine* line = doc.store.FindLine(lineNumber);
    if (!line) {
        throw ValueError("no line " + std::to_string(lineNumber));
    }
    size_t index = 0;
    // The point's position in the line also indexes its gate values.
    while (index < line->points.size() && line->points[index]->pointNumber != pointNumber) {
        ++index;
    }
    if (index == line->points.size()) {
        throw ValueError("no point " + std::to_string(pointNumber) + " on line " +
                         std::to_string(lineNumber));
    }
    // Gates are computed without the hand-edited cache here, whatever the command line says.
    const OpenedLineGates gates =
        LineGateValues(*line, wanted, doc.sampleInterval, doc.Location().DataFolder(), false);
    Sounding sounding;
    const SoundingProblem problem =
        ComputeSounding(*line->points[index], gates.computed.times, gates.values[index],
                        doc.sampleInterval, settings, sounding);
    // NoCurve and NoRamp end the command with the sounding's own messages.
    if (problem == SoundingProblem::NoCurve) {
        throw ValueError(text::kSoundingNoCurve);
    }
    if (problem == SoundingProblem::NoRamp) {
        throw ValueError(text::kSoundingNoRamp);
    }
    // One row per gate, in the order ComputeSounding produced them; a value it did not compute is
    // left empty by Field.
    std::string out = "time_us,value,std_error,rho_late_ohmm,rho_all_ohmm,depth_m,flag\n";
    for (const SoundingGate& g : sounding.gates) {
        out += std::to_string(g.time) + "," + Field(g.value) + "," + Field(g.standardError) + "," +
               Field(g.lateResistivity) + "," + Field(g.allResistivity) + "," + Field(g.depth) +
               "," + GateFlagName(g.flag) + "\n";
    }
    std::cout << out;
    return 0;
}

// The layers and the lateral tie of --layers, --lateral and --single.
InversionSettings InversionSettingsFrom(const Arguments& args) {
    // --single sets the tie to 0 and skips the check. Otherwise --lateral defaults to 0.3 and must
    // be positive, so "--lateral 0" without --single is refused.
    InversionSettings settings;
    settings.layers = args.Int("layers", settings.layers);
    settings.lateral = args.Flag("single") ? 0.0 : args.Double("lateral", 0.3);
    if (!(settings.lateral > 0.0) && !args.Flag("single")) {
        throw ValueError("--lateral must be greater than 0 (--single inverts each point alone)");
    }
    return settings;
}

// Each angle must be a multiple of 15 from 0 to 180 and selects slot angle/15. For example,
// "0,45,180" selects slots 0, 3 and 12. A repeated angle selects the same slot again, and an empty
// word is refused by ParseInt.
std::array<bool, kFanDirections> ParseAngles(const std::string& text) {
    std::array<bool, kFanDirections> selected{};
    for (const std::string& word : Split(text, ',')) {
        const int angle = ParseInt(word, "--angles");
        if (angle < 0 || angle > 180 || angle % 15 != 0) {
            throw ValueError("--angles: multiples of 15 from 0 to 180, not " +
                             std::to_string(angle));
        }
        selected[static_cast<size_t>(angle / 15)] = true;
    }
    return selected;
}

// The loops, geometry and fan directions of --tx-side ... --angles, from the defaults the export
// dialogs start from.
SectionSettings SectionSettingsFrom(const Arguments& args) {
    // Starts from TypedSectionFields' defaults, as the export dialogs do, and ApplyTypedFields
    // carries them into the settings.
    TypedSectionFields typed;
    typed.transmitterSide = args.Double("tx-side", typed.transmitterSide);
    typed.transmitterTurns = args.Int("tx-turns", typed.transmitterTurns);
    typed.receiverSide = args.Double("rx-side", typed.receiverSide);
    typed.receiverTurns = args.Int("rx-turns", typed.receiverTurns);
    typed.pointSpacing = args.Double("spacing", typed.pointSpacing);
    typed.depthCoefficient = args.Double("depth-coef", typed.depthCoefficient);
    SectionSettings settings;
    ApplyTypedFields(typed, settings);
    // Every direction is selected unless --angles names some; the "0,15,...,180" declared for it
    // is help text only and is never parsed.
    settings.angleSelected.fill(true);
    if (const auto angles = args.Value("angles")) {
        settings.angleSelected = ParseAngles(*angles);
    }
    return settings;
}

// Writes the section file of one line; a refusal or a failure ends the command.
void WriteLineSection(const SectionInput& input, bool advance, SectionSettings& settings) {
    // A refusal is a value error naming the line, and a failure is a project error. Only a written
    // file is printed.
    const Result outcome =
        advance ? WriteAdvanceSection(input, settings) : WriteRoofFloorSection(input, settings);
    if (outcome.code == ResultCode::Refused) {
        throw ValueError("line " + std::to_string(input.line->lineNumber) + ": " + outcome.detail);
    }
    if (outcome.code == ResultCode::Failed) {
        throw ProjectError(std::string(text::kSectionFileFailed) + ": " + outcome.detail);
    }
    std::cout << settings.sectionFile << "\n";
}

// Runs Scripter on the script and lists what it made of the section, where it made it, on `made`.
bool RenderSection(const std::filesystem::path& script, const std::string& sectionFile,
                   ConsoleUi& ui, std::ostream& made = std::cout) {
    // The renderer's location is read from the current folder's settings. FindSurfer receives a
    // non-const string and reports whether the renderer was found.
    std::string surfer = ReadSurferPath(std::filesystem::current_path());
    if (!FindSurfer(surfer)) {
        std::cerr << text::kSurferNotFound << "\n";
        return false;
    }
    std::string kept;
    if (!RunScripter(surfer, script, ui, kept)) {
        return false;
    }
    // Lists the files that exist beside the section after rendering. For example, for /p/a.dat
    // these are /p/a.grd, /p/a.png and /p/a.svg.
    for (const char* extension : {".grd", ".png", ".svg"}) {
        const std::filesystem::path path =
            std::filesystem::path(sectionFile).replace_extension(extension);
        if (std::filesystem::exists(path)) {
            made << path.string() << "\n";
        }
    }
    return true;
}

// The colour limits of --color-min and --color-max: both or neither, above 0, in order.
std::optional<ColourLimits> FixedColourLimits(const Arguments& args) {
    // Neither limit means automatic colours. For example, 10 and 1000 are accepted, while 0 and 10
    // or 1000 and 10 are refused.
    const auto lo = args.Value("color-min"), hi = args.Value("color-max");
    if (!lo && !hi) {
        return std::nullopt;
    }
    if (!lo || !hi) {
        throw ValueError("--color-min and --color-max go together");
    }
    const ColourLimits limits{ParseDouble(*lo, "--color-min"), ParseDouble(*hi, "--color-max")};
    if (!(limits.min > 0.0) || !(limits.max > 0.0) || !std::isfinite(limits.max)) {
        throw ValueError(
            "--color-min and --color-max must be greater than 0 (a logarithmic scale)");
    }
    if (!(limits.min < limits.max)) {
        throw ValueError("--color-min must be less than --color-max");
    }
    return limits;
}

// Smooth inversion of a line's soundings: the model CSV, each point's misfit, the section.
int Invert(const Arguments& args, ConsoleUi& ui) {
    // Every option is checked, and every conflict between options found, before the project is
    // loaded.
    const std::string path = args.Positional("PROJECT.prj");
    const GateSettings wanted{args.RequiredInt("gate-start"), args.RequiredInt("gate-end"),
                              args.RequiredInt("gate-count")};
    const SoundingSettings sounding = SoundingSettingsFrom(args);
    const InversionSettings settings = InversionSettingsFrom(args);
    const double spacing = args.Double("spacing", 5.0);
    if (!(spacing > 0.0) || !std::isfinite(spacing)) {
        throw ValueError("--spacing must be greater than 0");
    }
    const auto section = args.Value("section");
    if (section && args.Flag("all-lines")) {
        throw UsageError("--section names one file; leave it out with --all-lines");
    }
    const bool render = args.Flag("render");
    const bool fan = args.Flag("fan");
    // --fan only shapes a section, --angles only chooses fan directions and the colour limits only
    // colour a drawing, so each needs its partner option.
    if (fan && !section && !render) {
        throw UsageError("--fan shapes the section: give --section or --render");
    }
    if (args.Value("angles") && !fan) {
        throw UsageError("--angles chooses the directions of --fan");
    }
    if ((args.Value("color-min") || args.Value("color-max")) && !render) {
        throw UsageError("--color-min and --color-max colour the drawn section: add --render");
    }
    const std::optional<ColourLimits> limits = FixedColourLimits(args);
    // The fan directions are prepared even without --fan, but DirectionProblem checks them only
    // when the fan is used.
    SectionSettings fanSettings;
    fanSettings.angleSelected.fill(true);
    if (const auto angles = args.Value("angles")) {
        fanSettings.angleSelected = ParseAngles(*angles);
    }
    if (fan) {
        if (std::string problem = DirectionProblem(fanSettings); !problem.empty()) {
            throw ValueError(problem);
        }
    }
    ProjectDocument doc(ui);
    Load(doc, path);
    const ProjectLocation& where = doc.Location();
    const std::vector<SurveyLine*> lines = ChosenLines(args, doc.store);
    const auto output = args.Value("output");
    const bool several = args.Flag("all-lines");
    // The files made are listed where the CSV is not.
    std::ostream& made = output ? std::cout : std::cerr;
    // The model CSV and the misfit lines are collected across all lines and written once the loop
    // ends.
    std::string csv, misfits;
    bool renderFailed = false;
    for (size_t l = 0; l < lines.size(); ++l) {
        const int number = lines[l]->lineNumber;
        // Named in full: the renderer reads the script from its own folder.
        std::string sectionFile;
        if (section) {
            // --section is made absolute. --render alone names a file in the project's folder.
            // Neither leaves sectionFile empty, and no section is written.
            sectionFile = std::filesystem::absolute(*section).string();
        } else if (render) {
            const std::string name =
                fan ? InvertedFanFileName(where.Name(), number, wanted.start, wanted.end)
                    : InvertedFileName(where.Name(), number, wanted.start, wanted.end);
            sectionFile = (where.Folder() / name).string();
        }
        if (render) {
            // The section file and its depth-of-investigation file are both checked as script
            // paths before any inversion runs.
            for (const std::string& file :
                 {sectionFile, DepthOfInvestigationFileName(sectionFile)}) {
                if (std::string problem = ScriptPathProblem(file); !problem.empty()) {
                    throw ValueError(problem);
                }
            }
        }
        const LineInversion inversion =
            InvertLine(*lines[l], doc.sampleInterval, wanted, sounding, settings);
        if (inversion.problem != GateProblem::None) {
            throw ValueError(GateProblemText(inversion.problem));
        }
        // The second argument is true only for the first line, and the line number is passed only
        // with --all-lines.
        csv += InvertedModelCsv(inversion, l == 0, several ? &number : nullptr);
        for (size_t p = 0; p < inversion.inverted.points.size(); ++p) {
            const InvertedPoint& point = inversion.inverted.points[p];
            misfits += "line " + std::to_string(number) + " point " +
                       std::to_string(inversion.pointNumbers[p]) + " misfit " +
                       (point.logResistivity.empty() ? "none" : Number(point.misfit)) + "\n";
        }
        if (render) {
            // With --render, the section and depth files are written first. Then a script goes to
            // the data folder and the renderer runs. A failed script or drawing stops the loop but
            // keeps what was collected.
            const InvertedSectionFiles files = WriteInvertedSectionFiles(
                sectionFile, inversion, spacing, fan ? &fanSettings : nullptr, limits);
            if (files.result.code == ResultCode::Refused) {
                throw ValueError("line " + std::to_string(number) + ": " + files.result.detail);
            }
            if (files.result.code != ResultCode::Done) {
                throw ProjectError("cannot write " + files.result.detail);
            }
            made << sectionFile << "\n" << files.doiFile << "\n";
            // The model and the misfits inverted so far are still written when the drawing
            // fails.
            const std::filesystem::path script = TempScriptPath(where.DataFolder());
            if (!WriteScript(script, files.scriptText, ui)) {
                renderFailed = true;
                break;
            }
            made << script.string() << "\n";
            if (!RenderSection(script, sectionFile, ui, made)) {
                renderFailed = true;
                break;
            }
        } else if (!sectionFile.empty()) {
            // Without --render, only --section gets here, as a fan section or a plain one.
            const Result written =
                fan ? WriteInvertedFanSection(sectionFile, inversion, fanSettings)
                    : WriteInvertedSection(sectionFile, inversion, spacing);
            if (written.code == ResultCode::Refused) {
                throw ValueError("line " + std::to_string(number) + ": " + written.detail);
            }
            if (written.code != ResultCode::Done) {
                throw ProjectError("cannot write " + sectionFile + " " + written.detail);
            }
        }
    }
    // With -o, the CSV replaces the file in one write and the misfits go to standard output.
    // Otherwise the CSV goes to standard output and the misfits to standard error. Both happen
    // even after a failed drawing, which still gives status 1.
    if (output) {
        if (!ReplaceFileWith(*output, [&](std::FILE* f) {
                return std::fwrite(csv.data(), 1, csv.size(), f) == csv.size();
            })) {
            throw ProjectError("cannot write " + *output);
        }
        std::cout << misfits;
    } else {
        std::cout << csv;
        std::cerr << misfits;
    }
    return renderFailed ? 1 : 0;
}

int Section(const Arguments& args, ConsoleUi& ui) {
    // Either kind is accepted; any other word is a usage error.
    const std::string kind = args.Positional("KIND");
    if (kind != "roof-floor" && kind != "advance") {
        throw UsageError("section kind: roof-floor or advance, not " + kind);
    }
    const bool advance = kind == "advance";
    const std::string path = args.Positional("PROJECT.prj");
    const GateSettings wanted{args.RequiredInt("gate-start"), args.RequiredInt("gate-end"),
                              args.RequiredInt("gate-count")};
    // The settings are shared by every line and carry each line's section file name.
    SectionSettings settings = SectionSettingsFrom(args);
    ProjectDocument doc(ui);
    Load(doc, path);
    const std::vector<SurveyLine*> lines = ChosenLines(args, doc.store);
    const auto output = args.Value("output");
    const ProjectLocation& where = doc.Location();
    // One script path serves the whole command and is rewritten for each line.
    const std::filesystem::path script = TempScriptPath(where.DataFolder());
    for (SurveyLine* line : lines) {
        const OpenedLineGates gates = LineGateValues(*line, wanted, doc.sampleInterval,
                                                     where.DataFolder(), args.Flag("cache"));
        const std::string name =
            advance ? AdvanceFileName(where.Name(), line->lineNumber, wanted.start, wanted.end)
                    : RoofFloorFileName(where.Name(), line->lineNumber, wanted.start, wanted.end);
        // Named in full: Scripter reads the script from its own folder.
        settings.sectionFile =
            output ? std::filesystem::absolute(*output).string() : (where.Folder() / name).string();
        // The gate values and times of the line's computed gates, with their count, form the
        // section's input.
        WriteLineSection({line, gates.values, gates.computed.times, gates.computed.settings.count},
                         advance, settings);
        // The script is made from the settings after the section was written into them.
        const std::string text =
            advance
                ? AdvanceScript(settings.sectionFile, settings.fanStartAngle, settings.fanEndAngle)
                : RoofFloorScript(settings.sectionFile);
        // A failed script or drawing returns at once, leaving the later lines undone.
        if (!WriteScript(script, text, ui)) {
            return 1;
        }
        std::cout << script.string() << "\n";
        if (args.Flag("render") && !RenderSection(script, settings.sectionFile, ui)) {
            return 1;
        }
    }
    return 0;
}

// The report of one line as a PDF: the relative section as `section roof-floor` draws it, the
// line inverted as `invert` does it and its section, the decay curves, the settings and a table
// of the points.
int Report(const Arguments& args, ConsoleUi& ui) {
    // The output is checked before any settings are read, and the settings before the project is
    // loaded.
    const std::string path = args.Positional("PROJECT.prj");
    const int lineNumber = args.RequiredInt("line");
    const GateSettings wanted{args.RequiredInt("gate-start"), args.RequiredInt("gate-end"),
                              args.RequiredInt("gate-count")};
    const auto output = args.Value("output");
    if (!output) {
        throw UsageError("report needs -o REPORT.pdf");
    }
    if (output->empty()) {
        throw ValueError("-o names no file");
    }
    LineReportJob job;
    job.sounding = SoundingSettingsFrom(args);
    job.inversion = InversionSettingsFrom(args);
    job.colourLimits = FixedColourLimits(args);
    job.pointSpacing = args.Double("spacing", job.pointSpacing);
    job.depthCoefficient = args.Double("depth-coef", job.depthCoefficient);
    if (!(job.pointSpacing > 0.0) || !std::isfinite(job.pointSpacing)) {
        throw ValueError("--spacing must be greater than 0");
    }
    ProjectDocument doc(ui);
    Load(doc, path);
    job.line = doc.store.FindLine(lineNumber);
    if (!job.line) {
        throw ValueError("no line " + std::to_string(lineNumber));
    }
    const ProjectLocation& where = doc.Location();
    OpenedLineGates gates = LineGateValues(*job.line, wanted, doc.sampleInterval,
                                           where.DataFolder(), args.Flag("cache"));
    // The times and values are moved into the job; the local gates are not used again.
    job.sampleInterval = doc.sampleInterval;
    job.projectName = where.Name();
    job.gates = gates.computed.settings;
    job.gateTimes = std::move(gates.computed.times);
    job.gateValues = std::move(gates.values);
    // The renderer is looked for before the report's application object is made, so a missing
    // renderer costs nothing more.
    std::string surfer = ReadSurferPath(std::filesystem::current_path());
    if (!FindSurfer(surfer)) {
        std::cerr << text::kSurferNotFound << "\n";
        return 1;
    }
    // Stays alive until the function returns, covering RunLineReport.
    const ReportApplication qt;
    PdfReportWriter writer;
    std::string kept;
    const Result made = RunLineReport(job, *output, surfer, writer, ui, kept);
    // A refusal names the line. Any other failure with a message is a project error, and a failure
    // without one only sets status 1.
    if (made.code == ResultCode::Refused) {
        throw ValueError("line " + std::to_string(lineNumber) + ": " + made.detail);
    }
    if (made.code != ResultCode::Done) {
        if (!made.detail.empty()) {
            throw ProjectError(made.detail);
        }
        return 1; // the renderer's failure was told already
    }
    std::cout << *output << "\n";
    return 0;
}

using Command = std::function<int(const Arguments&, ConsoleUi&)>;

// The loops' options with the defaults `Defaults` starts from.
template <typename Defaults> void LoopOptions(OptionsOf& options, const Defaults& d) {
    // Works with any type that has these four fields: LoopGeometry, TypedSectionFields and
    // SimulationOptions' loops. The help therefore shows the defaults each command starts from.
    options.Number("--tx-side", "side of the square transmitter loop, m", d.transmitterSide)
        .Int("--tx-turns", "turns of the transmitter loop", d.transmitterTurns)
        .Number("--rx-side", "side of the square receiver loop, m", d.receiverSide)
        .Int("--rx-turns", "turns of the receiver loop", d.receiverTurns);
}

void GateOptions(OptionsOf& options) {
    // Required integers, so CLI11 reports a missing gate option before the command runs.
    options.Int("--gate-start", "time of the first gate, us", {}, true)
        .Int("--gate-end", "time of the last gate, us", {}, true)
        .Int("--gate-count", "number of gates", {}, true);
}

void SoundingOptions(OptionsOf& options) {
    // --ramp-us has no fallback, so leaving it out leaves SoundingSettings' own ramp in place.
    options.Text("--space", "the rock behind the loop: whole or half", "whole", "whole|half");
    LoopOptions(options, LoopGeometry{});
    options.Number("--ramp-us", "turn-off ramp, us (measured from the current record if left out)");
}

void DeclareInfo(OptionsOf& o) {
    // The names declared here, without their dashes, are the names the commands read through
    // Arguments; a mismatch reads as an option never given.
    o.Word("PROJECT.prj", "the project").Flag("--summary", "a short table for people, not JSON");
}

void DeclareCurve(OptionsOf& o) {
    o.Word("PROJECT.prj", "the project")
        .Int("--line", "line number", {}, true)
        .Int("--point", "point number", {}, true)
        .Int("--measurement", "one measurement's normalised voltage instead of the point's curve");
}

void DeclareSimulate(OptionsOf& o) {
    const SimulationOptions d;
    // The defaults come from the same SimulationOptions that Simulate starts from, so the help
    // matches the values used.
    o.Word("OUT.prj", "the project to write")
        .Int("--lines", "number of lines", d.lineCount)
        .Int("--first-line", "number of the first line", d.firstLine)
        .Int("--points", "points per line", d.pointsPerLine)
        .Int("--first-point", "number of the first point", d.firstPoint)
        .Int("--point-step", "step between point numbers", d.pointStep)
        .Int("--gap-every", "skip a point number after this many points (0: no gaps)", d.gapEvery)
        .Int("--measurements", "measurements per point", d.measurements)
        .Int("--sample-interval", "sample interval, us", d.sampleInterval)
        .Int("--zero-index", "sample of time zero", d.zeroIndex)
        .Int("--record-length", "voltage samples per measurement", d.recordLength)
        .Int("--current-count", "current samples per measurement", d.currentCount)
        .Int("--current-offset", "current sample at which the ramp ends", d.currentOffset)
        .Int("--current-length", "current samples of the record", d.currentLength)
        .Number("--ramp", "turn-off ramp, us", d.rampTime)
        .Number("--current", "transmitter current, A", d.current);
    LoopOptions(o, d.loops);
    o.Number("--gain", "receiver gain", d.gain)
        .Number("--background", "background resistivity, ohm-m", d.backgroundResistivity)
        .Number("--zone-resistivity", "resistivity of the zone, ohm-m", d.zoneResistivity)
        .Number("--zone-start", "start of the zone, fraction of the line", d.zoneStart)
        .Number("--zone-end", "end of the zone, fraction of the line", d.zoneEnd)
        .Text("--rho", "a layered earth at every point instead: resistivities, ohm-m", "",
              "R0[,R1,...]")
        .Text("--interfaces", "depths of the layers' interfaces, m", "", "Z1,...")
        .Text("--space", "the rock behind the loop: whole or half", "whole", "whole|half")
        .Number("--baseline", "baseline of the voltage, uV", d.baseline)
        .Number("--noise", "noise of the voltage, uV", d.noise)
        .NumberIn("--seed", "seed of the noise", 1, 0, 1.8e19)
        .Flag("--scramble", "write the point files scrambled")
        .Text("--tables", "the scrambling tables", "", "HEX16,HEX16");
}

void DeclareResave(OptionsOf& o) {
    // Each deletion option may be repeated, and every value is kept.
    o.Word("PROJECT.prj", "the project")
        .Texts("--delete-point", "delete a point first (again for more)", "L:P")
        .Texts("--delete-measurement", "delete a measurement first (again for more)", "L:P:M")
        .Text("--as", "save under this name instead", "", "NEW.prj");
}

void DeclareRawCsv(OptionsOf& o) {
    // --line and --all-lines are not required here; ChosenLines requires exactly one of them.
    o.Word("PROJECT.prj", "the project")
        .Int("--line", "line number")
        .Flag("--all-lines", "every line, each into its own file")
        .Int("--start", "first sample", {}, true)
        .Int("--end", "last sample", {}, true)
        .Text("-o,--output", "file to write (one line only)", "", "FILE");
}

void DeclareSection(OptionsOf& o) {
    // KIND is declared first, so it takes the first positional word and PROJECT.prj the second.
    o.Word("KIND", "roof-floor or advance").Word("PROJECT.prj", "the project");
    o.Int("--line", "line number").Flag("--all-lines", "every line");
    GateOptions(o);
    const TypedSectionFields d;
    LoopOptions(o, d);
    o.Number("--spacing", "spacing of the points, m", d.pointSpacing)
        .Number("--depth-coef", "depth coefficient", d.depthCoefficient)
        .Text("--angles", "fan directions, multiples of 15 from 0 to 180", "0,15,...,180",
              "A1,A2,...")
        .Flag("--cache", "the line's hand-edited gate values when their settings match")
        .Text("-o,--output", "section file to write (one line only)", "", "FILE")
        .Flag("--render", "draw the section with the renderer");
}

void DeclareGates(OptionsOf& o) {
    o.Word("PROJECT.prj", "the project")
        .Int("--line", "line number", {}, true)
        .Int("--start", "time of the first gate, us", {}, true)
        .Int("--end", "time of the last gate, us", {}, true)
        .Int("--count", "number of gates", {}, true)
        .Flag("--cache", "the line's hand-edited gate values when their settings match");
}

void DeclareForward(OptionsOf& o) {
    // None of the three is required; Forward reports a missing --rho or --times itself.
    o.Text("--rho", "resistivities of the layers, ohm-m (air: air)", "", "R0[,R1,...]")
        .Text("--interfaces", "depths of the layers' interfaces, m", "", "Z1,...")
        .Text("--times", "times after the ramp, us", "", "T1,T2,...");
    LoopOptions(o, LoopGeometry{});
    o.Number("--ramp-us", "turn-off ramp, us", 0.0);
}

void DeclareSounding(OptionsOf& o) {
    o.Word("PROJECT.prj", "the project")
        .Int("--line", "line number", {}, true)
        .Int("--point", "point number", {}, true);
    GateOptions(o);
    SoundingOptions(o);
}

void DeclareInvert(OptionsOf& o) {
    o.Word("PROJECT.prj", "the project")
        .Int("--line", "line number")
        .Flag("--all-lines", "every line");
    GateOptions(o);
    SoundingOptions(o);
    // --layers is refused outside 2 to 200 while parsing, with status 1.
    o.IntIn("--layers", "layers of the model", InversionSettings{}.layers, 2, 200)
        .Number("--lateral", "tie between neighbouring points", 0.3)
        .Flag("--single", "invert each point alone")
        .Text("-o,--output", "model CSV to write", "", "MODEL.csv")
        .Text("--section", "section data file to write (one line only)", "", "FILE.dat")
        .Number("--spacing", "spacing of the points in the section, m", 5.0)
        .Flag("--fan", "the section in the advance fan, a direction per point")
        .Text("--angles", "fan directions, multiples of 15 from 0 to 180", "0,15,...,180",
              "A1,A2,...")
        .Flag("--render", "draw the section in ohm-m with the renderer")
        .Number("--color-min", "lowest resistivity of the colour scale, ohm-m")
        .Number("--color-max", "highest resistivity of the colour scale, ohm-m");
}

void DeclareReport(OptionsOf& o) {
    o.Word("PROJECT.prj", "the project").Int("--line", "line number", {}, true);
    GateOptions(o);
    SoundingOptions(o);
    o.IntIn("--layers", "layers of the model", InversionSettings{}.layers, 2, 200)
        .Number("--lateral", "tie between neighbouring points", 0.3)
        .Flag("--single", "invert each point alone")
        .Number("--spacing", "spacing of the points, m", TypedSectionFields{}.pointSpacing)
        .Number("--depth-coef", "depth coefficient of the relative section",
                TypedSectionFields{}.depthCoefficient)
        .Number("--color-min", "lowest resistivity of the inverted section's colours, ohm-m")
        .Number("--color-max", "highest resistivity of the inverted section's colours, ohm-m")
        .Flag("--cache", "the line's hand-edited gate values when their settings match")
        .Text("-o,--output", "the PDF to write", "", "REPORT.pdf");
}

// One command: its name and help for the command list, the function that declares its options and
// the function that runs it.
struct CommandEntry {
    const char* name;
    const char* help;
    void (*declare)(OptionsOf&);
    Command run;
};

// "orvex-cli gates: ..." and, for a usage error, the command's usage and where its help is.
void Explain(const CLI::App& app, const CLI::App* command, const std::string& message, bool usage) {
    // Writes "orvex-cli gates: message". For a usage error it adds the usage of the command, or of
    // the program when no command was recognised.
    const std::string name = command ? "orvex-cli " + command->get_name() : "orvex-cli";
    std::cerr << name << ": " << message << "\n";
    if (usage) {
        CLI::Formatter formatter;
        formatter.label("Usage", "usage");
        std::cerr << formatter.make_usage(command ? command : &app, name) << "Run '" << name
                  << " --help' for more.\n";
    }
}

// The first word of the command line that the command does not take.
std::string NotTaken(const CLI::App& command) {
    // Callers ensure the command has remaining words. A word starting with '-' and longer than one
    // character is named as an option; anything else, "-" included, as an argument.
    const std::string word = command.remaining().front();
    return word.size() > 1 && word[0] == '-' ? "unknown option " + word
                                             : "unexpected argument '" + word + "'";
}

} // namespace

int Main(int argc, char** argv) {
    // The table of commands, in the order the help lists them.
    const std::vector<CommandEntry> entries = {
        {"info", "the project's lines, points and measurements as JSON", DeclareInfo, Info},
        {"curve", "a point's normalised voltage as CSV", DeclareCurve, Curve},
        {"simulate", "write a simulated survey", DeclareSimulate, Simulate},
        {"resave", "save the project again, deleting points or measurements first", DeclareResave,
         Resave},
        {"raw-csv", "export a line's raw records as CSV", DeclareRawCsv, RawCsv},
        {"section", "write a line's roof-floor or advance section", DeclareSection, Section},
        {"gates", "a line's gate values as CSV", DeclareGates, Gates},
        {"forward", "the normalised voltage of a layered earth", DeclareForward, Forward},
        {"sounding", "a point's apparent resistivity gate by gate", DeclareSounding,
         SoundingCommand},
        {"invert", "smooth inversion of a line's soundings", DeclareInvert, Invert},
        {"report", "a line's report as a PDF", DeclareReport, Report},
    };
    CLI::App app("The survey operations of orvex in batch.", "orvex-cli");
    auto formatter = std::make_shared<CLI::Formatter>();
    formatter->label("Usage", "usage");
    formatter->label("SUBCOMMAND", "COMMAND");
    formatter->label("Subcommands", "Commands");
    formatter->column_width(34);
    app.formatter(formatter);
    app.set_version_flag("--version", std::string("orvex-cli ") + kProgramVersion);
    // Exactly one command must be given.
    app.require_subcommand(1);
    // A later option of the same name wins, as a script that appends to a command line expects.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    std::map<const CLI::App*, const CommandEntry*> commands;
    for (const CommandEntry& entry : entries) {
        // Every command also gets --quiet. Extra words are allowed while parsing so that they can
        // be named afterwards, in their original form, by NotTaken.
        CLI::App* command = app.add_subcommand(entry.name, entry.help);
        OptionsOf options(*command);
        entry.declare(options);
        options.Flag("--quiet", "no progress on standard error");
        // Words the command does not take are named below, the first one as it was given.
        command->allow_extras();
        commands[command] = &entry;
    }
    app.footer("Run 'orvex-cli COMMAND --help' for a command's options.");
    // With no words at all, the full help is printed and the status is 2.
    if (argc <= 1) {
        std::cerr << app.help();
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        // Help and version requests arrive as CLI::Success; exit prints them and returns their
        // status.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // The command CLI11 had reached when parsing stopped, if any.
        const std::vector<const CLI::App*> parsed = std::as_const(app).get_subcommands(
            [](const CLI::App* command) { return command->parsed(); });
        const CLI::App* command = parsed.empty() ? nullptr : parsed.front();
        // argv[1] exists because argc is above 1. A first word that is no command and no option is
        // named as an unknown command.
        if (!command && argv[1][0] != '-') {
            Explain(app, nullptr, std::string("unknown command ") + argv[1], true);
            return 2;
        }
        // A word the command does not take explains the rest (a missing --line after
        // --all-lines, say).
        if (command && !command->remaining().empty()) {
            Explain(app, command, NotTaken(*command), true);
            return 2;
        }
        // A number that is not one is a refused value, everything else a wrong usage.
        const bool refused = dynamic_cast<const CLI::ValidationError*>(&e) ||
                             dynamic_cast<const CLI::ConversionError*>(&e);
        Explain(app, command, e.what(), !refused);
        return refused ? 1 : 2;
    }
    // Parsing succeeded, so require_subcommand(1) guarantees that exactly one command was parsed.
    const CLI::App* command = app.get_subcommands().front();
    if (!command->remaining().empty()) {
        Explain(app, command, NotTaken(*command), true);
        return 2;
    }
    const Arguments args(*command);
    try {
        // Progress is drawn only when --quiet is absent and standard error is a terminal.
        ConsoleUi ui(!args.Flag("quiet") && isatty(2));
        return commands.at(command)->run(args, ui);
    } catch (const UsageError& e) {
        Explain(app, command, e.what(), true);
        return 2;
    } catch (const std::exception& e) {
        // A refused value, a project that cannot be read or written, or what the system refused
        // (a working folder that was deleted, say) ends the command.
        Explain(app, command, e.what(), false);
        return 1;
    }
}

} // namespace orvex

// The process's exit status is the status Main returns.
int main(int argc, char** argv) {
    return orvex::Main(argc, argv);
}
