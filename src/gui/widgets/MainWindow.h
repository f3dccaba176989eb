#pragma once

#include "document/ProjectDocument.h"
#include "formats/AppSettings.h"

#include <QMainWindow>
#include <array>
#include <filesystem>

class QComboBox;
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
class MainWindow : public QMainWindow, public DocumentObserver {
    Q_OBJECT
public:
    MainWindow(ProjectDocument& doc, UiServices& ui, std::filesystem::path programFolder,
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

    // Commands.
    void OnOpen();
    void OnSave();
    void OnSaveAs();
    void OnExit();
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

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void BuildPanes();
    // Points the views at the settings they start from: the time window and the gates.
    void ApplySettings();
    void SaveSettingsFile(bool tellFailure = true);
    void FocusPane(int step);

    ProjectDocument& doc_;
    UiServices& ui_;
    std::filesystem::path programFolder_;
    std::string surferPath_;
    bool linesFolded_ = false;
    bool pointsFolded_ = false;

    QSplitter* outerSplitter_ = nullptr;
    QSplitter* innerSplitter_ = nullptr;
    ProfileView* profileView_ = nullptr;
    ProjectTree* tree_ = nullptr;
    DecayCurveView* decayView_ = nullptr;
    QComboBox* curveTypeBox_ = nullptr;
    QComboBox* spaceBox_ = nullptr;
    QPushButton* axisModeButton_ = nullptr;
    QPushButton* lineFoldButton_ = nullptr;
    QPushButton* pointFoldButton_ = nullptr;
    std::array<QLabel*, 4> statusPanes_{};
};

} // namespace orvex
