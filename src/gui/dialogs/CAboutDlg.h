#pragma once

#include <QDialog>

namespace orvex {

// "关于 Norvalis": the program's name and version.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

// The program's icon, drawn by the program itself.
QIcon ProgramIcon();

} // namespace orvex
