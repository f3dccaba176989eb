#pragma once

#include "dialogs/SectionFields.h"
#include "presenters/PreprocessPresenter.h"

#include <QDialog>
#include <array>
#include <filesystem>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace orvex {

class UiServices;

// "反演": the section file, the rock behind the loop, the layers, the tie between neighbouring
// points (or each point alone), the colour limits of the section, the loops, and whether the
// section lies along the line or in the advance fan of the directions checked. The choices
// are checked by the core; the last accepted ones are kept in the program's settings.
class InversionDialog : public QDialog {
    Q_OBJECT
public:
    InversionDialog(UiServices& ui, const std::string& dataFile, const InversionChoices& start,
                    QWidget* parent = nullptr);
    const InversionRequest& request() const { return request_; }
    void accept() override;

    QComboBox& spaceCombo() const { return *space_; }
    QLineEdit& layersEdit() const { return *layers_; }
    QLineEdit& lateralEdit() const { return *lateral_; }
    QCheckBox& singleCheck() const { return *single_; }
    QCheckBox& automaticColoursCheck() const { return *automatic_; }
    QLineEdit& colourMinEdit() const { return *colourMin_; }
    QLineEdit& colourMaxEdit() const { return *colourMax_; }
    QComboBox& sectionCombo() const { return *section_; }
    QCheckBox& direction(int k) const { return *directions_[static_cast<size_t>(k)]; }

    // The choices kept in "orvex.ini" of `folder` (the defaults where none are kept, or with
    // no folder), and keeping them there.
    static InversionChoices Remembered(const std::filesystem::path& folder);
    static void Remember(const std::filesystem::path& folder, const InversionChoices& choices);

private:
    UiServices& ui_;
    QLineEdit* file_ = nullptr;
    QComboBox* space_;
    QLineEdit* layers_;
    QLineEdit* lateral_;
    QCheckBox* single_;
    QCheckBox* automatic_;
    QLineEdit* colourMin_;
    QLineEdit* colourMax_;
    QComboBox* section_;
    std::array<QCheckBox*, kFanDirections> directions_{};
    std::unique_ptr<SectionFields> fields_;
    InversionRequest request_;
};

} // namespace orvex
