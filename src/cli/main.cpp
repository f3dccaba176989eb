// orvex-cli: the program's survey operations in batch.
#include "Arguments.h"
#ifdef ORVEX_CRASH_HOOK
#include "CrashHook.h"
#endif
#include "ConsoleUi.h"
#include "document/ProjectDocument.h"
#include "formats/AppSettings.h"
#include "formats/RawCsvExport.h"
#include "gates/LineGates.h"
#include "inversion/LineInversion.h"
#include "physics/LayeredResponse.h"
#include "physics/Sounding.h"
#include "platform/BuildInfo.h"
#include "platform/FileBytes.h"
#include "sections/SectionFiles.h"
#include "services/Messages.h"
#include "signal/SignalProcessing.h"
#include "simulation/SurveySimulator.h"
#include "surfer/SurferScripts.h"
#include "survey/PointCurve.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>

namespace orvex {

namespace {

constexpr const char* kUsage =
    "usage: orvex-cli COMMAND ...\n"
    "  info PROJECT.prj\n"
    "  curve PROJECT.prj --line L --point P [--measurement M]\n"
    "  simulate OUT.prj [--lines N] [--points N] [--measurements N] [--seed S] ...\n"
    "  resave PROJECT.prj [--delete-point L:P]... [--delete-measurement L:P:M]... "
    "[--as NEW.prj]\n"
    "  raw-csv PROJECT.prj (--line L | --all-lines) --start T0 --end T1 [-o FILE]\n"
    "  section (roof-floor | advance) PROJECT.prj (--line L | --all-lines) --gate-start S\n"
    "      --gate-end E --gate-count N [--tx-side 1 --tx-turns 4 --rx-side 1 --rx-turns 40\n"
    "      --spacing 5 --depth-coef 2] [--angles 0,15,...,180] [--cache] [-o FILE] [--render]\n"
    "  gates PROJECT.prj --line L --start S --end E --count N [--cache]\n"
    "  forward --rho R0[,R1,...] [--interfaces Z1,...] --times T1,T2,... [--tx-side 1\n"
    "      --tx-turns 4 --rx-side 1 --rx-turns 40] [--ramp-us R]\n"
    "  sounding PROJECT.prj --line L --point P --gate-start S --gate-end E --gate-count N\n"
    "      [--space whole|half] [--tx-side 1 --tx-turns 4 --rx-side 1 --rx-turns 40]\n"
    "      [--ramp-us R]\n"
    "  invert PROJECT.prj (--line L | --all-lines) --gate-start S --gate-end E --gate-count N\n"
    "      [--space whole|half] [--layers 25] [--lateral 0.3] [--single] [--tx-side 1\n"
    "      --tx-turns 4 --rx-side 1 --rx-turns 40] [--ramp-us R] [-o MODEL.csv]\n"
    "      [--section FILE.dat [--spacing 5]]\n"
    "  --help | --version\n"
    "Run 'orvex-cli simulate --help' for the simulator's options.\n";

struct ProjectError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void Load(ProjectDocument& doc, const std::string& path) {
    if (doc.OpenProjectFile(path) != JobResult::Done) {
        throw ProjectError("cannot read project " + path);
    }
}

std::string Number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

int Info(const Arguments& args, ConsoleUi& ui) {
    args.Accepts(2, {});
    ProjectDocument doc(ui);
    Load(doc, args.Positional(1, "PROJECT.prj"));
    std::string out = "{\"lines\":[";
    for (size_t l = 0; l < doc.store.lines.size(); ++l) {
        const SurveyLine& line = *doc.store.lines[l];
        out += (l ? ",{" : "{") + std::string("\"line\":") + std::to_string(line.lineNumber) +
               ",\"points\":[";
        for (size_t p = 0; p < line.points.size(); ++p) {
            SurveyPoint& pt = *line.points[p];
            ComputePointCurve(pt);
            out += (p ? ",{" : "{") + std::string("\"point\":") + std::to_string(pt.pointNumber);
            for (const auto& [name, value] : {std::pair{"sampleInterval", pt.sampleInterval},
                                              {"zeroIndex", pt.zeroIndex},
                                              {"currentOffset", pt.currentOffset},
                                              {"currentLength", pt.currentLength},
                                              {"recordLength", pt.recordLength},
                                              {"peakCurrent", pt.peakCurrent}}) {
                out += ",\"" + std::string(name) + "\":" + std::to_string(value);
            }
            out += ",\"measurements\":[";
            for (size_t m = 0; m < pt.measurements.size(); ++m) {
                const Measurement& ms = *pt.measurements[m];
                out += (m ? ",{" : "{") + std::string("\"index\":") + std::to_string(ms.index) +
                       ",\"currentCount\":" + std::to_string(ms.currentCount) +
                       ",\"voltageCount\":" + std::to_string(ms.voltageCount) +
                       ",\"currentAmplitude\":" + Number(ms.currentAmplitude) + "}";
            }
            out += "]}";
        }
        out += "]}";
    }
    out += "]}\n";
    std::cout << out;
    return 0;
}

int Curve(const Arguments& args, ConsoleUi& ui) {
    args.Accepts(2, {"line", "point", "measurement"});
    ProjectDocument doc(ui);
    const std::string path = args.Positional(1, "PROJECT.prj");
    const int lineNumber = args.RequiredInt("line");
    const int pointNumber = args.RequiredInt("point");
    Load(doc, path);
    SurveyPoint* point = doc.store.FindPoint(lineNumber, pointNumber);
    if (!point) {
        throw ValueError("no point " + std::to_string(pointNumber) + " on line " +
                         std::to_string(lineNumber));
    }
    std::string out = "time_us,value\n";
    auto row = [&](int32_t i, float value) {
        out += std::to_string((int64_t{i} - point->zeroIndex) * point->sampleInterval) + "," +
               Number(value) + "\n";
    };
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

// "1,2.5,3": numbers separated by commas; `air` where air is allowed.
std::vector<double> NumberList(const std::string& text, const std::string& what, bool air) {
    std::vector<double> numbers;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string word = text.substr(start, comma - start);
        numbers.push_back(air && word == "air" ? kAir : ParseDouble(word, what));
        if (comma == std::string::npos) {
            return numbers;
        }
        start = comma + 1;
    }
}

// The earth of --rho and --interfaces, refused when it cannot be computed.
LayeredEarth EarthFrom(const Arguments& args) {
    LayeredEarth earth;
    earth.resistivities = NumberList(args.Value("rho").value_or(""), "--rho", true);
    if (const auto z = args.Value("interfaces")) {
        earth.interfaces = NumberList(*z, "--interfaces", false);
    }
    if (const std::string problem = EarthProblem(earth); !problem.empty()) {
        throw ValueError(problem);
    }
    return earth;
}

Space SpaceFrom(const Arguments& args) {
    const std::string space = args.Value("space").value_or("whole");
    if (space != "whole" && space != "half") {
        throw ValueError(text::kSoundingSpaceInvalid + space);
    }
    return space == "half" ? Space::Half : Space::Whole;
}

// The earth ahead of a loop lying on its surface, air behind it.
LayeredEarth OnTheSurface(const LayeredEarth& ahead) {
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
    args.Accepts(
        1, {"rho", "interfaces", "times", "tx-side", "tx-turns", "rx-side", "rx-turns", "ramp-us"});
    if (!args.Value("rho") || !args.Value("times")) {
        throw UsageError("forward needs --rho and --times");
    }
    const LayeredEarth earth = EarthFrom(args);
    const std::vector<double> times = NumberList(*args.Value("times"), "--times", false);
    for (double t : times) {
        if (!(t > 0.0)) {
            throw ValueError("times must be positive (microseconds after the ramp)");
        }
    }
    const double ramp = args.Double("ramp-us", 0.0);
    if (!(ramp >= 0.0)) {
        throw ValueError(text::kSoundingRampInvalid);
    }
    const LayeredResponse response =
        ComputeLayeredResponse(earth, LoopsFrom(args), times, ramp, false);
    std::cout << "time_us,value\n";
    for (size_t i = 0; i < times.size(); ++i) {
        std::cout << Number(times[i]) << "," << Number(response.values[i]) << "\n";
    }
    return 0;
}

constexpr const char* kSimulateHelp =
    "usage: orvex-cli simulate OUT.prj [options]\n"
    "  --lines N (3)  --first-line N (1)  --points N (30)  --first-point N (1)\n"
    "  --point-step N (1)  --gap-every N (0: no gaps)  --measurements N (3)\n"
    "  --sample-interval US (10)  --zero-index N (100)  --record-length N (2000)\n"
    "  --current-count N (800)  --current-offset N (300)  --current-length N (600)\n"
    "  --ramp US (40)  --current A (10)\n"
    "  --tx-side M (1)  --tx-turns N (4)  --rx-side M (1)  --rx-turns N (40)  --gain G (1)\n"
    "  --background OHMM (20)  --zone-resistivity OHMM (4)  --zone-start F (0.4)  "
    "--zone-end F (0.6)\n"
    "  or a layered earth at every point, its response after the ramp:\n"
    "  --rho R0[,R1,...]  --interfaces Z1,...  --space whole|half (whole)\n"
    "  --baseline UV (0.001)  --noise UV (0.000002)  --seed S (1)\n"
    "  --scramble  --tables HEX16,HEX16\n";

int Simulate(const Arguments& args, ConsoleUi&) {
    if (args.Flag("help")) {
        std::cout << kSimulateHelp;
        return 0;
    }
    args.Accepts(2, {"lines",
                     "first-line",
                     "points",
                     "first-point",
                     "point-step",
                     "gap-every",
                     "measurements",
                     "sample-interval",
                     "zero-index",
                     "record-length",
                     "current-count",
                     "current-offset",
                     "current-length",
                     "ramp",
                     "current",
                     "tx-side",
                     "tx-turns",
                     "rx-side",
                     "rx-turns",
                     "gain",
                     "background",
                     "zone-resistivity",
                     "zone-start",
                     "zone-end",
                     "baseline",
                     "noise",
                     "seed",
                     "tables",
                     "rho",
                     "interfaces",
                     "space"});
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
    o.seed = static_cast<uint64_t>(args.Double("seed", 1));
    o.scramble = args.Flag("scramble");
    if (const auto t = args.Value("tables")) {
        o.tables = ParseTables(*t);
    }
    if (args.Value("rho")) {
        o.earth = EarthFrom(args);
        if (SpaceFrom(args) == Space::Half) {
            o.earth = OnTheSurface(*o.earth);
        }
    } else if (args.Value("interfaces") || args.Value("space")) {
        throw ValueError("--interfaces and --space describe the earth of --rho");
    }
    const std::string output = args.Positional(1, "OUT.prj");
    const std::string problem = ValidateSimulation(o);
    if (!problem.empty()) {
        throw ValueError(problem);
    }
    SurveyStore store;
    SimulateSurvey(o, store);
    const std::string error = WriteSimulatedProject(output, store, o);
    if (!error.empty()) {
        throw ProjectError(error);
    }
    return 0;
}

std::vector<int> SplitNumbers(const std::string& text, size_t count, const std::string& what) {
    std::vector<int> numbers;
    size_t start = 0;
    while (true) {
        const size_t colon = text.find(':', start);
        numbers.push_back(ParseInt(text.substr(start, colon - start), what));
        if (colon == std::string::npos) {
            break;
        }
        start = colon + 1;
    }
    if (numbers.size() != count) {
        throw UsageError(what + " takes " + (count == 2 ? "L:P" : "L:P:M") + ", not " + text);
    }
    return numbers;
}

int Resave(const Arguments& args, ConsoleUi& ui) {
    args.Accepts(2, {"delete-point", "delete-measurement", "as"});
    ProjectDocument doc(ui);
    const std::string path = args.Positional(1, "PROJECT.prj");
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
    const std::unique_ptr<FileSystem> dying = DyingFileSystemFromEnvironment();
    if (dying) {
        doc.SetFileSystem(*dying);
    }
#endif
    for (const auto& m : measurements) {
        doc.DeleteMeasurement(m[0], m[1], m[2]);
    }
    for (const auto& p : points) {
        doc.DeletePoint(p[0], p[1]);
    }
    const auto as = args.Value("as");
    const JobResult result = as ? doc.SaveProjectAsFile(*as) : doc.SaveProjectCommand();
    return result == JobResult::Done ? 0 : 1;
}

// The lines a command works on: --line L or --all-lines (which leaves no room for -o FILE).
std::vector<SurveyLine*> ChosenLines(const Arguments& args, const SurveyStore& store) {
    if (args.Value("output") && args.Flag("all-lines")) {
        throw UsageError("-o names one file; leave it out with --all-lines");
    }
    if (args.Value("output") && args.Value("output")->empty()) {
        throw ValueError("-o names no file");
    }
    const bool all = args.Flag("all-lines");
    const auto line = args.Value("line");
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
    const int number = ParseInt(*line, "--line");
    SurveyLine* found = store.FindLine(number);
    if (!found) {
        throw ValueError("no line " + std::to_string(number));
    }
    return {found};
}

int RawCsv(const Arguments& args, ConsoleUi& ui) {
    args.Accepts(2, {"line", "start", "end", "output"});
    const std::string path = args.Positional(1, "PROJECT.prj");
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
        const std::filesystem::path file =
            output ? std::filesystem::path(*output)
                   : doc.Location().Folder() /
                         RawCsvFileName(doc.Location().Name(), line->lineNumber, start, end);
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
    args.Accepts(2, {"line", "start", "end", "count"});
    for (const char* flag : {"all-lines", "render", "scramble", "help", "single"}) {
        if (args.Flag(flag)) {
            throw UsageError(std::string("unknown option --") + flag);
        }
    }
    const std::string path = args.Positional(1, "PROJECT.prj");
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
    const auto count = static_cast<size_t>(gates.computed.settings.count);
    std::string out = "point";
    for (size_t j = 0; j < count; ++j) {
        out += ',';
        out += std::to_string(gates.computed.times[j]);
    }
    out += "\n";
    for (size_t p = 0; p < line->points.size(); ++p) {
        out += std::to_string(line->points[p]->pointNumber);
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
    return std::isfinite(v) ? Number(v) : "";
}

// The apparent resistivity of one point gate by gate, as CSV.
int SoundingCommand(const Arguments& args, ConsoleUi& ui) {
    args.Accepts(2, {"line", "point", "gate-start", "gate-end", "gate-count", "space", "tx-side",
                     "tx-turns", "rx-side", "rx-turns", "ramp-us"});
    for (const char* flag : {"all-lines", "render", "scramble", "help", "cache", "single"}) {
        if (args.Flag(flag)) {
            throw UsageError(std::string("unknown option --") + flag);
        }
    }
    const std::string path = args.Positional(1, "PROJECT.prj");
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
    while (index < line->points.size() && line->points[index]->pointNumber != pointNumber) {
        ++index;
    }
    if (index == line->points.size()) {
        throw ValueError("no point " + std::to_string(pointNumber) + " on line " +
                         std::to_string(lineNumber));
    }
    const OpenedLineGates gates =
        LineGateValues(*line, wanted, doc.sampleInterval, doc.Location().DataFolder(), false);
    Sounding sounding;
    const SoundingProblem problem =
        ComputeSounding(*line->points[index], gates.computed.times, gates.values[index],
                        doc.sampleInterval, settings, sounding);
    if (problem == SoundingProblem::NoCurve) {
        throw ValueError(text::kSoundingNoCurve);
    }
    if (problem == SoundingProblem::NoRamp) {
        throw ValueError(text::kSoundingNoRamp);
    }
    std::string out = "time_us,value,std_error,rho_late_ohmm,rho_all_ohmm,depth_m,flag\n";
    for (const SoundingGate& g : sounding.gates) {
        out += std::to_string(g.time) + "," + Field(g.value) + "," + Field(g.standardError) + "," +
               Field(g.lateResistivity) + "," + Field(g.allResistivity) + "," + Field(g.depth) +
               "," + GateFlagName(g.flag) + "\n";
    }
    std::cout << out;
    return 0;
}

// Smooth inversion of a line's soundings: the model CSV, each point's misfit, the section.
int Invert(const Arguments& args, ConsoleUi& ui) {
    args.Accepts(2, {"line", "all-lines", "gate-start", "gate-end", "gate-count", "space", "layers",
                     "lateral", "single", "tx-side", "tx-turns", "rx-side", "rx-turns", "ramp-us",
                     "output", "section", "spacing"});
    for (const char* flag : {"render", "scramble", "help", "cache"}) {
        if (args.Flag(flag)) {
            throw UsageError(std::string("unknown option --") + flag);
        }
    }
    const std::string path = args.Positional(1, "PROJECT.prj");
    const GateSettings wanted{args.RequiredInt("gate-start"), args.RequiredInt("gate-end"),
                              args.RequiredInt("gate-count")};
    const SoundingSettings sounding = SoundingSettingsFrom(args);
    InversionSettings settings;
    settings.layers = args.Int("layers", settings.layers);
    settings.lateral = args.Flag("single") ? 0.0 : args.Double("lateral", 0.3);
    const double spacing = args.Double("spacing", 5.0);
    if (settings.layers < 2 || settings.layers > 200) {
        throw ValueError("--layers: 2 to 200");
    }
    if (!(settings.lateral > 0.0) && !args.Flag("single")) {
        throw ValueError("--lateral must be greater than 0 (--single inverts each point alone)");
    }
    if (!(spacing > 0.0) || !std::isfinite(spacing)) {
        throw ValueError("--spacing must be greater than 0");
    }
    if (args.Value("section") && args.Flag("all-lines")) {
        throw UsageError("--section names one file; leave it out with --all-lines");
    }
    ProjectDocument doc(ui);
    Load(doc, path);
    const std::vector<SurveyLine*> lines = ChosenLines(args, doc.store);
    const auto output = args.Value("output");
    const bool several = args.Flag("all-lines");
    std::string csv, misfits;
    for (size_t l = 0; l < lines.size(); ++l) {
        const LineInversion inversion =
            InvertLine(*lines[l], doc.sampleInterval, wanted, sounding, settings);
        if (inversion.problem != GateProblem::None) {
            throw ValueError(GateProblemText(inversion.problem));
        }
        const int number = lines[l]->lineNumber;
        csv += InvertedModelCsv(inversion, l == 0, several ? &number : nullptr);
        for (size_t p = 0; p < inversion.inverted.points.size(); ++p) {
            const InvertedPoint& point = inversion.inverted.points[p];
            misfits += "line " + std::to_string(number) + " point " +
                       std::to_string(inversion.pointNumbers[p]) + " misfit " +
                       (point.logResistivity.empty() ? "none" : Number(point.misfit)) + "\n";
        }
        if (const auto section = args.Value("section")) {
            const Result written = WriteInvertedSection(*section, inversion, spacing);
            if (written.code != ResultCode::Done) {
                throw ProjectError("cannot write " + *section + " " + written.detail);
            }
        }
    }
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
    return 0;
}

std::array<bool, kFanDirections> ParseAngles(const std::string& text) {
    std::array<bool, kFanDirections> selected{};
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const int angle = ParseInt(text.substr(start, comma - start), "--angles");
        if (angle < 0 || angle > 180 || angle % 15 != 0) {
            throw ValueError("--angles: multiples of 15 from 0 to 180, not " +
                             std::to_string(angle));
        }
        selected[static_cast<size_t>(angle / 15)] = true;
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return selected;
}

// The loops, geometry and fan directions of --tx-side ... --angles, from the defaults the export
// dialogs start from.
SectionSettings SectionSettingsFrom(const Arguments& args) {
    TypedSectionFields typed;
    typed.transmitterSide = args.Double("tx-side", typed.transmitterSide);
    typed.transmitterTurns = args.Int("tx-turns", typed.transmitterTurns);
    typed.receiverSide = args.Double("rx-side", typed.receiverSide);
    typed.receiverTurns = args.Int("rx-turns", typed.receiverTurns);
    typed.pointSpacing = args.Double("spacing", typed.pointSpacing);
    typed.depthCoefficient = args.Double("depth-coef", typed.depthCoefficient);
    SectionSettings settings;
    ApplyTypedFields(typed, settings);
    settings.angleSelected.fill(true);
    if (const auto angles = args.Value("angles")) {
        settings.angleSelected = ParseAngles(*angles);
    }
    return settings;
}

// Writes the section file of one line; a refusal or a failure ends the command.
void WriteLineSection(const SectionInput& input, bool advance, SectionSettings& settings) {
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

// Runs Scripter on the script and lists what it made of the section, where it made it.
bool RenderSection(const std::filesystem::path& script, const std::string& sectionFile,
                   ConsoleUi& ui) {
    std::string surfer = ReadSurferPath(std::filesystem::current_path());
    if (!FindSurfer(surfer)) {
        std::cerr << text::kSurferNotFound << "\n";
        return false;
    }
    std::string kept;
    if (!RunScripter(surfer, script, ui, kept)) {
        return false;
    }
    for (const char* extension : {".grd", ".png", ".svg"}) {
        const std::filesystem::path made =
            std::filesystem::path(sectionFile).replace_extension(extension);
        if (std::filesystem::exists(made)) {
            std::cout << made.string() << "\n";
        }
    }
    return true;
}

int Section(const Arguments& args, ConsoleUi& ui) {
    args.Accepts(3, {"line", "gate-start", "gate-end", "gate-count", "tx-side", "tx-turns",
                     "rx-side", "rx-turns", "spacing", "depth-coef", "angles", "output"});
    const std::string kind = args.Positional(1, "roof-floor or advance");
    if (kind != "roof-floor" && kind != "advance") {
        throw UsageError("section kind: roof-floor or advance, not " + kind);
    }
    const bool advance = kind == "advance";
    const std::string path = args.Positional(2, "PROJECT.prj");
    const GateSettings wanted{args.RequiredInt("gate-start"), args.RequiredInt("gate-end"),
                              args.RequiredInt("gate-count")};
    SectionSettings settings = SectionSettingsFrom(args);
    ProjectDocument doc(ui);
    Load(doc, path);
    const std::vector<SurveyLine*> lines = ChosenLines(args, doc.store);
    const auto output = args.Value("output");
    const ProjectLocation& where = doc.Location();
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
        WriteLineSection({line, gates.values, gates.computed.times, gates.computed.settings.count},
                         advance, settings);
        const std::string text =
            advance
                ? AdvanceScript(settings.sectionFile, settings.fanStartAngle, settings.fanEndAngle)
                : RoofFloorScript(settings.sectionFile);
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

} // namespace

int Main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    if (words[0] == "--help" || words[0] == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (words[0] == "--version") {
        std::cout << "orvex-cli " << kProgramVersion << "\n";
        return 0;
    }
    const std::map<std::string, std::function<int(const Arguments&, ConsoleUi&)>> commands = {
        {"info", Info},         {"curve", Curve},
        {"simulate", Simulate}, {"resave", Resave},
        {"raw-csv", RawCsv},    {"section", Section},
        {"gates", Gates},       {"sounding", SoundingCommand},
        {"forward", Forward},   {"invert", Invert}};
    const auto command = commands.find(words[0]);
    if (command == commands.end()) {
        std::cerr << "orvex-cli: unknown command " << words[0] << "\n" << kUsage;
        return 2;
    }
    try {
        ConsoleUi ui;
        for (std::string& w : words) {
            if (w == "-o") {
                w = "--output";
            }
        }
        return command->second(
            Arguments(words, {"scramble", "help", "all-lines", "cache", "render", "single"}), ui);
    } catch (const UsageError& e) {
        std::cerr << "orvex-cli " << words[0] << ": " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const ValueError& e) {
        std::cerr << "orvex-cli " << words[0] << ": " << e.what() << "\n";
        return 1;
    } catch (const ProjectError& e) {
        std::cerr << "orvex-cli " << words[0] << ": " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        // What the system refused (a working folder that was deleted, say) ends the command.
        std::cerr << "orvex-cli " << words[0] << ": " << e.what() << "\n";
        return 1;
    }
}

} // namespace orvex

int main(int argc, char** argv) {
    return orvex::Main(argc, argv);
}
