/*
 * Joins a line edit and two small arrow buttons into one widget that reports two things:
 * stepped(up), from the arrows or the Up/Down keys, and committed(), when typed text is finished.
 * The widget never changes the value itself. Whoever connects to stepped applies the step and
 * writes the result back with setText, which blocks the edit's signals. An event filter on the
 * edit catches the arrow keys, and the edit's modified flag makes one typed change commit only
 * once.
 */
#include "widgets/UpDownField.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvex {

namespace {

// NoFocus keeps a click on an arrow from taking focus out of the edit, which would end editing
// there. Auto-repeat makes a held button emit clicked again and again, so holding it keeps
// stepping.
QToolButton* ArrowButton(Qt::ArrowType arrow, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setArrowType(arrow);
    b->setAutoRepeat(true);
    b->setFixedSize(16, 11);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

UpDownField::UpDownField(bool digitsOnly, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)) {
    if (digitsOnly) {
        // The validator is parented to the edit and goes with it. The pattern also accepts an
        // empty text, so text() may be empty when committed fires.
        edit_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit_));
    }
    // The filter runs before the edit handles a key, which lets the arrow keys be turned into
    // steps.
    edit_->installEventFilter(this);
    auto* up = ArrowButton(Qt::UpArrow, this);
    auto* down = ArrowButton(Qt::DownArrow, this);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->addWidget(up);
    arrows->addWidget(down);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(1);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit_);
    row->addLayout(arrows);
    connect(up, &QToolButton::clicked, this, [this] { emit stepped(true); });
    connect(down, &QToolButton::clicked, this, [this] { emit stepped(false); });
    // Enter and the focus leaving the edit; a text committed once is not committed again.
    connect(edit_, &QLineEdit::editingFinished, this, &UpDownField::CommitTyped);
}

// Only a user change counts. Typing sets isModified, while setText clears it, so a value the
// dialog wrote is never reported back as a commit.
void UpDownField::CommitTyped() {
    if (edit_->isModified()) {
        edit_->setModified(false); // a message box taking the focus does not commit it again
        emit committed();
    }
}

QString UpDownField::text() const {
    return edit_->text();
}

void UpDownField::setText(const QString& text) {
    // Blocks the edit's own signals, such as textChanged, while the dialog writes its value.
    // setText also clears the modified flag, so a later CommitTyped ignores this text.
    const QSignalBlocker quiet(edit_);
    edit_->setText(text);
}

bool UpDownField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            emit stepped(key == Qt::Key_Up);
            // Returning true consumes the key, so the edit never receives it.
            return true;
        }
    }
    // All other events, and keys other than Up and Down, go on as usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace orvex
