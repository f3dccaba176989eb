/*
 * Tests how the settings file "xinfo.inf" is read and written. The file holds eleven 32-bit
 * integers at offsets 0 to 40, then a path stored as GBK, then one zero byte. Distinct() and
 * DistinctHeader() describe the same settings, as fields and as file bytes, so each test can
 * compare a file against both. The first group covers defaults, the exact layout, unchecked
 * values, short and oversized files, and failing saves. The second group covers how
 * UserConfigFolder and ChooseSettingsFolder pick the folder, including the one-time copy of a file
 * from the start folder.
 */
#include "formats/AppSettings.h"

#include "Bytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvex {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Eleven distinct values, so that any two fields swapped show.
AppSettings Distinct() {
    AppSettings s;
    // The assignments follow file order: reserved0 sits at offset 0, waveTimeLimit at 12,
    // waveTimeStart at 24 and gateCount at 40. The member-pointer table in
    // ShortFileGivesItsFieldsAndTheDefaultsForTheRest depends on the same order.
    s.reserved0 = 11;
    s.reserved4 = -2;
    s.reserved8 = 33;
    s.waveTimeLimit = 250000;
    s.reserved16 = 555;
    s.reserved20 = 66;
    s.waveTimeStart = 70;
    s.waveTimeEnd = 8800;
    s.gateStart = 900;
    s.gateEnd = 12000;
    s.gateCount = 31;
    return s;
}

// The integers of Distinct() at offsets 0 to 40.
Bytes DistinctHeader() {
    Bytes b;
    // Each i32 appends four bytes, so the header is 11 x 4 = 44 bytes, and its last integer starts
    // at offset 40.
    b.i32(11).i32(-2).i32(33).i32(250000).i32(555).i32(66);
    b.i32(70).i32(8800).i32(900).i32(12000).i32(31);
    return b;
}

