#include "system/controls/edit_buffer.h"

#include <algorithm>

namespace sys {

namespace {

constexpr size_t kLargestLimit = 0x7FFFFFFE;

bool IsWordCharacter(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

char16_t UpperOf(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
    return c;
}
char16_t LowerOf(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    return c;
}

}  // namespace

void EditBuffer::SetText(std::u16string_view text) {
    text_ = Normalise(text);
    anchor_ = caret_ = 0;
    hasUndo_ = false;
    typingRun_ = false;
    modified_ = false;
    column_ = SIZE_MAX;
}

void EditBuffer::SetLimit(size_t limit) { limit_ = limit; }

void EditBuffer::SetSelection(int64_t anchor, int64_t caret) {
    size_t n = text_.size();
    if (anchor < 0) {
        // No selection: the caret goes to the end of the old selection.
        anchor_ = caret_ = SelectionEnd();
    } else {
        anchor_ = static_cast<size_t>(std::min<int64_t>(anchor, static_cast<int64_t>(n)));
        caret_ = caret < 0 ? n : static_cast<size_t>(std::min<int64_t>(caret, static_cast<int64_t>(n)));
    }
    typingRun_ = false;
    column_ = SIZE_MAX;
    ClampSelection();
}

std::u16string EditBuffer::SelectedText() const {
    return text_.substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

std::u16string EditBuffer::Normalise(std::u16string_view text) const {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (!options_.multiLine) break;
            // "\r\n", "\n" and "\r" all become one "\r\n"; the soft break
            // "\r\r\n" is read as one break too.
            if (c == u'\r') {
                while (i + 1 < text.size() && text[i + 1] == u'\r') ++i;
                if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            }
            out += u"\r\n";
            continue;
        }
        if (options_.upperCase) c = UpperOf(c);
        else if (options_.lowerCase) c = LowerOf(c);
        out.push_back(c);
    }
    return out;
}

void EditBuffer::SaveUndo() {
    hasUndo_ = true;
    undoText_ = text_;
    undoAnchor_ = anchor_;
    undoCaret_ = caret_;
}

void EditBuffer::ClampSelection() {
    size_t n = text_.size();
    anchor_ = std::min(anchor_, n);
    caret_ = std::min(caret_, n);
    // Never leave the caret between the two units of a line break.
    auto fix = [&](size_t& p) {
        if (p > 0 && p < n && text_[p - 1] == u'\r' && text_[p] == u'\n') --p;
    };
    fix(anchor_);
    fix(caret_);
}

EditBuffer::Change EditBuffer::Replace(size_t start, size_t end, std::u16string_view text, bool canUndo) {
    Change change;
    if (options_.readOnly) {
        change.refused = true;
        return change;
    }
    std::u16string insert = Normalise(text);
    size_t limit = limit_ ? limit_ : kLargestLimit;
    size_t kept = text_.size() - (end - start);
    if (kept + insert.size() > limit) {
        change.hitLimit = true;
        size_t room = limit > kept ? limit - kept : 0;
        // Never cut a line break or a surrogate pair in two.
        if (room < insert.size()) {
            if (room > 0 && insert[room - 1] == u'\r') --room;
            if (room > 0 && insert[room - 1] >= 0xD800 && insert[room - 1] <= 0xDBFF) --room;
            insert.resize(room);
        }
    }
    if (insert.empty() && start == end) {
        change.refused = !text.empty();  // something was asked for and nothing fitted
        return change;
    }
    if (canUndo) SaveUndo();
    text_.replace(start, end - start, insert);
    anchor_ = caret_ = start + insert.size();
    change.changed = true;
    modified_ = true;
    column_ = SIZE_MAX;
    return change;
}

EditBuffer::Change EditBuffer::ReplaceSelection(std::u16string_view text, bool canUndo) {
    typingRun_ = false;
    return Replace(SelectionStart(), SelectionEnd(), text, canUndo);
}

EditBuffer::Change EditBuffer::TypeCharacter(char16_t c) {
    if (options_.numbersOnly && !(c >= u'0' && c <= u'9')) {
        Change change;
        change.refused = true;
        return change;
    }
    if (!options_.multiLine && (c == u'\r' || c == u'\n')) return {};
    bool merge = typingRun_ && !HasSelection() && hasUndo_;
    std::u16string one(1, c);
    if (c == u'\r' || c == u'\n') one = u"\r\n";
    Change change = Replace(SelectionStart(), SelectionEnd(), one, !merge);
    typingRun_ = change.changed;
    return change;
}

EditBuffer::Change EditBuffer::DeleteBackward(bool word) {
    typingRun_ = false;
    if (HasSelection()) return Replace(SelectionStart(), SelectionEnd(), u"", true);
    if (caret_ == 0) return {};
    size_t from = word ? PreviousWordStart(caret_) : caret_ - 1;
    if (!word && from > 0 && text_[from] == u'\n' && text_[from - 1] == u'\r') --from;
    if (!word && from > 0 && text_[from] >= 0xDC00 && text_[from] <= 0xDFFF) --from;
    return Replace(from, caret_, u"", true);
}

EditBuffer::Change EditBuffer::DeleteForward(bool word) {
    typingRun_ = false;
    if (HasSelection()) return Replace(SelectionStart(), SelectionEnd(), u"", true);
    if (caret_ >= text_.size()) return {};
    size_t to = word ? NextWordStart(caret_) : caret_ + 1;
    if (!word && to < text_.size() && text_[to - 1] == u'\r' && text_[to] == u'\n') ++to;
    if (!word && to < text_.size() && text_[to - 1] >= 0xD800 && text_[to - 1] <= 0xDBFF) ++to;
    return Replace(caret_, to, u"", true);
}

EditBuffer::Change EditBuffer::Cut(std::u16string* removed) {
    if (removed) *removed = SelectedText();
    if (!HasSelection()) return {};
    typingRun_ = false;
    return Replace(SelectionStart(), SelectionEnd(), u"", true);
}

size_t EditBuffer::PreviousWordStart(size_t p) const {
    while (p > 0 && IsSpace(text_[p - 1])) --p;
    if (p > 0 && IsWordCharacter(text_[p - 1])) {
        while (p > 0 && IsWordCharacter(text_[p - 1])) --p;
    } else if (p > 0) {
        while (p > 0 && !IsWordCharacter(text_[p - 1]) && !IsSpace(text_[p - 1])) --p;
    }
    return p;
}

size_t EditBuffer::NextWordStart(size_t p) const {
    size_t n = text_.size();
    if (p < n && IsWordCharacter(text_[p])) {
        while (p < n && IsWordCharacter(text_[p])) ++p;
    } else if (p < n && !IsSpace(text_[p])) {
        while (p < n && !IsWordCharacter(text_[p]) && !IsSpace(text_[p])) ++p;
    }
    while (p < n && IsSpace(text_[p])) ++p;
    return p;
}

void EditBuffer::MoveLeft(bool extend, bool word) {
    typingRun_ = false;
    column_ = SIZE_MAX;
    if (!extend && HasSelection() && !word) {
        anchor_ = caret_ = SelectionStart();
        return;
    }
    size_t p = caret_;
    if (word) p = PreviousWordStart(p);
    else if (p > 0) {
        --p;
        if (p > 0 && text_[p] == u'\n' && text_[p - 1] == u'\r') --p;
        if (p > 0 && text_[p] >= 0xDC00 && text_[p] <= 0xDFFF) --p;
    }
    caret_ = p;
    if (!extend) anchor_ = p;
}

void EditBuffer::MoveRight(bool extend, bool word) {
    typingRun_ = false;
    column_ = SIZE_MAX;
    if (!extend && HasSelection() && !word) {
        anchor_ = caret_ = SelectionEnd();
        return;
    }
    size_t p = caret_;
    size_t n = text_.size();
    if (word) p = NextWordStart(p);
    else if (p < n) {
        ++p;
        if (p < n && text_[p - 1] == u'\r' && text_[p] == u'\n') ++p;
        if (p < n && text_[p - 1] >= 0xD800 && text_[p - 1] <= 0xDBFF) ++p;
    }
    caret_ = p;
    if (!extend) anchor_ = p;
}

void EditBuffer::MoveHome(bool extend, bool wholeText) {
    typingRun_ = false;
    column_ = SIZE_MAX;
    caret_ = wholeText ? 0 : LineStart(LineFromPosition(caret_));
    if (!extend) anchor_ = caret_;
}

void EditBuffer::MoveEnd(bool extend, bool wholeText) {
    typingRun_ = false;
    column_ = SIZE_MAX;
    size_t line = LineFromPosition(caret_);
    caret_ = wholeText ? text_.size() : LineStart(line) + LineLength(line);
    if (!extend) anchor_ = caret_;
}

void EditBuffer::MoveUp(bool extend) {
    typingRun_ = false;
    size_t line = LineFromPosition(caret_);
    if (column_ == SIZE_MAX) column_ = caret_ - LineStart(line);
    if (line == 0) {
        caret_ = 0;
    } else {
        caret_ = LineStart(line - 1) + std::min(column_, LineLength(line - 1));
    }
    if (!extend) anchor_ = caret_;
}

void EditBuffer::MoveDown(bool extend) {
    typingRun_ = false;
    size_t line = LineFromPosition(caret_);
    if (column_ == SIZE_MAX) column_ = caret_ - LineStart(line);
    if (line + 1 >= LineCount()) {
        caret_ = text_.size();
    } else {
        caret_ = LineStart(line + 1) + std::min(column_, LineLength(line + 1));
    }
    if (!extend) anchor_ = caret_;
}

void EditBuffer::SelectAll() {
    typingRun_ = false;
    anchor_ = 0;
    caret_ = text_.size();
}

void EditBuffer::SelectWordAt(size_t position) {
    typingRun_ = false;
    size_t n = text_.size();
    position = std::min(position, n);
    size_t s = position, e = position;
    if (position < n && IsWordCharacter(text_[position])) {
        while (s > 0 && IsWordCharacter(text_[s - 1])) --s;
        while (e < n && IsWordCharacter(text_[e])) ++e;
    } else if (position > 0 && IsWordCharacter(text_[position - 1])) {
        while (s > 0 && IsWordCharacter(text_[s - 1])) --s;
    }
    while (e < n && text_[e] == u' ') ++e;
    anchor_ = s;
    caret_ = e;
}

bool EditBuffer::Undo() {
    if (!hasUndo_ || options_.readOnly) return false;
    std::swap(text_, undoText_);
    std::swap(anchor_, undoAnchor_);
    std::swap(caret_, undoCaret_);
    // The restored text is selected when it came back by undo of a deletion
    // or an insertion; a caret alone is enough to show where it happened.
    typingRun_ = false;
    modified_ = true;
    column_ = SIZE_MAX;
    ClampSelection();
    return true;
}

void EditBuffer::EmptyUndo() {
    hasUndo_ = false;
    undoText_.clear();
    typingRun_ = false;
}

size_t EditBuffer::LineCount() const {
    if (!options_.multiLine) return 1;
    size_t count = 1;
    for (size_t i = 0; i + 1 < text_.size(); ++i)
        if (text_[i] == u'\r' && text_[i + 1] == u'\n') ++count;
    return count;
}

size_t EditBuffer::LineFromPosition(size_t position) const {
    if (!options_.multiLine) return 0;
    position = std::min(position, text_.size());
    size_t line = 0;
    for (size_t i = 0; i + 1 < text_.size() && i < position; ++i)
        if (text_[i] == u'\r' && text_[i + 1] == u'\n' && i + 2 <= position) ++line;
    return line;
}

size_t EditBuffer::LineStart(size_t line) const {
    if (line == 0) return 0;
    if (!options_.multiLine) return text_.size();
    size_t seen = 0;
    for (size_t i = 0; i + 1 < text_.size(); ++i) {
        if (text_[i] == u'\r' && text_[i + 1] == u'\n') {
            if (++seen == line) return i + 2;
        }
    }
    return text_.size();
}

size_t EditBuffer::LineLength(size_t line) const {
    size_t start = LineStart(line);
    if (start >= text_.size()) return 0;
    size_t end = text_.find(u"\r\n", start);
    if (!options_.multiLine || end == std::u16string::npos) end = text_.size();
    return end - start;
}

std::u16string EditBuffer::Line(size_t line) const {
    size_t start = LineStart(line);
    if (start > text_.size()) return {};
    return text_.substr(start, LineLength(line));
}

}  // namespace sys
