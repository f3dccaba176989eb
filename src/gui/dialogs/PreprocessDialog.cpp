/*
 * Implements the preprocessing dialog as the Qt view over PreprocessPresenter (logic_). Widgets
 * forward user actions to the presenter and then redraw the two charts; the presenter writes back
 * through the overridden view methods and asks for export and inversion settings through the Ask
 * methods. The filling_ flag, set by the Filling guard, marks stretches where controls are being
 * changed by code, so the signals those changes raise are ignored instead of re-entering the
 * presenter. The controls must exist before logic_.Start(), which fills them. Closing goes through
 * closeEvent; the destructor closes the presenter only when closeEvent has not.
 */
#include "dialogs/PreprocessDialog.h"

#include "LineReportPdf.h"
#include "charts/QwtChart.h"
#include "dialogs/AdvanceExportDialog.h"
#include "dialogs/ImageViewer.h"
#include "dialogs/InversionDialog.h"
#include "dialogs/InversionResultWindow.h"
#include "dialogs/RoofFloorExportDialog.h"
#include "widgets/UpDownField.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Short form of QString::fromStdString, used wherever presenter strings reach widgets.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Width of the right-hand column. It is also the scroll area's fixed width, and the column's
// minimum is 40 less, which is 190.
constexpr int kColumnWidth = 230;

// Sets a flag for the time the dialog writes into its own controls.
class Filling {
public:
    // The old value is saved and put back on destruction, so nested guards keep the flag set until
    // the outermost one ends. An example is SetLineItems running inside the combo handler's own
    // guard.
    explicit Filling(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~Filling() { flag_ = old_; }

private:
    bool& flag_;
    bool old_;
};

} // namespace

PreprocessDialog::PreprocessDialog(ProjectDocument& doc, UiServices& ui, GateSettings gates,
                                   int32_t sampleInterval, QWidget* parent,
                                   const std::filesystem::path& programFolder,
                                   std::string* programSurferPath)
    : QDialog(parent), upperChart_(new QwtChart(this)), lowerChart_(new QwtChart(this)),
      programFolder_(programFolder), ui_(ui),
      logic_(doc, ui, *this, *upperChart_, *lowerChart_, gates, sampleInterval) {
    setWindowTitle(tr("数据预处理"));
    setWindowFlags(Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // "导出报告" inverts as the user last chose in "反演" (kept in orvex.ini), with the default
    // loops until 反演 has been run in this dialog.
    const InversionChoices kept = InversionDialog::Remembered(programFolder_);
    // Only inversion_ and colourLimits_ are stored here, so this can run before any control is
    // built.
    SetInversionSettings(InversionSettingsOf(kept, LoopGeometry{}), ChosenColourLimits(kept));
    auto* charts = new QVBoxLayout;
    upperChart_->SetPickNudge(2);
    lowerChart_->SetPickNudge(1);
    // The charts may be made small, so that the dialog fits a small screen.
    upperChart_->setMinimumSize(240, 120);
    lowerChart_->setMinimumSize(240, 120);
    // The stretch factors 174 and 212 split the spare height between the charts, about 45% to the
    // upper and 55% to the lower.
    charts->addWidget(upperChart_, 174);
    charts->addWidget(lowerChart_, 212);
    auto* row = new QHBoxLayout(this);
    row->addLayout(charts, 1);
    // The controls scroll when the screen is too low for all of them.
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->setWidget(BuildRightColumn());
    // As wide as the column: the charts keep their width, and the column gives up the room of
    // the scroll bar only while the bar is there.
    scroller->setFixedWidth(kColumnWidth);
    row->addWidget(scroller, 0);
    resize(1240, 790);
    // A drag on either chart changes both: each shows the change at once.
    connect(upperChart_, &QwtChart::mouseHandled, this, &PreprocessDialog::Redraw);
    connect(lowerChart_, &QwtChart::mouseHandled, this, &PreprocessDialog::Redraw);

    // The guard lasts until the constructor ends, so the controls filled by Start do not send
    // their change signals back into the presenter.
    Filling quiet(filling_);
    // Without a pointer, SetSurfer is not called and the presenter keeps its own Surfer path.
    if (programSurferPath) {
        logic_.SetSurfer(programFolder, programSurferPath);
    }
    logic_.Start();
    // surferPath_ already exists here, because BuildRightColumn ran above.
    surferPath_->setText(QString::fromStdString(logic_.surferPath));
    upperChart_->RedrawIfChanged();
    lowerChart_->RedrawIfChanged();
}

PreprocessDialog::~PreprocessDialog() {
    // closeEvent has already called Close when closed_ is set; this keeps it from running twice.
    if (!closed_) {
        logic_.Close();
    }
}

QWidget* PreprocessDialog::BuildRightColumn() {
    auto* column = new QWidget(this);
    column->setMinimumWidth(kColumnWidth - 40);
    column->setMaximumWidth(kColumnWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    BuildSelection(column, layout);
    layout->addWidget(BuildCurveGroup(column));
    layout->addWidget(BuildGateGroup(column));
    layout->addWidget(BuildExportGroup(column));
    return column;
}

// The line to work on and its points.
void PreprocessDialog::BuildSelection(QWidget* column, QVBoxLayout* layout) {
    auto* select = new QHBoxLayout;
    select->addWidget(new QLabel(tr("数据选择"), column));
    lineCombo_ = new QComboBox(column);
    select->addWidget(lineCombo_, 1);
    layout->addLayout(select);
    pointTree_ = new QTreeWidget(column);
    pointTree_->setHeaderHidden(true);
    pointTree_->setMinimumHeight(140);
    layout->addWidget(pointTree_, 1);

    // The guard stays set while the presenter handles the new line, so its writes into the point
    // tree and other controls do not raise further selections.
    connect(lineCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int k) {
        if (!filling_) {
            Filling quiet(filling_);
            logic_.SelectLine(k);
            Redraw();
        }
    });
    connect(pointTree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // A null parent means the root item, which is not a point. UserRole holds the point's
        // index, stored by SetPointItems.
        if (!filling_ && item && item->parent()) {
            logic_.SelectPoint(item->data(0, Qt::UserRole).toInt());
            Redraw();
        }
    });
}

