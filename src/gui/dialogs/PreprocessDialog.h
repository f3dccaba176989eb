/*
 * Declares the preprocessing dialog. It is at once the Qt window, the PreprocessView the presenter
 * writes its state into, and the SectionDialogs it asks for export and inversion settings.
 * Accessors hand out each chart and control by reference. The presenter is declared last, so it is
 * built after the charts, the program folder and the UI services that its constructor receives.
 */
#pragma once

#include "presenters/PreprocessPresenter.h"
#include "reports/LineReport.h"

#include <QDialog>
#include <filesystem>

// Forward declarations are enough here, because the header holds only pointers and references to
// these types.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QVBoxLayout;

namespace orvex {

class ProjectDocument;
class QwtChart;
class UiServices;
class UpDownField;

// "数据预处理": one survey line at a time, its time gates and hand-corrected gate values.
class PreprocessDialog : public QDialog, public PreprocessView, public SectionDialogs {
    Q_OBJECT
public:
    // programSurferPath may be null; the presenter is then not given a Surfer path from the
    // program.
    PreprocessDialog(ProjectDocument& doc, UiServices& ui, GateSettings gates,
                     int32_t sampleInterval, QWidget* parent = nullptr,
                     const std::filesystem::path& programFolder = {},
                     std::string* programSurferPath = nullptr);
    ~PreprocessDialog() override;

    // Accessors that give direct access to the presenter, charts and controls; each dereferences a
    // pointer that exists once the constructor has finished.
    PreprocessPresenter& logic() { return logic_; }
    QwtChart& upperChart() const { return *upperChart_; }
    QwtChart& lowerChart() const { return *lowerChart_; }
    QComboBox& lineCombo() const { return *lineCombo_; }
    QTreeWidget& pointTree() const { return *pointTree_; }
    QTreeWidget& gateList() const { return *gateList_; }
    // f indexes gateFields_, so it must be one of the three Field values.
    UpDownField& gateField(Field f) const { return *gateFields_[f]; }
    QPushButton& axisButton() const { return *axisButton_; }
    QCheckBox& manualCheck() const { return *manualCheck_; }
    QPushButton& restoreCurrentButton() const { return *restoreCurrent_; }
    QPushButton& restoreAllButton() const { return *restoreAll_; }
    QPushButton& undoButton() const { return *undo_; }
    QPushButton& redoButton() const { return *redo_; }
    QPushButton& roofFloorButton() const { return *roofFloor_; }
    QPushButton& advanceButton() const { return *advance_; }
    QPushButton& invertButton() const { return *invert_; }
    QPushButton& reportButton() const { return *report_; }
    // The inversion's settings and the inverted section's colour limits "导出报告" runs with:
    // orvex-cli invert's defaults (limits from the section itself) until others are handed in.
    const InversionSettings& inversionSettings() const { return inversion_; }
    // Both members are replaced together, so a call without limits also clears any limits stored
    // before.
    void SetInversionSettings(const InversionSettings& settings,
                              std::optional<ColourLimits> limits = std::nullopt) {
        inversion_ = settings;
        colourLimits_ = limits;
    }

    void SetLineItems(const std::vector<std::string>& items, int selected) override;
    void SetPointItems(const std::string& root, const std::vector<std::string>& points,
                       int selected) override;
    void SelectPointItem(int position) override;
    void SetGateListItems(const std::vector<std::string>& items) override;
    std::string GateFieldText(Field field) const override;
    void SetGateFieldText(Field field, const std::string& text) override;
    void SetUpperAxisText(const std::string& text) override;
    void SetGateActionsEnabled(bool enabled) override;
    void SetUndoEnabled(bool canUndo, bool canRedo) override;

    std::optional<SectionSettings> AskRoofFloor(const std::string& dataFile) override;
    std::optional<SectionSettings> AskAdvance(const std::string& dataFile,
                                              const std::string& boundaryFile) override;
    void ShowImage(const std::string& path) override;
    std::optional<InversionRequest> AskInversion(const std::string& dataFile) override;
    void ShowInversion(std::shared_ptr<const InversionOutcome> outcome,
                       const std::string& image) override;
    QLineEdit& surferPathEdit() const { return *surferPath_; }

    void reject() override; // Escape does not close the dialog; the close box does

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildRightColumn();
    void BuildSelection(QWidget* column, QVBoxLayout* layout);
    QGroupBox* BuildCurveGroup(QWidget* column);
    QGroupBox* BuildGateGroup(QWidget* column);
    QGroupBox* BuildExportGroup(QWidget* column);
    void Redraw();

    QwtChart* upperChart_;
    QwtChart* lowerChart_;
    QComboBox* lineCombo_ = nullptr;
    QTreeWidget* pointTree_ = nullptr;
    QTreeWidget* gateList_ = nullptr;
    // The fields are indexed by Field and stay null until BuildGateGroup creates them.
    UpDownField* gateFields_[3] = {};
    QPushButton* axisButton_ = nullptr;
    QCheckBox* manualCheck_ = nullptr;
    QPushButton* restoreCurrent_ = nullptr;
    QPushButton* restoreAll_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* redo_ = nullptr;
    QLineEdit* surferPath_ = nullptr;
    QPushButton* roofFloor_ = nullptr;
    QPushButton* advance_ = nullptr;
    QPushButton* invert_ = nullptr;
    std::filesystem::path programFolder_; // where the inversion's choices are kept
    QPushButton* report_ = nullptr;
    // The report's inversion settings until the constructor or an accepted 反演 replaces them.
    InversionSettings inversion_ = DefaultReportInversion();
    std::optional<ColourLimits> colourLimits_;
    UiServices& ui_;
    bool filling_ = false; // the dialog is writing into its controls
    // Set by closeEvent after logic_.Close, and read by the destructor.
    bool closed_ = false;
    // Declared last because members are built in declaration order, and the presenter's
    // constructor takes both charts and ui_.
    PreprocessPresenter logic_;
};

} // namespace orvex
