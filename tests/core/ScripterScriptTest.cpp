/*
 * Checks that section scripts built by RoofFloorScript, AdvanceScript and InvertedSectionScript
 * come back through ReadScripterScript and ParseScripterScript with their kind, data file, base
 * name, fan angles, titles, colour limits, log scale and DOI file. WrittenAndRead writes a script
 * through WriteScript, which stores it as GBK, into a temporary folder and reads the file back, so
 * those tests cover the encoding and the parsing together. The other tests hand bytes straight to
 * ParseScripterScript, converting UTF-8 text with Utf8ToGbk first. Each malformed, damaged or
 * oversized input must give no script and a non-empty reason.
 */
#include "surfer/ScripterScript.h"

#include "FakeUi.h"
#include "TempDir.h"
#include "platform/Gbk.h"
#include "services/Messages.h"
#include "surfer/SurferScripts.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace orvex {
namespace {

namespace fs = std::filesystem;
using test::FakeUi;
using test::TempDir;
using test::WriteBytes;

// The script as the section exports write it (GBK), read back.
ScripterScriptRead WrittenAndRead(const std::string& text) {
    const TempDir dir;
    FakeUi ui;
    const fs::path file = dir / "__tempScript.bas";
    // EXPECT rather than ASSERT: a failed write is recorded but the read still runs, so the
    // caller's ASSERT on the script also reports the parser's error.
    EXPECT_TRUE(WriteScript(file, text, ui));
    return ReadScripterScript(file);
}

TEST(ScripterScript, ReadsBothKindsOfSectionScript) {
    struct Case {
        const char* what;
        std::string text;
        SectionKind kind;
        double start, end;
        const char* yTitle;
    };
    // The path holds a blank and Chinese characters, so it comes back only if the GBK write and
    // the read agree and the blank stays inside the quoted file name.
    const std::string data = "/data/矿井 2/proj_线0003_顶底板_20_5000.dat";
    // Roof/floor scripts carry no angles and read back as 0 and 0; each fan case passes the start
    // and then the end, for example 150 and 45, and expects them back in that order, including a
    // single direction where both are 90.
    const Case cases[] = {
        {"roof/floor", RoofFloorScript(data), SectionKind::RoofFloor, 0, 0, "垂直深度/m"},
        {"whole fan", AdvanceScript(data, 180, 0), SectionKind::Advance, 180, 0, "超前深度/m"},
        {"part of the fan", AdvanceScript(data, 150, 45), SectionKind::Advance, 150, 45,
         "超前深度/m"},
        {"one direction", AdvanceScript(data, 90, 90), SectionKind::Advance, 90, 90, "超前深度/m"},
    };
    for (const Case& c : cases) {
        const ScripterScriptRead r = WrittenAndRead(c.text);
        ASSERT_TRUE(r.script) << c.what << ": " << r.error;
        const ScripterScript& s = *r.script;
        EXPECT_EQ(s.kind, c.kind) << c.what;
        EXPECT_EQ(s.dataFile, data) << c.what;
        // The base name is the data file without its last extension, here ".dat", and GridFile is
        // that base name with ".grd" appended.
        EXPECT_EQ(s.baseName, "/data/矿井 2/proj_线0003_顶底板_20_5000") << c.what;
        EXPECT_EQ(s.GridFile(), fs::path("/data/矿井 2/proj_线0003_顶底板_20_5000.grd"));
        // Exact comparison of doubles holds because every angle here is a whole number.
        EXPECT_EQ(s.startAngle, c.start) << c.what;
        EXPECT_EQ(s.endAngle, c.end) << c.what;
        EXPECT_EQ(s.xTitle, "横向距离/m") << c.what;
        EXPECT_EQ(s.title, "电阻率成像图") << c.what;
        EXPECT_EQ(s.yTitle, c.yTitle) << c.what;
    }
}

TEST(ScripterScript, TakesTheDataFileAndBaseNameAsTheScriptDoes) {
    struct Case {
        std::string dataFile, baseName;
    };
    // Each pair is a data file and the base name expected from it: the text after the last "." is
    // cut wherever that "." stands, unless it is the first character; for "x.y.dat" the last "."
    // is at index 3, giving "x.y".
    const Case cases[] = {
        {"/a/b.dat", "/a/b"},
        {"/a/noext", "/a/noext"},               // no "." at all
        {"/a/v1.2/section", "/a/v1"},           // the last "." may be a folder's
        {".dat", ".dat"},                       // a "." in first place is no extension
        {"x.y.dat", "x.y"},                     // only the last one counts
        {"relative name.dat", "relative name"}, // as given; Scripter's folder is the current
        {"/t/it's \"quoted\" $HOME;`x` & more.dat", "/t/it's \"quoted\" $HOME;`x` & more"},
        {"/t/line\nbreak/s.dat", "/t/line\nbreak/s"}, // a line end inside the path
    };
    for (const Case& c : cases) {
        // Both builders are read with the same path, so the two script layouts must give the same
        // data file and base name.
        for (const std::string& text :
             {RoofFloorScript(c.dataFile), AdvanceScript(c.dataFile, 180, 0)}) {
            const ScripterScriptRead r = WrittenAndRead(text);
            ASSERT_TRUE(r.script) << c.dataFile << ": " << r.error;
            EXPECT_EQ(r.script->dataFile, c.dataFile);
            EXPECT_EQ(r.script->baseName, c.baseName);
        }
    }
}

TEST(ScripterScript, ReadsLfLineEndsAndBasicsCaseFreeNames) {
    std::string text = AdvanceScript("/d/s.dat", 165, 15);
    // Erasing one character where "\r\n" is found turns it into "\n"; the search restarts from the
    // beginning each time and the loop ends once no "\r\n" is left.
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) {
        text.erase(at, 1);
    }
    // Six characters are exactly "sAngle", so the line becomes "SANGLE = 165" with only the letter
    // case of the name changed; a find returning npos would make replace throw.
    text.replace(text.find("sAngle = "), 6, "SANGLE");
    // "InFile" is also six characters and becomes "infile", so the data file must still be found
    // under a lower-case name.
    text.replace(text.find("InFile = "), 6, "infile");
    const ScripterScriptRead r = ParseScripterScript(Utf8ToGbk(text));
    ASSERT_TRUE(r.script) << r.error;
    EXPECT_EQ(r.script->dataFile, "/d/s.dat");
    EXPECT_EQ(r.script->startAngle, 165);
    EXPECT_EQ(r.script->endAngle, 15);
}

