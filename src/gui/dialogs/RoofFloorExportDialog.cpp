/*
 * Builds the roof/floor export dialog on one grid: the shared output-file row on row 0, the loop
 * fields with point spacing from row 1, and OK/Cancel below them.
 */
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
    : QDialog(parent), ui_(ui) {
    setWindowTitle(tr("顶底板文件导出"));
    auto* grid = new QGridLayout(this);
    file_ = AddOutputFileRow(this, grid, file, ui_);
    fields_ = std::make_unique<SectionFields>(this, grid, 1, true);
    // SectionFields starting at row 1 fills rows 1 to 6, so the buttons at row 8, spanning all six
    // columns, sit below it.
    grid->addWidget(AddOkCancel(this), 8, 0, 1, 6);
}

void RoofFloorExportDialog::accept() {
    // A field that is not a number keeps the dialog open.
    if (!fields_->Take(ui_, settings_)) {
        return;
    }
    // The file name is stored only once the fields have been taken.
    settings_.sectionFile = file_->text().toStdString();
    QDialog::accept();
}

} // namespace orvex
