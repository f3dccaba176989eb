#include "formats/RawCsvExport.h"

#include "FakeUi.h"
#include "TempDir.h"
#include "presenters/IntegerFieldDialog.h"
#include "presenters/RawExportPresenter.h"
#include "signal/SignalProcessing.h"
#include "simulation/SurveySimulator.h"
#include "survey/SurveyStore.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvex {
namespace {

namespace fs = std::filesystem;
using test::FakeUi;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// ---------------------------------------------------------------------------------------------
// The file as its layout gives it

// "时间(us)" and "点号" in the Chinese code page.
constexpr const char* kTimeGbk = "\xCA\xB1\xBC\xE4(us)";
constexpr const char* kPointGbk = "\xB5\xE3\xBA\xC5";

std::string Header(const std::vector<int32_t>& pointNumbers) {
    std::string text;
    char field[64];
    std::snprintf(field, sizeof field, "%8s,", kTimeGbk);
    text += field;
    for (int32_t n : pointNumbers) {
        std::snprintf(field, sizeof field, "%s%04d(uV/A),", kPointGbk, n);
        text += field;
    }
    return text + "\r\n";
}

std::string Row(int32_t t, const std::vector<double>& values) {
    std::string text;
    char field[96];
    std::snprintf(field, sizeof field, "%8d,", t);
    text += field;
    for (double v : values) {
        std::snprintf(field, sizeof field, "%14f,", v);
        text += field;
    }
    return text + "\r\n";
}

std::string FileText(const fs::path& p) {
    const std::vector<uint8_t> bytes = ReadBytes(p);
    return {bytes.begin(), bytes.end()};
}

// A point whose normalised curve is already there: sample i at (i - zero) x interval us.
SurveyPoint* AddCurve(SurveyStore& store, int32_t line, int32_t pointNumber, int32_t interval,
                      int32_t zero, std::vector<float> values) {
    SurveyPoint* p = store.AddPoint(line, pointNumber);
    p->sampleInterval = interval;
    p->zeroIndex = zero;
    p->curve = std::make_unique<NormalisedCurve>();
    p->curve->values = std::move(values);
    p->curveValid = true;
    return p;
}

class RawCsvExportTest : public ::testing::Test {
protected:
    RawExportResult Export(int32_t start, int32_t end, int32_t line = 1) {
        progress.clear();
        return ExportRawData(start, end, file, store.FindLine(line),
                             [this](int p) { progress.push_back(p); });
    }

    TempDir dir;
    fs::path file = dir / "out.csv";
    SurveyStore store;
    std::vector<int> progress;
};

// ---------------------------------------------------------------------------------------------
// Rows and columns

TEST_F(RawCsvExportTest, IntervalTwoGivesSamplesAtEvenAndSinglePrecisionMeansAtOddTimes) {
    // Two samples before time zero, then 1000.1 at 0 us, 1000.3 at 2, -2.5 at 4 and 7 at 6 us.
    AddCurve(store, 1, 5, 2, 2, {99.0f, 98.0f, 1000.1f, 1000.3f, -2.5f, 7.0f});
    ASSERT_EQ(Export(0, 9), RawExportResult::Succeeded);

    const float mean01 = 1000.1f + (1000.3f - 1000.1f) / 2.0f;
    const float mean12 = 1000.3f + (-2.5f - 1000.3f) / 2.0f;
    const float mean23 = -2.5f + (7.0f - -2.5f) / 2.0f;
    const std::string expected = Header({5}) + Row(0, {1000.1f}) + Row(1, {mean01}) +
                                 Row(2, {1000.3f}) + Row(3, {mean12}) + Row(4, {-2.5f}) +
                                 Row(5, {mean23}) + Row(6, {7.0f}) +
                                 // The last sample has no following one: it is written as itself.
                                 Row(7, {7.0f});
    // Rows stop with the curve: 8 and 9 us would hold their time alone.
    EXPECT_EQ(FileText(file), expected);

    // The mean is formed in single precision: 1000.199951, where double precision gives
    // 1000.199982.
    EXPECT_NE(FileText(file).find("\r\n       1,   1000.199951,\r\n"), std::string::npos);
}

TEST_F(RawCsvExportTest, StartZeroToNinetyNineGivesTheHeaderAndOneHundredRows) {
    std::vector<float> values = {-1.0f, -1.0f, -1.0f}; // before time zero
    for (int i = 0; i < 150; ++i) {
        values.push_back(0.25f * static_cast<float>(i) + 3.0f);
    }
    AddCurve(store, 1, 1, 1, 3, values);
    ASSERT_EQ(Export(0, 99), RawExportResult::Succeeded);

    std::string expected = Header({1});
    for (int t = 0; t <= 99; ++t) {
        expected += Row(t, {0.25 * t + 3.0});
    }
    const std::string text = FileText(file);
    EXPECT_EQ(text, expected);
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
        ++lines;
    }
    EXPECT_EQ(lines, 101u);
    EXPECT_EQ(text.substr(Header({1}).size(), 26), "       0,      3.000000,\r\n");
}

