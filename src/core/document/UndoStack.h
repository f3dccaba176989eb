#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace orvex {

// One change the user made, which can be taken back and made again. A command is pushed after
// it has been carried out; Undo and Redo alternate from then on.
class UndoCommand {
public:
    virtual ~UndoCommand() = default;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
};

// The steps that can be undone and redone, and the step at which the data was last saved.
class UndoStack {
public:
    // Adds a command already carried out; the steps that could be redone are gone.
    void Push(std::unique_ptr<UndoCommand> command);
    bool CanUndo() const { return next_ > 0; }
    bool CanRedo() const { return next_ < commands_.size(); }
    // False when there is nothing to undo or redo.
    bool Undo();
    bool Redo();
    // The data as it is now is the saved state.
    void MarkClean() { clean_ = next_; }
    // Whether the data is as it was saved (or as it was opened).
    bool IsClean() const { return clean_ == next_; }
    // Nothing to undo or redo, and the data as it is now is clean.
    void Clear();

private:
    std::vector<std::unique_ptr<UndoCommand>> commands_;
    size_t next_ = 0; // commands_[0, next_) are done
    // None once the saved state was dropped with the steps that could be redone.
    std::optional<size_t> clean_ = 0;
};

} // namespace orvex
