#include "dialogs/RoofFloorExportDialog.h"

#include "presenters/DialogValue.h"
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

QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// The end of a roadway at its face, seen from above, with the 13 directions from the face's
// centre: 0 degrees along the face to the left, 90 straight ahead, 180 to the right.
class FanPicture : public QWidget {
public:
    explicit FanPicture(QWidget* parent) : QWidget(parent) { setFixedSize(640, 330); }
    // Where the arrow of direction k ends, and where its check box sits just beyond.
    QPointF Tip(int k, double beyond = 0) const {
        const double a = (180.0 - 15.0 * k) * M_PI / 180.0;
        return Centre() + QPointF(std::cos(a), -std::sin(a)) * (kRadius + beyond);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c = Centre();
        // The roadway below the face, its walls and the rock face itself.
        p.fillRect(QRectF(c.x() - 40, c.y(), 80, height() - c.y()), QColor(225, 215, 195));
        p.setPen(QPen(QColor(90, 80, 60), 2));
        p.drawLine(QPointF(c.x() - 40, c.y()), QPointF(c.x() - 40, height()));
        p.drawLine(QPointF(c.x() + 40, c.y()), QPointF(c.x() + 40, height()));
        p.setPen(QPen(QColor(60, 50, 40), 3));
        p.drawLine(QPointF(c.x() - 40, c.y()), QPointF(c.x() + 40, c.y()));
        p.setPen(QColor(60, 50, 40));
        p.drawText(QRectF(c.x() - 40, c.y() + 8, 80, 18), Qt::AlignCenter, tr("巷道"));
        p.drawText(QRectF(c.x() + 46, c.y() + 2, 80, 28), Qt::AlignLeft | Qt::AlignTop,
                   tr("掌子面"));
        p.setPen(QPen(QColor(30, 90, 170), 1.5));
        p.setBrush(QColor(30, 90, 170));
        for (int k = 0; k < 13; ++k) {
            const QPointF tip = Tip(k);
            const QPointF dir = (tip - c) / kRadius;
            const QPointF end = c + dir * (kRadius - 10);
            p.drawLine(c, end);
            const QPointF normal(-dir.y(), dir.x());
            const QPointF head[3] = {end + dir * 8, end + normal * 3.5, end - normal * 3.5};
            p.drawPolygon(head, 3);
        }
    }

private:
    static constexpr double kRadius = 220;
    QPointF Centre() const { return QPointF(width() / 2.0, height() - 46.0); }
};

} // namespace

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
    grid->addWidget(OkCancel(this), 8, 0, 1, 6);
}

void RoofFloorExportDialog::accept() {
    if (!fields_->Take(ui_, settings_)) {
        return;
    }
    settings_.sectionFile = file_->text().toStdString();
    QDialog::accept();
}

AdvanceExportDialog::AdvanceExportDialog(UiServices& ui, const std::string& dataFile,
                                         const std::string& boundaryFile, QWidget* parent)
    : QDialog(parent), ui_(ui), data_(new QLineEdit(QString::fromStdString(dataFile), this)),
      boundary_(new QLineEdit(QString::fromStdString(boundaryFile), this)) {
    setWindowTitle(tr("超前探文件导出"));
    auto* column = new QVBoxLayout(this);
    auto* files = new QGridLayout;
    files->addWidget(new QLabel(tr("数据文件"), this), 0, 0);
    files->addWidget(data_, 0, 1);
    files->addWidget(new QLabel(tr("边界文件"), this), 1, 0);
    files->addWidget(boundary_, 1, 1);
    data_->setMinimumWidth(380);
    column->addLayout(files);

    auto* picture = new FanPicture(this);
    for (int k = 0; k < 13; ++k) {
        auto* box = new QCheckBox(QString::number(15 * k) + tr("度"), picture);
        box->setChecked(true);
        box->adjustSize();
        const QPointF tip = picture->Tip(k, 34);
        box->move(static_cast<int>(tip.x() - box->width() / 2.0),
                  static_cast<int>(tip.y() - box->height() / 2.0));
        directions_[static_cast<size_t>(k)] = box;
    }
    column->addWidget(picture, 0, Qt::AlignHCenter);

    auto* grid = new QGridLayout;
    fields_ = std::make_unique<SectionFields>(this, grid, 0, false);
    column->addLayout(grid);
    column->addWidget(OkCancel(this));
}

void AdvanceExportDialog::accept() {
    for (size_t k = 0; k < directions_.size(); ++k) {
        settings_.angleSelected[k] = directions_[k]->isChecked();
    }
    if (!fields_->Take(ui_, settings_)) {
        return;
    }
    // Refused while the dialog is open, so that nothing typed is lost.
    if (const std::string problem = DirectionProblem(settings_); !problem.empty()) {
        ui_.ShowMessage(problem, text::kPreprocessCaption, MessageButtons::Ok);
        return;
    }
    settings_.sectionFile = data_->text().toStdString();
    QDialog::accept();
}

} // namespace orvex
