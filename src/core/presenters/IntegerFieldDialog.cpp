/*
 * Moves integer text between the dialog's fields and the values a subclass exposes through
 * Values(), field f to value f. Every field is parsed before any value is written.
 */
#include "presenters/IntegerFieldDialog.h"

#include "presenters/DialogValue.h"
#include "services/Messages.h"
#include "services/UiServices.h"

namespace orvex {

bool IntegerFieldDialog::TakeValues(bool report) {
    std::vector<int32_t*> values = Values();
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
    // This loop starts only once every field has parsed, so one bad field leaves all the values as
    // they were.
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

} // namespace orvex
