// orvex-cli run as a user runs it: the real binary with an argument list, its standard output,
// standard error and exit status, against projects simulated into a temporary folder. Expected
// values come from the core library loading the same project.
#include "CliRunner.h"
#include "FakeUi.h"
#include "TempDir.h"
#include "document/ProjectDocument.h"
#include "platform/BuildInfo.h"
#include "signal/SignalProcessing.h"
#include "simulation/SurveySimulator.h"
#include "survey/PointCurve.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace orvex {
namespace {

namespace fs = std::filesystem;
using test::FakeUi;
using test::ReadBytes;
using test::Snapshot;
using test::TempDir;

// ---------------------------------------------------------------------------------------------
// Running the binary

using RunResult = test::CliRun;
using test::TextOf;

// Runs in this process's working folder; the tool's streams are caught in a folder of their own,
// so the test folder receives only what the tool writes.
RunResult RunCli(const TempDir&, const std::vector<std::string>& words) {
    return test::RunOrvexCli(words);
}

// Builds the command line for failure messages with each word in single quotes, so empty words and
// spaces show: {"info", ""} gives orvex-cli 'info' ''.
std::string Describe(const std::vector<std::string>& words) {
    std::string s = "orvex-cli";
    for (const auto& w : words) {
        s += " '" + w + "'";
    }
    return s;
}

// The small survey every test starts from: 2 lines x 4 points x 3 measurements.
const std::vector<std::string> kSmall = {"--lines",        "2", "--points",        "4",
                                         "--measurements", "3", "--record-length", "1200"};

// Simulates the small survey plus the extra options into dir/name. A simulate that fails or prints
// anything on standard output fails the test, but the path is returned either way.
fs::path Simulate(const TempDir& dir, const std::string& name,
                  std::vector<std::string> extra = {}) {
    std::vector<std::string> words{"simulate", (dir / name).string()};
    words.insert(words.end(), kSmall.begin(), kSmall.end());
    words.insert(words.end(), extra.begin(), extra.end());
    const RunResult r = RunCli(dir, words);
    EXPECT_EQ(r.status, 0) << Describe(words) << "\n" << r.err;
    EXPECT_EQ(r.out, "");
    return dir / name;
}

// The data folder is the project path without its extension: dir/r.prj gives dir/r.
fs::path DataFolder(const fs::path& project) {
    fs::path folder = project;
    return folder.replace_extension();
}

// The project as the program loads it, checked to load without a message.
std::unique_ptr<ProjectDocument> LoadDoc(FakeUi& ui, const fs::path& project) {
    auto doc = std::make_unique<ProjectDocument>(ui);
    EXPECT_EQ(doc->OpenProjectFile(project), JobResult::Done);
    // The message is streamed only when the check fails, so front() is read only when messages has
    // an entry.
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
    return doc;
}

// Formats with nine significant digits in %g form, the form the tool's floats are compared
// against: 0.1f gives 0.100000001.
std::string Sig9(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// ---------------------------------------------------------------------------------------------
// A small JSON reader that keeps the order of keys and the text of numbers.

struct Json {
    // The kind says which field holds the value: text for Number and String, flag for Bool, items
    // for Array, members for Object; Null uses none.
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    std::string text; // number as written, or string contents
    bool flag = false;
    std::vector<Json> items;
    // Members keep the order of the text, so Keys() can check the tool's key order; a repeated key
    // is kept twice and operator[] finds the first.
    std::vector<std::pair<std::string, Json>> members;

    // Searches the members linearly for the first matching key. A missing key records a test
    // failure and returns one shared Null value, so chained lookups such as root["a"]["b"] go on
    // without crashing.
    const Json& operator[](const std::string& key) const {
        for (const auto& [k, v] : members) {
            if (k == key) {
                return v;
            }
        }
        static const Json missing;
        ADD_FAILURE() << "no key " << key;
        return missing;
    }
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& m : members) {
            keys.push_back(m.first);
        }
        return keys;
    }
    // Reads the text in base 10 and stops at the first other character: "12" gives 12, "1.5" gives
    // 1, and a value with no text gives 0.
    long Int() const { return std::strtol(text.c_str(), nullptr, 10); }
};

class JsonParser {
public:
    // Keeps a reference to the text, which must outlive the parser; i_ is the one read position
    // that every step advances.
    explicit JsonParser(const std::string& s) : s_(s) {}

    // Parses the whole text; false when it is not one JSON value (trailing white space allowed).
    bool Parse(Json& out) {
        if (!Value(out)) {
            return false;
        }
        Space();
        return i_ == s_.size();
    }

private:
    void Space() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) {
            ++i_;
        }
    }
    // Skips white space before testing, so any token may be preceded by it.
    bool Eat(char c) {
        Space();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // Matches the word exactly at the current position without skipping white space, which Value
    // has already done.
    bool Literal(const char* word) {
        const std::string w(word);
        if (s_.compare(i_, w.size(), w) == 0) {
            i_ += w.size();
            return true;
        }
        return false;
    }
    // Eat skips white space before the opening quote; the body runs to the next quote, and the
    // text ending first or a backslash fails it.
    bool StringBody(std::string& out) {
        if (!Eat('"')) {
            return false;
        }
        while (i_ < s_.size() && s_[i_] != '"') {
            if (s_[i_] == '\\') {
                return false; // orvex-cli writes no escapes
            }
            out += s_[i_++];
        }
        // True only when a closing quote was reached; the increment steps past it.
        return i_++ < s_.size();
    }
    bool Value(Json& v) {
        Space();
        if (i_ >= s_.size()) {
            return false;
        }
        const char c = s_[i_];
        // An object is a brace followed by either a closing brace or key, colon and value members
        // separated by commas; any failure inside fails the whole parse.
        if (c == '{') {
            ++i_;
            v.kind = Json::Object;
            if (Eat('}')) {
                return true;
            }
            do {
                std::string key;
                Json member;
                if (!StringBody(key) || !Eat(':') || !Value(member)) {
                    return false;
                }
                v.members.emplace_back(key, std::move(member));
            } while (Eat(','));
            return Eat('}');
        }
        if (c == '[') {
            ++i_;
            v.kind = Json::Array;
            if (Eat(']')) {
                return true;
            }
            do {
                Json item;
                if (!Value(item)) {
                    return false;
                }
                v.items.push_back(std::move(item));
            } while (Eat(','));
            return Eat(']');
        }
        if (c == '"') {
            v.kind = Json::String;
            return StringBody(v.text);
        }
        if (Literal("true")) {
            v.kind = Json::Bool;
            v.flag = true;
            return true;
        }
        if (Literal("false")) {
            v.kind = Json::Bool;
            return true;
        }
        if (Literal("null")) {
            return true;
        }
        // Anything else is read as a number: an optional minus, then the longest run of digits,
        // dots, exponent letters and signs, accepted only if strtod consumes all of it, so "1-2"
        // or a lone "-" fails.
        const size_t start = i_;
        if (s_[i_] == '-') {
            ++i_;
        }
        while (i_ < s_.size() &&
               (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.' ||
                s_[i_] == 'e' || s_[i_] == 'E' || s_[i_] == '+' || s_[i_] == '-')) {
            ++i_;
        }
        // No number characters at all, such as a stray letter.
        if (i_ == start) {
            return false;
        }
        v.kind = Json::Number;
        v.text = s_.substr(start, i_ - start);
        char* end = nullptr;
        std::strtod(v.text.c_str(), &end);
        return *end == '\0';
    }

    const std::string& s_;
    size_t i_ = 0;
};

