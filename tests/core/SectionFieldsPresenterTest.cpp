// The loop fields of the section export dialogs: what the texts become, and what is refused.
#include "presenters/SectionFieldsPresenter.h"

#include "FakeUi.h"

#include <gtest/gtest.h>

namespace orvex {
namespace {

using test::FakeUi;

TEST(SectionFields, StartAtTheDefaultsAndBecomeTheSettingsInSinglePrecision) {
    const SectionFieldTexts start = DefaultSectionFieldTexts();
    EXPECT_EQ(start.transmitterSide, "1");
    EXPECT_EQ(start.transmitterTurns, "4");
    EXPECT_EQ(start.receiverSide, "1");
    EXPECT_EQ(start.receiverTurns, "40");
    EXPECT_EQ(start.pointSpacing, "5");
    EXPECT_EQ(start.depthCoefficient, "2");

    FakeUi ui;
    SectionSettings s;
    // The six texts are transmitter side and turns, receiver side and turns, spacing and depth
    // coefficient. Sides are read as float and squared in float, so 0.3 gives 0.3f * 0.3f, while
    // 2.5 squares exactly to 6.25.
    ASSERT_TRUE(TakeSectionFields({"0.3", "7", "2.5", "30", "0.1", "0.0632"}, ui, s));
    EXPECT_EQ(s.transmitterArea, static_cast<double>(0.3f * 0.3f));
    EXPECT_EQ(s.transmitterTurns, 7);
    EXPECT_EQ(s.receiverArea, 6.25);
    EXPECT_EQ(s.receiverTurns, 30);
    EXPECT_EQ(s.pointSpacing, static_cast<double>(0.1f));
    EXPECT_EQ(s.depthCoefficient, static_cast<double>(0.0632f));
    // The advance dialog has no spacing field: the spacing it starts from is used.
    ASSERT_TRUE(TakeSectionFields({"1", "4", "1", "40", std::nullopt, "2"}, ui, s));
    EXPECT_EQ(s.pointSpacing, 5.0);
    EXPECT_TRUE(ui.messages.empty());
}

TEST(SectionFields, AFieldThatIsNotANumberIsRefusedAndChangesNothing) {
    const struct {
        SectionFieldTexts texts;
        const char* message;
    } cases[] = {
        {{"wide", "4", "1", "40", "5", "2"}, "Enter a number."},
        {{"1", "4", "1", "40", "", "2"}, "Enter a number."},
        {{"1", "4", "1", "40", "5", "2x"}, "Enter a number."},
        {{"1", "4.5", "1", "40", "5", "2"}, "Enter an integer."},
        {{"1", "4", "1", "", "5", "2"}, "Enter an integer."},
    };
    for (const auto& c : cases) {
        FakeUi ui;
        SectionSettings s;
        // Turns preset to 99 must survive even where the transmitter turns text is a valid "4", so
        // a refusal stores nothing from the valid fields either; the turns fields ask for an
        // integer, the others for a number.
        s.transmitterTurns = 99;
        EXPECT_FALSE(TakeSectionFields(c.texts, ui, s));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, c.message);
        EXPECT_EQ(ui.messages[0].caption, "Orvex");
        EXPECT_EQ(s.transmitterTurns, 99);
    }
}

} // namespace
} // namespace orvex
