/*
 * Keeps the multi-channel dialog's three integer fields (gate start, gate end, gate count) and its
 * list of gate times in step. Each committed field or up/down step reads the fields back, and the
 * list is rebuilt from GeometricGateTimes. Stepping keeps start and end at 1 or more and the count
 * at 2 or more.
 */
#include "presenters/ProfileSettingsPresenter.h"

#include "gates/GateTimes.h"
#include "services/Messages.h"
#include "services/UiServices.h"

#include <cstdio>

namespace orvex {

void ProfileSettingsPresenter::Start() {
    ShowValues();
    RebuildList();
}

// A field that is not an integer is left alone here; OK refuses it.
void ProfileSettingsPresenter::OnFieldCommitted(Field field) {
    if (!TakeValues(false)) {
        return;
    }
    // A count of 1 or less is refused with a message, and the list keeps its previous times.
    if (field == GateCount && gateCount <= 1) {
        ui_.ShowMessage(text::kGateCountTooSmall, text::kAppName, MessageButtons::Ok);
        return;
    }
    RebuildList();
}

void ProfileSettingsPresenter::OnUpDown(Field field, bool up) {
    TakeValues(false);
    int32_t& v = field == GateStart ? gateStart : field == GateEnd ? gateEnd : gateCount;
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
    // Each returned time becomes one list line, formatted by GateListText.
    gateTimes = GeometricGateTimes(gateStart, gateEnd, gateCount - 1, gateCount);
    std::vector<std::string> items;
    for (int32_t t : gateTimes) {
        items.push_back(GateListText(t));
    }
    fields_.SetListItems(items);
}

std::string GateListText(int32_t time) {
    char text[32];
    // The width of 7 right-aligns the number, so 1000 shows as "   1000 us".
    std::snprintf(text, sizeof text, "%7d us", time);
    return text;
}

} // namespace orvex