// The axes of the upper chart, manual editing and the restore buttons.
QGroupBox* PreprocessDialog::BuildCurveGroup(QWidget* column) {
    auto* curves = new QGroupBox(tr("电压曲线处理"), column);
    auto* curveGrid = new QGridLayout(curves);
    axisButton_ = new QPushButton(tr("普通坐标"), curves);
    manualCheck_ = new QCheckBox(tr("手动处理"), curves);
    restoreCurrent_ = new QPushButton(tr("恢复当前"), curves);
    restoreAll_ = new QPushButton(tr("恢复全部"), curves);
    curveGrid->addWidget(axisButton_, 0, 0);
    curveGrid->addWidget(manualCheck_, 1, 0, 1, 2);
    curveGrid->addWidget(restoreCurrent_, 2, 0);
    curveGrid->addWidget(restoreAll_, 2, 1);
    undo_ = new QPushButton(tr("撤销"), curves);
    redo_ = new QPushButton(tr("重做"), curves);
    undo_->setToolTip(tr("撤销上一次修改 (Ctrl+Z)"));
    redo_->setToolTip(tr("重做撤销的修改 (Ctrl+Y)"));
    curveGrid->addWidget(undo_, 3, 0);
    curveGrid->addWidget(redo_, 3, 1);
    // Shared by the buttons and the keyboard shortcuts, so both undo or redo and then redraw in
    // the same way.
    auto step = [this](bool back) {
        if (back) {
            logic_.Undo();
        } else {
            logic_.Redo();
        }
        Redraw();
    };
    connect(undo_, &QPushButton::clicked, this, [step] { step(true); });
    connect(redo_, &QPushButton::clicked, this, [step] { step(false); });
    // Ctrl+Z and Ctrl+Y anywhere in the dialog; a text field takes them for its own text.
    auto shortcut = [this, step](const QList<QKeySequence>& keys, bool back) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, [step, back] { step(back); });
        addAction(action);
    };
    shortcut({QKeySequence("Ctrl+Z")}, true);
    shortcut({QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}, false);

    connect(axisButton_, &QPushButton::clicked, this, [this] {
        logic_.ToggleUpperAxes();
        Redraw();
    });
    // Switching manual editing on or off changes nothing on the charts, so there is no redraw
    // here.
    connect(manualCheck_, &QCheckBox::toggled, this, [this](bool on) { logic_.SetManualEdit(on); });
    connect(restoreCurrent_, &QPushButton::clicked, this, [this] {
        logic_.RestoreCurrent();
        Redraw();
    });
    connect(restoreAll_, &QPushButton::clicked, this, [this] {
        logic_.RestoreAll();
        Redraw();
    });
    return curves;
}