// A missing file gives a default-constructed AppSettings.
TEST(AppSettings, MissingFileGivesTheDefaults) {
    TempDir dir;
    const AppSettings s = LoadSettings(dir.path());
    EXPECT_EQ(s.waveTimeStart, 100);
    EXPECT_EQ(s.waveTimeEnd, 10000);
    EXPECT_EQ(s.waveTimeLimit, 100000);
    EXPECT_EQ(s.gateStart, 1000);
    EXPECT_EQ(s.gateEnd, 10000);
    EXPECT_EQ(s.gateCount, 24);
    EXPECT_EQ(s.reserved0, 10);
    EXPECT_EQ(s.reserved4, 0);
    EXPECT_EQ(s.reserved8, 10);
    EXPECT_EQ(s.reserved16, 500);
    EXPECT_EQ(s.reserved20, 0);
    EXPECT_EQ(ReadSurferPath(dir.path()), "");
    // Neither LoadSettings nor ReadSurferPath creates a file when none exists: the folder stays
    // empty.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The name is passed through the lambda at the instantiation and becomes the test's suffix, such
// as ".../Chinese".
struct PathCase {
    std::string name;
    std::string path;            // as the program holds it (UTF-8)
    std::vector<uint8_t> stored; // as the file holds it (GBK)
};

class SaveSettingsLayout : public testing::TestWithParam<PathCase> {};

TEST_P(SaveSettingsLayout, WritesTheIntegersThenThePathAndOneZero) {
    const PathCase& c = GetParam();
    TempDir dir;
    // A longer file from before is replaced, not overwritten in part.
    WriteBytes(dir / "xinfo.inf", std::vector<uint8_t>(300, 0xEE));

    ASSERT_TRUE(SaveSettings(dir.path(), Distinct(), c.path));

    const Bytes expected = DistinctHeader().raw(c.stored).u8(0);
    const std::vector<uint8_t> written = ReadBytes(dir / "xinfo.inf");
    // 45 is the 44 integer bytes plus the zero byte. The Ascii case stores 20 path bytes, so its
    // file is 65 bytes long.
    EXPECT_EQ(written.size(), 45 + c.stored.size());
    EXPECT_EQ(written, expected.data);
    // Reading the file back gives the same fields, and the path comes back as UTF-8 from its GBK
    // bytes.
    EXPECT_EQ(LoadSettings(dir.path()), Distinct());
    EXPECT_EQ(ReadSurferPath(dir.path()), c.path);
}

std::vector<uint8_t> Ascii(const std::string& s) {
    // Each char becomes one byte, so for ASCII text the held form and the stored form are the same
    // bytes.
    return {s.begin(), s.end()};
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SaveSettingsLayout,
    testing::Values(PathCase{"Empty", "", {}},
                    PathCase{"Ascii", "/opt/surfer/Scripter", Ascii("/opt/surfer/Scripter")},
                    // 地 = B5 D8, 质 = D6 CA in GBK.
                    PathCase{"Chinese", "/opt/地质/Surfer",
                             [] {
                                 Bytes b;
                                 // "/opt/" (5 bytes), then four GBK bytes, then "/Surfer" (7
                                 // bytes) make 16 stored bytes. The same path held as UTF-8 is 18
                                 // bytes, because each of the two characters takes 3 bytes there.
                                 b.text("/opt/").u8(0xB5).u8(0xD8).u8(0xD6).u8(0xCA);
                                 b.text("/Surfer");
                                 return b.data;
                             }()}),
    [](const auto& info) { return info.param.name; });

TEST(AppSettings, FileValuesAreTakenAsTheyAre) {
    TempDir dir;
    // The end of the window before its start, a negative gate count: no checks on reading.
    Bytes b;
    // By offset, -4 lands in waveTimeLimit (offset 12), 5000 and 200 in waveTimeStart and
    // waveTimeEnd (offsets 24 and 28), and -1 in gateCount (offset 40).
    b.i32(1).i32(2).i32(3).i32(-4).i32(5).i32(6).i32(5000).i32(200).i32(3000).i32(100).i32(-1);
    b.u8(0);
    WriteBytes(dir / "xinfo.inf", b.data);

    const AppSettings s = LoadSettings(dir.path());
    EXPECT_EQ(s.waveTimeStart, 5000);
    EXPECT_EQ(s.waveTimeEnd, 200);
    EXPECT_EQ(s.waveTimeLimit, -4);
    EXPECT_EQ(s.gateStart, 3000);
    EXPECT_EQ(s.gateEnd, 100);
    EXPECT_EQ(s.gateCount, -1);
    EXPECT_EQ(s.reserved0, 1);
    EXPECT_EQ(s.reserved4, 2);
    EXPECT_EQ(s.reserved8, 3);
    EXPECT_EQ(s.reserved16, 5);
    EXPECT_EQ(s.reserved20, 6);
}

TEST(AppSettings, ShortFileGivesItsFieldsAndTheDefaultsForTheRest) {
    const AppSettings defaults;
    const AppSettings all = Distinct();
    const struct {
        size_t bytes;
        int fields;
    } cases[] = {{0, 0}, {3, 0}, {20, 5}, {22, 5}, {40, 10}, {44, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        TempDir dir;
        std::vector<uint8_t> bytes = DistinctHeader().data;
        bytes.resize(c.bytes);
        WriteBytes(dir / "xinfo.inf", bytes);

        const AppSettings s = LoadSettings(dir.path());
        // The fields are listed in file order, so fields[f] is the integer at offset 4 f.
        const int32_t AppSettings::*fields[] = {
            &AppSettings::reserved0,     &AppSettings::reserved4,   &AppSettings::reserved8,
            &AppSettings::waveTimeLimit, &AppSettings::reserved16,  &AppSettings::reserved20,
            &AppSettings::waveTimeStart, &AppSettings::waveTimeEnd, &AppSettings::gateStart,
            &AppSettings::gateEnd,       &AppSettings::gateCount};
        for (int f = 0; f < 11; ++f) {
            // Fields below c.fields must hold Distinct() values read from the file; the rest must
            // equal a default-constructed AppSettings.
            EXPECT_EQ(s.*fields[f], (f < c.fields ? all : defaults).*fields[f]) << "field " << f;
        }
        // When the file ends at or before the end of the integers, there is no path.
        EXPECT_EQ(ReadSurferPath(dir.path()), "");
    }
}

TEST(AppSettings, SurferPathReadsUpToItsZeroByte) {
    // 5 + 186 + 9 characters make 200.
    const std::string path200 = "/opt/" + std::string(186, 'x') + "/Scripter";
    ASSERT_EQ(path200.size(), 200u);
    const std::string path20 = "/opt/Surfer/Scripter";
    ASSERT_EQ(path20.size(), 20u);

    TempDir dir;
    // A path longer than the 128 bytes the instrument's own reader takes comes back whole.
    WriteBytes(dir / "xinfo.inf", DistinctHeader().text(path200).u8(0).data);
    EXPECT_EQ(ReadSurferPath(dir.path()), path200);
    // A long path does not disturb the integers in front of it.
    EXPECT_EQ(LoadSettings(dir.path()), Distinct());

    // Whatever follows the zero byte is not part of the path.
    WriteBytes(dir / "xinfo.inf", DistinctHeader().text(path20).u8(0).text("old tail").data);
    EXPECT_EQ(ReadSurferPath(dir.path()), path20);

    ASSERT_TRUE(SaveSettings(dir.path(), Distinct(), path20));
    // 44 + 20 + 1 = 65: the save writes up to the path's zero byte, and "old tail" is gone.
    EXPECT_EQ(ReadBytes(dir / "xinfo.inf").size(), 65u);
}

TEST(AppSettings, OversizedFileStillGivesItsIntegersAndPath) {
    TempDir dir;
    Bytes b = DistinctHeader().text("/opt/surfer").u8(0);
    // The file is padded with 0x41 bytes up to 200000. Reading stops at the path's zero byte, so
    // the padding changes nothing.
    b.data.resize(200000, 0x41);
    WriteBytes(dir / "xinfo.inf", b.data);
    EXPECT_EQ(LoadSettings(dir.path()), Distinct());
    EXPECT_EQ(ReadSurferPath(dir.path()), "/opt/surfer");
}

TEST(AppSettings, UnwritableFolderMakesTheSaveFail) {
    TempDir dir;
    // Saving into a folder that does not exist fails, and the folder is not created on the way.
    EXPECT_FALSE(SaveSettings(dir / "missing", Distinct(), "/opt/surfer"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    // Where the settings file should be there is a folder.
    std::filesystem::create_directory(dir / "xinfo.inf");
    // A directory in the file's place makes the save fail, and the directory is left in place.
    // Loading then gives the defaults.
    EXPECT_FALSE(SaveSettings(dir.path(), Distinct(), "/opt/surfer"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "xinfo.inf"));
    EXPECT_EQ(LoadSettings(dir.path()), AppSettings{});
}

// An absolute, non-empty XDG value is used with "orvex" appended. Otherwise an absolute home gives
// "home/.config/orvex". With no absolute home at all, the result is an empty path.
TEST(SettingsFolder, TheUsersConfigurationFolder) {
    struct Case {
        const char *xdg, *home, *expected;
    } cases[] = {
        {"/x/config", "/home/u", "/x/config/orvex"},
        {nullptr, "/home/u", "/home/u/.config/orvex"},
        {"", "/home/u", "/home/u/.config/orvex"},
        {"relative/config", "/home/u", "/home/u/.config/orvex"}, // not absolute: ignored
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(UserConfigFolder(c.xdg, c.home), std::filesystem::path(c.expected));
    }
}

// A file left where the program was started is taken over once, byte for byte; afterwards the
// configuration folder's own file counts, whatever the old one holds.
TEST(SettingsFolder, AnOldFileIsTakenOverOnce) {
    TempDir dir;
    const auto config = dir / "config" / "orvex";
    const auto start = dir / "start";
    std::filesystem::create_directories(start);
    const Bytes old = DistinctHeader().text("/opt/surfer").u8(0).text("tail");
    WriteBytes(start / "xinfo.inf", old.data);

    // The configuration folder has no file yet, so the start folder's file is copied there, and
    // the configuration folder is returned.
    EXPECT_EQ(ChooseSettingsFolder(config, start), config);
    // The copy is byte for byte, including "tail" after the path's zero byte.
    EXPECT_EQ(ReadBytes(config / "xinfo.inf"), old.data);
    EXPECT_EQ(LoadSettings(config), Distinct());
    EXPECT_EQ(ReadSurferPath(config), "/opt/surfer");

    // The start file changes after the takeover. The second choice must not copy it again, so the
    // defaults saved in the configuration folder remain.
    WriteBytes(start / "xinfo.inf", DistinctHeader().i32(1).data);
    ASSERT_TRUE(SaveSettings(config, AppSettings{}, ""));
    EXPECT_EQ(ChooseSettingsFolder(config, start), config);
    EXPECT_EQ(LoadSettings(config), AppSettings{});
}

TEST(SettingsFolder, WithoutAnyFileTheConfigurationFolderIsMade) {
    TempDir dir;
    const auto config = dir / "a" / "b" / "orvex";
    // With no file in either place, the configuration folder is created along with its parents a
    // and b, but no settings file is written.
    EXPECT_EQ(ChooseSettingsFolder(config, dir / "start"), config);
    EXPECT_TRUE(std::filesystem::is_directory(config));
    EXPECT_FALSE(std::filesystem::exists(config / "xinfo.inf"));
}

// Where the configuration folder cannot be, the old place keeps serving, its file untouched.
TEST(SettingsFolder, AnUnusableConfigurationFolderLeavesTheStartFolder) {
    TempDir dir;
    const auto start = dir / "start";
    std::filesystem::create_directories(start);
    WriteBytes(start / "xinfo.inf", DistinctHeader().data);
    WriteBytes(dir / "file", {1});
    // A folder cannot be made under a regular file, so the start folder is returned.
    EXPECT_EQ(ChooseSettingsFolder(dir / "file" / "orvex", start), start); // under a file
    // An empty path, as UserConfigFolder gives when there is no usable home, also leaves the start
    // folder in use.
    EXPECT_EQ(ChooseSettingsFolder({}, start), start);                     // no home at all
    EXPECT_EQ(LoadSettings(start), Distinct());
}

} // namespace
} // namespace orvex
