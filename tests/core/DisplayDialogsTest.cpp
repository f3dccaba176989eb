/*
 * Drives the two dialog presenters and their helper functions against fake windows. FakeFields
 * holds the field texts and list items the presenters write and read, and FakeUi collects any
 * message boxes. The view time presenter edits a start and an end time. The profile settings
 * presenter edits gate start, end and count, and rebuilds a gate time list from them. Each fixture
 * sets the presenter's public values and calls Start to fill the window. Tests then edit field
 * texts directly before calling OnFieldCommitted, OnUpDown or Accept, and check the stored values,
 * field texts, list rebuilds and messages.
 */
#include "presenters/ProfileSettingsPresenter.h"
#include "presenters/WaveWindowPresenter.h"

#include "FakeUi.h"
#include "presenters/DialogValue.h"

#include <array>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvex {
namespace {

using test::FakeUi;

// The dialog window as the user sees it: field texts and the gate list.
class FakeFields : public DialogFields {
public:
    // Field texts keyed by the presenter's field number; a field that was never written reads back
    // as an empty string.
    std::map<int, std::string> texts;
    std::vector<std::string> list;
    // Counts SetListItems calls, so a test can tell a rebuild from an unchanged list even when the
    // rebuilt items come out the same.
    int listBuilds = 0;

    std::string FieldText(int field) const override {
        const auto it = texts.find(field);
        return it == texts.end() ? std::string() : it->second;
    }
    void SetFieldText(int field, const std::string& text) override { texts[field] = text; }
    void SetListItems(const std::vector<std::string>& items) override {
        list = items;
        ++listBuilds;
    }
};

// The streamed front() is evaluated only when the check fails, which is exactly when messages is
// non-empty.
void ExpectNoMessages(const FakeUi& ui) {
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
}

// Requires exactly one message, shown as an OK-only box with the fixed caption; the ASSERT stops
// the test before an empty list is indexed.
void ExpectOneMessage(const FakeUi& ui, const std::string& text) {
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, text);
    EXPECT_EQ(ui.messages[0].caption, "Orvex");
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::Ok);
}

class ViewTimeDialogTest : public ::testing::Test {
protected:
    // Both times are set before Start, so the fields begin as 100 and 10000.
    ViewTimeDialogTest() {
        dialog.timeStart = 100;
        dialog.timeEnd = 10000;
        dialog.Start();
    }

    FakeUi ui;
    FakeFields fields;
    WaveWindowPresenter dialog{ui, fields};
};

TEST_F(ViewTimeDialogTest, StartShowsTheWindow) {
    EXPECT_EQ(fields.texts, (std::map<int, std::string>{{WaveWindowPresenter::TimeStart, "100"},
                                                        {WaveWindowPresenter::TimeEnd, "10000"}}));
    EXPECT_EQ(fields.listBuilds, 0);
}

// The step starts from the text typed in the field, not the stored value, and goes below zero
// freely. At the int32 ends the value stays put, so 2147483647 up and -2147483648 down are
// unchanged.
TEST_F(ViewTimeDialogTest, ArrowsStepTheTypedValueWithoutLimitAtZero) {
    struct Case {
        WaveWindowPresenter::Field field;
        const char* typed;
        bool up;
        int32_t value;
    };
    const Case cases[] = {
        {WaveWindowPresenter::TimeStart, "250", true, 251},
        {WaveWindowPresenter::TimeStart, "250", false, 249},
        {WaveWindowPresenter::TimeStart, "0", false, -1},
        {WaveWindowPresenter::TimeStart, "-5", false, -6},
        {WaveWindowPresenter::TimeEnd, "0", false, -1},
        {WaveWindowPresenter::TimeEnd, "-1", true, 0},
        {WaveWindowPresenter::TimeEnd, "2147483647", true, 2147483647},
        {WaveWindowPresenter::TimeStart, "-2147483648", false, -2147483648},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.up ? " up" : " down"));
        dialog.timeStart = 100;
        dialog.timeEnd = 10000;
        // Each case restarts from 100 and 10000, so only the stepped field can change; the other
        // must keep its start value.
        dialog.Start();
        fields.texts[c.field] = c.typed;
        dialog.OnUpDown(c.field, c.up);
        const int32_t other =
            c.field == WaveWindowPresenter::TimeStart ? dialog.timeEnd : dialog.timeStart;
        EXPECT_EQ(c.field == WaveWindowPresenter::TimeStart ? dialog.timeStart : dialog.timeEnd,
                  c.value);
        EXPECT_EQ(other, c.field == WaveWindowPresenter::TimeStart ? 10000 : 100);
        // The stepped value is written back to the field as plain decimal text.
        EXPECT_EQ(fields.texts[c.field], std::to_string(c.value));
    }
    ExpectNoMessages(ui);
}

