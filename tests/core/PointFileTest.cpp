/*
 * Tests how point data files are read and written. Records built with the test helpers are written
 * to temporary files, read back through ReadPointFile or LoadPointFile, and compared with values
 * the test works out itself: currents divided by 1000, and voltages less the mean of their last
 * ten samples. Scrambled, padded, damaged and truncated records check which records come back and
 * which status is reported. LoadStepByStep repeats the reading, AlignVoltages and CurrentAmplitude
 * one record at a time, and both LoadPointFile and the document's multi-threaded project load must
 * match it bit for bit. Some tests open whole projects through ProjectDocument to check that the
 * baseline comes off before alignment and that damage is reported once.
 */
#include "formats/PointFile.h"

#include "Bytes.h"
#include "FakeUi.h"
#include "ProjectBytes.h"
#include "TempDir.h"
#include "document/ProjectDocument.h"
#include "signal/SignalProcessing.h"
#include "simulation/SurveySimulator.h"
#include "survey/SurveyStore.h"

#include <bit>
#include <cmath>
#include <cstring>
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
    // The sum is taken in float, from the tenth-last sample forward, because the records are
    // compared with exact equality and must round as the reader does. At least ten samples are
    // needed, since v.size() - 10 is unsigned.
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

// Stored currents are in milliamperes (the writer test multiplies by 1000), so each is divided by
// 1000 in float; 2500 becomes 2.5.
std::vector<float> InAmperes(const std::vector<float>& v) {
    std::vector<float> out;
    for (float x : v) {
        out.push_back(x / 1000.0f);
    }
    return out;
}

// The callback index must run 1, 2, 3 with no gaps, which checks that records arrive in file
// order. The status comes back through the pointer, which each call overwrites.
std::vector<PointRecord> ReadAll(const std::filesystem::path& file, int32_t count,
                                 const ScrambleTables& tables, PointFileStatus* status) {
    std::vector<PointRecord> out;
    *status = ReadPointFile(file, count, tables, std::nullopt, [&](int32_t index, PointRecord&& r) {
        EXPECT_EQ(index, static_cast<int32_t>(out.size()) + 1);
        out.push_back(std::move(r));
    });
    return out;
}

// All four arrays are compared exactly: the currents in amperes and the voltages with their
// baseline taken off.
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
    // The second record is stored scrambled with the key derived above, so the reader must derive
    // the same key from the tables it is given.
    Append(b, MakeRecord(2.0f), key);
    // The third record's byte lengths are larger than its samples need, so the reader must skip
    // the padding to find where the record ends.
    Append(b, padded);
    test::WriteBytes(dir / "0001_0001.dat", b.data);

    // Each of the two table sets must yield all three records with a Complete status.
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
    // A count of 0 reads nothing and still reports Complete; a count of 1 stops after the first of
    // the two stored records.
    EXPECT_EQ(ReadAll(dir / "f.dat", 0, {}, &status).size(), 0u);
    EXPECT_EQ(status, PointFileStatus::Complete);
    EXPECT_EQ(ReadAll(dir / "f.dat", 1, {}, &status).size(), 1u);
    // The status variable is reused: a file that does not exist gives Missing and no records.
    EXPECT_EQ(ReadAll(dir / "none.dat", 1, {}, &status).size(), 0u);
    EXPECT_EQ(status, PointFileStatus::Missing);
}

