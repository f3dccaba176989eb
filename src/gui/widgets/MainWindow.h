#pragma once

#include "document/ProjectDocument.h"
#include "formats/AppSettings.h"

#include <QMainWindow>
#include <array>
#include <filesystem>

class QAction;
class QComboBox;
class QMenu;
class QLabel;
class QPushButton;
class QSplitter;

namespace orvex {

class ProfileView;
class ProjectTree;
class DecayCurveView;
class UiServices;

// The main window: menu, toolbar with the curve-type box and the three toggle buttons, status
// bar, and the multi-channel view above the project tree and the decay curve view.
//
// `settingsFolder` holds the settings file and, beside it, what the window remembers between
// runs ("orvex.ini": its size, position and splitters, and the last projects).
class MainWindow : public QMainWindow, public DocumentObserver {
    Q_OBJECT
public:
    MainWindow(ProjectDocument& doc, UiServices& ui, std::filesystem::path settingsFolder,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    ProjectTree& tree() const { return *tree_; }
    DecayCurveView& decayView() const { return *decayView_; }
    ProfileView& profileView() const { return *profileView_; }
    QComboBox& curveTypeBox() const { return *curveTypeBox_; }
    QComboBox& spaceBox() const { return *spaceBox_; }
    QPushButton& axisModeButton() const { return *axisModeButton_; }
    QPushButton& lineFoldButton() const { return *lineFoldButton_; }
    QPushButton& pointFoldButton() const { return *pointFoldButton_; }
    QLabel& statusPane(int i) const { return *statusPanes_[static_cast<size_t>(i)]; }
    const AppSettings& settings() const { return doc_.settings; }

    // Whether the window's size and position of an earlier run were put back; the program
    // shows the window maximised when not.
    bool restoredGeometry() const { return restoredGeometry_; }
    QMenu& recentMenu() const { return *recentMenu_; }
    const std::vector<std::string>& recentProjects() const { return recent_; }

    // Opens a project named on the command line, chosen in the recent menu or dropped on the
    // window; the document tells the user what went wrong.
    void OpenProjectFile(const std::filesystem::path& path);

    // Commands.
    void OnOpen();
    void OnSave();
    void OnSaveAs();
    void OnExit();
    void OnUndo();
    void OnRedo();
    void OnWaveTime();
    void OnMultiSeg();
    void OnDataPreprocess();
    void OnRawDataExport();
    void OnAbout();
    void OnAxisMode();
    void OnLineFold();
    void OnPointFold();
    void OnCurveType(int item);
    // The rock of the apparent resistivity: 0 a whole space, 1 a half-space.
    void OnSpace(int item);
    void NextCurveType();
    void RefreshStatusPanes();

    void UpdateAllViews() override;
    void ProjectReset() override;
    void HistoryChanged() override;

    QAction& undoAction() const { return *undoAction_; }
    QAction& redoAction() const { return *redoAction_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void BuildPanes();
    // Points the views at the settings they start from: the time window and the gates.
    void ApplySettings();
    void SaveSettingsFile(bool tellFailure = true);
    void FocusPane(int step);
    void RememberProject();
    void FillRecentMenu();
    void RestoreWindowState();
    void SaveWindowState() const;
    QString WindowStateFile() const;

    ProjectDocument& doc_;
    UiServices& ui_;
    std::filesystem::path programFolder_;
    std::string surferPath_;
    bool linesFolded_ = false;
    bool pointsFolded_ = false;
    bool restoredGeometry_ = false;
    std::vector<std::string> recent_;
    QMenu* recentMenu_ = nullptr;

    QSplitter* outerSplitter_ = nullptr;
    QSplitter* innerSplitter_ = nullptr;
    ProfileView* profileView_ = nullptr;
    ProjectTree* tree_ = nullptr;
    DecayCurveView* decayView_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QComboBox* curveTypeBox_ = nullptr;
    QComboBox* spaceBox_ = nullptr;
    QPushButton* axisModeButton_ = nullptr;
    QPushButton* lineFoldButton_ = nullptr;
    QPushButton* pointFoldButton_ = nullptr;
    std::array<QLabel*, 4> statusPanes_{};
};

} // namespace orvex
