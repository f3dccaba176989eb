/*
 * Builds the raw-data export dialog as the view of RawExportPresenter: a line choice, start and
 * end time fields, an output file with a browse button, a progress bar and a result label. User
 * actions go to the presenter, which writes back through SetFieldText, SetFileText, SetProgress
 * and SetResultText. The line combo is filled before its signal is connected, so filling it does
 * not call SelectLine. logic_.Show is the last step, once every control exists.
 */
#include "dialogs/RawExportDialog.h"

#include "widgets/UpDownField.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace orvex {

RawExportDialog::RawExportDialog(UiServices& ui, SurveyStore& store, int32_t start, int32_t end,
                                 const ProjectLocation& location, QWidget* parent)
    : QDialog(parent), lineCombo_(new QComboBox(this)), fields_{new UpDownField(false, this),
                                                                new UpDownField(false, this)},
      fileEdit_(new QLineEdit(this)), progress_(new QProgressBar(this)), result_(new QLabel(this)),
      logic_(ui, *this, store, start, end, location) {
    setWindowTitle(tr("原始数据导出"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("数据选择"), this), 0, 0);
    grid->addWidget(lineCombo_, 0, 1, 1, 2);
    const char* labels[] = {"时间起点", "时间终点"};
    for (int f = 0; f < 2; ++f) {
        grid->addWidget(new QLabel(tr(labels[f]), this), f + 1, 0);
        grid->addWidget(fields_[f], f + 1, 1);
        grid->addWidget(new QLabel("us", this), f + 1, 2);
        const auto which = static_cast<RawExportPresenter::Field>(f);
        connect(fields_[f], &UpDownField::stepped, this,
                [this, which](bool up) { logic_.OnUpDown(which, up); });
        // Both fields commit into one handler, and it is not told which field committed.
        connect(fields_[f], &UpDownField::committed, this, [this] { logic_.OnFieldCommitted(); });
    }
    grid->addWidget(new QLabel(tr("数据文件"), this), 3, 0);
    fileEdit_->setMinimumWidth(360);
    grid->addWidget(fileEdit_, 3, 1);
    auto* browse = new QPushButton(tr("浏览"), this);
    grid->addWidget(browse, 3, 2);
    grid->addWidget(new QLabel(tr("导出进度"), this), 4, 0);
    // The bar takes percentages from 0 to 100, as passed to SetProgress.
    progress_->setRange(0, 100);
    progress_->setValue(0);
    grid->addWidget(progress_, 4, 1, 1, 2);
    grid->addWidget(result_, 5, 1);
    auto* buttons = new QHBoxLayout;
    auto* run = new QPushButton(tr("导出"), this);
    auto* back = new QPushButton(tr("返回"), this);
    buttons->addStretch(1);
    buttons->addWidget(run);
    buttons->addWidget(back);
    grid->addLayout(buttons, 6, 0, 1, 3);

    for (const std::string& item : logic_.LineItems()) {
        lineCombo_->addItem(QString::fromStdString(item));
    }
    connect(lineCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int k) { logic_.SelectLine(k); });
    // textEdited is raised only by the user's typing, not by setText, so SetFileText does not echo
    // back into the presenter.
    connect(fileEdit_, &QLineEdit::textEdited, this,
            [this](const QString& text) { logic_.OnFileEdited(text.toStdString()); });
    connect(browse, &QPushButton::clicked, this, [this] { logic_.Browse(); });
    connect(run, &QPushButton::clicked, this, &RawExportDialog::RunExport);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    logic_.Show();
}

void RawExportDialog::RunExport() {
    // The current text is handed over once more before exporting, so the presenter exports to
    // exactly what the field shows.
    logic_.OnFileEdited(fileEdit_->text().toStdString());
    logic_.Export();
}

std::string RawExportDialog::FieldText(int field) const {
    return fields_[field]->text().toStdString();
}

void RawExportDialog::SetFieldText(int field, const std::string& text) {
    fields_[field]->setText(QString::fromStdString(text));
}

void RawExportDialog::SetFileText(const std::string& text) {
    fileEdit_->setText(QString::fromStdString(text));
}

void RawExportDialog::SetProgress(int percent) {
    if (percent != progress_->value()) {
        progress_->setValue(percent);
    }
}

void RawExportDialog::SetResultText(const std::string& text) {
    result_->setText(QString::fromStdString(text));
}

} // namespace orvex
