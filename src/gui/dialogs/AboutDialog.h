#pragma once

#include <QDialog>

namespace orvex {

// "关于 Norvalis": the program's name and version.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

// The program's icon, drawn by the program itself.
QIcon ProgramIcon();

} // namespace orvex