// The gate settings, each checked when committed, and the list of the gates.
QGroupBox* PreprocessDialog::BuildGateGroup(QWidget* column) {
    auto* gates = new QGroupBox(tr("时间道设置"), column);
    auto* gateGrid = new QGridLayout(gates);
    const char* labels[] = {"起点", "终点", "段数"};
    for (int f = 0; f < 3; ++f) {
        gateFields_[f] = new UpDownField(true, gates);
        gateGrid->addWidget(new QLabel(tr(labels[f]), gates), f, 0);
        gateGrid->addWidget(gateFields_[f], f, 1);
        if (f < 2) {
            // Only the start and end fields get a unit label; the third field is a count.
            gateGrid->addWidget(new QLabel("us", gates), f, 2);
        }
        // The cast relies on the Field values following the order of the labels: start, end,
        // count.
        const auto field = static_cast<Field>(f);
        // A field is checked when the user commits it, not at every key.
        connect(gateFields_[f], &UpDownField::committed, this, [this, field] {
            if (!filling_) {
                logic_.OnGateFieldCommitted(field);
                Redraw();
            }
        });
        // Only the count has an up-down; the arrow keys step it too. A step commits what was
        // typed first, as Enter does.
        connect(gateFields_[f], &UpDownField::stepped, this, [this, field](bool up) {
            if (field == GateCount && !filling_) {
                // Text typed in any of the three fields is committed before the count steps, so
                // none of it is lost.
                for (UpDownField* typed : gateFields_) {
                    typed->CommitTyped();
                }
                // The guard is set only after the commits, so they are handled as usual, while the
                // field writes OnGateUpDown makes are ignored.
                Filling quiet(filling_);
                logic_.OnGateUpDown(up);
                Redraw();
            }
        });
    }
    gateGrid->addWidget(new QLabel(tr("时间段列表"), gates), 3, 0, 1, 3);
    gateList_ = new QTreeWidget(gates);
    gateList_->setHeaderHidden(true);
    gateList_->setRootIsDecorated(false);
    // A fixed-width font keeps the columns of the gate list lined up.
    gateList_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    gateList_->setMinimumHeight(120);
    gateGrid->addWidget(gateList_, 4, 0, 1, 3);

    return gates;
}

// Where Surfer is, and the two section exports.
QGroupBox* PreprocessDialog::BuildExportGroup(QWidget* column) {
    auto* exports = new QGroupBox(tr("数据导出"), column);
    auto* exportGrid = new QGridLayout(exports);
    exportGrid->addWidget(new QLabel(tr("Surfer安装路径:"), exports), 0, 0);
    auto* browse = new QPushButton(tr("浏览"), exports);
    exportGrid->addWidget(browse, 0, 1);
    surferPath_ = new QLineEdit(exports);
    exportGrid->addWidget(surferPath_, 1, 0, 1, 2);
    roofFloor_ = new QPushButton(tr("顶底板"), exports);
    advance_ = new QPushButton(tr("超前探"), exports);
    invert_ = new QPushButton(tr("反演"), exports);
    report_ = new QPushButton(tr("导出报告"), exports);
    exportGrid->addWidget(roofFloor_, 2, 0);
    exportGrid->addWidget(advance_, 2, 1);
    exportGrid->addWidget(invert_, 3, 0);
    exportGrid->addWidget(report_, 3, 1);
    connect(browse, &QPushButton::clicked, this, [this] {
        logic_.BrowseSurfer();
        surferPath_->setText(QString::fromStdString(logic_.surferPath));
    });
    connect(roofFloor_, &QPushButton::clicked, this, [this] {
        // Each export first copies the path field into the presenter, because the user may have
        // typed a path instead of browsing.
        logic_.surferPath = surferPath_->text().toStdString();
        logic_.ExportRoofFloor(*this);
    });
    connect(advance_, &QPushButton::clicked, this, [this] {
        logic_.surferPath = surferPath_->text().toStdString();
        logic_.ExportAdvance(*this);
    });
    connect(invert_, &QPushButton::clicked, this, [this] {
        logic_.surferPath = surferPath_->text().toStdString();
        // The dialog stays as it is while the inversion runs; its progress window is answered.
        setEnabled(false);
        logic_.Invert(*this);
        // Invert returns only when the inversion has ended, so the dialog is enabled again
        // afterwards.
        setEnabled(true);
    });
    connect(report_, &QPushButton::clicked, this, [this] {
        logic_.surferPath = surferPath_->text().toStdString();
        PdfReportWriter writer;
        // The report uses whatever SetInversionSettings last stored: the remembered choices from
        // the constructor or the choices from the latest accepted 反演.
        logic_.ExportReport(writer, inversion_, colourLimits_);
    });

    return exports;
}

void PreprocessDialog::Redraw() {
    upperChart_->RedrawIfChanged();
    lowerChart_->RedrawIfChanged();
}

void PreprocessDialog::SetLineItems(const std::vector<std::string>& items, int selected) {
    Filling quiet(filling_);
    // Clearing and adding items emit currentIndexChanged; the guard keeps those signals from
    // calling SelectLine.
    lineCombo_->clear();
    for (const auto& item : items) {
        lineCombo_->addItem(Q(item));
    }
    // An index of -1 leaves the combo with no current line.
    lineCombo_->setCurrentIndex(selected);
}

