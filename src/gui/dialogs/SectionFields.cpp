/*
 * Lays out the loop settings shared by the section export dialogs and reads them back. The
 * constructor fills grid rows from a given row with edits seeded from DefaultSectionFieldTexts.
 * Take collects the edits' texts in the same order and leaves parsing and refusal to
 * TakeSectionFields. Two free helpers build the output-file row and the OK/Cancel buttons that
 * such dialogs put around these fields.
 */
#include "dialogs/SectionFields.h"

#include "presenters/SectionFieldsPresenter.h"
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

// Puts a translated label, a 90-pixel-wide edit holding value (read as UTF-8) and an optional unit
// label into three adjacent columns of one row. A null unit leaves the third column empty.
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

QLineEdit* AddOutputFileRow(QDialog* dialog, QGridLayout* grid, const std::string& file,
                            UiServices& ui) {
    auto* field = new QLineEdit(QString::fromStdString(file), dialog);
    grid->addWidget(new QLabel(QObject::tr("输出文件"), dialog), 0, 0);
    field->setMinimumWidth(380);
    grid->addWidget(field, 0, 1, 1, 4);
    auto* browse = new QPushButton(QObject::tr("浏览"), dialog);
    grid->addWidget(browse, 0, 5);
    // ui is captured by reference, so the UiServices must outlive the dialog. A cancelled choice
    // returns no value and leaves the field's text as it was.
    QObject::connect(browse, &QPushButton::clicked, dialog, [field, &ui] {
        const std::optional<std::string> chosen =
            ui.ChooseSaveFile({"保存数据", "dat Files (*.dat);;All Files (*)", "", "dat"});
        if (chosen) {
            field->setText(QString::fromStdString(*chosen));
        }
    });
    return field;
}

QDialogButtonBox* AddOkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

SectionFields::SectionFields(QWidget* parent, QGridLayout* grid, int row, bool withSpacing,
                             bool withDepthCoefficient) {
    const SectionFieldTexts start = DefaultSectionFieldTexts();
    // c returns pointers into start, which lives for the whole constructor, and AddField copies
    // the text into its edit before returning.
    auto c = [](const std::string& t) { return t.c_str(); };
    grid->addWidget(new QLabel(QObject::tr("发射线圈设置"), parent), row, 0);
    // Each group takes a heading row and a field row. Sides sit in columns 0 to 2 and turns in
    // columns 3 and 4, so with row 1 the fields use rows 1 to 6.
    txSide_ = AddField(parent, grid, row + 1, 0, "边长", c(start.transmitterSide), "米");
    txTurns_ = AddField(parent, grid, row + 1, 3, "匝数", c(start.transmitterTurns), nullptr);
    grid->addWidget(new QLabel(QObject::tr("接收线圈设置"), parent), row + 2, 0);
    rxSide_ = AddField(parent, grid, row + 3, 0, "边长", c(start.receiverSide), "米");
    rxTurns_ = AddField(parent, grid, row + 3, 3, "匝数", c(start.receiverTurns), nullptr);
    grid->addWidget(new QLabel(QObject::tr("其他设置"), parent), row + 4, 0);
    if (withSpacing) {
        // pointSpacing is dereferenced here, so the default texts must carry a spacing whenever
        // withSpacing is set.
        spacing_ = AddField(parent, grid, row + 5, 0, "点距", c(*start.pointSpacing), "米");
    }
    if (withDepthCoefficient) {
        // Shares row + 5 with the spacing, in columns 3 and 4.
        depthCoefficient_ =
            AddField(parent, grid, row + 5, 3, "深度系数", c(start.depthCoefficient), nullptr);
    }
}

// Fields the constructor did not make are filled in: the depth coefficient from the defaults, the
// spacing left as nullopt. This lets TakeSectionFields receive the same structure for every
// dialog.
bool SectionFields::Take(UiServices& ui, SectionSettings& s) const {
    auto text = [](const QLineEdit* e) { return e->text().toStdString(); };
    SectionFieldTexts texts{text(txSide_),
                            text(txTurns_),
                            text(rxSide_),
                            text(rxTurns_),
                            std::nullopt,
                            depthCoefficient_ ? text(depthCoefficient_)
                                              : DefaultSectionFieldTexts().depthCoefficient};
    if (spacing_) {
        texts.pointSpacing = text(spacing_);
    }
    return TakeSectionFields(texts, ui, s);
}

} // namespace orvex
