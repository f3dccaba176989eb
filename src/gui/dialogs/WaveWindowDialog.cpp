/*
 * Builds a two-row time window dialog whose up/down fields feed a WaveWindowPresenter. Each
 * field's stepped signal goes to OnUpDown with that row's time. FieldText and SetFieldText let the
 * presenter read and write the widgets. accept closes the dialog only when the presenter's Accept
 * agrees.
 */
#include "dialogs/WaveWindowDialog.h"

#include "widgets/UpDownField.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace orvex {

WaveWindowDialog::WaveWindowDialog(UiServices& ui, int32_t start, int32_t end, QWidget* parent)
    : QDialog(parent), logic_(ui, *this) {
    setWindowTitle(tr("波形显示时间设置"));
    auto* grid = new QGridLayout(this);
    const char* labels[] = {"时间起点", "时间终点"};
    for (int f = 0; f < 2; ++f) {
        fields_[f] = new UpDownField(false, this);
        grid->addWidget(new QLabel(tr(labels[f]), this), f, 0);
        grid->addWidget(fields_[f], f, 1);
        grid->addWidget(new QLabel("us", this), f, 2);
        // Row 0 is tied to the presenter's start time and row 1 to its end, so a step on either
        // field reaches the matching value.
        const auto which = f == 0 ? WaveWindowPresenter::TimeStart : WaveWindowPresenter::TimeEnd;
        connect(fields_[f], &UpDownField::stepped, this,
                [this, which](bool up) { logic_.OnUpDown(which, up); });
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 2, 0, 1, 3);
    // The times are set and Start is called only after every field exists, since the presenter
    // reaches the widgets through FieldText and SetFieldText.
    logic_.timeStart = start;
    logic_.timeEnd = end;
    logic_.Start();
}

std::string WaveWindowDialog::FieldText(int field) const {
    // field indexes fields_ without a check; only 0 and 1 are valid.
    return fields_[field]->text().toStdString();
}

void WaveWindowDialog::SetFieldText(int field, const std::string& text) {
    fields_[field]->setText(QString::fromStdString(text));
}

void WaveWindowDialog::accept() {
    // When the presenter refuses, the dialog stays open with its fields as they are.
    if (logic_.Accept()) {
        QDialog::accept();
    }
}

} // namespace orvex