TEST_F(RawCsvExportTest, ShorterCurvesEndTheirColumnsEarlyInLineOrder) {
    // Columns in the order the points were added, whatever their numbers.
    AddCurve(store, 1, 1003, 1, 0, {10, 20, 30});        // to 2 us
    AddCurve(store, 1, 7, 5, 1, {-9, 0, 100, 200, 300}); // every 5 us from 0 to 15 us
    AddCurve(store, 1, 12, 1, 0, {1, 2, 3, 4, 5, 6});    // to 5 us
    AddCurve(store, 1, 40, 3, 0, {50});                  // a single sample at 0 us
    ASSERT_EQ(Export(0, 22), RawExportResult::Succeeded);

    const std::string expected =
        Header({1003, 7, 12, 40}) + Row(0, {10, 0, 1, 50}) + Row(1, {20, 20, 2, 50}) +
        Row(2, {30, 40, 3, 50}) + Row(3, {60, 4}) + Row(4, {80, 5}) + Row(5, {100, 6}) +
        Row(6, {120}) + Row(7, {140}) + Row(8, {160}) + Row(9, {180}) + Row(10, {200}) +
        Row(11, {220}) + Row(12, {240}) + Row(13, {260}) + Row(14, {280}) + Row(15, {300}) +
        Row(16, {300}) + Row(17, {300}) + Row(18, {300}) + Row(19, {300});
    EXPECT_EQ(FileText(file), expected);
}

TEST_F(RawCsvExportTest, PointsWithoutUsableSamplesGiveNoValues) {
    AddCurve(store, 1, 1, 0, 0, {1, 2, 3, 4}); // no sample interval
    AddCurve(store, 1, 2, 2, 0, {5, 7, 9});
    AddCurve(store, 1, 3, -2, 0, {1, 2, 3, 4}); // negative sample interval
    AddCurve(store, 1, 4, 1, 6, {1, 2, 3, 4});  // time zero past the end of the curve
    store.AddPoint(1, 5);                       // no measurements, so no curve
    ASSERT_EQ(Export(0, 5), RawExportResult::Succeeded);
    EXPECT_EQ(FileText(file), Header({1, 2, 3, 4, 5}) + Row(0, {5}) + Row(1, {6}) + Row(2, {7}) +
                                  Row(3, {8}) + Row(4, {9}) + Row(5, {9}));
}

TEST_F(RawCsvExportTest, ValuesAreFormattedAsPrintfFormatsThem) {
    // Neighbours are chosen so that the step to the next sample stays finite: at f = 0 the
    // value is x + 0 x (next - x), which is x itself.
    const std::vector<float> values = {FLT_MAX,  0.1f,         -FLT_MAX,   -0.1f,   -1e-9f,
                                       5e-7f,    1.5e-6f,      2.5e-6f,    1e-30f,  FLT_MIN,
                                       3.14159f, 123456789.0f, 9999999.5f, -2.5e-7f};
    AddCurve(store, 1, 1, 1, 0, values);
    const int32_t end = static_cast<int32_t>(values.size()) - 1;
    ASSERT_EQ(Export(0, end), RawExportResult::Succeeded);
    std::string expected = Header({1});
    for (int32_t t = 0; t < end; ++t) {
        expected += Row(t, {values[static_cast<size_t>(t)]});
    }
    expected += Row(end, {values.back()});
    EXPECT_EQ(FileText(file), expected);
}

