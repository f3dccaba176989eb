/*
 * Builds the inversion dialog on one grid, filled from the starting choices turned into their
 * displayed texts. The dependent fields are enabled in step with the check boxes and the section
 * combo. On accept, TakeInversionChoices turns the texts back into choices, the section fields and
 * checked directions are read, and a fan section must also pass DirectionProblem; only then is the
 * request completed and the dialog closed. Remembered and Remember share the same keys in the
 * inversion group of the folder's orvex.ini.
 */
#include "dialogs/InversionDialog.h"

#include "services/Messages.h"
#include "services/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

namespace orvex {

namespace {

// Short helper for the std::string to QString conversions of the fields below.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The settings file sits directly in the given folder; Remembered and Remember both use this path.
QString SettingsFile(const std::filesystem::path& folder) {
    return Q((folder / "orvex.ini").string());
}

} // namespace

InversionDialog::InversionDialog(UiServices& ui, const std::string& dataFile,
                                 const InversionChoices& start, QWidget* parent)
    : QDialog(parent), ui_(ui), space_(new QComboBox(this)) {
    setWindowTitle(tr("反演"));
    const InversionChoiceTexts shown = ShownInversionChoices(start);
    auto* grid = new QGridLayout(this);
    // The output file row takes grid row 0, so the rows below start at 1.
    file_ = AddOutputFileRow(this, grid, dataFile, ui_);

    grid->addWidget(new QLabel(tr("反演设置"), this), 1, 0);
    grid->addWidget(new QLabel(tr("空间"), this), 2, 0);
    space_->addItems({tr("全空间"), tr("半空间")});
    // Index 1 is the half space; accept reads the index back the same way.
    space_->setCurrentIndex(shown.halfSpace ? 1 : 0);
    grid->addWidget(space_, 2, 1);
    grid->addWidget(new QLabel(tr("层数"), this), 2, 3);
    layers_ = new QLineEdit(Q(shown.layers), this);
    layers_->setMaximumWidth(90);
    grid->addWidget(layers_, 2, 4);
    grid->addWidget(new QLabel(tr("横向约束"), this), 3, 0);
    lateral_ = new QLineEdit(Q(shown.lateral), this);
    lateral_->setMaximumWidth(90);
    grid->addWidget(lateral_, 3, 1);
    single_ = new QCheckBox(tr("单点反演（不约束）"), this);
    single_->setChecked(shown.single);
    grid->addWidget(single_, 3, 3, 1, 3);
    // The lateral constraint is disabled whenever single-point inversion is checked, both at start
    // and on each toggle.
    lateral_->setEnabled(!shown.single);
    connect(single_, &QCheckBox::toggled, lateral_, [this](bool on) { lateral_->setEnabled(!on); });

    grid->addWidget(new QLabel(tr("色标(Ω·m)"), this), 4, 0);
    automatic_ = new QCheckBox(tr("自动"), this);
    automatic_->setChecked(shown.automaticColours);
    grid->addWidget(automatic_, 4, 1);
    grid->addWidget(new QLabel(tr("最小"), this), 5, 0);
    colourMin_ = new QLineEdit(Q(shown.colourMin), this);
    colourMin_->setMaximumWidth(90);
    grid->addWidget(colourMin_, 5, 1);
    grid->addWidget(new QLabel(tr("最大"), this), 5, 3);
    colourMax_ = new QLineEdit(Q(shown.colourMax), this);
    colourMax_->setMaximumWidth(90);
    grid->addWidget(colourMax_, 5, 4);
    // Used at start-up and by the toggled signal, so both set the two limit fields alike: disabled
    // while colours are automatic.
    auto limits = [this](bool automatic) {
        colourMin_->setEnabled(!automatic);
        colourMax_->setEnabled(!automatic);
    };
    limits(shown.automaticColours);
    connect(automatic_, &QCheckBox::toggled, this, limits);

    // The inversion's depths are its layers': no depth coefficient.
    fields_ = std::make_unique<SectionFields>(this, grid, 6, true, false);

    // Along the line, the points at their spacing; in the fan, the points on the directions
    // checked, one after the other, as the advance export lays them out.
    grid->addWidget(new QLabel(tr("断面"), this), 12, 0);
    section_ = new QComboBox(this);
    section_->addItems({tr("顶底板"), tr("超前探")});
    section_->setCurrentIndex(shown.fan ? 1 : 0);
    grid->addWidget(section_, 12, 1);
    auto* directions = new QGridLayout;
    // Seven boxes to a row: k 0 to 6 fill the first row, and k 9 goes to row 1, column 2.
    for (int k = 0; k < kFanDirections; ++k) {
        auto* box = new QCheckBox(QString::number(FanDirectionDegrees(k)) + tr("度"), this);
        box->setChecked(true);
        directions->addWidget(box, k / 7, k % 7);
        directions_[static_cast<size_t>(k)] = box;
    }
    grid->addLayout(directions, 13, 0, 1, 6);
    // Directions matter only for the fan, index 1, so the boxes are enabled only then; this runs
    // once for the first index and again on each change.
    auto inFan = [this](int kind) {
        for (QCheckBox* box : directions_) {
            box->setEnabled(kind == 1);
        }
    };
    inFan(section_->currentIndex());
    connect(section_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, inFan);
    grid->addWidget(AddOkCancel(this), 14, 0, 1, 6);
}

void InversionDialog::accept() {
    // Brace initialisation, so the values must follow the member order of InversionChoiceTexts.
    const InversionChoiceTexts typed{
        space_->currentIndex() == 1,      layers_->text().toStdString(),
        lateral_->text().toStdString(),   single_->isChecked(),
        automatic_->isChecked(),          colourMin_->text().toStdString(),
        colourMax_->text().toStdString(), section_->currentIndex() == 1};
    const std::optional<InversionChoices> choices = TakeInversionChoices(typed, ui_);
    // The section fields are read only when the choices were taken; either failure keeps the
    // dialog open.
    if (!choices || !fields_->Take(ui_, request_.section)) {
        return;
    }
    // Directions are stored for either kind of section, but they are checked only for a fan.
    for (size_t k = 0; k < directions_.size(); ++k) {
        request_.section.angleSelected[k] = directions_[k]->isChecked();
    }
    // A fan that cannot be drawn is refused while the dialog is open, so that nothing typed is
    // lost.
    if (choices->fan) {
        if (const std::string problem = DirectionProblem(request_.section); !problem.empty()) {
            ui_.ShowMessage(problem, text::kPreprocessCaption, MessageButtons::Ok);
            return;
        }
    }
    // The request is completed only here; an earlier return can leave request_.section partly
    // filled by Take.
    request_.choices = *choices;
    request_.section.sectionFile = file_->text().toStdString();
    QDialog::accept();
}

InversionChoices InversionDialog::Remembered(const std::filesystem::path& folder) {
    InversionChoices c;
    // With no folder there is nothing to read, so every choice keeps its default.
    if (folder.empty()) {
        return c;
    }
    QSettings stored(SettingsFile(folder), QSettings::IniFormat);
    stored.beginGroup("inversion");
    // Anything other than the stored text half, including a missing key, gives the whole space.
    c.space = stored.value("space").toString() == "half" ? Space::Half : Space::Whole;
    bool ok = false;
    const int layers = stored.value("layers").toInt(&ok);
    // A layer count is kept only if it parsed as an integer within the allowed range; otherwise
    // the default stays.
    if (ok && layers >= kFewestInversionLayers && layers <= kMostInversionLayers) {
        c.layers = layers;
    }
    const double lateral = stored.value("lateral").toDouble(&ok);
    if (ok && lateral > 0.0) {
        c.lateral = lateral;
    }
    // The defaults are passed as fallbacks, so a missing key leaves each flag as it was.
    c.single = stored.value("single", c.single).toBool();
    c.automaticColours = stored.value("automaticColours", c.automaticColours).toBool();
    // Only the text fan selects the fan section; a missing key means the line.
    c.fan = stored.value("section").toString() == "fan";
    const double low = stored.value("colourMin").toDouble(&ok);
    bool okHigh = false;
    const double high = stored.value("colourMax").toDouble(&okHigh);
    // The limits are kept only as a pair, positive and rising: 10 and 1000 are kept, while 0 and
    // 1000, or 500 and 100, leave both defaults.
    if (ok && okHigh && low > 0.0 && low < high) {
        c.colourMin = low;
        c.colourMax = high;
    }
    return c;
}

void InversionDialog::Remember(const std::filesystem::path& folder, const InversionChoices& c) {
    if (folder.empty()) {
        return;
    }
    QSettings stored(SettingsFile(folder), QSettings::IniFormat);
    stored.beginGroup("inversion");
    // Writes the keys Remembered reads, with the space and the section stored as words rather than
    // numbers.
    stored.setValue("space", c.space == Space::Half ? "half" : "whole");
    stored.setValue("layers", c.layers);
    stored.setValue("lateral", c.lateral);
    stored.setValue("single", c.single);
    stored.setValue("automaticColours", c.automaticColours);
    stored.setValue("section", c.fan ? "fan" : "line");
    stored.setValue("colourMin", c.colourMin);
    stored.setValue("colourMax", c.colourMax);
}

} // namespace orvex