TEST(ScripterScript, RefusesScriptsItCannotUse) {
    const std::string roof = RoofFloorScript("/d/s.dat");
    const std::string fan = AdvanceScript("/d/s.dat", 180, 0);
    // The text is taken by value, so each case starts from the untouched script; from must be
    // present, since a missing one makes replace throw std::out_of_range.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Each text must be refused: empty input, a Main with no assignments, an InFile without
    // quotes, with an empty quoted name or with a quote never closed, a start angle that is a
    // word, an end angle of nan, a fan with no end angle, and sixteen bytes of binary data whose
    // length is given so that the zero bytes inside are kept.
    const std::string cases[] = {
        "",
        "Sub Main \r\nEnd Sub \r\n",
        replaced(roof, "InFile = \"/d/s.dat\" ", "InFile = /d/s.dat "),
        replaced(roof, "InFile = \"/d/s.dat\" ", "InFile = \"\" "),
        roof.substr(0, roof.find("InFile = ")) + "InFile = \"/d/s.dat \r\n", // never closed
        replaced(fan, "sAngle = 180", "sAngle = left"),
        replaced(fan, "eAngle = 0 ", "eAngle = nan "),
        replaced(fan, "eAngle = 0 ", "Rem no end angle "),
        std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
    };
    for (const std::string& text : cases) {
        const ScripterScriptRead r = ParseScripterScript(Utf8ToGbk(text));
        EXPECT_FALSE(r.script) << text;
        EXPECT_FALSE(r.error.empty()) << text;
    }

    const TempDir dir;
    // A missing file and a path naming a folder both give no script.
    EXPECT_FALSE(ReadScripterScript(dir / "missing.bas").script);
    EXPECT_FALSE(ReadScripterScript(dir.path()).script);
    // Larger than any script could be: refused without being read.
    const fs::path big = dir / "big.bas";
    // One byte is written and the file is then grown by resize_file to one byte past
    // kMaxScriptBytes, so its size alone decides the outcome.
    WriteBytes(big, {'x'});
    fs::resize_file(big, kMaxScriptBytes + 1);
    const ScripterScriptRead r = ReadScripterScript(big);
    EXPECT_FALSE(r.script);
    EXPECT_FALSE(r.error.empty());
}