// An odd multiple of 1/128 times 10^6 ends in exactly .5: the sixth decimal is a tie, which
// printf rounds to the even digit (0.0078125 gives 0.007812, 0.0234375 gives 0.023438), and the
// neighbouring floats either side round down and up. Values from about 9e12 on have more digits
// than fit a 64-bit count of millionths.
TEST_F(RawCsvExportTest, TiesOfTheSixthDecimalRoundToEvenAsPrintfRoundsThem) {
    std::vector<float> ties;
    for (const float magnitude :
         {1.0f / 128, 3.0f / 128, 5.0f / 128, 127.0f / 128, 129.0f / 128, 1000.0f + 1.0f / 128,
          1000.0f + 3.0f / 128, 65535.0f + 125.0f / 128, 65536.0f + 1.0f / 128}) {
        ties.push_back(magnitude);
    }
    std::vector<float> values;
    for (const float tie : ties) {
        for (const float v : {tie, -tie}) {
            values.push_back(v);
            values.push_back(std::nextafter(v, 0.0f));
            values.push_back(std::nextafter(v, 2 * v));
        }
    }
    for (const float large : {8.999e12f, 9.0e12f, 9.001e12f, 1.0e13f, 1.8446744e19f}) {
        values.push_back(large);
        values.push_back(-large);
    }
    // From 2^23 on a float is a whole number: six zeros after the point. The neighbours of the
    // largest floats are chosen so that the step to the next sample stays finite (the last
    // sample is written as itself).
    values.push_back(-3.0e38f);
    values.push_back(16777216.0f);
    values.push_back(3.0e38f);
    AddCurve(store, 1, 1, 1, 0, values);
    const int32_t end = static_cast<int32_t>(values.size()) - 1;
    ASSERT_EQ(Export(0, end), RawExportResult::Succeeded);

    std::string expected = Header({1});
    for (int32_t t = 0; t <= end; ++t) {
        char field[96];
        std::snprintf(field, sizeof field, "%8d,%14f,\r\n", t,
                      static_cast<double>(values[static_cast<size_t>(t)]));
        expected += field;
    }
    EXPECT_EQ(FileText(file), expected);

    // The ties as written out by hand, so that a printf that rounded them another way shows.
    const std::string text = FileText(file);
    for (const char* field :
         {"      0.007812,", "     -0.007812,", "      0.023438,", "     -0.023438,",
          "      0.039062,", "      0.992188,", "      1.007812,", "   1000.007812,",
          "   1000.023438,", "  65535.976562,", "  65536.007812,", " -65536.007812,"}) {
        EXPECT_NE(text.find(std::string(",") + field), std::string::npos) << field;
    }
}

TEST_F(RawCsvExportTest, WideTimesAreNotCut) {
    AddCurve(store, 1, 1, 100000000, 0, {1, 2}); // to 199999999 us
    ASSERT_EQ(Export(123456789, 123456790), RawExportResult::Succeeded);
    EXPECT_EQ(FileText(file), Header({1}) + Row(123456789, {2}) + Row(123456790, {2}));
}

TEST_F(RawCsvExportTest, RowsStopWithTheLongestCurveWhateverTheEnd) {
    AddCurve(store, 1, 1, 1, 0, {1, 2});
    AddCurve(store, 1, 2, 2, 0, {3, 4}); // to 3 us
    ASSERT_EQ(Export(0, 2147483647), RawExportResult::Succeeded);
    EXPECT_EQ(FileText(file),
              Header({1, 2}) + Row(0, {1, 3}) + Row(1, {2, 3.5}) + Row(2, {4}) + Row(3, {4}));
    // A range wholly after the curves gives the header alone.
    ASSERT_EQ(Export(10, 2147483647), RawExportResult::Succeeded);
    EXPECT_EQ(FileText(file), Header({1, 2}));
    EXPECT_EQ(progress, (std::vector<int>{0, 100}));
}