// Records a test failure showing the text when it is not one JSON value; the value returned then
// holds whatever was parsed before the failure.
Json ParseJson(const std::string& text) {
    Json j;
    EXPECT_TRUE(JsonParser(text).Parse(j)) << "not JSON:\n" << text;
    return j;
}

// The keys of each point and measurement object, in the order the tool must write them.
const std::vector<std::string> kPointKeys = {"point",         "sampleInterval", "zeroIndex",
                                             "currentOffset", "currentLength",  "recordLength",
                                             "peakCurrent",   "measurements"};
const std::vector<std::string> kMeasurementKeys = {"index", "currentCount", "voltageCount",
                                                   "currentAmplitude"};

// Checks `info` output against the project as the core library loads it: the layout of the
// issue, store order, every number, floats as 9 significant digits.
void ExpectInfoMatches(const std::string& infoOut, ProjectDocument& doc) {
    // The output must be non-empty and end in a newline; the Keys() checks compare order as well
    // as names.
    ASSERT_FALSE(infoOut.empty());
    EXPECT_EQ(infoOut.back(), '\n');
    const Json root = ParseJson(infoOut);
    ASSERT_EQ(root.kind, Json::Object);
    EXPECT_EQ(root.Keys(), std::vector<std::string>{"lines"});
    const Json& lines = root["lines"];
    ASSERT_EQ(lines.kind, Json::Array);
    ASSERT_EQ(lines.items.size(), doc.store.lines.size());
    // Lines, points and measurements are matched by position, so the output must follow the
    // store's order, not number order.
    for (size_t l = 0; l < lines.items.size(); ++l) {
        const Json& jl = lines.items[l];
        const SurveyLine& line = *doc.store.lines[l];
        EXPECT_EQ(jl.Keys(), (std::vector<std::string>{"line", "points"}));
        EXPECT_EQ(jl["line"].Int(), line.lineNumber);
        const Json& points = jl["points"];
        ASSERT_EQ(points.items.size(), line.points.size()) << "line " << line.lineNumber;
        for (size_t p = 0; p < points.items.size(); ++p) {
            const Json& jp = points.items[p];
            SurveyPoint& pt = *line.points[p];
            ComputePointCurve(pt);
            SCOPED_TRACE("line " + std::to_string(line.lineNumber) + " point " +
                         std::to_string(pt.pointNumber));
            EXPECT_EQ(jp.Keys(), kPointKeys);
            EXPECT_EQ(jp["point"].Int(), pt.pointNumber);
            EXPECT_EQ(jp["sampleInterval"].Int(), pt.sampleInterval);
            EXPECT_EQ(jp["zeroIndex"].Int(), pt.zeroIndex);
            EXPECT_EQ(jp["currentOffset"].Int(), pt.currentOffset);
            EXPECT_EQ(jp["currentLength"].Int(), pt.currentLength);
            EXPECT_EQ(jp["recordLength"].Int(), pt.recordLength);
            EXPECT_EQ(jp["peakCurrent"].Int(), pt.peakCurrent);
            const Json& ms = jp["measurements"];
            ASSERT_EQ(ms.items.size(), pt.measurements.size());
            for (size_t m = 0; m < ms.items.size(); ++m) {
                const Json& jm = ms.items[m];
                const Measurement& meas = *pt.measurements[m];
                EXPECT_EQ(jm.Keys(), kMeasurementKeys);
                EXPECT_EQ(jm["index"].Int(), meas.index);
                EXPECT_EQ(jm["currentCount"].Int(), meas.currentCount);
                EXPECT_EQ(jm["voltageCount"].Int(), meas.voltageCount);
                // Compared as text against Sig9 so the exact formatting is checked; the strtof
                // check below then proves the value survives.
                const std::string& amplitude = jm["currentAmplitude"].text;
                EXPECT_EQ(amplitude, Sig9(meas.currentAmplitude));
                // Nine significant digits bring a float back exactly.
                EXPECT_EQ(std::strtof(amplitude.c_str(), nullptr), meas.currentAmplitude);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// info

TEST(CliInfo, PrintsTheStoreAsJsonInStoreOrder) {
    TempDir dir;
    const fs::path project = Simulate(dir, "survey.prj", {"--seed", "7"});
    const RunResult r = RunCli(dir, {"info", project.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    FakeUi ui;
    auto doc = LoadDoc(ui, project);
    // The counts come from kSmall: 2 lines, 4 points each, 3 measurements each.
    ASSERT_EQ(doc->store.lineCount(), 2);
    for (const auto& line : doc->store.lines) {
        ASSERT_EQ(line->pointCount(), 4);
        for (const auto& point : line->points) {
            ASSERT_EQ(point->measurementCount(), 3);
        }
    }
    ExpectInfoMatches(r.out, *doc);

    // The layout, literally, up to the first measurement's amplitude.
    const Measurement& first = *doc->store.lines[0]->points[0]->measurements[0];
    // The expected prefix has no white space and carries the simulator's values for kSmall: sample
    // interval 10, zero index 100, current offset 300 and length 600, and 800 current and 1200
    // voltage counts. It runs up to the start of the second measurement.
    const std::string start =
        "{\"lines\":[{\"line\":1,\"points\":[{\"point\":1,\"sampleInterval\":10,\"zeroIndex\":100,"
        "\"currentOffset\":300,\"currentLength\":600,\"recordLength\":1200,\"peakCurrent\":" +
        std::to_string(doc->store.lines[0]->points[0]->peakCurrent) +
        ",\"measurements\":[{\"index\":1,\"currentCount\":800,\"voltageCount\":1200,"
        "\"currentAmplitude\":" +
        Sig9(first.currentAmplitude) + "},{\"index\":2,";
    EXPECT_EQ(r.out.substr(0, start.size()), start);
}

TEST(CliInfo, ListsLinesAndPointsInStoreOrderNotSorted) {
    // A project written by the core's simulator and writer, with point numbers that have gaps
    // and a line list that is not in number order.
    TempDir dir;
    // Points start at 10 with step 2 and one number skipped after every 2 points: 10, 12, (14),
    // 16, 18, (20), 22.
    SimulationOptions o;
    o.lineCount = 1;
    o.firstLine = 7;
    o.pointsPerLine = 5;
    o.firstPoint = 10;
    o.pointStep = 2;
    o.gapEvery = 2;
    o.measurements = 2;
    o.recordLength = 1000;
    SurveyStore store;
    SimulateSurvey(o, store);
    o.firstLine = 3;
    o.pointsPerLine = 2;
    o.seed = 2;
    SimulateSurvey(o, store); // line 3 comes after line 7
    const fs::path project = dir / "odd order.prj";
    // WriteSimulatedProject returns an empty string on success and the message otherwise.
    ASSERT_EQ(WriteSimulatedProject(project, store, o), "");

    const RunResult r = RunCli(dir, {"info", project.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    FakeUi ui;
    auto doc = LoadDoc(ui, project);
    ExpectInfoMatches(r.out, *doc);

    const Json root = ParseJson(r.out);
    const Json& lines = root["lines"];
    ASSERT_EQ(lines.items.size(), 2u);
    EXPECT_EQ(lines.items[0]["line"].Int(), 7);
    EXPECT_EQ(lines.items[1]["line"].Int(), 3);
    std::vector<long> numbers;
    for (const auto& p : lines.items[0]["points"].items) {
        numbers.push_back(p["point"].Int());
    }
    EXPECT_EQ(numbers, (std::vector<long>{10, 12, 16, 18, 22}));
}

TEST(CliInfo, HeaderOnlyProjectPrintsNoLines) {
    TempDir dir;
    const fs::path project = Simulate(dir, "p.prj");
    std::vector<uint8_t> header = ReadBytes(project);
    // Cuts the project to its first 40 bytes, the header size the scramble test reads; a header
    // with nothing after it must print an empty line list.
    header.resize(40);
    test::WriteBytes(project, header);
    const RunResult r = RunCli(dir, {"info", project.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"lines\":[]}\n");
}

// ---------------------------------------------------------------------------------------------
// curve

struct CsvRow {
    // Time in microseconds; the value stays text so its formatting can be compared exactly.
    long time;
    std::string value;
};

// Checks the header line and then splits each row at its single comma. A second comma fails the
// row, and the output must end in a newline unless it is empty.
std::vector<CsvRow> ParseCurve(const std::string& out) {
    std::vector<CsvRow> rows;
    std::istringstream in(out);
    std::string line;
    EXPECT_TRUE(static_cast<bool>(std::getline(in, line)));
    EXPECT_EQ(line, "time_us,value");
    while (std::getline(in, line)) {
        const size_t comma = line.find(',');
        EXPECT_NE(comma, std::string::npos) << line;
        EXPECT_EQ(line.find(',', comma + 1), std::string::npos) << line;
        rows.push_back(
            {std::strtol(line.substr(0, comma).c_str(), nullptr, 10), line.substr(comma + 1)});
    }
    EXPECT_TRUE(out.empty() || out.back() == '\n');
    return rows;
}

TEST(CliCurve, PrintsThePointCurveOneRowPerSample) {
    TempDir dir;
    const fs::path project =
        Simulate(dir, "c.prj", {"--zero-index", "150", "--sample-interval", "4"});
    const RunResult r = RunCli(dir, {"curve", project.string(), "--line", "2", "--point", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    FakeUi ui;
    auto doc = LoadDoc(ui, project);
    SurveyPoint* point = doc->store.FindPoint(2, 3);
    ASSERT_NE(point, nullptr);
    ComputePointCurve(*point);
    ASSERT_TRUE(point->curve);
    const std::vector<CsvRow> rows = ParseCurve(r.out);
    ASSERT_EQ(rows.size(), 1200u);
    ASSERT_EQ(point->curve->count(), 1200);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        // Time is (sample − zero index) × interval: sample 0 gives (0 − 150) × 4 = −600, and the
        // last sample, 1199, gives 4196.
        EXPECT_EQ(rows[i].time, (static_cast<long>(i) - 150) * 4);
        EXPECT_EQ(rows[i].value, Sig9(point->curve->values[i]));
        EXPECT_EQ(std::strtof(rows[i].value.c_str(), nullptr), point->curve->values[i]);
    }
    EXPECT_EQ(rows.front().time, -600);
    EXPECT_EQ(rows.back().time, (1199 - 150) * 4);
}

TEST(CliCurve, MeasurementOptionPrintsThatMeasurementsNormalisedVoltage) {
    TempDir dir;
    const fs::path project = Simulate(dir, "c.prj");
    FakeUi ui;
    auto doc = LoadDoc(ui, project);
    // Measurements 1 and 3 use the default zero index 100 and interval 10, so row i has time (i −
    // 100) × 10, with one row per voltage sample.
    for (int index : {1, 3}) {
        const RunResult r = RunCli(dir, {"curve", project.string(), "--line", "1", "--point", "4",
                                         "--measurement", std::to_string(index)});
        ASSERT_EQ(r.status, 0) << r.err;
        const Measurement* m = doc->store.FindMeasurement(1, 4, index);
        ASSERT_NE(m, nullptr);
        const std::vector<CsvRow> rows = ParseCurve(r.out);
        ASSERT_EQ(rows.size(), static_cast<size_t>(m->voltageCount));
        for (int32_t i = 0; i < m->voltageCount; ++i) {
            EXPECT_EQ(rows[i].time, (i - 100L) * 10) << i;
            EXPECT_EQ(rows[i].value, Sig9(MeasurementNormalisedVoltage(*m, i))) << i;
        }
    }
    // The two measurements and the point curve are different curves.
    const auto one = RunCli(
        dir, {"curve", project.string(), "--line", "1", "--point", "4", "--measurement", "1"});
    const auto three = RunCli(
        dir, {"curve", project.string(), "--line", "1", "--point", "4", "--measurement", "3"});
    const auto point = RunCli(dir, {"curve", project.string(), "--line", "1", "--point", "4"});
    EXPECT_NE(one.out, three.out);
    EXPECT_NE(one.out, point.out);
}

// ---------------------------------------------------------------------------------------------
// resave

TEST(CliResave, DeletePointRemovesItFromTheSavedProject) {
    TempDir dir;
    const fs::path project = Simulate(dir, "r.prj");
    // Each word is line:point; without --as the project is saved over itself.
    const RunResult r =
        RunCli(dir, {"resave", project.string(), "--delete-point", "1:2", "--delete-point", "2:4"});
    ASSERT_EQ(r.status, 0) << r.err;

    const RunResult info = RunCli(dir, {"info", project.string()});
    ASSERT_EQ(info.status, 0) << info.err;
    const Json root = ParseJson(info.out);
    std::vector<std::vector<long>> points;
    for (const auto& line : root["lines"].items) {
        points.emplace_back();
        for (const auto& p : line["points"].items) {
            points.back().push_back(p["point"].Int());
        }
    }
    EXPECT_EQ(points, (std::vector<std::vector<long>>{{1, 3, 4}, {1, 2, 3}}));
    FakeUi ui;
    auto doc = LoadDoc(ui, project);
    ExpectInfoMatches(info.out, *doc);
}

TEST(CliResave, DeleteMeasurementTwoOfThreeLeavesMeasurementsOneAndTwo) {
    TempDir dir;
    const fs::path project = Simulate(dir, "r.prj");
    FakeUi before;
    auto old = LoadDoc(before, project);
    const float amplitude1 = old->store.FindMeasurement(2, 3, 1)->currentAmplitude;
    const float amplitude3 = old->store.FindMeasurement(2, 3, 3)->currentAmplitude;

    // The word is line:point:measurement; the later measurement is renumbered, so the indexes stay
    // 1 and 2.
    const RunResult r = RunCli(dir, {"resave", project.string(), "--delete-measurement", "2:3:2"});
    ASSERT_EQ(r.status, 0) << r.err;

    const RunResult info = RunCli(dir, {"info", project.string()});
    ASSERT_EQ(info.status, 0) << info.err;
    const Json root = ParseJson(info.out);
    const Json& point = root["lines"].items[1]["points"].items[2];
    ASSERT_EQ(point["point"].Int(), 3);
    const Json& ms = point["measurements"];
    ASSERT_EQ(ms.items.size(), 2u);
    EXPECT_EQ(ms.items[0]["index"].Int(), 1);
    EXPECT_EQ(ms.items[1]["index"].Int(), 2);
    // The second is the old third: its current survives the save up to the rounding of the
    // factor 1000 between amperes and milliamperes.
    const float now1 = std::strtof(ms.items[0]["currentAmplitude"].text.c_str(), nullptr);
    const float now2 = std::strtof(ms.items[1]["currentAmplitude"].text.c_str(), nullptr);
    // The tolerance is relative, 1e-5 of each old amplitude.
    EXPECT_NEAR(now1, amplitude1, 1e-5 * amplitude1);
    EXPECT_NEAR(now2, amplitude3, 1e-5 * amplitude3);
    // Every other point keeps its three measurements.
    for (const auto& line : root["lines"].items) {
        for (const auto& p : line["points"].items) {
            // Compares addresses to skip the one point that was changed.
            if (&p != &point) {
                EXPECT_EQ(p["measurements"].items.size(), 3u);
            }
        }
    }
    FakeUi ui;
    auto doc = LoadDoc(ui, project);
    ExpectInfoMatches(info.out, *doc);
}

TEST(CliResave, SaveAsLeavesTheOriginalByteIdentical) {
    TempDir dir;
    const fs::path project = Simulate(dir, "orig.prj");
    // Snapshot maps each file under the folder to its bytes, here taken before the save.
    const auto original = Snapshot(dir.path());
    const RunResult infoBefore = RunCli(dir, {"info", project.string()});

    const fs::path copy = dir / "copy of orig.prj";
    const RunResult r = RunCli(dir, {"resave", project.string(), "--delete-point", "1:1",
                                     "--delete-measurement", "2:2:1", "--as", copy.string()});
    ASSERT_EQ(r.status, 0) << r.err;

    // Every file that was there is there unchanged; the new project lies beside it.
    auto after = Snapshot(dir.path());
    for (const auto& [name, bytes] : original) {
        ASSERT_TRUE(after.count(name)) << name << " is gone";
        EXPECT_TRUE(after[name] == bytes) << name << " changed";
    }
    EXPECT_TRUE(fs::is_regular_file(copy));
    EXPECT_TRUE(fs::is_directory(DataFolder(copy)));
    EXPECT_FALSE(fs::exists(DataFolder(copy) / "0001_0001.dat"));
    EXPECT_TRUE(fs::exists(DataFolder(copy) / "0001_0002.dat"));

    const RunResult infoOrig = RunCli(dir, {"info", project.string()});
    EXPECT_EQ(infoOrig.out, infoBefore.out);
    const RunResult infoCopy = RunCli(dir, {"info", copy.string()});
    ASSERT_EQ(infoCopy.status, 0) << infoCopy.err;
    const Json root = ParseJson(infoCopy.out);
    EXPECT_EQ(root["lines"].items[0]["points"].items.size(), 3u);
    EXPECT_EQ(root["lines"].items[0]["points"].items[0]["point"].Int(), 2);
    EXPECT_EQ(root["lines"].items[1]["points"].items[1]["measurements"].items.size(), 2u);
}

TEST(CliResave, WithoutChangesKeepsWhatInfoShows) {
    TempDir dir;
    const fs::path project = Simulate(dir, "same.prj");
    // A resave with no changes must leave the info output identical, byte for byte.
    const RunResult before = RunCli(dir, {"info", project.string()});
    const RunResult r = RunCli(dir, {"resave", project.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const RunResult after = RunCli(dir, {"info", project.string()});
    EXPECT_EQ(after.out, before.out);
}

// ---------------------------------------------------------------------------------------------
// Exit statuses

TEST(CliExitStatus, FollowsTheTable) {
    TempDir dir;
    const std::string p = Simulate(dir, "ok.prj").string();
    const std::string missing = (dir / "missing.prj").string();
    const std::string noFolder = (dir / "no such folder" / "x.prj").string();
    const std::string wrongMagic = (dir / "wrong.prj").string();
    test::WriteBytes(wrongMagic, std::vector<uint8_t>(40, 'x'));
    const std::string out = (dir / "new.prj").string();

    struct Case {
        std::vector<std::string> words;
        int status;
    };
    // Status 0 is success, 1 a project that cannot be read or a number that is malformed or names
    // nothing, and 2 a command line that does not fit the usage.
    const std::vector<Case> cases = {
        // success
        {{"info", p}, 0},
        {{"curve", p, "--line", "1", "--point", "2"}, 0},
        {{"curve", p, "--point", "2", "--line", "1", "--measurement", "3"}, 0},
        {{"resave", p}, 0},
        {{"simulate", out, "--lines", "1", "--points", "2", "--record-length", "600"}, 0},
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{"simulate", "--help"}, 0},
        // project unreadable or missing
        {{"info", missing}, 1},
        {{"info", noFolder}, 1},
        {{"info", wrongMagic}, 1},
        {{"curve", missing, "--line", "1", "--point", "1"}, 1},
        {{"resave", missing}, 1},
        // a wrong number
        {{"curve", p, "--line", "x", "--point", "1"}, 1},
        {{"curve", p, "--line", "1", "--point", "1.5"}, 1},
        {{"curve", p, "--line", "1", "--point", "99"}, 1},
        {{"curve", p, "--line", "9", "--point", "1"}, 1},
        {{"curve", p, "--line", "1", "--point", "1", "--measurement", "4"}, 1},
        {{"curve", p, "--line", "1", "--point", "1", "--measurement", "two"}, 1},
        {{"resave", p, "--delete-point", "1:x"}, 1},
        {{"simulate", out, "--lines", "many"}, 1},
        {{"simulate", out, "--record-length", "5"}, 1},
        {{"simulate", out, "--measurements", "0"}, 1},
        {{"simulate", out, "--tables", "0011"}, 1},
        // bad usage
        {{}, 2},
        {{"frobnicate", p}, 2},
        {{"info"}, 2},
        {{"info", p, "--verbose", "1"}, 2},
        {{"curve", p, "--point", "1"}, 2},
        {{"curve", p, "--line", "1"}, 2},
        {{"curve", "--line", "1", "--point", "1"}, 2},
        {{"curve", p, "--line", "1", "--point"}, 2},
        {{"resave", p, "--delete-point", "1"}, 2},
        {{"resave", p, "--delete-measurement", "1:2"}, 2},
        {{"resave", p, "--delete", "1:2"}, 2},
        {{"simulate"}, 2},
        {{"simulate", out, "--colour", "red"}, 2},
    };
    // Each case runs against the same projects; only simulate cases write new ones, to new.prj.
    for (const Case& c : cases) {
        const RunResult r = RunCli(dir, c.words);
        EXPECT_EQ(r.status, c.status) << Describe(c.words) << "\nstderr: " << r.err;
        // A failure must say something and must never print the start of info or curve output.
        if (c.status != 0) {
            EXPECT_NE(r.err + r.out, "") << Describe(c.words) << ": a failure says why";
            EXPECT_EQ(r.out.find("{\"lines\""), std::string::npos) << Describe(c.words);
            EXPECT_EQ(r.out.find("time_us"), std::string::npos) << Describe(c.words);
        }
        if (c.status == 1) {
            EXPECT_NE(r.err, "") << Describe(c.words) << ": the reason goes to standard error";
        }
        if (c.status == 2) {
            // orvex-cli without a command prints its usage on standard output; every other
            // usage error prints it on standard error.
            EXPECT_NE((r.err + r.out).find("usage: orvex-cli"), std::string::npos)
                << Describe(c.words) << ": bad usage shows the usage";
        }
    }
}

// orvex-cli run in a child of this process once `prepare` has run in the child (it may change
// the child's working folder or streams), with its wait status and its use of resources.
struct ChildRun {
    // wstatus as a wait call reports it, and usage as the child's resource use from wait4.
    int wstatus = 0;
    rusage usage{};
};
// The argument list is built before fork, so the child only runs prepare and then execv.
ChildRun RunInChild(
    const std::vector<std::string>& words,
    const std::function<bool()>& prepare = [] { return true; }) {
    std::vector<std::string> argvText{ORVEX_CLI};
    argvText.insert(argvText.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (auto& w : argvText) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    // In the child, _exit skips exit handlers and the stdio buffers inherited from the test
    // process. Status 98 marks a prepare that failed or an execv that returned, a status no case
    // expects.
    if (pid == 0) {
        if (prepare()) {
            execv(ORVEX_CLI, argv.data());
        }
        _exit(98);
    }
    ChildRun r;
    // Repeats until wait4 returns this child's status together with its resource use.
    while (wait4(pid, &r.wstatus, 0, &r.usage) < 0) {
    }
    return r;
}

// Command lines that would destroy or overwrite something, or that crashed: each is refused
// with a message and its exit status, and every file stays as it was.
TEST(CliRefusal, NothingIsWrittenAndNothingElseIsLost) {
    TempDir dir;
    const std::string p = Simulate(dir, "c.prj").string();
    // The extra files give the refused saves something to collide with: nested projects to save
    // into their own folders, a regular file named survey where survey.prj would put its data
    // folder, and a named pipe.
    fs::create_directories(dir / "sa" / "sub");
    const std::string nested = Simulate(dir, "sa/sub/p.prj").string();
    Simulate(dir, "sa/q.prj");
    test::WriteBytes(dir / "survey", {'k', 'e', 'e', 'p'});
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    struct Case {
        std::vector<std::string> words;
        int status;
        const char* said; // in the message
    };
    // Extra positional words are refused with status 2 and named in the message. Empty paths end
    // with status 1. So do save targets whose data folder would be a regular file, a pipe, the
    // source project's own folder (sa/sub.prj) or a folder holding the source (sa.prj).
    const std::vector<Case> cases = {
        {{"resave", p, "--delete-point", "1:2", (dir / "new.prj").string()}, 2, "new.prj"},
        {{"info", p, "extra"}, 2, "extra"},
        {{"curve", p, "--line", "1", "--point", "1", "more"}, 2, "more"},
        {{"simulate", (dir / "x.prj").string(), "y.prj"}, 2, "y.prj"},
        {{"raw-csv", p, "--line", "1", "--start", "0", "--end", "9", "z.csv"}, 2, "z.csv"},
        {{"info", ""}, 1, "cannot read project"},
        {{"curve", "", "--line", "1", "--point", "1"}, 1, "cannot read project"},
        {{"resave", p, "--delete-point", "1:2", "--as", ""}, 1, "项目未保存"},
        {{"resave", p, "--delete-point", "1:2", "--as", (dir / "survey.prj").string()},
         1,
         "项目未保存"},
        // A special file in the data folder's place (a pipe here, a device such as /dev/null
        // elsewhere: the test never points a save at a file of the system's).
        {{"resave", p, "--as", (dir / "pipe").string()}, 1, "pipe"},
        {{"resave", nested, "--delete-point", "1:2", "--as", (dir / "sa" / "sub.prj").string()},
         1,
         "项目未保存"},
        {{"resave", nested, "--as", (dir / "sa.prj").string()}, 1, "项目未保存"},
        {{"raw-csv", p, "--line", "1", "--start", "0", "--end", "9", "-o", ""}, 1, "-o"},
    };
    const auto before = Snapshot(dir.path());
    for (const Case& c : cases) {
        const RunResult r = RunCli(dir, c.words);
        EXPECT_EQ(r.status, c.status) << Describe(c.words) << "\n" << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << Describe(c.words) << "\n" << r.err;
        // The whole tree is compared after every case, so a partial write by any single case fails
        // that case.
        EXPECT_EQ(Snapshot(dir.path()), before) << Describe(c.words);
    }
    // The pipe must still be a pipe: no case replaced it with a file or folder.
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
}

// Started in a working folder that was deleted: what needs the folder fails with a message,
// what does not works; nothing aborts.
TEST(CliRefusal, AWorkingFolderThatWasDeletedEndsACommandNotTheProgram) {
    TempDir dir;
    const std::string p = Simulate(dir, "c.prj").string();
    const struct {
        std::vector<std::string> words;
        int status;
    } cases[] = {
        {{"info", p}, 0},
        {{"info", "c.prj"}, 1},
        {{"simulate", "new.prj"}, 1},
        {{"resave", p, "--as", "copy.prj"}, 1},
        {{"raw-csv", p, "--line", "1", "--start", "0", "--end", "9", "-o", "out.csv"}, 1},
        {{"section", "roof-floor", p, "--line", "1", "--gate-start", "200", "--gate-end", "5000",
          "--gate-count", "10", "--render"},
         1},
    };
    for (const auto& c : cases) {
        // Created again for every case, because each child removes it.
        const fs::path gone = dir / "gone";
        fs::create_directories(gone);
        // The child enters the folder, removes it while inside and sends both streams to
        // /dev/null; a failed step ends it with 98. The absolute project path still gives 0, while
        // relative paths such as c.prj need the folder and give 1.
        const ChildRun r = RunInChild(c.words, [&] {
            const int null = open("/dev/null", O_WRONLY);
            return chdir(gone.c_str()) == 0 && rmdir(gone.c_str()) == 0 && null >= 0 &&
                   dup2(null, 1) >= 0 && dup2(null, 2) >= 0;
        });
        // Ending by a signal would mean the program aborted instead of reporting the missing
        // folder.
        ASSERT_TRUE(WIFEXITED(r.wstatus)) << Describe(c.words) << ": ended by a signal";
        EXPECT_EQ(WEXITSTATUS(r.wstatus), c.status) << Describe(c.words);
    }
}

// Work and memory follow the data, not a number typed or a file's announced size.
TEST(CliBounds, AHugeEndStopsWithTheCurvesAndAHollowProjectFileIsNotHeldWhole) {
    TempDir dir;
    const fs::path p = Simulate(dir, "c.prj");
    const fs::path csv = dir / "all.csv";
    // 2147483647 is the largest 32-bit signed integer; output must stop where the data stops.
    const RunResult r = RunCli(dir, {"raw-csv", p.string(), "--line", "1", "--start", "0", "--end",
                                     "2147483647", "-o", csv.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Record length 1200 at 10 us from zero index 100: the curves end at 10999 us.
    const std::string text = TextOf(csv);
    // The header plus 11000 rows, 0 through 10999 us, however large the end given.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 11000);

    // A project file that is mostly a hole after its body: the save streams it through.
    constexpr uintmax_t kHollow = uintmax_t{256} << 20;
    // 256 << 20 is 268435456 bytes (256 MiB); extending past the body leaves a tail that most file
    // systems store as a hole.
    fs::resize_file(p, kHollow);
    const ChildRun resaved = RunInChild({"resave", p.string(), "--delete-point", "1:1"});
    ASSERT_TRUE(WIFEXITED(resaved.wstatus));
    EXPECT_EQ(WEXITSTATUS(resaved.wstatus), 0);
    // ru_maxrss counts kilobytes on Linux, hence the factor 1024; the peak must stay below 128
    // MiB, half the file.
    EXPECT_LT(static_cast<uintmax_t>(resaved.usage.ru_maxrss) * 1024, kHollow / 2)
        << "the save held the project file in memory";
    EXPECT_EQ(fs::file_size(p), kHollow); // the old tail is kept
    FakeUi ui;
    const auto doc = LoadDoc(ui, p);
    EXPECT_EQ(doc->store.FindPoint(1, 1), nullptr);
    EXPECT_NE(doc->store.FindPoint(1, 2), nullptr);
}

TEST(CliExitStatus, WrongMagicShowsTheProgramsMessage) {
    TempDir dir;
    const fs::path wrong = dir / "wrong.prj";
    // An 8-byte file that is not a project of the accepted type; the message is matched in the
    // program's own text.
    test::WriteBytes(wrong, {'V', 'R', 'L', 0, 40, 0, 0, 0});
    const RunResult r = RunCli(dir, {"info", wrong.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("工程文件类型错误"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(CliExitStatus, DamagedPointFileLoadsWithTheMessage) {
    TempDir dir;
    const fs::path project = Simulate(dir, "d.prj");
    const fs::path file = DataFolder(project) / "0001_0002.dat";
    std::vector<uint8_t> bytes = ReadBytes(file);
    // At these counts each record is 17 + 2 × 3200 + 2 × 4800 = 16017 bytes. Three make 48051, and
    // half of that, 24025, lies inside the second record.
    bytes.resize(bytes.size() / 2); // the second of three records is cut short
    test::WriteBytes(file, bytes);
    const RunResult r = RunCli(dir, {"info", project.string()});
    // The damage does not stop the load: status 0, the message on standard error, and only the
    // first record kept.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("数据文件损坏"), std::string::npos) << r.err;
    const Json root = ParseJson(r.out);
    EXPECT_EQ(root["lines"].items[0]["points"].items[1]["measurements"].items.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// simulate

TEST(CliSimulate, SameSeedGivesTheSameProjectOtherSeedsDiffer) {
    TempDir dir;
    // The same seed twice and one other seed; each run writes 8 point files, for 2 lines of 4
    // points.
    const fs::path a = Simulate(dir, "a.prj", {"--seed", "42"});
    const fs::path b = Simulate(dir, "b.prj", {"--seed", "42"});
    const fs::path c = Simulate(dir, "c.prj", {"--seed", "43"});

    EXPECT_TRUE(ReadBytes(a) == ReadBytes(b));
    const auto filesA = Snapshot(DataFolder(a));
    const auto filesB = Snapshot(DataFolder(b));
    const auto filesC = Snapshot(DataFolder(c));
    ASSERT_EQ(filesA.size(), 8u);
    EXPECT_TRUE(filesA == filesB) << "the same seed gave different point data files";

    // Another seed: the same layout (same project body, same file names and sizes), other data.
    EXPECT_TRUE(ReadBytes(a) == ReadBytes(c));
    ASSERT_EQ(filesC.size(), filesA.size());
    for (const auto& [name, bytes] : filesA) {
        ASSERT_TRUE(filesC.count(name)) << name;
        EXPECT_EQ(filesC.at(name).size(), bytes.size()) << name;
        EXPECT_FALSE(filesC.at(name) == bytes) << name << " is the same under another seed";
    }
    // The info output follows the data: another seed changes it and the same seed does not.
    EXPECT_NE(RunCli(dir, {"info", a.string()}).out, RunCli(dir, {"info", c.string()}).out);
    EXPECT_EQ(RunCli(dir, {"info", a.string()}).out, RunCli(dir, {"info", b.string()}).out);
}

TEST(CliSimulate, OptionsShapeTheSurvey) {
    TempDir dir;
    const fs::path project = dir / "shaped.prj";
    // Every option that shapes the layout or the records is given a value that differs from
    // kSmall.
    const RunResult r = RunCli(dir, {"simulate",          project.string(),
                                     "--lines",           "3",
                                     "--first-line",      "5",
                                     "--points",          "5",
                                     "--first-point",     "20",
                                     "--point-step",      "10",
                                     "--gap-every",       "2",
                                     "--measurements",    "2",
                                     "--sample-interval", "5",
                                     "--zero-index",      "50",
                                     "--record-length",   "900",
                                     "--current-count",   "400",
                                     "--current-offset",  "200",
                                     "--current-length",  "300"});
    ASSERT_EQ(r.status, 0) << r.err;
    FakeUi ui;
    auto doc = LoadDoc(ui, project);
    ASSERT_EQ(doc->store.lineCount(), 3);
    for (int l = 0; l < 3; ++l) {
        const SurveyLine& line = *doc->store.lines[l];
        EXPECT_EQ(line.lineNumber, 5 + l);
        std::vector<int> numbers;
        for (const auto& p : line.points) {
            numbers.push_back(p->pointNumber);
            EXPECT_EQ(p->sampleInterval, 5);
            EXPECT_EQ(p->zeroIndex, 50);
            EXPECT_EQ(p->currentOffset, 200);
            EXPECT_EQ(p->currentLength, 300);
            EXPECT_EQ(p->recordLength, 900);
            ASSERT_EQ(p->measurementCount(), 2);
            EXPECT_EQ(p->measurements[0]->currentCount, 400);
            // The voltage count follows the record length, 900.
            EXPECT_EQ(p->measurements[0]->voltageCount, 900);
        }
        // Points from 20 in steps of 10, one number skipped after every 2: 20, 30, (40), 50, 60,
        // (70), 80.
        EXPECT_EQ(numbers, (std::vector<int>{20, 30, 50, 60, 80}));
    }
    EXPECT_EQ(doc->sampleInterval, 5);
}

// The key that scrambles a stored array: table1 XOR table2, repeating from the array's start.
void XorArray(std::vector<uint8_t>& bytes, size_t start, size_t length, const uint8_t key[8]) {
    // The key index restarts at 0 for each array: byte k of the array is XORed with key[k % 8].
    for (size_t k = 0; k < length; ++k) {
        bytes[start + k] ^= key[k % 8];
    }
}

// The little-endian 32-bit integer at the given offset.
int32_t I32At(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 |
                                uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24);
}

TEST(CliSimulate, ScrambledRecordsReadLikeThePlainOnes) {
    TempDir dir;
    // Two tables of 16 hex digits, 8 bytes each, passed as table1,table2.
    const std::string t1 = "0123456789abcdef", t2 = "f0e1d2c3b4a59687";
    const fs::path plain = Simulate(dir, "plain.prj", {"--seed", "9"});
    const fs::path scrambled =
        Simulate(dir, "scrambled.prj", {"--seed", "9", "--scramble", "--tables", t1 + "," + t2});

    // The header carries the given tables.
    const std::vector<uint8_t> header = ReadBytes(scrambled);
    ASSERT_GE(header.size(), 40u);
    uint8_t table1[8], table2[8], key[8];
    // Each pair of hex digits is one table byte; the header holds table1 at bytes 24 to 31 and
    // table2 at 32 to 39.
    for (int j = 0; j < 8; ++j) {
        table1[j] = static_cast<uint8_t>(std::stoi(t1.substr(2 * j, 2), nullptr, 16));
        table2[j] = static_cast<uint8_t>(std::stoi(t2.substr(2 * j, 2), nullptr, 16));
        key[j] = table1[j] ^ table2[j];
        EXPECT_EQ(header[24 + j], table1[j]);
        EXPECT_EQ(header[32 + j], table2[j]);
    }

    // Every record has its scrambled byte set; unscrambling its four arrays with the key and
    // clearing that byte gives the plain simulation's file byte for byte.
    const auto plainFiles = Snapshot(DataFolder(plain));
    const auto scrambledFiles = Snapshot(DataFolder(scrambled));
    ASSERT_EQ(plainFiles.size(), 8u);
    ASSERT_EQ(scrambledFiles.size(), plainFiles.size());
    for (const auto& [name, plainBytes] : plainFiles) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(scrambledFiles.count(name));
        std::vector<uint8_t> bytes = scrambledFiles.at(name);
        ASSERT_EQ(bytes.size(), plainBytes.size());
        // Scrambling changed the bytes while keeping the size.
        EXPECT_FALSE(bytes == plainBytes);
        size_t at = 0;
        int records = 0;
        // The loop walks each record: the two counts at +0 and +4, the scrambled byte at +8, and a
        // byte count at +9 with two arrays of that size. Another byte count with its two arrays
        // follows, and 17 bytes is the fixed part. The sizes are 3200 = 800 × 4 and 4800 = 1200 ×
        // 4.
        while (at + 17 <= bytes.size()) {
            EXPECT_EQ(I32At(bytes, at), 800);
            EXPECT_EQ(I32At(bytes, at + 4), 1200);
            EXPECT_NE(bytes[at + 8], 0) << "record " << records << " is not marked scrambled";
            EXPECT_EQ(plainBytes[at + 8], 0);
            // Only the arrays are XORed, so the marker byte is cleared by hand before the
            // comparison.
            bytes[at + 8] = 0;
            const size_t cb = static_cast<size_t>(I32At(bytes, at + 9));
            ASSERT_EQ(cb, 3200u);
            XorArray(bytes, at + 13, cb, key);
            XorArray(bytes, at + 13 + cb, cb, key);
            const size_t vbAt = at + 13 + 2 * cb;
            const size_t vb = static_cast<size_t>(I32At(bytes, vbAt));
            ASSERT_EQ(vb, 4800u);
            XorArray(bytes, vbAt + 4, vb, key);
            XorArray(bytes, vbAt + 4 + vb, vb, key);
            at = vbAt + 4 + 2 * vb;
            ++records;
        }
        // The walk must land exactly on the end of the file after 3 records.
        EXPECT_EQ(at, bytes.size());
        EXPECT_EQ(records, 3);
        EXPECT_TRUE(bytes == plainBytes);
    }

    const RunResult infoPlain = RunCli(dir, {"info", plain.string()});
    const RunResult infoScrambled = RunCli(dir, {"info", scrambled.string()});
    ASSERT_EQ(infoScrambled.status, 0) << infoScrambled.err;
    EXPECT_EQ(infoScrambled.err, "");
    // Reading unscrambles, so both the info and the curve output match the plain project.
    EXPECT_EQ(infoScrambled.out, infoPlain.out);
    const std::vector<std::string> curve = {"--line", "2", "--point", "1"};
    auto curveOf = [&](const fs::path& p) {
        std::vector<std::string> words{"curve", p.string()};
        words.insert(words.end(), curve.begin(), curve.end());
        return RunCli(dir, words).out;
    };
    EXPECT_EQ(curveOf(scrambled), curveOf(plain));

    // A resave writes the records plain and still reads the same.
    ASSERT_EQ(RunCli(dir, {"resave", scrambled.string()}).status, 0);
    const std::vector<uint8_t> resaved = ReadBytes(DataFolder(scrambled) / "0001_0001.dat");
    ASSERT_GT(resaved.size(), 8u);
    // Byte 8 of the first record is its scrambled byte, 0 once resaved.
    EXPECT_EQ(resaved[8], 0);
    EXPECT_EQ(RunCli(dir, {"info", scrambled.string()}).out, infoPlain.out);
}

TEST(CliSimulate, ScrambleWithTheBuiltInTables) {
    TempDir dir;
    const fs::path plain = Simulate(dir, "plain.prj", {"--seed", "3"});
    const fs::path scrambled = Simulate(dir, "s.prj", {"--seed", "3", "--scramble"});
    const std::vector<uint8_t> bytes = ReadBytes(DataFolder(scrambled) / "0002_0004.dat");
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_NE(bytes[8], 0);
    EXPECT_EQ(RunCli(dir, {"info", scrambled.string()}).out,
              RunCli(dir, {"info", plain.string()}).out);
}

// The version of the build on standard output, in the form help2man and packagers read.
TEST(CliVersion, PrintsTheProjectVersion) {
    TempDir dir;
    const RunResult r = RunCli(dir, {"--version"});
    ASSERT_EQ(r.status, 0) << r.err;
    // One line, the tool's name and the version; the version must be dotted numbers with at least
    // two parts, such as 1.2.
    EXPECT_EQ(r.out, std::string("orvex-cli ") + orvex::kProgramVersion + "\n");
    EXPECT_TRUE(std::regex_match(std::string(orvex::kProgramVersion), std::regex(R"(\d+(\.\d+)+)")))
        << orvex::kProgramVersion;
    EXPECT_EQ(r.err, "");
}

} // namespace
} // namespace orvex
