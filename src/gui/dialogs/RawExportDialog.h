/*
 * Declares the raw export dialog as the RawExportView of a RawExportPresenter. The presenter
 * reaches the widgets only through the overridden view methods. The accessors hand out the widgets
 * and the presenter themselves.
 */
#pragma once

#include "presenters/RawExportPresenter.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace orvex {

class UpDownField;

// "原始数据导出": the normalised curves of a line as a CSV table.
class RawExportDialog : public QDialog, public RawExportView {
    Q_OBJECT
public:
    RawExportDialog(UiServices& ui, SurveyStore& store, int32_t start, int32_t end,
                    const ProjectLocation& location, QWidget* parent = nullptr);

    RawExportPresenter& logic() { return logic_; }
    QComboBox& lineCombo() const { return *lineCombo_; }
    // f indexes fields_ without a check, so only 0 and 1 are valid.
    UpDownField& field(int f) const { return *fields_[f]; }
    QLineEdit& fileEdit() const { return *fileEdit_; }
    QProgressBar& progressBar() const { return *progress_; }
    QLabel& resultText() const { return *result_; }
    void RunExport();

    std::string FieldText(int field) const override;
    void SetFieldText(int field, const std::string& text) override;
    void SetFileText(const std::string& text) override;
    void SetProgress(int percent) override;
    void SetResultText(const std::string& text) override;

private:
    QComboBox* lineCombo_;
    // Indexed by the same field number that FieldText and SetFieldText take.
    UpDownField* fields_[2];
    QLineEdit* fileEdit_;
    QProgressBar* progress_;
    QLabel* result_;
    RawExportPresenter logic_;
};

} // namespace orvex
