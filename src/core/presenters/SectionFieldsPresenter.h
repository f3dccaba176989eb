#pragma once

#include "sections/SectionComputation.h"

#include <optional>
#include <string>

namespace orvex {

class UiServices;

// The texts of the loop fields of the section export dialogs; no spacing field in the advance
// dialog.
struct SectionFieldTexts {
    std::string transmitterSide, transmitterTurns, receiverSide, receiverTurns;
    std::optional<std::string> pointSpacing;
    std::string depthCoefficient;
};

// The texts as the fields start: the values the dialogs and the command line start from.
SectionFieldTexts DefaultSectionFieldTexts();

// The typed values into `settings`. A field that is not a number is refused with "Enter a
// number." or "Enter an integer." and false, and the settings stay as they were.
bool TakeSectionFields(const SectionFieldTexts& texts, UiServices& ui, SectionSettings& settings);

} // namespace orvex
