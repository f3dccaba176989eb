/*
 * Implements the program's main window as an observer of a ProjectDocument. Menus, toolbar
 * buttons, drag-and-drop and keys call the document's jobs or change its decay and profile view
 * state, then invalidate the views and refresh the status panes. Program settings are loaded from
 * and saved to a settings file in the settings folder. Window geometry, splitter states and the
 * recent-project list live in orvex.ini in that same folder. The settings dialogs write both
 * doc_.settings and the view state, then save the settings file.
 */
#include "widgets/MainWindow.h"

#include "charts/DecayCurveView.h"
#include "charts/ProfileView.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/PreprocessDialog.h"
#include "dialogs/ProfileSettingsDialog.h"
#include "dialogs/RawExportDialog.h"
#include "dialogs/WaveWindowDialog.h"
#include "document/RecentProjects.h"
#include "platform/Gbk.h"
#include "services/Messages.h"
#include "services/UiServices.h"
#include "views/StatusPanes.h"
#include "widgets/ProjectTree.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <iterator>
#include <QUrl>

namespace orvex {

namespace {

// Shown in the status bar whenever no prompt is shown.
constexpr const char* kIdleText = "就绪";

// Same order as the items added to curveTypeBox_, so an item index maps straight to a curve type.
constexpr CurveType kCurveTypes[] = {CurveType::Normalised, CurveType::Voltage, CurveType::Current,
                                     CurveType::Resistivity};

// Turns the UTF-8 literals of this file into QStrings.
QString Q(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

MainWindow::MainWindow(ProjectDocument& doc, UiServices& ui, std::filesystem::path settingsFolder,
                       QWidget* parent)
    : QMainWindow(parent), doc_(doc), ui_(ui), programFolder_(std::move(settingsFolder)) {
    setWindowTitle(Q(text::kWindowTitle));
    setWindowIcon(ProgramIcon());
    // The widgets are built first because HistoryChanged needs the undo and redo actions and
    // RestoreWindowState needs the splitters and the recent menu.
    BuildPanes();
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    // Must come before ApplySettings, which copies these settings into the view state.
    doc_.settings = LoadSettings(programFolder_);
    // The stored Surfer path is written back by every save of the settings; keep it.
    surferPath_ = ReadSurferPath(programFolder_);
    ApplySettings();
    // Registered only once every widget exists, since the document's calls into the window touch
    // them.
    doc_.AddObserver(this);
    // Sets the undo and redo actions for the document as it is before any change is reported.
    HistoryChanged();
    // The size for a start with no stored geometry; RestoreWindowState runs after it and replaces
    // it when one is stored.
    resize(1200, 800);
    setAcceptDrops(true);
    RestoreWindowState();
}

MainWindow::~MainWindow() {
    // The observer is removed before anything else, so the document no longer calls in while the
    // settings and window state are written.
    doc_.RemoveObserver(this);
    SaveSettingsFile(false); // at shutdown there is nobody left to tell
    SaveWindowState();
}

QString MainWindow::WindowStateFile() const {
    // orvex.ini sits beside the settings file and holds only the keys QSettings writes below.
    return QString::fromStdString((programFolder_ / "orvex.ini").string());
}

void MainWindow::RestoreWindowState() {
    QSettings stored(WindowStateFile(), QSettings::IniFormat);
    // restoredGeometry_ tells main whether to show the window at its stored size or maximized.
    restoredGeometry_ = restoreGeometry(stored.value("window/geometry").toByteArray());
    restoreState(stored.value("window/state").toByteArray());
    outerSplitter_->restoreState(stored.value("window/outerSplitter").toByteArray());
    innerSplitter_->restoreState(stored.value("window/innerSplitter").toByteArray());
    // Paths are read back in the order SaveWindowState wrote them.
    for (const QString& path : stored.value("recent/projects").toStringList()) {
        recent_.push_back(path.toStdString());
    }
    recent_ = WithRecentProject(std::move(recent_), ""); // as many and as unique as it keeps
    FillRecentMenu();
}

void MainWindow::SaveWindowState() const {
    QSettings stored(WindowStateFile(), QSettings::IniFormat);
    stored.setValue("window/geometry", saveGeometry());
    stored.setValue("window/state", saveState());
    stored.setValue("window/outerSplitter", outerSplitter_->saveState());
    stored.setValue("window/innerSplitter", innerSplitter_->saveState());
    QStringList recent;
    for (const std::string& path : recent_) {
        recent << QString::fromStdString(path);
    }
    stored.setValue("recent/projects", recent);
}

// The project now open goes to the top of the recent menu.
void MainWindow::RememberProject() {
    if (doc_.Location().IsSet()) {
        // WithRecentProject puts the path first. The window state is saved at once so the list is
        // on disk before the program ends.
        recent_ = WithRecentProject(std::move(recent_), doc_.Location().ProjectFile().string());
        FillRecentMenu();
        SaveWindowState();
    }
}

void MainWindow::FillRecentMenu() {
    recentMenu_->clear();
    for (size_t i = 0; i < recent_.size(); ++i) {
        const QString path = QString::fromStdString(recent_[i]);
        // Items are numbered from 1 with an & mnemonic: the third path reads "&3 path", so 3 picks
        // it while the menu is open.
        QAction* a = recentMenu_->addAction(QString("&%1 %2").arg(i + 1).arg(path));
        a->setStatusTip(path);
        // path is captured by value, because recent_ is rebuilt on every change.
        connect(a, &QAction::triggered, this,
                [this, path] { OpenProjectFile(path.toStdString()); });
    }
    // An empty list leaves the submenu greyed out.
    recentMenu_->setEnabled(!recent_.empty());
}

void MainWindow::OpenProjectFile(const std::filesystem::path& path) {
    // Failed means a save the user asked for did not succeed; the open project then stays.
    if (doc_.PromptSave() == JobResult::Failed) {
        return;
    }
    if (doc_.OpenProjectFile(path) == JobResult::Done) {
        RememberProject();
    }
    // Refreshed whatever the outcome, since a cancelled load still empties the store.
    RefreshStatusPanes();
}

namespace {

// The one project file a drag carries, or an empty string.
QString DraggedProject(const QMimeData* data) {
    // Only exactly one URL is accepted; two dropped files or none give an empty string.
    if (!data || !data->hasUrls() || data->urls().size() != 1) {
        return {};
    }
    const QUrl url = data->urls().front();
    // A non-local URL becomes an empty path and fails the extension test. The test ignores case,
    // so X.PRJ counts.
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    return path.endsWith(".prj", Qt::CaseInsensitive) ? path : QString();
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // An unaccepted event shows the drag as refused for anything but a single .prj file.
    if (!DraggedProject(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

// A project dropped on the window opens as one chosen with Open.
void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = DraggedProject(event->mimeData());
    if (path.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    OpenProjectFile(path.toStdString());
}

void MainWindow::BuildPanes() {
    // The profile view sits on top; below it a horizontal splitter holds the tree on the left and
    // the decay view on the right.
    outerSplitter_ = new QSplitter(Qt::Vertical, this);
    profileView_ = new ProfileView(doc_.profileView, outerSplitter_);
    innerSplitter_ = new QSplitter(Qt::Horizontal, outerSplitter_);
    tree_ = new ProjectTree(doc_, innerSplitter_);
    decayView_ = new DecayCurveView(doc_.decayView, innerSplitter_);
    // The panes may be made small: on a small screen the whole window still fits.
    for (QWidget* pane : std::initializer_list<QWidget*>{profileView_, tree_, decayView_}) {
        pane->setMinimumSize(120, 100);
    }
    // 250 and 550 pixels to start; stretch factor 1 on the lower part gives it all extra height
    // when the window grows.
    outerSplitter_->setSizes({250, 550});
    outerSplitter_->setStretchFactor(1, 1);
    // 150 pixels, or what the deepest label needs with today's fonts.
    const int labelWidth = QFontMetrics(tree_->font()).horizontalAdvance(Q("测量0000"));
    // The label width plus three indentations, 16 and 48. For example, a 60-pixel label and an
    // indentation of 20 give 60 + 60 + 16 + 48 = 184, above the 150 floor.
    const int treeWidth = std::max(150, labelWidth + 3 * tree_->indentation() + 16 + 48);
    // The decay view takes the rest of a 1200-pixel width, the same width the constructor's resize
    // gives the window.
    innerSplitter_->setSizes({treeWidth, 1200 - treeWidth});
    innerSplitter_->setStretchFactor(1, 1);
    innerSplitter_->setFrameShape(QFrame::StyledPanel);
    setCentralWidget(outerSplitter_);
    // Every time the tree shows a new selection, the status panes are refreshed to match.
    connect(tree_, &ProjectTree::selectionShown, this, &MainWindow::RefreshStatusPanes);
}

void MainWindow::BuildMenus() {
    // Creates a menu action bound to a member slot with an optional shortcut; an empty sequence
    // sets none. The action is returned so callers can add a status tip or keep it.
    auto add = [this](QMenu* menu, const char* text, void (MainWindow::*slot)(),
                      QKeySequence key = {}) {
        QAction* a = menu->addAction(Q(text));
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* file = menuBar()->addMenu(Q("文件(&F)"));
    add(file, "打开工程(&O)", &MainWindow::OnOpen, QKeySequence("Ctrl+O"))
        ->setStatusTip(Q("打开现有工程"));
    add(file, "保存工程(&S)", &MainWindow::OnSave, QKeySequence("Ctrl+S"))
        ->setStatusTip(Q("保存活动工程"));
    add(file, "保存工程为(&A)", &MainWindow::OnSaveAs)->setStatusTip(Q("用新名称保存活动工程"));
    file->addSeparator();
    // Kept in members so HistoryChanged can enable them, and so the toolbar can reuse the same
    // actions.
    undoAction_ = add(file, "撤销(&U)", &MainWindow::OnUndo, QKeySequence("Ctrl+Z"));
    undoAction_->setStatusTip(Q("撤销上一步操作"));
    undoAction_->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    redoAction_ = add(file, "重做(&R)", &MainWindow::OnRedo, QKeySequence("Ctrl+Y"));
    redoAction_->setStatusTip(Q("重做撤销的操作"));
    redoAction_->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    file->addSeparator();
    // Filled by FillRecentMenu, which RestoreWindowState calls from the constructor.
    recentMenu_ = file->addMenu(Q("最近的项目(&J)"));
    file->addSeparator();
    add(file, "退出(&X)", &MainWindow::OnExit)->setStatusTip(Q("退出应用程序；提示保存文档"));

    QMenu* params = menuBar()->addMenu(Q("参数设置(&P)"));
    add(params, "波形显示", &MainWindow::OnWaveTime)->setStatusTip(Q("设置波形时间起点、终点"));
    add(params, "多测道显示", &MainWindow::OnMultiSeg)->setStatusTip(Q("设置多测道参数"));

    QMenu* data = menuBar()->addMenu(Q("数据操作(&D)"));
    add(data, "数据导出(&E)", &MainWindow::OnDataPreprocess);
    add(data, "原始数据导出(&D)", &MainWindow::OnRawDataExport);

    QMenu* help = menuBar()->addMenu(Q("帮助(&H)"));
    add(help, "关于 Norvalis(&A)...", &MainWindow::OnAbout)
        ->setStatusTip(Q("显示程序信息、版本号和版权"));

    // New is Open; F6 and Shift+F6 move between the panes.
    auto* newProject = new QAction(this);
    newProject->setShortcut(QKeySequence("Ctrl+N"));
    connect(newProject, &QAction::triggered, this, &MainWindow::OnOpen);
    auto* nextPane = new QAction(this);
    nextPane->setShortcut(QKeySequence(Qt::Key_F6));
    connect(nextPane, &QAction::triggered, this, [this] { FocusPane(1); });
    auto* previousPane = new QAction(this);
    previousPane->setShortcut(QKeySequence("Shift+F6"));
    connect(previousPane, &QAction::triggered, this, [this] { FocusPane(-1); });
    // Added to the window rather than to a menu, so these shortcuts work without any visible item.
    addActions({newProject, nextPane, previousPane});
}

void MainWindow::BuildToolBar() {
    QToolBar* bar = addToolBar(Q("工具栏"));
    // The object name lets saveState and restoreState match this toolbar in orvex.ini.
    bar->setObjectName("mainToolBar");
    bar->setIconSize(QSize(16, 16));
    QFont toolFont("Arial");
    toolFont.setPointSize(8);
    // Each button shows its tooltip, and its prompt in the status bar while the mouse is on it.
    auto button = [&](QStyle::StandardPixmap icon, const char* tip, const char* prompt,
                      void (MainWindow::*slot)()) {
        QAction* a = bar->addAction(style()->standardIcon(icon), Q(tip));
        a->setStatusTip(Q(prompt));
        connect(a, &QAction::triggered, this, slot);
    };
    button(QStyle::SP_DialogOpenButton, "打开", "打开现有工程", &MainWindow::OnOpen);
    button(QStyle::SP_DialogSaveButton, "保存", "保存活动工程", &MainWindow::OnSave);
    bar->addSeparator();
    // The toolbar shares the menu's actions, so HistoryChanged enables both at once.
    bar->addAction(undoAction_);
    bar->addAction(redoAction_);
    bar->addSeparator();
    button(QStyle::SP_MediaSeekForward, "波形时间设置", "设置波形时间起点、终点",
           &MainWindow::OnWaveTime);
    button(QStyle::SP_FileDialogDetailedView, "多测道参数设置", "设置多测道参数",
           &MainWindow::OnMultiSeg);
    bar->addSeparator();

    auto* label = new QLabel(Q("曲线类型"), bar);
    label->setFont(toolFont);
    label->setContentsMargins(4, 0, 4, 0);
    bar->addWidget(label);
    curveTypeBox_ = new QComboBox(bar);
    curveTypeBox_->setFont(toolFont);
    // Item order must match kCurveTypes.
    curveTypeBox_->addItems({Q("归一化电压"), Q("电压"), Q("电流"), Q("视电阻率")});
    curveTypeBox_->setMinimumWidth(105);
    // NoFocus keeps keyboard focus in the panes; F2 still cycles the type through keyPressEvent.
    curveTypeBox_->setFocusPolicy(Qt::NoFocus);
    curveTypeBox_->setStatusTip(Q("选择曲线类型：归一化电压、电压、电流或视电阻率 (F2)"));
    label->setStatusTip(curveTypeBox_->statusTip());
    // activated fires only on a user choice, not on setCurrentIndex, so NextCurveType calls
    // OnCurveType itself.
    connect(curveTypeBox_, QOverload<int>::of(&QComboBox::activated), this,
            &MainWindow::OnCurveType);
    bar->addWidget(curveTypeBox_);
    // Where the loop is, for the apparent resistivity: inside the rock or on its surface.
    spaceBox_ = new QComboBox(bar);
    spaceBox_->setFont(toolFont);
    // Index 0 is whole space and 1 is half space, as OnSpace reads them.
    spaceBox_->addItems({Q("全空间"), Q("半空间")});
    spaceBox_->setFocusPolicy(Qt::NoFocus);
    spaceBox_->setStatusTip(Q("视电阻率按全空间（线圈在岩体内）或半空间（线圈在地表）计算"));
    connect(spaceBox_, QOverload<int>::of(&QComboBox::activated), this, &MainWindow::OnSpace);
    bar->addWidget(spaceBox_);
    bar->addSeparator();

    // Makes a push button that keeps no focus; the pointer is returned so its slot can change its
    // text.
    auto toggle = [&](const char* text, int width, const char* prompt, void (MainWindow::*slot)()) {
        auto* b = new QPushButton(Q(text), bar);
        b->setStatusTip(Q(prompt));
        b->setFont(toolFont);
        b->setMinimumWidth(width);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    axisModeButton_ =
        toggle("普通坐标", 80, "在普通坐标和对数坐标之间切换", &MainWindow::OnAxisMode);
    lineFoldButton_ = toggle("收起线数据", 100, "收起或展开工程树中的线", &MainWindow::OnLineFold);
    pointFoldButton_ =
        toggle("收起点数据", 100, "收起或展开工程树中的点", &MainWindow::OnPointFold);
    bar->addSeparator();
    button(QStyle::SP_MessageBoxInformation, "关于", "显示程序信息、版本号和版权",
           &MainWindow::OnAbout);
}

void MainWindow::BuildStatusBar() {
    // The loop runs over statusPanes_, so it must not have more entries than these four texts.
    const char* initial[] = {"线号 ", "点号", "测量", "数据长度 "};
    for (size_t i = 0; i < statusPanes_.size(); ++i) {
        statusPanes_[i] = new QLabel(Q(initial[i]), this);
        statusPanes_[i]->setFrameShape(QFrame::Panel);
        statusPanes_[i]->setFrameShadow(QFrame::Sunken);
        statusBar()->addPermanentWidget(statusPanes_[i]);
    }
    // A prompt shown while the mouse is on a button or a menu item is cleared when it leaves;
    // the idle text comes back in its place.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& message) {
        if (message.isEmpty()) {
            statusBar()->showMessage(Q(kIdleText));
        }
    });
    statusBar()->showMessage(Q(kIdleText));
}

void MainWindow::ApplySettings() {
    // The decay view's resistivity gates take the same start, end and count as the profile view.
    const AppSettings& settings = doc_.settings;
    doc_.decayView.timeStart = settings.waveTimeStart;
    doc_.decayView.timeEnd = settings.waveTimeEnd;
    doc_.profileView.gateStart = settings.gateStart;
    doc_.profileView.gateEnd = settings.gateEnd;
    doc_.profileView.gateCount = settings.gateCount;
    doc_.decayView.resistivityGates = {settings.gateStart, settings.gateEnd, settings.gateCount};
}

void MainWindow::SaveSettingsFile(bool tellFailure) {
    // A failure is reported only when tellFailure is set, and the message names the full path of
    // the settings file.
    if (!SaveSettings(programFolder_, doc_.settings, surferPath_) && tellFailure) {
        ui_.ShowMessage(text::kSettingsFailed + (programFolder_ / kSettingsFileName).string(),
                        text::kAppName, MessageButtons::Ok);
    }
}

// The document tells the user of every failure of its jobs; the window has nothing to add.
void MainWindow::OnOpen() {
    // Another project replaces the one open: its unsaved changes are offered for saving first,
    // and a save that fails keeps it open.
    if (doc_.PromptSave() == JobResult::Failed) {
        return;
    }
    if (doc_.OpenProject() == JobResult::Done) {
        RememberProject();
    }
    // The views now show the last measurement read, or nothing; the status bar follows them.
    RefreshStatusPanes();
}
void MainWindow::OnSave() {
    static_cast<void>(doc_.SaveProjectCommand());
}
void MainWindow::OnSaveAs() {
    // Only a completed save-as adds the new path to the recent list.
    if (doc_.SaveProjectAs() == JobResult::Done) {
        RememberProject();
    }
}
void MainWindow::OnExit() {
    // close goes through closeEvent, which may keep the window open.
    close();
}
void MainWindow::OnUndo() {
    doc_.Undo();
    // The panes are refreshed after undo and redo, as after an open.
    RefreshStatusPanes();
}
void MainWindow::OnRedo() {
    doc_.Redo();
    RefreshStatusPanes();
}

void MainWindow::HistoryChanged() {
    undoAction_->setEnabled(doc_.CanUndo());
    redoAction_->setEnabled(doc_.CanRedo());
}

void MainWindow::OnWaveTime() {
    WaveWindowDialog dialog(ui_, doc_.settings.waveTimeStart, doc_.settings.waveTimeEnd, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const auto [start, end] =
        BoundWaveWindow(dialog.timeStart(), dialog.timeEnd(), doc_.settings.waveTimeLimit);
    // The settings and the decay view get the same value. SaveSettingsFile then writes it and
    // reports a failure.
    doc_.settings.waveTimeStart = doc_.decayView.timeStart = start;
    doc_.settings.waveTimeEnd = doc_.decayView.timeEnd = end;
    decayView_->Invalidate();
    SaveSettingsFile();
}

void MainWindow::OnMultiSeg() {
    ProfileSettingsDialog dialog(ui_, doc_.settings.gateStart, doc_.settings.gateEnd,
                                 doc_.settings.gateCount, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    doc_.settings.gateStart = doc_.profileView.gateStart = dialog.gateStart();
    doc_.settings.gateEnd = doc_.profileView.gateEnd = dialog.gateEnd();
    doc_.settings.gateCount = doc_.profileView.gateCount = dialog.gateCount();
    // The resistivity gates follow the profile gates, as in ApplySettings, so both views are
    // invalidated.
    doc_.decayView.resistivityGates = {doc_.settings.gateStart, doc_.settings.gateEnd,
                                       doc_.settings.gateCount};
    profileView_->Invalidate();
    decayView_->Invalidate();
    SaveSettingsFile();
}

void MainWindow::OnDataPreprocess() {
    PreprocessDialog dialog(
        doc_, ui_, {doc_.settings.gateStart, doc_.settings.gateEnd, doc_.settings.gateCount},
        doc_.sampleInterval, this, programFolder_, &surferPath_);
    dialog.exec();
}

void MainWindow::OnRawDataExport() {
    RawExportDialog dialog(ui_, doc_.store, doc_.settings.waveTimeStart, doc_.settings.waveTimeEnd,
                           doc_.Location(), this);
    dialog.exec();
}

void MainWindow::OnAbout() {
    AboutDialog dialog(this);
    dialog.exec();
}

void MainWindow::OnAxisMode() {
    // The flag flips, the button names the new mode and both views redraw.
    doc_.decayView.logAxes = !doc_.decayView.logAxes;
    axisModeButton_->setText(Q(doc_.decayView.logAxes ? "对数坐标" : "普通坐标"));
    UpdateAllViews();
}

void MainWindow::OnLineFold() {
    // Only the tree changes; ProjectReset sets the flag back to unfolded.
    linesFolded_ = !linesFolded_;
    lineFoldButton_->setText(Q(linesFolded_ ? "展开线数据" : "收起线数据"));
    tree_->FoldLines(linesFolded_);
}

void MainWindow::OnPointFold() {
    pointsFolded_ = !pointsFolded_;
    pointFoldButton_->setText(Q(pointsFolded_ ? "展开点数据" : "收起点数据"));
    tree_->FoldPoints(pointsFolded_);
}

void MainWindow::OnCurveType(int item) {
    // An index outside kCurveTypes, such as -1 from a box with nothing chosen, is ignored.
    if (item < 0 || item >= static_cast<int>(std::size(kCurveTypes))) {
        return;
    }
    doc_.decayView.curveType = kCurveTypes[item];
    UpdateAllViews();
}

void MainWindow::OnSpace(int item) {
    if (item < 0 || item > 1) {
        return;
    }
    // Index 1 means half space and 0 whole space. The views redraw only when they show
    // resistivity, the one curve type this choice affects.
    doc_.decayView.sounding.space = item == 1 ? Space::Half : Space::Whole;
    if (doc_.decayView.curveType == CurveType::Resistivity) {
        UpdateAllViews();
    }
}

void MainWindow::NextCurveType() {
    // Wraps round: from the last of four items, (3 + 1) % 4 gives 0.
    const int next = (curveTypeBox_->currentIndex() + 1) % curveTypeBox_->count();
    curveTypeBox_->setCurrentIndex(next);
    OnCurveType(next);
}

void MainWindow::RefreshStatusPanes() {
    const auto texts = StatusPaneTexts(doc_.decayView);
    for (size_t i = 0; i < texts.size(); ++i) {
        // Widths are 12 pixels per byte of the GBK form, where a Chinese character takes two bytes
        // and an ASCII one. For example, "点号" plus three digits is 7 bytes, or 84 pixels.
        const auto bytes = static_cast<int>(Utf8ToGbk(texts[i]).size());
        statusPanes_[i]->setMinimumWidth(12 * bytes);
        statusPanes_[i]->setText(QString::fromStdString(texts[i]));
    }
}

void MainWindow::UpdateAllViews() {
    decayView_->Invalidate();
    profileView_->Invalidate();
}

// The store was emptied: before a project is read, and when a load was cancelled. Nothing of
// what the views drew before stays on the screen.
void MainWindow::ProjectReset() {
    decayView_->Clear();
    profileView_->Clear();
    // The fold flags and button texts go back to the unfolded state they start in.
    linesFolded_ = false;
    pointsFolded_ = false;
    lineFoldButton_->setText(Q("收起线数据"));
    pointFoldButton_->setText(Q("收起点数据"));
}

void MainWindow::FocusPane(int step) {
    // Cycle order for F6: profile view, tree, decay view.
    QWidget* panes[] = {profileView_, tree_, decayView_};
    int current = 0;
    // current stays 0 when focus is in none of the panes, so F6 then goes to the tree and Shift+F6
    // to the decay view.
    for (int i = 0; i < 3; ++i) {
        if (panes[i]->isAncestorOf(focusWidget()) || panes[i] == focusWidget()) {
            current = i;
        }
    }
    // Adding 3 keeps the sum non-negative for step -1: from the profile view (0), (0 - 1 + 3) % 3
    // = 2, the decay view.
    QWidget* target = panes[(current + step + 3) % 3];
    // StrongFocus is set first, so a pane that would not take focus before accepts it.
    target->setFocusPolicy(Qt::StrongFocus);
    target->setFocus();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A save the user asked for that failed keeps the window open: closing would lose the
    // changes. Declining to save closes it, as it always did.
    if (doc_.PromptSave() == JobResult::Failed) {
        event->ignore();
        return;
    }
    event->accept();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // F2 reaches this handler when no focused child takes the key. Other keys go on to
    // QMainWindow.
    if (event->key() == Qt::Key_F2) {
        NextCurveType();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

} // namespace orvex
