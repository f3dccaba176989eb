/*
 * Builds the advance export dialog: two editable file paths, a drawn fan of the roadway face, and
 * the shared section fields. Each direction's check box is placed just beyond its arrow's tip. On
 * accept, the check boxes are copied into the settings, the section fields are read, and the
 * directions are checked; any failure leaves the dialog open. Only on success does the edited data
 * file path become the section file.
 */
#include "dialogs/AdvanceExportDialog.h"

#include "dialogs/SectionFields.h"
#include "sections/SectionComputation.h"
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

// The end of a roadway at its face, seen from above, with the 13 directions from the face's
// centre: 0 degrees along the face to the left, 90 straight ahead, 180 to the right.
class FanPicture : public QWidget {
public:
    // The fixed size keeps Centre and the 220-pixel radius in view. At 640 by 330 the centre is at
    // (320, 284), so a direction pointing straight up ends at y 64 and its box is centred at y 30.
    explicit FanPicture(QWidget* parent) : QWidget(parent) { setFixedSize(640, 330); }
    // Where the arrow of direction k ends, and where its check box sits just beyond.
    QPointF Tip(int k, double beyond = 0) const {
        // Screen y grows downwards, so the sine is negated: an angle of pi/2 gives a point
        // straight above the centre.
        const double a = FanDirectionRadians(k);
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
        // Each shaft stops 10 pixels short of the radius, and its 8-pixel head then ends 2 pixels
        // short of the tip.
        for (int k = 0; k < kFanDirections; ++k) {
            const QPointF tip = Tip(k);
            // This is the unit vector of the direction, since every tip lies exactly kRadius from
            // the centre.
            const QPointF dir = (tip - c) / kRadius;
            const QPointF end = c + dir * (kRadius - 10);
            p.drawLine(c, end);
            // The direction turned by a right angle gives the head its half-width of 3.5 pixels on
            // each side.
            const QPointF normal(-dir.y(), dir.x());
            const QPointF head[3] = {end + dir * 8, end + normal * 3.5, end - normal * 3.5};
            p.drawPolygon(head, 3);
        }
    }

private:
    static constexpr double kRadius = 220;
    // The centre sits 46 pixels above the bottom edge, leaving the strip below it for the roadway
    // and its label.
    QPointF Centre() const { return QPointF(width() / 2.0, height() - 46.0); }
};

} // namespace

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
    for (int k = 0; k < kFanDirections; ++k) {
        // Labels step by 15 degrees, so the last of the 13 directions reads 180. The boxes are
        // children of the picture, so move() places them in the picture's coordinates.
        auto* box = new QCheckBox(QString::number(15 * k) + tr("度"), picture);
        box->setChecked(true);
        // adjustSize gives the box its real size before it is centred on the point 34 pixels
        // beyond the tip.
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
    column->addWidget(AddOkCancel(this));
}

void AdvanceExportDialog::accept() {
    // Copied on every attempt; a rejected attempt leaves them in settings_, and the next accept
    // copies them again.
    for (size_t k = 0; k < directions_.size(); ++k) {
        settings_.angleSelected[k] = directions_[k]->isChecked();
    }
    // On false the dialog stays open, and the section file is not set.
    if (!fields_->Take(ui_, settings_)) {
        return;
    }
    // Refused while the dialog is open, so that nothing typed is lost.
    if (const std::string problem = DirectionProblem(settings_); !problem.empty()) {
        // An empty text means the checked directions are accepted; any other text is shown as it
        // is.
        ui_.ShowMessage(problem, text::kPreprocessCaption, MessageButtons::Ok);
        return;
    }
    // Only a successful accept sets the section file, taken from the data file field as edited.
    settings_.sectionFile = data_->text().toStdString();
    QDialog::accept();
}

} // namespace orvex