// Each case spoils one otherwise valid record before it is written.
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
    // For voltage2 the last ten samples are all -1.5, so -40 becomes -38.5 and the -1.5 samples
    // become 0.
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
    // Index 510 lies 500 samples after the zero index of 10 set in the project body below, and the
    // last ten samples hold the baselines 2 and -1.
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
    // After the baseline comes off, voltage1 is 0 everywhere but 5 at the probe. Shifting by lo
    // therefore puts the probe just below zero and every other sample at -(5 + 1e-6); voltage2
    // works the same way with hi.
    const float lo = 5.0f + 1e-6f, hi = -3.0f - 1e-6f;
    std::vector<float> v1(600, 0.0f - lo), v2(600, 0.0f - hi);
    v1[510] = 5.0f - lo;
    v2[510] = -3.0f - hi;
    EXPECT_EQ(p->measurements[0]->voltage1, v1);
    EXPECT_EQ(p->measurements[0]->voltage2, v2);
    EXPECT_LT(v1[510], 0.0f); // just below zero
    EXPECT_GT(v2[510], 0.0f); // just above
    // Alignment and baseline removal must not show any message box.
    EXPECT_TRUE(ui.messages.empty());
}

TEST(PointFile, KeepsTheWholeRecordsBeforeADamagedOne) {
    // In every case the second record is invalid. The reader must stop there with Damaged and keep
    // only the first record, even when a valid third record follows. The sizes in these cases are
    // the ones the reader rejects; they are not worked out here.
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
        // Dropping the last 30 bytes ends the file inside the spoiled record. Otherwise a good
        // third record is appended, to show that reading does not resume after the damage.
        if (c.truncate) {
            b.data.resize(b.size() - 30);
        } else {
            Append(b, MakeRecord(3.0f));
        }
        test::WriteBytes(dir / "f.dat", b.data);
        PointFileStatus status;
        const auto records = ReadAll(dir / "f.dat", 3, {}, &status);
        EXPECT_EQ(status, PointFileStatus::Damaged);
        // Only the record before the damaged one survives.
        ASSERT_EQ(records.size(), 1u);
        ExpectRecord(records[0], MakeRecord(1.0f));
    }
}

