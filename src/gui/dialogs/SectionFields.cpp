#include "dialogs/SectionFields.h"

#include "presenters/DialogValue.h"
#include "services/Messages.h"
#include "services/UiServices.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace orvex {

namespace {

QLineEdit* AddField(QWidget* parent, QGridLayout* grid, int row, int column, const char* label,
                    const char* value, const char* unit) {
    grid->addWidget(new QLabel(QObject::tr(label), parent), row, column);
    auto* edit = new QLineEdit(QString::fromUtf8(value), parent);
    edit->setMaximumWidth(90);
    grid->addWidget(edit, row, column + 1);
    if (unit) {
        grid->addWidget(new QLabel(QObject::tr(unit), parent), row, column + 2);
    }
    return edit;
}

} // namespace

QDialogButtonBox* AddOkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

SectionFields::SectionFields(QWidget* parent, QGridLayout* grid, int row, bool withSpacing) {
    grid->addWidget(new QLabel(QObject::tr("发射线圈设置"), parent), row, 0);
    txSide_ = AddField(parent, grid, row + 1, 0, "边长", "1", "米");
    txTurns_ = AddField(parent, grid, row + 1, 3, "匝数", "4", nullptr);
    grid->addWidget(new QLabel(QObject::tr("接收线圈设置"), parent), row + 2, 0);
    rxSide_ = AddField(parent, grid, row + 3, 0, "边长", "1", "米");
    rxTurns_ = AddField(parent, grid, row + 3, 3, "匝数", "40", nullptr);
    grid->addWidget(new QLabel(QObject::tr("其他设置"), parent), row + 4, 0);
    if (withSpacing) {
        spacing_ = AddField(parent, grid, row + 5, 0, "点距", "5", "米");
    }
    depthCoefficient_ = AddField(parent, grid, row + 5, 3, "深度系数", "2", nullptr);
}

bool SectionFields::Take(UiServices& ui, SectionSettings& s) const {
    auto number = [&](QLineEdit* e) { return ParseDialogNumber(e->text().toStdString()); };
    auto integer = [&](QLineEdit* e) { return ParseDialogInteger(e->text().toStdString()); };
    const auto txSide = number(txSide_), rxSide = number(rxSide_);
    const auto depth = number(depthCoefficient_);
    const auto spacing = spacing_ ? number(spacing_) : std::optional<double>(5.0);
    if (!txSide || !rxSide || !depth || !spacing) {
        ui.ShowMessage(text::kEnterNumber, text::kAppName, MessageButtons::Ok);
        return false;
    }
    const auto txTurns = integer(txTurns_), rxTurns = integer(rxTurns_);
    if (!txTurns || !rxTurns) {
        ui.ShowMessage(text::kEnterInteger, text::kAppName, MessageButtons::Ok);
        return false;
    }
    s.transmitterArea = LoopArea(static_cast<float>(*txSide));
    s.transmitterTurns = *txTurns;
    s.receiverArea = LoopArea(static_cast<float>(*rxSide));
    s.receiverTurns = *rxTurns;
    s.depthCoefficient = static_cast<double>(static_cast<float>(*depth));
    s.pointSpacing = static_cast<double>(static_cast<float>(*spacing));
    return true;
}

} // namespace orvex