TEST(ScripterScript, ReadsTheInvertedSectionsLimitsScaleAndDepthOfInvestigationLine) {
    const std::string data = "/data/矿井 2/p_线0003_反演_20_5000.dat";
    const std::string doi = "/data/矿井 2/p_线0003_反演_20_5000_doi.bln";
    struct Case {
        const char* what;
        std::string text;
        SectionKind kind;
        const char* yTitle;
    };
    // Without FanAngles the inverted script is read as a roof/floor section; with FanAngles{30,
    // 165} it is read as an advance fan, and the y-axis title follows the kind.
    const Case cases[] = {
        {"line", InvertedSectionScript(data, doi, {12.5, 1500}), SectionKind::RoofFloor,
         "垂直深度/m"},
        {"fan", InvertedSectionScript(data, doi, {12.5, 1500}, FanAngles{30, 165}),
         SectionKind::Advance, "超前深度/m"},
    };
    for (const Case& c : cases) {
        const ScripterScriptRead r = WrittenAndRead(c.text);
        ASSERT_TRUE(r.script) << c.what << ": " << r.error;
        const ScripterScript& s = *r.script;
        EXPECT_EQ(s.kind, c.kind) << c.what;
        EXPECT_EQ(s.dataFile, data) << c.what;
        EXPECT_EQ(s.baseName, "/data/矿井 2/p_线0003_反演_20_5000") << c.what;
        // ASSERT stops the case before colourLimits is dereferenced if the script was not read as
        // inverted.
        ASSERT_TRUE(s.Inverted()) << c.what;
        EXPECT_EQ(s.colourLimits->min, 12.5) << c.what;
        EXPECT_EQ(s.colourLimits->max, 1500) << c.what;
        EXPECT_TRUE(s.logScale) << c.what;
        EXPECT_EQ(s.doiFile, doi) << c.what;
        EXPECT_EQ(s.title, "反演电阻率断面图") << c.what;
        EXPECT_EQ(s.colourTitle, "电阻率(Ω·m)") << c.what;
        EXPECT_EQ(s.xTitle, "横向距离/m") << c.what;
        EXPECT_EQ(s.yTitle, c.yTitle) << c.what;
    }
    // The fan is read again because only it carries the angles 30 and 165 given to FanAngles.
    const ScripterScript fan = *WrittenAndRead(cases[1].text).script;
    EXPECT_EQ(fan.startAngle, 30);
    EXPECT_EQ(fan.endAngle, 165);

    // Limits of any size come back as they went in; no DOI line is none.
    const ScripterScriptRead small =
        WrittenAndRead(InvertedSectionScript(data, "", {0.000123456789, 2.5e7}));
    // Both limits are compared exactly, so the written text must carry enough digits for
    // 0.000123456789 and 2.5e7 to return as the same doubles; the empty DOI path writes no DOI
    // line and reads back as an empty doiFile.
    ASSERT_TRUE(small.script) << small.error;
    EXPECT_EQ(small.script->colourLimits->min, 0.000123456789);
    EXPECT_EQ(small.script->colourLimits->max, 2.5e7);
    EXPECT_EQ(small.script->doiFile, "");
    // The relative sections are no inverted ones.
    EXPECT_FALSE(WrittenAndRead(RoofFloorScript(data)).script->Inverted());
    EXPECT_FALSE(WrittenAndRead(AdvanceScript(data, 180, 0)).script->logScale);
}