// Blanks around a number are allowed, so " 400 " gives 400. If any field is bad, Accept returns
// false, shows one message and takes neither value.
TEST_F(ViewTimeDialogTest, OkTakesIntegersAndRefusesAnythingElse) {
    fields.texts[WaveWindowPresenter::TimeStart] = "-50";
    fields.texts[WaveWindowPresenter::TimeEnd] = " 400 ";
    EXPECT_TRUE(dialog.Accept());
    EXPECT_EQ(dialog.timeStart, -50);
    EXPECT_EQ(dialog.timeEnd, 400);
    ExpectNoMessages(ui);

    // "4OO" holds letters, "12.5" is not an integer and "99999999999" is beyond int32, so each
    // fails just like empty text.
    for (const char* bad : {"abc", "", "12.5", "4OO", "99999999999"}) {
        SCOPED_TRACE(bad);
        ui.messages.clear();
        fields.texts[WaveWindowPresenter::TimeStart] = "7"; // a good field is not taken either
        fields.texts[WaveWindowPresenter::TimeEnd] = bad;
        EXPECT_FALSE(dialog.Accept());
        ExpectOneMessage(ui, "Enter an integer.");
        // The values are still those from the earlier good Accept, so a failed Accept changed
        // nothing.
        EXPECT_EQ(dialog.timeStart, -50);
        EXPECT_EQ(dialog.timeEnd, 400);
    }
}

class MultiSegDialogTest : public ::testing::Test {
protected:
    MultiSegDialogTest() { dialog.Start(); }

    // Types into a field and commits it.
    void Type(ProfileSettingsPresenter::Field field, const std::string& text) {
        // The text is set before the commit because OnFieldCommitted reads the field from the
        // window.
        fields.texts[field] = text;
        dialog.OnFieldCommitted(field);
    }

    FakeUi ui;
    FakeFields fields;
    ProfileSettingsPresenter dialog{ui, fields}; // starts from 10, 1000 and 10
};

TEST_F(MultiSegDialogTest, StartShowsTheValuesAndTheGateList) {
    EXPECT_EQ(fields.texts,
              (std::map<int, std::string>{{ProfileSettingsPresenter::GateStart, "10"},
                                          {ProfileSettingsPresenter::GateEnd, "1000"},
                                          {ProfileSettingsPresenter::GateCount, "10"}}));
    // The list is geometric from 10 to 1000 over ten entries, with ratio 100^(1/9) ≈ 1.668. So
    // 16.68 is shown as 16 and 27.8 as 27, and each entry is padded to seven characters and
    // followed by " us".
    EXPECT_EQ(fields.list,
              (std::vector<std::string>{"     10 us", "     16 us", "     27 us", "     46 us",
                                        "     77 us", "    129 us", "    215 us", "    359 us",
                                        "    599 us", "   1000 us"}));
    EXPECT_EQ(dialog.gateTimes,
              (std::vector<int32_t>{10, 16, 27, 46, 77, 129, 215, 359, 599, 1000}));
    ExpectNoMessages(ui);
}

// A commit with an integer takes the value and rebuilds the list from the three stored values.
TEST_F(MultiSegDialogTest, EditingAFieldRebuildsTheList) {
    Type(ProfileSettingsPresenter::GateEnd, "10000");
    EXPECT_EQ(dialog.gateEnd, 10000);
    ASSERT_EQ(fields.list.size(), 10u);
    // With the end at 10000 the ratio is 1000^(1/9) ≈ 2.154, so the fourth entry is 10 × 2.154^3 =
    // 100.
    EXPECT_EQ(fields.list[3], "    100 us");
    EXPECT_EQ(fields.list.back(), "  10000 us");

    Type(ProfileSettingsPresenter::GateStart, "20");
    EXPECT_EQ(dialog.gateStart, 20);
    ASSERT_EQ(fields.list.size(), 10u);
    EXPECT_EQ(fields.list.front(), "     20 us");

    Type(ProfileSettingsPresenter::GateStart, "10");
    Type(ProfileSettingsPresenter::GateEnd, "1000");
    // Thirty entries from 10 to 1000 give a ratio of 100^(1/29) ≈ 1.172, so the second entry is
    // 11.72, shown as 11.
    Type(ProfileSettingsPresenter::GateCount, "30");
    EXPECT_EQ(dialog.gateCount, 30);
    ASSERT_EQ(fields.list.size(), 30u);
    EXPECT_EQ(fields.list[1], "     11 us");
    EXPECT_EQ(fields.list.back(), "   1000 us");

    // A count of two leaves only the two ends.
    Type(ProfileSettingsPresenter::GateCount, "2");
    EXPECT_EQ(fields.list, (std::vector<std::string>{"     10 us", "   1000 us"}));
    ExpectNoMessages(ui);
}

