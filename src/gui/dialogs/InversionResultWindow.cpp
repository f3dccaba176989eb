/*
 * Shows one inversion outcome in its own window: an optional picture of the section on top, and
 * below it a read-only table of the inverted points beside a chart of the selected point's model.
 * The outcome is held by shared pointer for the window's whole life, because SelectPoint draws
 * from it each time the selection moves. The table and the chart stay in step because every
 * selection passes through the table's currentCellChanged signal. That signal calls SelectPoint
 * with the row that is now current. The picture label is watched by the event filter, so the
 * pixmap is scaled again on every resize.
 */
#include "dialogs/InversionResultWindow.h"

#include "charts/QwtChart.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvex {

InversionResultWindow::InversionResultWindow(std::shared_ptr<const InversionOutcome> outcome,
                                             const QString& image, QWidget* parent)
    : QDialog(parent), outcome_(std::move(outcome)), picture_(image),
      table_(new QTableWidget(this)), chart_(new QwtChart(this)) {
    setWindowTitle(tr("反演结果 [线号%1]").arg(outcome_->lineNumber, 4, 10, QChar('0')));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* split = new QSplitter(Qt::Vertical, this);
    layout->addWidget(split);
    // With an empty path no label is made and pictureLabel_ stays null; FitPicture and eventFilter
    // both check for that.
    if (!image.isEmpty()) {
        pictureLabel_ = new QLabel(split);
        pictureLabel_->setAlignment(Qt::AlignCenter);
        pictureLabel_->setMinimumSize(200, 120);
        // The picture follows the window, smaller as well as larger.
        pictureLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        pictureLabel_->setStyleSheet("background: white");
        split->addWidget(pictureLabel_);
        pictureLabel_->installEventFilter(this);
    }
    auto* lower = new QSplitter(Qt::Horizontal, split);
    split->addWidget(lower);

    // The row texts are copied into table items, so this vector is needed only while the
    // constructor runs.
    const std::vector<InvertedPointRow> rows = InvertedPointRows(*outcome_);
    table_->setColumnCount(3);
    table_->setHorizontalHeaderLabels({tr("点号"), tr("拟合差"), tr("探测深度(m)")});
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const InvertedPointRow& row = rows[static_cast<size_t>(r)];
        int column = 0;
        for (const std::string* text : {&row.point, &row.misfit, &row.doi}) {
            auto* item = new QTableWidgetItem(QString::fromStdString(*text));
            // ItemIsEditable is left out, so the cells can be selected but not edited.
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(r, column++, item);
        }
    }
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    table_->resizeColumnsToContents();
    table_->setMinimumWidth(220);
    lower->addWidget(table_);
    chart_->setMinimumSize(320, 240);
    lower->addWidget(chart_);
    lower->setStretchFactor(1, 1);

    // The connection is made before the first setCurrentCell below, so the initial selection
    // already draws its model. Only the new row is taken from the signal's arguments.
    connect(table_, &QTableWidget::currentCellChanged, this, [this](int row) { SelectPoint(row); });
    // The first point with a model is shown to begin with.
    int first = 0;
    // With three rows where only row 2 has a model, first ends at 2. When no row has one, first
    // ends at rows.size() and row 0 is shown instead.
    while (first < static_cast<int>(rows.size()) && !rows[static_cast<size_t>(first)].hasModel) {
        ++first;
    }
    if (!rows.empty()) {
        table_->setCurrentCell(first < static_cast<int>(rows.size()) ? first : 0, 0);
    }
    // The window is taller only when there is a picture above the table and chart.
    resize(1000, pictureLabel_ ? 860 : 520);
}

void InversionResultWindow::SelectPoint(int row) {
    if (row < 0 || row >= table_->rowCount()) {
        return;
    }
    // When the row is not current yet, setCurrentCell emits currentCellChanged, and that calls
    // SelectPoint again with the row now current. The return keeps the model from being drawn
    // twice.
    if (table_->currentRow() != row) {
        // The table's change of row draws the point, so that both always show the same one.
        table_->setCurrentCell(row, 0);
        table_->scrollToItem(table_->item(row, 0));
        return;
    }
    DrawInvertedModel(*chart_, *outcome_, static_cast<size_t>(row));
    chart_->RedrawIfChanged();
}

bool InversionResultWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pictureLabel_ && event->type() == QEvent::Resize) {
        FitPicture();
    }
    // The event is always passed on, so the label still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

void InversionResultWindow::FitPicture() {
    // The picture is scaled from the original pixmap each time, keeping its aspect ratio, so
    // repeated resizes do not lose quality.
    if (pictureLabel_ && !picture_.isNull()) {
        pictureLabel_->setPixmap(
            picture_.scaled(pictureLabel_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

} // namespace orvex