// 1001 current samples take 4004 bytes, which pad to 4008, the next multiple of 8. Ten voltage
// samples take 40 bytes, already a multiple of 8, so they get no padding.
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
    // Two measurements of one point give two identical records. They are appended without a key,
    // so the expected bytes are unscrambled.
    store.AddMeasurement(1, 1, 1, c1, c2, v1, v2);
    store.AddMeasurement(1, 1, 2, c1, c2, v1, v2);

    Record r;
    for (size_t i = 0; i < c1.size(); ++i) {
        // The written file holds milliamperes, so the expected record scales the stored amperes
        // back by 1000.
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
    // Line and point numbers are zero-padded to four digits; wider numbers keep all their digits.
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
    // A current made entirely of NaN must give a stored amplitude of 0.
    nan.c1.assign(5, std::numeric_limits<float>::quiet_NaN());
    Bytes points;
    Append(points, nan);
    Append(points, MakeRecord(2.0f));
    Record bad = MakeRecord(1.0f);
    // The third record is damaged, so it and the good fourth record are lost, leaving two
    // measurements.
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
    // The damage is reported by exactly one message, with an empty caption.
    ASSERT_EQ(ui.MessageTexts(), std::vector<std::string>{"数据文件损坏"});
    EXPECT_EQ(ui.messages[0].caption, "");
    const SurveyPoint* p = doc.store.FindPoint(1, 1);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->measurementCount(), 2);
    EXPECT_EQ(p->measurements[0]->currentAmplitude, 0.0f);
    // Only the baseline is taken off this record's voltage; as the test's heading says, a record
    // too short for the probe is not aligned.
    EXPECT_EQ(p->measurements[0]->voltage1, WithoutBaseline(nan.v1));
    EXPECT_GT(p->measurements[1]->currentAmplitude, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// LoadPointFile: the file read at once and each array written in one pass, against reading the
// records, aligning them and estimating their current step by step.

std::vector<uint32_t> Bits(const std::vector<float>& v) {
    // Comparing bit patterns lets NaN match NaN and tells -0 from +0, which EXPECT_EQ on floats
    // would not do. The empty check keeps memcpy away from a null data pointer.
    std::vector<uint32_t> out(v.size());
    if (!v.empty()) {
        std::memcpy(out.data(), v.data(), 4 * v.size());
    }
    return out;
}

// The reference load. Each record from ReadPointFile is aligned at zeroIndex, moved into a
// Measurement, and given its current amplitude from the moved arrays. The status is whatever the
// reader reports.
LoadedPointFile LoadStepByStep(const std::filesystem::path& file, int32_t count,
                               const ScrambleTables& tables, std::optional<SampleCounts> expected,
                               int32_t zeroIndex) {
    LoadedPointFile out;
    out.status = ReadPointFile(file, count, tables, expected, [&](int32_t index, PointRecord&& r) {
        AlignVoltages(r.voltage1.data(), r.voltage2.data(), static_cast<int32_t>(r.voltage1.size()),
                      zeroIndex);
        auto m = std::make_unique<Measurement>();
        m->index = index;
        m->currentCount = static_cast<int32_t>(r.current1.size());
        m->voltageCount = static_cast<int32_t>(r.voltage1.size());
        m->current1 = std::move(r.current1);
        m->current2 = std::move(r.current2);
        m->voltage1 = std::move(r.voltage1);
        m->voltage2 = std::move(r.voltage2);
        m->currentAmplitude =
            CurrentAmplitude(m->current1.data(), m->current2.data(), m->currentCount);
        out.measurements.push_back(std::move(m));
    });
    return out;
}

void ExpectSameBits(const Measurement& got, const Measurement& want) {
    EXPECT_EQ(got.index, want.index);
    EXPECT_EQ(got.currentCount, want.currentCount);
    EXPECT_EQ(got.voltageCount, want.voltageCount);
    // bit_cast compares the amplitude exactly, including a NaN or a signed zero.
    EXPECT_EQ(std::bit_cast<uint32_t>(got.currentAmplitude),
              std::bit_cast<uint32_t>(want.currentAmplitude));
    EXPECT_EQ(Bits(got.current1), Bits(want.current1));
    EXPECT_EQ(Bits(got.current2), Bits(want.current2));
    EXPECT_EQ(Bits(got.voltage1), Bits(want.voltage1));
    EXPECT_EQ(Bits(got.voltage2), Bits(want.voltage2));
}

void ExpectLoadsAlike(const std::filesystem::path& file, int32_t count,
                      const ScrambleTables& tables, std::optional<SampleCounts> expected,
                      int32_t zeroIndex) {
    std::vector<uint8_t> buffer;
    // LoadPointFile works in a buffer the caller supplies; each call here gets a new one.
    const LoadedPointFile got = LoadPointFile(file, count, tables, expected, zeroIndex, buffer);
    const LoadedPointFile want = LoadStepByStep(file, count, tables, expected, zeroIndex);
    EXPECT_EQ(got.status, want.status);
    ASSERT_EQ(got.measurements.size(), want.measurements.size());
    for (size_t i = 0; i < got.measurements.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "record " << i + 1);
        ExpectSameBits(*got.measurements[i], *want.measurements[i]);
    }
}

// Every point file of simulated projects, plain and scrambled, noisy enough that the extremes
// the alignment looks for lie anywhere in the tail, at the point's own zero index and at indices
// where the probe falls outside the record.
TEST(LoadPointFile, GivesTheBitsOfTheStepByStepLoadOnSimulatedProjects) {
    for (const bool scramble : {false, true}) {
        SCOPED_TRACE(scramble ? "scrambled" : "plain");
        TempDir dir;
        SimulationOptions o;
        o.lineCount = 1;
        o.pointsPerLine = 4;
        o.measurements = 3;
        o.recordLength = 3000;
        o.noise = 0.05;
        o.scramble = scramble;
        o.tables.table1 = {9, 8, 7, 6, 5, 4, 3, 2};
        SurveyStore simulated;
        SimulateSurvey(o, simulated);
        ASSERT_EQ(WriteSimulatedProject(dir / "s.prj", simulated, o), "");
        int files = 0;
        for (const auto& point : simulated.lines.front()->points) {
            const auto file =
                dir / "s" / PointFileName(simulated.lines.front()->lineNumber, point->pointNumber);
            // With 3000-sample records the probe sits 500 samples after the zero index. At -400 it
            // lands on index 100; at -501 it lands on -1, before the record; at 2500 and 2600 it
            // lands on 3000 and 3100, past the end.
            for (const int32_t zeroIndex : {point->zeroIndex, 0, -501, -400, 2500, 2600}) {
                SCOPED_TRACE(testing::Message() << file.filename() << " zero index " << zeroIndex);
                ExpectLoadsAlike(file, 3, o.tables, std::nullopt, zeroIndex);
            }
            ++files;
        }
        EXPECT_EQ(files, 4);
    }
}