// A count below two is stored, but only a message is shown. The list is not rebuilt, so listBuilds
// and the items stay as they were.
TEST_F(MultiSegDialogTest, CountBelowTwoIsReportedAndKeepsTheList) {
    for (const char* typed : {"1", "0", "-3"}) {
        SCOPED_TRACE(typed);
        ui.messages.clear();
        const std::vector<std::string> before = fields.list;
        const int builds = fields.listBuilds;
        Type(ProfileSettingsPresenter::GateCount, typed);
        // The message text is compared exactly as the presenter shows it.
        ExpectOneMessage(ui, "时间段必须大于2");
        EXPECT_EQ(fields.listBuilds, builds);
        EXPECT_EQ(fields.list, before);
        EXPECT_EQ(dialog.gateCount, std::stoi(typed)); // taken all the same
    }
    // OK still accepts it.
    ui.messages.clear();
    // Accept does not apply the count limit: the last typed -3 is accepted without a message.
    EXPECT_TRUE(dialog.Accept());
    EXPECT_EQ(dialog.gateCount, -3);
    ExpectNoMessages(ui);
}

// While typing, text that does not parse is ignored silently. There is no message and no rebuild,
// and all three values keep their start values.
TEST_F(MultiSegDialogTest, TextThatIsNotYetAnIntegerIsLeftAloneWhileTyping) {
    for (const char* typed : {"", "-", "12a", "abc"}) {
        for (auto field : {ProfileSettingsPresenter::GateStart, ProfileSettingsPresenter::GateEnd,
                           ProfileSettingsPresenter::GateCount}) {
            SCOPED_TRACE(std::string(typed) + " in field " + std::to_string(field));
            const int builds = fields.listBuilds;
            Type(field, typed);
            EXPECT_EQ(fields.listBuilds, builds);
            EXPECT_EQ(dialog.gateStart, 10);
            EXPECT_EQ(dialog.gateEnd, 1000);
            EXPECT_EQ(dialog.gateCount, 10);
            // Puts the field back to the text of its kept value, so the window matches the values
            // before the next case.
            fields.texts[field] = field == ProfileSettingsPresenter::GateStart ? "10"
                                  : field == ProfileSettingsPresenter::GateEnd ? "1000"
                                                                               : "10";
        }
    }
    ExpectNoMessages(ui);
    EXPECT_EQ(fields.list.size(), 10u);
}

// Accept parses all three fields before storing any. A good start of 50 is therefore not taken
// while the count reads "abc".
TEST_F(MultiSegDialogTest, OkRefusesANonIntegerAndKeepsTheValues) {
    fields.texts[ProfileSettingsPresenter::GateStart] = "50";
    fields.texts[ProfileSettingsPresenter::GateCount] = "abc";
    EXPECT_FALSE(dialog.Accept());
    ExpectOneMessage(ui, "Enter an integer.");
    EXPECT_EQ(dialog.gateStart, 10);
    EXPECT_EQ(dialog.gateEnd, 1000);
    EXPECT_EQ(dialog.gateCount, 10);

    ui.messages.clear();
    fields.texts[ProfileSettingsPresenter::GateCount] = "12";
    // Once the count parses, all fields are taken together, the start of 50 included.
    EXPECT_TRUE(dialog.Accept());
    EXPECT_EQ(dialog.gateStart, 50);
    EXPECT_EQ(dialog.gateCount, 12);
    ExpectNoMessages(ui);
}

// Down arrows stop at a floor: 1 for start and end, and 2 for count. A typed value already at or
// under its floor is kept, so start 0 stays 0 and count 1 stays 1. Up at int32 max stays put.
TEST_F(MultiSegDialogTest, ArrowsStepWithinTheirLimitsAndRebuildTheList) {
    struct Case {
        ProfileSettingsPresenter::Field field;
        const char* typed;
        bool up;
        int32_t value;
    };
    const Case cases[] = {
        {ProfileSettingsPresenter::GateStart, "10", true, 11},
        {ProfileSettingsPresenter::GateStart, "2", false, 1},
        {ProfileSettingsPresenter::GateStart, "1", false, 1},
        {ProfileSettingsPresenter::GateStart, "0", false, 0},
        {ProfileSettingsPresenter::GateEnd, "1000", false, 999},
        {ProfileSettingsPresenter::GateEnd, "2", false, 1},
        {ProfileSettingsPresenter::GateEnd, "1", false, 1},
        {ProfileSettingsPresenter::GateCount, "10", true, 11},
        {ProfileSettingsPresenter::GateCount, "40", false, 39},
        {ProfileSettingsPresenter::GateCount, "3", false, 2},
        {ProfileSettingsPresenter::GateCount, "2", false, 2},
        {ProfileSettingsPresenter::GateCount, "1", false, 1},
        {ProfileSettingsPresenter::GateCount, "2147483647", true, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.up ? " up" : " down") + " in field " +
                     std::to_string(c.field));
        dialog.gateStart = 10;
        dialog.gateEnd = 1000;
        dialog.gateCount = 10;
        // Start resets the three fields and the list before each case, so the build count read
        // next isolates the arrow press.
        dialog.Start();
        fields.texts[c.field] = c.typed; // the typed text is taken before the step
        const int builds = fields.listBuilds;
        dialog.OnUpDown(c.field, c.up);
        const int32_t value = c.field == ProfileSettingsPresenter::GateStart ? dialog.gateStart
                              : c.field == ProfileSettingsPresenter::GateEnd ? dialog.gateEnd
                                                                             : dialog.gateCount;
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(fields.texts[c.field], std::to_string(c.value));
        // Every arrow press rebuilds the list exactly once, even when the value did not change.
        EXPECT_EQ(fields.listBuilds, builds + 1);
        EXPECT_EQ(fields.list.size(), dialog.gateTimes.size());
    }
    ExpectNoMessages(ui);

    // Stepping the count from 10 to 11 keeps 1000 as the last entry.
    dialog.gateCount = 10;
    dialog.Start();
    dialog.OnUpDown(ProfileSettingsPresenter::GateCount, true);
    EXPECT_EQ(fields.list.size(), 11u);
    EXPECT_EQ(fields.list.back(), "   1000 us");
}

