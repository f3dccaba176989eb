#include "formats/PointFile.h"

#include "Bytes.h"
#include "FakeUi.h"
#include "ProjectBytes.h"
#include "TempDir.h"
#include "document/ProjectDocument.h"
#include "survey/SurveyStore.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace orvex {
namespace {

using test::Append;
using test::Bytes;
using test::MakeRecord;
using test::Record;
using test::TempDir;

// What the reader must make of a stored voltage array: the mean of its last ten samples removed.
std::vector<float> WithoutBaseline(const std::vector<float>& v) {
    float sum = 0.0f;
    for (size_t i = v.size() - 10; i < v.size(); ++i) {
        sum += v[i];
    }
    const float mean = sum / 10.0f;
    std::vector<float> out;
    for (float x : v) {
        out.push_back(x - mean);
    }
    return out;
}

std::vector<float> InAmperes(const std::vector<float>& v) {
    std::vector<float> out;
    for (float x : v) {
        out.push_back(x / 1000.0f);
    }
    return out;
}

std::vector<PointRecord> ReadAll(const std::filesystem::path& file, int32_t count,
                                 const ScrambleTables& tables, PointFileStatus* status) {
    std::vector<PointRecord> out;
    *status = ReadPointFile(file, count, tables, std::nullopt, [&](int32_t index, PointRecord&& r) {
        EXPECT_EQ(index, static_cast<int32_t>(out.size()) + 1);
        out.push_back(std::move(r));
    });
    return out;
}

void ExpectRecord(const PointRecord& got, const Record& stored) {
    EXPECT_EQ(got.current1, InAmperes(stored.c1));
    EXPECT_EQ(got.current2, InAmperes(stored.c2));
    EXPECT_EQ(got.voltage1, WithoutBaseline(stored.v1));
    EXPECT_EQ(got.voltage2, WithoutBaseline(stored.v2));
}

TEST(PointFile, ReadsPlainScrambledAndOverPaddedRecords) {
    TempDir dir;
    ScrambleTables tables;
    tables.table1 = {1, 2, 3, 4, 5, 6, 7, 8};
    tables.table2 = {0x90, 0x80, 0x70, 0x60, 0x50, 0x40, 0x30, 0x20};
    uint8_t key[8];
    for (int j = 0; j < 8; ++j) {
        key[j] = tables.table1[j] ^ tables.table2[j];
    }
    // Both tables toggled by the same byte give the same key.
    ScrambleTables toggled = tables;
    for (int j = 0; j < 8; ++j) {
        toggled.table1[j] ^= 0xA4;
        toggled.table2[j] ^= 0xA4;
    }
    Record padded = MakeRecord(3.0f);
    padded.currentBytes = 32; // 5 samples in 16-byte blocks
    padded.voltageBytes = 64;

    Bytes b;
    Append(b, MakeRecord(1.0f));
    Append(b, MakeRecord(2.0f), key);
    Append(b, padded);
    test::WriteBytes(dir / "0001_0001.dat", b.data);

    for (const ScrambleTables& t : {tables, toggled}) {
        PointFileStatus status;
        const auto records = ReadAll(dir / "0001_0001.dat", 3, t, &status);
        EXPECT_EQ(status, PointFileStatus::Complete);
        ASSERT_EQ(records.size(), 3u);
        ExpectRecord(records[0], MakeRecord(1.0f));
        ExpectRecord(records[1], MakeRecord(2.0f));
        ExpectRecord(records[2], padded);
    }
}

TEST(PointFile, ReadsNoMoreThanAnnouncedAndReportsAMissingFile) {
    TempDir dir;
    Bytes b;
    Append(b, MakeRecord(1.0f));
    Append(b, MakeRecord(2.0f));
    test::WriteBytes(dir / "f.dat", b.data);
    PointFileStatus status;
    EXPECT_EQ(ReadAll(dir / "f.dat", 0, {}, &status).size(), 0u);
    EXPECT_EQ(status, PointFileStatus::Complete);
    EXPECT_EQ(ReadAll(dir / "f.dat", 1, {}, &status).size(), 1u);
    EXPECT_EQ(ReadAll(dir / "none.dat", 1, {}, &status).size(), 0u);
    EXPECT_EQ(status, PointFileStatus::Missing);
}

struct DamagedCase {
    const char* name;
    void (*spoil)(Record&);
    bool truncate; // cut the file in the middle of the spoiled record
};

// Worked out by hand: the last ten samples of voltage1 are 1 ... 10, whose mean 5.5 is taken off
// every sample; those of voltage2 are all -1.5.
TEST(PointFile, TakesTheMeanOfTheLastTenSamplesOffEachVoltageRecord) {
    TempDir dir;
    Record r = MakeRecord(1.0f);
    r.v1 = {100, 50, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    r.v2 = {-40, -20, -1.5f, -1.5f, -1.5f, -1.5f, -1.5f, -1.5f, -1.5f, -1.5f, -1.5f, -1.5f};
    Bytes b;
    Append(b, r);
    test::WriteBytes(dir / "f.dat", b.data);
    PointFileStatus status;
    const auto records = ReadAll(dir / "f.dat", 1, {}, &status);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].voltage1, (std::vector<float>{94.5f, 44.5f, -4.5f, -3.5f, -2.5f, -1.5f,
                                                       -0.5f, 0.5f, 1.5f, 2.5f, 3.5f, 4.5f}));
    EXPECT_EQ(records[0].voltage2,
              (std::vector<float>{-38.5f, -18.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Through the document a record is first freed of its baseline and then aligned: voltage1 reads
// 2 except 7 at the probe (sample 500 after time zero), voltage2 -1 except -4 there. Less their
// baselines the probes are 5 and -3, so voltage1 is the positive record; it is lowered by
// 5 + 1e-6 and voltage2 raised by 3 + 1e-6.
TEST(PointFile, TheDocumentRemovesTheBaselineAndThenAlignsTheRecords) {
    TempDir dir;
    const std::filesystem::path data = dir / "p";
    std::filesystem::create_directories(data);
    Record r = MakeRecord(1.0f);
    r.v1.assign(600, 2.0f);
    r.v2.assign(600, -1.0f);
    r.v1[510] = 7.0f;
    r.v2[510] = -4.0f;
    Bytes points;
    Append(points, r);
    test::WriteBytes(data / "0001_0001.dat", points.data);
    Bytes prj = test::ProjectHeader();
    test::AppendBody(prj,
                     {{1, {{.point = 1, .records = 1, .zeroIndex = 10, .recordLength = 600}}}});
    test::WriteBytes(dir / "p.prj", prj.data);

    test::FakeUi ui;
    ProjectDocument doc(ui);
    ASSERT_EQ(doc.OpenProjectFile(dir / "p.prj"), JobResult::Done);
    const SurveyPoint* p = doc.store.FindPoint(1, 1);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->measurementCount(), 1);
    const float lo = 5.0f + 1e-6f, hi = -3.0f - 1e-6f;
    std::vector<float> v1(600, 0.0f - lo), v2(600, 0.0f - hi);
    v1[510] = 5.0f - lo;
    v2[510] = -3.0f - hi;
    EXPECT_EQ(p->measurements[0]->voltage1, v1);
    EXPECT_EQ(p->measurements[0]->voltage2, v2);
    EXPECT_LT(v1[510], 0.0f); // just below zero
    EXPECT_GT(v2[510], 0.0f); // just above
    EXPECT_TRUE(ui.messages.empty());
}

TEST(PointFile, KeepsTheWholeRecordsBeforeADamagedOne) {
    const DamagedCase cases[] = {
        {"ends inside the record", [](Record&) {}, true},
        {"negative current count", [](Record& r) { r.currentCount = -1; }, false},
        {"negative voltage count", [](Record& r) { r.voltageCount = -5; }, false},
        {"negative byte length", [](Record& r) { r.currentBytes = -8; }, false},
        {"current beyond capacity",
         [](Record& r) {
             r.c1.assign(1551, 1.0f);
             r.c2.assign(1551, 1.0f);
         },
         false},
        {"voltage beyond capacity",
         [](Record& r) {
             r.v1.assign(15051, 1.0f);
             r.v2.assign(15051, 1.0f);
         },
         false},
        {"voltage bytes beyond capacity", [](Record& r) { r.voltageBytes = 60208; }, false},
        {"fewer than 10 voltage samples",
         [](Record& r) {
             r.v1.resize(9);
             r.v2.resize(9);
         },
         false},
        {"current bytes too short", [](Record& r) { r.currentBytes = 16; }, false},
        {"voltage bytes too short", [](Record& r) { r.voltageBytes = 48; }, false},
        {"counts differ from the first record",
         [](Record& r) {
             r.v1.resize(12);
             r.v2.resize(12);
         },
         false},
        {"count larger than the file", [](Record& r) { r.voltageCount = 14000; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Record bad = MakeRecord(2.0f);
        c.spoil(bad);
        Bytes b;
        Append(b, MakeRecord(1.0f));
        Append(b, bad);
        if (c.truncate) {
            b.data.resize(b.size() - 30);
        } else {
            Append(b, MakeRecord(3.0f));
        }
        test::WriteBytes(dir / "f.dat", b.data);
        PointFileStatus status;
        const auto records = ReadAll(dir / "f.dat", 3, {}, &status);
        EXPECT_EQ(status, PointFileStatus::Damaged);
        ASSERT_EQ(records.size(), 1u);
        ExpectRecord(records[0], MakeRecord(1.0f));
    }
}

TEST(PointFile, WritesUnscrambledRecordsInMilliamperesPaddedToEightBytes) {
    SurveyStore store;
    std::vector<float> c1(1001), c2(1001), v1(10), v2(10);
    for (size_t i = 0; i < c1.size(); ++i) {
        c1[i] = 0.001f * static_cast<float>(i);
        c2[i] = -c1[i];
    }
    for (size_t i = 0; i < v1.size(); ++i) {
        v1[i] = 1.5f * static_cast<float>(i);
        v2[i] = -v1[i];
    }
    store.AddMeasurement(1, 1, 1, c1, c2, v1, v2);
    store.AddMeasurement(1, 1, 2, c1, c2, v1, v2);

    Record r;
    for (size_t i = 0; i < c1.size(); ++i) {
        r.c1.push_back(c1[i] * 1000.0f);
        r.c2.push_back(c2[i] * 1000.0f);
    }
    r.v1 = v1;
    r.v2 = v2;
    r.currentBytes = 4008;
    r.voltageBytes = 40;
    Bytes expected;
    Append(expected, r);
    Append(expected, r);
    EXPECT_EQ(PointFileBytes(*store.FindPoint(1, 1)), expected.data);
}

TEST(PointFile, NamesFilesByLineAndPoint) {
    EXPECT_EQ(PointFileName(3, 17), "0003_0017.dat");
    EXPECT_EQ(PointFileName(12345, 2), "12345_0002.dat");
}

// Through the document: the damaged box comes once per file, the current of a record whose
// estimate is not a number is 0, and a record too short for the polarity probe stays as read.
TEST(PointFile, DocumentReportsDamageOnceAndStoresUsableValues) {
    TempDir dir;
    const std::filesystem::path data = dir / "p";
    std::filesystem::create_directories(data);
    Record nan = MakeRecord(1.0f);
    nan.c1.assign(5, std::numeric_limits<float>::quiet_NaN());
    Bytes points;
    Append(points, nan);
    Append(points, MakeRecord(2.0f));
    Record bad = MakeRecord(1.0f);
    bad.currentCount = -3;
    Append(points, bad);
    Append(points, MakeRecord(1.0f));
    test::WriteBytes(data / "0001_0001.dat", points.data);

    Bytes prj = test::ProjectHeader();
    test::AppendBody(prj, {{1, {{.point = 1, .records = 4}}}});
    test::WriteBytes(dir / "p.prj", prj.data);

    test::FakeUi ui;
    ProjectDocument doc(ui);
    ASSERT_EQ(doc.OpenProjectFile(dir / "p.prj"), JobResult::Done);
    ASSERT_EQ(ui.MessageTexts(), std::vector<std::string>{"数据文件损坏"});
    EXPECT_EQ(ui.messages[0].caption, "");
    const SurveyPoint* p = doc.store.FindPoint(1, 1);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->measurementCount(), 2);
    EXPECT_EQ(p->measurements[0]->currentAmplitude, 0.0f);
    EXPECT_EQ(p->measurements[0]->voltage1, WithoutBaseline(nan.v1));
    EXPECT_GT(p->measurements[1]->currentAmplitude, 1.0f);
}

} // namespace
} // namespace orvex