void PreprocessDialog::SetPointItems(const std::string& root,
                                     const std::vector<std::string>& points, int selected) {
    Filling quiet(filling_);
    pointTree_->clear();
    // All points hang under one root item, and each keeps its position p in UserRole for the
    // tree's selection handler.
    auto* rootItem = new QTreeWidgetItem(pointTree_, {Q(root)});
    for (size_t p = 0; p < points.size(); ++p) {
        auto* item = new QTreeWidgetItem(rootItem, {Q(points[p])});
        item->setData(0, Qt::UserRole, static_cast<int>(p));
    }
    rootItem->setExpanded(true);
    // When selected is out of range, no point becomes current.
    if (selected >= 0 && selected < rootItem->childCount()) {
        pointTree_->setCurrentItem(rootItem->child(selected));
    }
}

void PreprocessDialog::SelectPointItem(int position) {
    // topLevelItem(0) is null when the tree is empty, which the check below covers.
    QTreeWidgetItem* root = pointTree_->topLevelItem(0);
    if (root && position >= 0 && position < root->childCount()) {
        Filling quiet(filling_);
        pointTree_->setCurrentItem(root->child(position));
    }
}

void PreprocessDialog::SetGateListItems(const std::vector<std::string>& items) {
    // No guard is needed here, because the gate list has no change handler.
    gateList_->clear();
    for (const auto& item : items) {
        new QTreeWidgetItem(gateList_, {Q(item)});
    }
}

std::string PreprocessDialog::GateFieldText(Field field) const {
    // field indexes the three-element array, so it must be 0, 1 or 2.
    return gateFields_[field]->text().toStdString();
}

void PreprocessDialog::SetGateFieldText(Field field, const std::string& text) {
    gateFields_[field]->setText(Q(text));
}

void PreprocessDialog::SetUpperAxisText(const std::string& text) {
    axisButton_->setText(Q(text));
}

void PreprocessDialog::SetUndoEnabled(bool canUndo, bool canRedo) {
    undo_->setEnabled(canUndo);
    redo_->setEnabled(canRedo);
}

void PreprocessDialog::SetGateActionsEnabled(bool enabled) {
    // Undo and redo are left out; SetUndoEnabled sets them apart from these controls.
    for (QWidget* w :
         std::initializer_list<QWidget*>{gateFields_[0], gateFields_[1], gateFields_[2],
                                         manualCheck_, restoreCurrent_, restoreAll_}) {
        w->setEnabled(enabled);
    }
}

std::optional<SectionSettings> PreprocessDialog::AskRoofFloor(const std::string& dataFile) {
    RoofFloorExportDialog dialog(ui_, dataFile, this);
    // Cancelling the settings dialog gives nullopt, and the presenter then has no settings to
    // export with.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.settings();
}

std::optional<SectionSettings> PreprocessDialog::AskAdvance(const std::string& dataFile,
                                                            const std::string& boundaryFile) {
    AdvanceExportDialog dialog(ui_, dataFile, boundaryFile, this);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.settings();
}

void PreprocessDialog::ShowImage(const std::string& path) {
    // The viewer is modeless and deletes itself when closed, so several can be open at once.
    auto* viewer = new ImageViewer(QString::fromStdString(path), this);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->show();
}

std::optional<InversionRequest> PreprocessDialog::AskInversion(const std::string& dataFile) {
    // The dialog opens with the choices remembered in the program folder.
    InversionDialog dialog(ui_, dataFile, InversionDialog::Remembered(programFolder_), this);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const InversionRequest& request = dialog.request();
    // Choices are remembered only when the dialog is accepted, and they are then used again by the
    // next 反演 and by 导出报告.
    InversionDialog::Remember(programFolder_, request.choices);
    // "导出报告" inverts as the user last chose here.
    SetInversionSettings(InversionSettingsOf(request.choices, LoopsOf(request.section)),
                         ChosenColourLimits(request.choices));
    return request;
}

void PreprocessDialog::ShowInversion(std::shared_ptr<const InversionOutcome> outcome,
                                     const std::string& image) {
    auto* window =
        new InversionResultWindow(std::move(outcome), QString::fromStdString(image), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

// Empty, so neither Escape nor any other reject path ends the dialog; closeEvent is the only way
// out.
void PreprocessDialog::reject() {}

void PreprocessDialog::keyPressEvent(QKeyEvent* event) {
    // In a QDialog, Return and Enter would press the default button and Escape would reject. All
    // three are consumed here so that neither happens.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PreprocessDialog::closeEvent(QCloseEvent* event) {
    if (logic_.Inverting()) {
        event->ignore(); // the inversion's progress window is the way out: its Cancel
        return;
    }
    // Close runs before closed_ is set, so the destructor does not close the presenter a second
    // time.
    logic_.Close();
    closed_ = true;
    event->accept();
    // done ends the dialog with Accepted, without going through the empty reject.
    done(QDialog::Accepted);
}

} // namespace orvex