// A gate start of zero or below gives no gate times, so the list is set empty rather than left
// with its earlier ten items.
TEST_F(MultiSegDialogTest, GateStartOfZeroGivesAnEmptyList) {
    Type(ProfileSettingsPresenter::GateStart, "0");
    EXPECT_EQ(dialog.gateStart, 0);
    EXPECT_TRUE(fields.list.empty());
    EXPECT_TRUE(dialog.gateTimes.empty());
    Type(ProfileSettingsPresenter::GateStart, "-10");
    EXPECT_TRUE(fields.list.empty());
}

// Times are right-aligned in at least seven characters and followed by " us"; a wider number such
// as 12345678 is written in full.
TEST(GateListText, RightAlignsTheTimeInSevenCharacters) {
    EXPECT_EQ(GateListText(10), "     10 us");
    EXPECT_EQ(GateListText(0), "      0 us");
    EXPECT_EQ(GateListText(-5), "     -5 us");
    EXPECT_EQ(GateListText(1234567), "1234567 us");
    EXPECT_EQ(GateListText(12345678), "12345678 us");
}

// The end is clamped into 0..limit first, and the start then into 0..end. So 3000..2000 gives
// 2000..2000, and 100..-5 gives 0..0.
TEST(BoundWaveWindow, EndWithinZeroAndTheLimitStartWithinZeroAndTheEnd) {
    struct Case {
        int32_t start, end, limit;
        int32_t wantStart, wantEnd;
    };
    const Case cases[] = {
        {100, 2000, 20000, 100, 2000},       // inside: unchanged
        {3000, 2000, 20000, 2000, 2000},     // start after the end
        {-50, 400, 20000, 0, 400},           // negative start
        {100, 50000, 20000, 100, 20000},     // end above the limit
        {30000, 50000, 20000, 20000, 20000}, // both above
        {100, -5, 20000, 0, 0},              // negative end
        {-50, -5, 20000, 0, 0},
        {0, 20000, 20000, 0, 20000}, // the limits themselves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        EXPECT_EQ(BoundWaveWindow(c.start, c.end, c.limit),
                  (std::array<int32_t, 2>{c.wantStart, c.wantEnd}));
    }
}

// Accepts optional blanks around one optional sign and decimal digits, and leading zeros are fine.
// Anything outside int32, a second sign, inner blanks, decimals, exponents or hex prefixes gives
// nullopt.
TEST(ParseDialogInteger, OptionalBlanksSignAndDigitsWithinInt32) {
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"42", 42},
        {" 42 ", 42},
        {"\t42", 42},
        {"-7", -7},
        {"+7", 7},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"1-", std::nullopt},
        {"1 2", std::nullopt},
        {"12a", std::nullopt},
        {"abc", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        EXPECT_EQ(ParseDialogInteger(text), want);
    }
}

// Parses a decimal double, which may have blanks around it, a leading point or an exponent.
// Leftover text, out-of-range values such as 1e999, inf and nan all give nullopt.
TEST(ParseDialogNumber, FiniteNumbersOnly) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1.5", 1.5},
        {" -2e3 ", -2000.0},
        {".5", 0.5},
        {"42", 42.0},
        {"+3.25", 3.25},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"abc", std::nullopt},
        {"1.5x", std::nullopt},
        {"1.5 2", std::nullopt},
        {"1e999", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"-", std::nullopt},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        EXPECT_EQ(ParseDialogNumber(text), want);
    }
}

} // namespace
} // namespace orvex