// Hand-made records: a baseline that is not a number, infinities and not-a-number in the tail,
// records too short for the probe, counts that do not match, a record cut short, more records
// asked for than there are.
TEST(LoadPointFile, GivesTheBitsOfTheStepByStepLoadOnOddRecords) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each record has six current samples. Its voltages decay as 1e4 / (1 + i), plus a small
    // ripple that repeats every seven samples so the tail is not flat. voltage2 mirrors voltage1
    // about the same offset.
    auto decay = [](size_t n, float sign, float offset) {
        Record r;
        for (size_t i = 0; i < 6; ++i) {
            r.c1.push_back(-1000.0f * static_cast<float>(i));
            r.c2.push_back(1000.0f * static_cast<float>(i) + 3.0f);
        }
        for (size_t i = 0; i < n; ++i) {
            const float v =
                1e4f / (1.0f + static_cast<float>(i)) + 0.01f * static_cast<float>(i % 7);
            r.v1.push_back(sign * v + offset);
            r.v2.push_back(-sign * v + offset);
        }
        return r;
    };
    std::vector<Record> records;
    records.push_back(decay(1600, 1.0f, 0.5f));  // positive first
    records.push_back(decay(1600, -1.0f, 0.5f)); // negative first
    Record tailNan = decay(1600, 1.0f, 0.0f);
    tailNan.v1[1200] = nan;
    tailNan.v2[1300] = -inf;
    tailNan.v1[1400] = inf;
    records.push_back(tailNan);
    Record baselineNan = decay(1600, 1.0f, 0.0f);
    baselineNan.v2[1595] = nan;
    records.push_back(baselineNan);
    Record baselineInf = decay(1600, 1.0f, 0.0f);
    baselineInf.v1[1599] = inf;
    records.push_back(baselineInf);
    Record bothSigns = decay(1600, 1.0f, 0.0f);
    bothSigns.v2[600] = 5.0f; // the probe sees two positive values: no alignment
    records.push_back(bothSigns);
    for (Record& r : records) {
        r.c1[2] = nan; // a current that is not a number gives none
    }
    TempDir dir;
    Bytes bytes;
    for (const Record& r : records) {
        Append(bytes, r);
    }
    test::WriteBytes(dir / "odd.dat", bytes.data);
    const ScrambleTables tables;
    const auto count = static_cast<int32_t>(records.size());
    // With 1600 samples these zero indexes put the probe at 600, 500, 1599 (the last sample), 1600
    // (just past the end), 0 and -1 (before the start).
    for (const int32_t zeroIndex : {100, 0, 1099, 1100, -500, -501}) {
        SCOPED_TRACE(testing::Message() << "zero index " << zeroIndex);
        ExpectLoadsAlike(dir / "odd.dat", count, tables, std::nullopt, zeroIndex);
        // Asking for two more records than the file holds checks how both loaders end.
        ExpectLoadsAlike(dir / "odd.dat", count + 2, tables, std::nullopt, zeroIndex);
    }
    // Records of 900 and 12 samples: the probe or the whole tail lies outside them.
    Bytes shortRecords;
    Append(shortRecords, decay(900, 1.0f, 0.0f));
    test::WriteBytes(dir / "short.dat", shortRecords.data);
    // In the 900-sample record the probe lands on 600 for zero index 100 and on 899, the last
    // sample, for 399. In the 12-sample record, zero index -495 puts it at 5.
    ExpectLoadsAlike(dir / "short.dat", 1, tables, std::nullopt, 100);
    ExpectLoadsAlike(dir / "short.dat", 1, tables, std::nullopt, 399);
    Bytes tiny;
    Append(tiny, decay(12, 1.0f, 0.0f));
    test::WriteBytes(dir / "tiny.dat", tiny.data);
    ExpectLoadsAlike(dir / "tiny.dat", 1, tables, std::nullopt, -495);
    // Counts other than those expected, and a file cut inside its third record.
    ExpectLoadsAlike(dir / "odd.dat", count, tables, SampleCounts{6, 1600}, 100);
    ExpectLoadsAlike(dir / "odd.dat", count, tables, SampleCounts{6, 1599}, 100);
    // The cuts leave the file one byte short, cut inside the third record, 12 bytes long, or
    // empty.
    for (const size_t cut : {bytes.size() - 1, bytes.size() / 3 + 7, size_t{12}, size_t{0}}) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        std::vector<uint8_t> part(bytes.data.begin(), bytes.data.begin() + cut);
        test::WriteBytes(dir / "cut.dat", part);
        ExpectLoadsAlike(dir / "cut.dat", count, tables, std::nullopt, 100);
    }
    std::vector<uint8_t> buffer;
    // A missing file gives Missing from LoadPointFile as it does from ReadPointFile.
    EXPECT_EQ(LoadPointFile(dir / "none.dat", 1, tables, std::nullopt, 0, buffer).status,
              PointFileStatus::Missing);
}

