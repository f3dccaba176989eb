#pragma once

#include "presenters/InversionPresenter.h"

#include <QDialog>
#include <QPixmap>
#include <memory>

class QLabel;
class QTableWidget;

namespace orvex {

class QwtChart;

// The inverted line: the picture of its section, the table of its points with their misfit and
// depth of investigation, and the model of the point selected in the table over its apparent
// resistivity.
class InversionResultWindow : public QDialog {
    Q_OBJECT
public:
    InversionResultWindow(std::shared_ptr<const InversionOutcome> outcome, const QString& image,
                          QWidget* parent = nullptr);
    QTableWidget& pointTable() const { return *table_; }
    QwtChart& modelChart() const { return *chart_; }
    bool pictureLoaded() const { return !picture_.isNull(); }
    // Shows the model of the table's row.
    void SelectPoint(int row);

protected:
    // The picture is fitted again whenever its label changes size (the window, the splitter).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitPicture();

    std::shared_ptr<const InversionOutcome> outcome_;
    QPixmap picture_;
    QLabel* pictureLabel_ = nullptr;
    QTableWidget* table_;
    QwtChart* chart_;
};

} // namespace orvex
