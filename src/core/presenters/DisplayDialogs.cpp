/*
 * Presenter logic for the two integer dialogs. IntegerFieldDialog moves text between the dialog's
 * fields and the int32 members each subclass lists in Values, where a field's index equals its
 * position in that list. Taking the values is all or nothing. The wave-window presenter steps its
 * start or end with the arrows. The profile presenter also rebuilds the list of gate times after
 * each step or accepted edit.
 */
#include "presenters/DisplayDialogs.h"

#include "gates/GateTimes.h"
#include "presenters/DialogValue.h"
#include "services/Messages.h"
#include "services/UiServices.h"

#include <cstdio>

namespace orvex {

bool IntegerFieldDialog::TakeValues(bool report) {
    std::vector<int32_t*> values = Values();
    // Values are collected first and written only after every field has parsed, so one bad field
    // leaves every member unchanged.
    std::vector<int32_t> taken;
    for (size_t f = 0; f < values.size(); ++f) {
        const std::optional<int32_t> v = ParseDialogInteger(fields_.FieldText(static_cast<int>(f)));
        if (!v) {
            if (report) {
                ui_.ShowMessage(text::kEnterInteger, text::kAppName, MessageButtons::Ok);
            }
            return false;
        }
        taken.push_back(*v);
    }
    for (size_t f = 0; f < values.size(); ++f) {
        *values[f] = taken[f];
    }
    return true;
}

void IntegerFieldDialog::ShowValues() {
    std::vector<int32_t*> values = Values();
    for (size_t f = 0; f < values.size(); ++f) {
        fields_.SetFieldText(static_cast<int>(f), std::to_string(*values[f]));
    }
}

void WaveWindowPresenter::OnUpDown(Field field, bool up) {
    // The arrows start from what the fields show; if a field is not an integer, the old values are
    // used and shown again, replacing the bad text.
    TakeValues(false);
    int32_t& v = field == TimeStart ? timeStart : timeEnd;
    // Steps stop at the int32 limits instead of wrapping around.
    if (up && v < INT32_MAX) {
        ++v;
    } else if (!up && v > INT32_MIN) {
        --v;
    }
    ShowValues();
}

void ProfileSettingsPresenter::Start() {
    ShowValues();
    RebuildList();
}

// A field that is not an integer is left alone here; OK refuses it.
void ProfileSettingsPresenter::OnFieldCommitted(Field field) {
    if (!TakeValues(false)) {
        return;
    }
    // A count of 1 or less is already stored by TakeValues; the message is shown and only the list
    // rebuild is skipped.
    if (field == GateCount && gateCount <= 1) {
        ui_.ShowMessage(text::kGateCountTooSmall, text::kAppName, MessageButtons::Ok);
        return;
    }
    RebuildList();
}

void ProfileSettingsPresenter::OnUpDown(Field field, bool up) {
    TakeValues(false);
    int32_t& v = field == GateStart ? gateStart : field == GateEnd ? gateEnd : gateCount;
    // The arrows never take the count below 2, or the start or end below 1.
    const int32_t floor = field == GateCount ? 2 : 1;
    if (up && v < INT32_MAX) {
        ++v;
    } else if (!up && v > floor) {
        --v;
    }
    ShowValues();
    RebuildList();
}

void ProfileSettingsPresenter::RebuildList() {
    gateTimes = GeometricGateTimes(gateStart, gateEnd, gateCount - 1, gateCount);
    std::vector<std::string> items;
    for (int32_t t : gateTimes) {
        // Each gate time becomes one list row; a time of 10 shows as "     10 us".
        items.push_back(GateListText(t));
    }
    fields_.SetListItems(items);
}

std::array<int32_t, 2> BoundWaveWindow(int32_t start, int32_t end, int32_t limit) {
    // The end is clamped first and the start then against the clamped end: start 50, end 20 and
    // limit 10 give {10, 10}.
    if (end < 0) {
        end = 0;
    }
    if (end > limit) {
        end = limit;
    }
    if (start < 0) {
        start = 0;
    }
    if (start > end) {
        start = end;
    }
    return {start, end};
}

std::string GateListText(int32_t time) {
    char text[32];
    // %7d right-aligns the number in seven characters, so the times line up in the list.
    std::snprintf(text, sizeof text, "%7d us", time);
    return text;
}

} // namespace orvex
