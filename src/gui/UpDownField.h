#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace orvex {

// An edit with an up-down control beside it: the arrows (and the arrow keys in the edit) ask
// the dialog to step the value; the dialog decides what a step does.
class UpDownField : public QWidget {
    Q_OBJECT
public:
    explicit UpDownField(bool digitsOnly, QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    QString text() const;
    void setText(const QString& text);

signals:
    void stepped(bool up);
    void edited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
};

} // namespace orvex