TEST(ScripterScript, RefusesColourLimitsThatCannotColourALogarithmicScale) {
    const std::string script = InvertedSectionScript("/d/s.dat", "/d/s_doi.bln", {10, 1000});
    // Captures the script by reference and copies it, so each case changes one assignment of the
    // same inverted script.
    const auto replaced = [&script](const std::string& from, const std::string& to) {
        std::string text = script;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Each case pairs one damaged assignment with the message the error must start with: 1e999
    // overflows a double and, like a word or a missing limit, counts as not a number; 0 and -5 are
    // not positive; a lower limit of 1000 or 2000 against an upper one of 1000 breaks the order.
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {replaced("cMin = 10 ", "cMin = ten "), text::kColourLimitsNotNumbers},
        {replaced("cMax = 1000 ", "cMax = 1e999 "), text::kColourLimitsNotNumbers},
        {replaced("cMax = 1000 ", "Rem no upper limit "), text::kColourLimitsNotNumbers},
        {replaced("cMin = 10 ", "Rem no lower limit "), text::kColourLimitsNotNumbers},
        {replaced("cMin = 10 ", "cMin = 0 "), text::kColourLimitsNotPositive},
        {replaced("cMin = 10 ", "cMin = -5 "), text::kColourLimitsNotPositive},
        {replaced("cMin = 10 ", "cMin = 1000 "), text::kColourLimitsOrder},
        {replaced("cMin = 10 ", "cMin = 2000 "), text::kColourLimitsOrder},
        {replaced("LogScale = True ", "LogScale = maybe "), text::kScriptLogScaleInvalid},
        {replaced("DoiFile = \"/d/s_doi.bln\" ", "DoiFile = /d/s_doi.bln "), text::kDoiFileInvalid},
    };
    for (const auto& c : cases) {
        const ScripterScriptRead r = ParseScripterScript(Utf8ToGbk(c.text));
        EXPECT_FALSE(r.script) << c.message;
        // rfind with position 0 can only match at the start, so this checks that the error begins
        // with the message while allowing more detail after it.
        EXPECT_EQ(r.error.rfind(c.message, 0), 0u) << r.error;
    }
    // The problems as the program's own checks name them.
    EXPECT_EQ(ColourLimitsProblem(10, 1000), "");
    EXPECT_EQ(ColourLimitsProblem(std::nan(""), 1000), text::kColourLimitsNotNumbers);
    EXPECT_EQ(ColourLimitsProblem(0, 1000), text::kColourLimitsNotPositive);
    EXPECT_EQ(ColourLimitsProblem(10, 10), text::kColourLimitsOrder);
}

TEST(ScripterScript, AnyBytesGiveAScriptOrAReason) {
    // Damaged copies of a real script: bytes changed, cut short, repeated.
    const std::string scripts[] = {
        Utf8ToGbk(AdvanceScript("/数据/s.dat", 180, 0)),
        Utf8ToGbk(InvertedSectionScript("/数据/s.dat", "/数据/s.bln", {5, 500}, FanAngles{0, 180})),
    };
    // A fixed seed of 1 makes the 600 damaged inputs the same on every run.
    std::mt19937 random(1);
    for (int round = 0; round < 600; ++round) {
        const std::string& gbk = scripts[round % 2];
        std::string bytes = gbk;
        // Between 1 and 20 bytes are overwritten at random positions with random values; the
        // source scripts are never empty, so the modulo by their size is defined.
        const int changes = 1 + static_cast<int>(random() % 20);
        for (int c = 0; c < changes; ++c) {
            bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
        }
        // The cut keeps anywhere from none to all of the bytes, so empty input is among the cases;
        // every third round then doubles what is left.
        bytes.resize(random() % (bytes.size() + 1));
        if (round % 3 == 0) {
            bytes += bytes;
        }
        const ScripterScriptRead r = ParseScripterScript(bytes);
        // This holds only when having a script and having an empty error agree: a script with no
        // error, or an error with no script.
        EXPECT_NE(r.script.has_value(), !r.error.empty());
    }
}

} // namespace
} // namespace orvex
