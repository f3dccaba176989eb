#include "dialogs/RoofFloorExportDialog.h"

#include "dialogs/SectionFields.h"
#include "services/Messages.h"
#include "services/UiServices.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace orvex {

RoofFloorExportDialog::RoofFloorExportDialog(UiServices& ui, const std::string& file,
                                             QWidget* parent)
    : QDialog(parent), ui_(ui), file_(new QLineEdit(QString::fromStdString(file), this)) {
    setWindowTitle(tr("顶底板文件导出"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("输出文件"), this), 0, 0);
    file_->setMinimumWidth(380);
    grid->addWidget(file_, 0, 1, 1, 4);
    auto* browse = new QPushButton(tr("浏览"), this);
    grid->addWidget(browse, 0, 5);
    connect(browse, &QPushButton::clicked, this, [this] {
        const std::optional<std::string> chosen =
            ui_.ChooseSaveFile({"保存数据", "dat Files (*.dat);;All Files (*)", "", "dat"});
        if (chosen) {
            file_->setText(QString::fromStdString(*chosen));
        }
    });
    fields_ = std::make_unique<SectionFields>(this, grid, 1, true);
    grid->addWidget(AddOkCancel(this), 8, 0, 1, 6);
}

void RoofFloorExportDialog::accept() {
    if (!fields_->Take(ui_, settings_)) {
        return;
    }
    settings_.sectionFile = file_->text().toStdString();
    QDialog::accept();
}

} // namespace orvex
