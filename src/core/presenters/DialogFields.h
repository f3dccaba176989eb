#pragma once

#include <string>
#include <vector>

namespace orvex {

// The edit fields of a dialog as the dialog window shows them.
class DialogFields {
public:
    virtual ~DialogFields() = default;
    virtual std::string FieldText(int field) const = 0;
    virtual void SetFieldText(int field, const std::string& text) = 0;
    virtual void SetListItems(const std::vector<std::string>& /*items*/) {}
};

} // namespace orvex