TEST_F(RawCsvExportTest, CurvesNotYetComputedAreComputedFirst) {
    SimulationOptions o;
    o.lineCount = 1;
    o.pointsPerLine = 2;
    o.measurements = 2;
    o.recordLength = 300;
    o.zeroIndex = 100;
    o.sampleInterval = 10;
    SimulateSurvey(o, store);
    for (const auto& p : store.lines.front()->points) {
        ASSERT_FALSE(p->curveValid);
    }
    ASSERT_EQ(Export(0, 20), RawExportResult::Succeeded);

    std::vector<double> at0, at10;
    for (const auto& p : store.lines.front()->points) {
        ASSERT_TRUE(p->curveValid);
        ASSERT_TRUE(p->curve);
        at0.push_back(p->curve->values[100]);
        at10.push_back(p->curve->values[101]);
    }
    const std::string text = FileText(file);
    EXPECT_EQ(text.substr(0, Header({1, 2}).size() + Row(0, at0).size()),
              Header({1, 2}) + Row(0, at0));
    EXPECT_NE(text.find(Row(10, at10)), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// When nothing is written, and when writing fails

TEST_F(RawCsvExportTest, InvalidRangeOrNoLineWritesNothing) {
    AddCurve(store, 1, 1, 1, 0, {1, 2, 3});
    struct Case {
        int32_t start, end, line;
    };
    const Case cases[] = {{0, 5, 2}, {-1, 5, 1}, {0, -1, 1}, {-5, -2, 1}, {5, 4, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(Export(c.start, c.end, c.line), RawExportResult::NotRun)
            << c.start << " to " << c.end << " on line " << c.line;
        EXPECT_FALSE(fs::exists(file));
        EXPECT_TRUE(progress.empty());
    }
    // An existing file is left as it is.
    WriteBytes(file, {'k', 'e', 'e', 'p'});
    EXPECT_EQ(Export(5, 4), RawExportResult::NotRun);
    EXPECT_EQ(FileText(file), "keep");
}

TEST_F(RawCsvExportTest, FileThatCannotBeWrittenFails) {
    AddCurve(store, 1, 1, 1, 0, {1, 2, 3});
    file = dir / "missing" / "out.csv";
    EXPECT_EQ(Export(0, 2), RawExportResult::Failed);
    EXPECT_FALSE(fs::exists(file));
    file = dir.path();
    EXPECT_EQ(Export(0, 2), RawExportResult::Failed);
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(RawCsvExportTest, ExistingFileIsReplaced) {
    AddCurve(store, 1, 1, 1, 0, {1, 2});
    WriteBytes(file, std::vector<uint8_t>(5000, 'x'));
    ASSERT_EQ(Export(0, 1), RawExportResult::Succeeded);
    EXPECT_EQ(FileText(file), Header({1}) + Row(0, {1}) + Row(1, {2}));
}

TEST_F(RawCsvExportTest, ProgressStartsAtZeroAndFollowsEveryRow) {
    AddCurve(store, 1, 1, 1, 0, {1, 2, 3});
    struct Case {
        int32_t start, end;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {0, 4, {0, 0, 50, 100}}, // rows stop at 2 us, with the curve
        {10, 14, {0, 100}},      // after the curve: the header alone, and done
        {0, 1, {0, 0, 100}},
        {7, 7, {0, 100}}, // one row: done
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Export(c.start, c.end), RawExportResult::Succeeded);
        EXPECT_EQ(progress, c.expected) << c.start << " to " << c.end;
    }
    // Without a progress callback the export runs all the same.
    EXPECT_EQ(ExportRawData(0, 2, file, store.FindLine(1)), RawExportResult::Succeeded);
    EXPECT_EQ(FileText(file), Header({1}) + Row(0, {1}) + Row(1, {2}) + Row(2, {3}));
}

TEST(RawCsvFileNameTest, NamesLineAndRange) {
    EXPECT_EQ(RawCsvFileName("proj", 1, 0, 5000), "proj_线0001_原始数据_0_5000.csv");
    EXPECT_EQ(RawCsvFileName("my survey", 12345, 20, 7), "my survey_线12345_原始数据_20_7.csv");
}

// ---------------------------------------------------------------------------------------------
// The dialog

class FakeFields : public RawExportView {
public:
    std::map<int, std::string> texts;
    std::string file;
    std::vector<int> progress; // every position shown
    std::string result;
    std::string FieldText(int field) const override {
        const auto it = texts.find(field);
        return it == texts.end() ? std::string() : it->second;
    }
    void SetFieldText(int field, const std::string& text) override { texts[field] = text; }
    void SetFileText(const std::string& text) override { file = text; }
    void SetProgress(int percent) override { progress.push_back(percent); }
    void SetResultText(const std::string& text) override { result = text; }
};

class RawExportDialogTest : public ::testing::Test {
protected:
    RawExportDialogTest() { dialog.Show(); }

    // Line 1 with point 1, line 3 with points 2 and 9.
    static SurveyStore TwoLines() {
        SurveyStore store;
        AddCurve(store, 1, 1, 1, 0, {1, 2, 3});
        AddCurve(store, 3, 2, 1, 0, {4, 5, 6, 7});
        AddCurve(store, 3, 9, 2, 0, {10, 20});
        return store;
    }

    std::map<int, std::string> Fields(const std::string& start, const std::string& end) {
        return {{RawExportPresenter::Start, start}, {RawExportPresenter::End, end}};
    }

    TempDir dir;
    SurveyStore store = TwoLines();
    FakeUi ui;
    FakeFields fields;
    RawExportPresenter dialog{ui, fields, store, 0, 5000, ProjectLocation(dir / "proj.prj")};
};

TEST_F(RawExportDialogTest, OpensOnTheFirstLineWithItsFileInTheProjectFolder) {
    EXPECT_EQ(dialog.LineItems(), (std::vector<std::string>{"线号0001", "线号0003"}));
    EXPECT_EQ(dialog.rawLine, store.FindLine(1));
    EXPECT_EQ(fs::path(dialog.rawFile), dir / "proj_线0001_原始数据_0_5000.csv");
    EXPECT_EQ(fields.texts, Fields("0", "5000"));

    // The project name is the file name cut before its last dot.
    RawExportPresenter dotted{ui, fields, store, 20, 30, ProjectLocation(dir / "a.b.prj")};
    EXPECT_EQ(fs::path(dotted.rawFile), dir / "a.b_线0001_原始数据_20_30.csv");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RawExportDialogTest, SelectingALineFollowsStoreOrder) {
    dialog.SelectLine(1);
    EXPECT_EQ(dialog.rawLine, store.FindLine(3));
    for (int index : {-1, 2, 7}) {
        dialog.SelectLine(index);
        EXPECT_EQ(dialog.rawLine, store.FindLine(1)) << index;
    }
}

TEST_F(RawExportDialogTest, ArrowsStepTheTypedValuesWithoutBounds) {
    struct Case {
        RawExportPresenter::Field field;
        const char* typed;
        bool up;
        int32_t start, end;
    };
    const Case cases[] = {
        {RawExportPresenter::Start, "20", true, 21, 5000},
        {RawExportPresenter::Start, "20", false, 19, 5000},
        {RawExportPresenter::Start, "0", false, -1, 5000},
        {RawExportPresenter::End, "0", false, 0, -1},
        {RawExportPresenter::End, "7000", true, 0, 7001},
    };
    for (const auto& c : cases) {
        dialog.rawStartTime = 0;
        dialog.rawEndTime = 5000;
        fields.texts = Fields("0", "5000");
        fields.texts[c.field] = c.typed;
        dialog.OnUpDown(c.field, c.up);
        EXPECT_EQ(dialog.rawStartTime, c.start) << c.typed;
        EXPECT_EQ(dialog.rawEndTime, c.end) << c.typed;
        EXPECT_EQ(fields.texts, Fields(std::to_string(c.start), std::to_string(c.end)));
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RawExportDialogTest, BrowseOffersTheDefaultNameAndKeepsTheChoice) {
    dialog.SelectLine(1);
    dialog.OnUpDown(RawExportPresenter::End, false); // 4999
    const std::string chosen = (dir / "other name.csv").string();
    ui.files.push_back(chosen);
    ASSERT_TRUE(dialog.Browse());
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    const FileRequest& r = ui.fileRequests[0];
    EXPECT_EQ(r.title, "导出数据");
    EXPECT_EQ(r.defaultExtension, "csv");
    EXPECT_NE(r.filter.find("*.csv"), std::string::npos);
    EXPECT_EQ(fs::path(r.initialName).filename(), "proj_线0003_原始数据_0_4999.csv");
    EXPECT_EQ(dialog.rawFile, chosen);
    EXPECT_EQ(fields.texts, Fields("0", "4999"));

    // Cancel keeps the file.
    EXPECT_FALSE(dialog.Browse());
    EXPECT_EQ(ui.fileRequests.size(), 2u);
    EXPECT_EQ(dialog.rawFile, chosen);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RawExportDialogTest, ExportWritesTheSelectedLineWithTheTypedRange) {
    dialog.SelectLine(1);
    fields.texts = Fields("1", "4");
    fields.progress.clear();
    ASSERT_EQ(dialog.Export(), RawExportResult::Succeeded);
    EXPECT_EQ(dialog.rawStartTime, 1);
    EXPECT_EQ(dialog.rawEndTime, 4);
    EXPECT_EQ(FileText(dialog.rawFile),
              Header({2, 9}) + Row(1, {5, 15}) + Row(2, {6, 20}) + Row(3, {7, 20}));
    EXPECT_EQ(fields.progress, (std::vector<int>{0, 0, 0, 50, 100}));
    EXPECT_EQ(fields.result, "导出成功");
    EXPECT_TRUE(ui.messages.empty());
}

// The default name says which line and range the file holds: it follows them until the user
// names the file, by typing or browsing; a name of the user's own is never replaced.
TEST_F(RawExportDialogTest, TheDefaultNameFollowsLineAndRangeUntilTheUserNamesTheFile) {
    auto named = [this](const char* name) {
        EXPECT_EQ(fs::path(dialog.rawFile), dir / name);
        EXPECT_EQ(fields.file, dialog.rawFile);
    };
    dialog.SelectLine(1);
    named("proj_线0003_原始数据_0_5000.csv");
    fields.texts = Fields("1", "4");
    dialog.OnFieldCommitted();
    named("proj_线0003_原始数据_1_4.csv");
    dialog.OnUpDown(RawExportPresenter::End, false);
    named("proj_线0003_原始数据_1_3.csv");
    fields.texts = Fields("1", "2"); // typed, taken by the export
    ASSERT_EQ(dialog.Export(), RawExportResult::Succeeded);
    named("proj_线0003_原始数据_1_2.csv");
    dialog.SelectLine(0);
    named("proj_线0001_原始数据_1_2.csv");
    ASSERT_EQ(dialog.Export(), RawExportResult::Succeeded);
    EXPECT_EQ(FileText(dir / "proj_线0001_原始数据_1_2.csv"),
              Header({1}) + Row(1, {2}) + Row(2, {3}));
    EXPECT_EQ(FileText(dir / "proj_线0003_原始数据_1_2.csv"),
              Header({2, 9}) + Row(1, {5, 15}) + Row(2, {6, 20}));

    // A typed name stays through changes of line and range.
    const std::string mine = (dir / "mine.csv").string();
    dialog.OnFileEdited(mine);
    dialog.SelectLine(1);
    dialog.OnUpDown(RawExportPresenter::Start, false);
    ASSERT_EQ(dialog.Export(), RawExportResult::Succeeded);
    EXPECT_EQ(dialog.rawFile, mine);
    EXPECT_EQ(FileText(mine), Header({2, 9}) + Row(0, {4, 10}) + Row(1, {5, 15}) + Row(2, {6, 20}));
    // An emptied field goes back to the default name.
    dialog.OnFileEdited("");
    dialog.SelectLine(0);
    named("proj_线0001_原始数据_0_2.csv");
    // A file chosen with Browse is the user's own too.
    const std::string chosen = (dir / "chosen.csv").string();
    ui.files.push_back(chosen);
    ASSERT_TRUE(dialog.Browse());
    dialog.SelectLine(1);
    EXPECT_EQ(dialog.rawFile, chosen);
    EXPECT_EQ(fields.file, chosen);
    EXPECT_TRUE(ui.messages.empty());
}

// The progress bar and the result text tell about the last export only as long as the line,
// the range and the file are those it was made with.
TEST_F(RawExportDialogTest, ProgressAndResultAreClearedWhenWhatTheyTellOfChanges) {
    const std::function<void()> changes[] = {
        [this] { dialog.SelectLine(1); },
        [this] { dialog.OnUpDown(RawExportPresenter::End, true); },
        [this] {
            fields.texts[RawExportPresenter::Start] = "1";
            dialog.OnFieldCommitted();
        },
        [this] { dialog.OnFileEdited((dir / "other.csv").string()); },
        [this] {
            ui.files.push_back((dir / "chosen.csv").string());
            dialog.Browse();
        },
        [this] {
            fields.texts[RawExportPresenter::End] = "x"; // refused: a new export shows nothing
            dialog.Export();
        },
    };
    for (size_t k = 0; k < std::size(changes); ++k) {
        SCOPED_TRACE(k);
        dialog.SelectLine(0);
        fields.texts = Fields("0", "2");
        ASSERT_EQ(dialog.Export(), RawExportResult::Succeeded);
        ASSERT_EQ(fields.progress.back(), 100);
        ASSERT_EQ(fields.result, "导出成功");
        changes[k]();
        EXPECT_EQ(fields.progress.back(), 0);
        EXPECT_EQ(fields.result, "");
    }
    // A field committed without a change keeps them.
    fields.texts = Fields("0", "2");
    ASSERT_EQ(dialog.Export(), RawExportResult::Succeeded);
    dialog.OnFieldCommitted();
    EXPECT_EQ(fields.progress.back(), 100);
    EXPECT_EQ(fields.result, "导出成功");
}

TEST_F(RawExportDialogTest, ExportRefusesWhatIsNotAnIntegerOrNotARange) {
    struct Case {
        const char *start, *end;
        bool refused; // with "Enter an integer."
    };
    const Case cases[] = {
        {"12a", "100", true}, {"0", "", true},      {"1.5", "100", true},
        {"-1", "100", false}, {"100", "99", false},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        fields.texts = Fields(c.start, c.end);
        EXPECT_EQ(dialog.Export(), RawExportResult::NotRun) << c.start << " " << c.end;
        if (c.refused) {
            ASSERT_EQ(ui.messages.size(), 1u) << c.start << " " << c.end;
            EXPECT_EQ(ui.messages[0].text, "Enter an integer.");
            EXPECT_EQ(ui.messages[0].buttons, MessageButtons::Ok);
        } else {
            EXPECT_TRUE(ui.messages.empty()) << c.start << " " << c.end;
        }
        EXPECT_FALSE(fs::exists(dialog.rawFile));
    }
}

TEST(RawExportDialogEmptyTest, AnEmptyProjectOffersNothing) {
    TempDir dir;
    SurveyStore store;
    FakeUi ui;
    FakeFields fields;
    RawExportPresenter dialog{ui, fields, store, 0, 5000, ProjectLocation(dir / "proj.prj")};
    dialog.Show();
    EXPECT_TRUE(dialog.LineItems().empty());
    EXPECT_EQ(dialog.rawLine, nullptr);
    EXPECT_EQ(dialog.rawFile, "");
    dialog.SelectLine(0);
    EXPECT_EQ(dialog.rawLine, nullptr);
    EXPECT_FALSE(dialog.Browse());
    EXPECT_TRUE(ui.fileRequests.empty());
    EXPECT_EQ(dialog.Export(), RawExportResult::NotRun);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

} // namespace
} // namespace orvex
