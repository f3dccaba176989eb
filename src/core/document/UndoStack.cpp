#include "document/UndoStack.h"

namespace orvex {

void UndoStack::Push(std::unique_ptr<UndoCommand> command) {
    commands_.resize(next_);
    if (clean_ && *clean_ > next_) {
        clean_.reset(); // the saved state was one of the steps dropped: it cannot come back
    }
    commands_.push_back(std::move(command));
    ++next_;
}

bool UndoStack::Undo() {
    if (!CanUndo()) {
        return false;
    }
    --next_;
    commands_[next_]->Undo();
    return true;
}

bool UndoStack::Redo() {
    if (!CanRedo()) {
        return false;
    }
    commands_[next_]->Redo();
    ++next_;
    return true;
}

void UndoStack::Clear() {
    commands_.clear();
    next_ = 0;
    clean_ = 0;
}

} // namespace orvex
