// The text, selection, undo and limit of an edit control, kept apart from
// its window so that the rules can be tested alone. Positions count UTF-16
// units, as the edit messages do. Multi-line text keeps its line breaks as
// "\r\n"; a single-line buffer keeps what comes before the first break.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sys {

class EditBuffer {
public:
    struct Options {
        bool multiLine = false;
        bool upperCase = false;
        bool lowerCase = false;
        bool readOnly = false;
        bool numbersOnly = false;  // typing accepts digits only
    };

    EditBuffer() = default;
    explicit EditBuffer(const Options& options) : options_(options) {}

    void SetOptions(const Options& options) { options_ = options; }
    const Options& GetOptions() const { return options_; }
    void SetReadOnly(bool readOnly) { options_.readOnly = readOnly; }

    // The whole text (replaces everything, clears undo, no limit check: the
    // limit only stops the user, as with the window text of a control).
    void SetText(std::u16string_view text);
    const std::u16string& Text() const { return text_; }
    size_t Length() const { return text_.size(); }

    // The most the user may type or paste; 0 means the largest possible.
    void SetLimit(size_t limit);
    size_t Limit() const { return limit_; }

    // Selection: anchor stays, caret moves; start <= end.
    void SetSelection(int64_t anchor, int64_t caret);  // -1 caret: the end; anchor -1: no selection
    size_t SelectionStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
    size_t SelectionEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
    size_t Caret() const { return caret_; }
    size_t Anchor() const { return anchor_; }
    bool HasSelection() const { return anchor_ != caret_; }
    std::u16string SelectedText() const;

    // What an edit changed, for the control's notifications.
    struct Change {
        bool changed = false;   // the text changed
        bool hitLimit = false;  // some of the text was refused at the limit
        bool refused = false;   // nothing could be done (read-only, a refused character)
    };
    // Replaces the selection (typing, pasting and the replace message).
    // Text past the limit is cut off; line breaks become "\r\n" in a
    // multi-line buffer and end the text of a single-line one.
    Change ReplaceSelection(std::u16string_view text, bool canUndo = true);
    Change TypeCharacter(char16_t c);  // one typed character, merged into the running undo step
    Change DeleteBackward(bool word = false);
    Change DeleteForward(bool word = false);
    Change Cut(std::u16string* removed);

    // Caret movement; extend keeps the anchor (Shift held).
    void MoveLeft(bool extend, bool word = false);
    void MoveRight(bool extend, bool word = false);
    void MoveHome(bool extend, bool wholeText = false);
    void MoveEnd(bool extend, bool wholeText = false);
    void MoveUp(bool extend);    // same column of the previous line
    void MoveDown(bool extend);  // same column of the next line
    void SelectAll();
    // Double-click: the word around the position.
    void SelectWordAt(size_t position);

    // Undo swaps the text with the one before the last edit, so a second
    // undo restores what the first took back.
    bool CanUndo() const { return hasUndo_; }
    bool Undo();
    void EmptyUndo();

    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    // Lines (hard line breaks).
    size_t LineCount() const;
    size_t LineFromPosition(size_t position) const;
    size_t LineStart(size_t line) const;   // Length() past the last line
    size_t LineLength(size_t line) const;  // without its break
    std::u16string Line(size_t line) const;

    // Word boundaries for Control with the arrow keys.
    size_t PreviousWordStart(size_t position) const;
    size_t NextWordStart(size_t position) const;

private:
    std::u16string Normalise(std::u16string_view text) const;
    void SaveUndo();
    void ClampSelection();
    Change Replace(size_t start, size_t end, std::u16string_view text, bool canUndo);

    Options options_;
    std::u16string text_;
    size_t limit_ = 0;
    size_t anchor_ = 0;
    size_t caret_ = 0;
    bool modified_ = false;

    bool hasUndo_ = false;
    std::u16string undoText_;
    size_t undoAnchor_ = 0, undoCaret_ = 0;
    bool typingRun_ = false;  // consecutive typed characters share one undo step
    size_t column_ = SIZE_MAX;  // remembered column for up and down
};

}  // namespace sys
