/*
 * Builds a modal dialog with three gate fields (start, end, count) and a list of the gates they
 * give, acting as the DialogFields view of ProfileSettingsPresenter. Field steps and commits go to
 * the presenter, which writes field texts and list items back through SetFieldText and
 * SetListItems. The constructor's gate values are handed to the presenter before Start fills the
 * controls. OK closes the dialog only when the presenter's Accept agrees, and the caller then
 * reads the values back through the getters.
 */
#include "dialogs/ProfileSettingsDialog.h"

#include "widgets/UpDownField.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QTreeWidget>

namespace orvex {

ProfileSettingsDialog::ProfileSettingsDialog(UiServices& ui, int32_t gateStart, int32_t gateEnd,
                                             int32_t gateCount, QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget(this)), logic_(ui, *this) {
    setWindowTitle(tr("多测道曲线参数设置"));
    auto* grid = new QGridLayout(this);
    const char* labels[] = {"时间起点", "时间终点", "时间段数"};
    for (int f = 0; f < 3; ++f) {
        fields_[f] = new UpDownField(true, this);
        grid->addWidget(new QLabel(tr(labels[f]), this), f, 0);
        grid->addWidget(fields_[f], f, 1);
        if (f < 2) {
            grid->addWidget(new QLabel("us", this), f, 2);
        }
        const auto which = static_cast<ProfileSettingsPresenter::Field>(f);
        // Each field reports steps and commits together with its own Field value, which is cast
        // from the loop index.
        connect(fields_[f], &UpDownField::stepped, this,
                [this, which](bool up) { logic_.OnUpDown(which, up); });
        connect(fields_[f], &UpDownField::committed, this,
                [this, which] { logic_.OnFieldCommitted(which); });
    }
    grid->addWidget(new QLabel(tr("时间段列表"), this), 3, 0, 1, 3);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    list_->setMinimumHeight(180);
    grid->addWidget(list_, 4, 0, 1, 3);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 5, 0, 1, 3);
    // The values are set before Start, the first call that writes them into the fields.
    logic_.gateStart = gateStart;
    logic_.gateEnd = gateEnd;
    logic_.gateCount = gateCount;
    logic_.Start();
}

std::string ProfileSettingsDialog::FieldText(int field) const {
    return fields_[field]->text().toStdString();
}

void ProfileSettingsDialog::SetFieldText(int field, const std::string& text) {
    fields_[field]->setText(QString::fromStdString(text));
}

void ProfileSettingsDialog::SetListItems(const std::vector<std::string>& items) {
    list_->clear();
    for (const std::string& item : items) {
        new QTreeWidgetItem(list_, {QString::fromStdString(item)});
    }
}

void ProfileSettingsDialog::accept() {
    // When Accept fails, the dialog stays open and the fields keep their text.
    if (logic_.Accept()) {
        QDialog::accept();
    }
}

} // namespace orvex