// A whole project loaded by the document, its files read on several threads, against the
// records read, aligned and stored one by one in the project's order.
TEST(LoadPointFile, DocumentLoadGivesTheStoreOfTheStepByStepLoad) {
    TempDir dir;
    SimulationOptions o;
    o.lineCount = 2;
    o.pointsPerLine = 25;
    o.measurements = 2;
    o.recordLength = 1500;
    o.noise = 0.05;
    o.scramble = true;
    SurveyStore simulated;
    SimulateSurvey(o, simulated);
    ASSERT_EQ(WriteSimulatedProject(dir / "s.prj", simulated, o), "");
    test::FakeUi ui;
    ProjectDocument doc(ui);
    // Each loaded point is then compared with a step-by-step load that uses the document's
    // scramble tables and the point's own zero index, so the threaded load must keep both the
    // values and the record order.
    ASSERT_EQ(doc.OpenProjectFile(dir / "s.prj"), JobResult::Done);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_EQ(doc.store.lineCount(), 2);
    int points = 0;
    for (size_t l = 0; l < 2; ++l) {
        const SurveyLine& line = *doc.store.lines[l];
        EXPECT_EQ(line.lineNumber, simulated.lines[l]->lineNumber);
        ASSERT_EQ(line.pointCount(), 25);
        for (const auto& point : line.points) {
            SCOPED_TRACE(testing::Message() << "point " << point->pointNumber);
            const LoadedPointFile want =
                LoadStepByStep(dir / "s" / PointFileName(line.lineNumber, point->pointNumber), 2,
                               doc.scrambleTables, std::nullopt, point->zeroIndex);
            ASSERT_EQ(point->measurements.size(), want.measurements.size());
            for (size_t i = 0; i < want.measurements.size(); ++i) {
                ExpectSameBits(*point->measurements[i], *want.measurements[i]);
            }
            ++points;
        }
    }
    // Two lines of 25 points give 50 points.
    EXPECT_EQ(points, 50);
}

} // namespace
} // namespace orvex
