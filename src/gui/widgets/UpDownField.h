#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace orvex {

// An edit with an up-down control beside it: the arrows (and the arrow keys in the edit) ask
// the dialog to step the value; the dialog decides what a step does. What the user types is
// handed over when the user commits it: Enter, or the focus leaving the edit.
class UpDownField : public QWidget {
    Q_OBJECT
public:
    explicit UpDownField(bool digitsOnly, QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    QString text() const;
    void setText(const QString& text);
    // Commits the typed text now when it was not yet committed, as before a step.
    void CommitTyped();

signals:
    void stepped(bool up);
    // The user changed the text and committed it.
    void committed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
};

} // namespace orvex
