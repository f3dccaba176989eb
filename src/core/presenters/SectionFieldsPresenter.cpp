/*
 * Checks the loop field texts of the section export dialogs and turns them into section settings,
 * and supplies the texts the fields start with. The numbers are parsed before the integers, so a
 * field that is neither gets the number message.
 */
#include "presenters/SectionFieldsPresenter.h"

#include "presenters/DialogValue.h"
#include "services/Messages.h"
#include "services/UiServices.h"

namespace orvex {

SectionFieldTexts DefaultSectionFieldTexts() {
    const TypedSectionFields d;
    // Turns go through std::to_string and every other field through ShownDialogNumber; the spacing
    // text is always present, so the optional holds a value.
    return {ShownDialogNumber(d.transmitterSide), std::to_string(d.transmitterTurns),
            ShownDialogNumber(d.receiverSide),    std::to_string(d.receiverTurns),
            ShownDialogNumber(d.pointSpacing),    ShownDialogNumber(d.depthCoefficient)};
}

bool TakeSectionFields(const SectionFieldTexts& t, UiServices& ui, SectionSettings& s) {
    // Declared before parsing so that its default spacing can stand in for a missing spacing
    // field.
    TypedSectionFields typed;
    const auto txSide = ParseDialogNumber(t.transmitterSide);
    const auto rxSide = ParseDialogNumber(t.receiverSide);
    const auto depth = ParseDialogNumber(t.depthCoefficient);
    // With no spacing field, as in the advance dialog, the spacing is the TypedSectionFields
    // default of 5.0 and can never fail.
    const auto spacing =
        t.pointSpacing ? ParseDialogNumber(*t.pointSpacing) : std::optional(typed.pointSpacing);
    if (!txSide || !rxSide || !depth || !spacing) {
        ui.ShowMessage(text::kEnterNumber, text::kAppName, MessageButtons::Ok);
        return false;
    }
    const auto txTurns = ParseDialogInteger(t.transmitterTurns);
    const auto rxTurns = ParseDialogInteger(t.receiverTurns);
    if (!txTurns || !rxTurns) {
        ui.ShowMessage(text::kEnterInteger, text::kAppName, MessageButtons::Ok);
        return false;
    }
    // Only reached when every text parsed, so a refusal leaves the settings untouched.
    typed = {*txSide, *txTurns, *rxSide, *rxTurns, *spacing, *depth};
    ApplyTypedFields(typed, s);
    return true;
}

} // namespace orvex
