// The text keystroke handler.

#include "text/text_keys.h"

#include <algorithm>

#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item_operations.h"
#include "model/preference_records.h"
#include "model/scratch_file.h"
#include "model/table_grid.h"
#include "model/text_records.h"
#include "model/undo_recording.h"
#include "platform/font_cache.h"
#include "platform/graphics_port.h"
#include "platform/startup.h"
#include "text/attribute_steps.h"
#include "text/character_walk.h"
#include "text/composed_lines.h"
#include "text/current_format.h"
#include "text/font_measure.h"
#include "text/reflow.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/style_records.h"
#include "text/text_attributes.h"
#include "text/text_backdrop.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "text/text_selection.h"
#include "text/undo_record.h"
#include "system/window/window.h"
#include "typography/apply_style_sheet.h"
#include "typography/font_info.h"
#include "typography/style_tables.h"
#include "ui/document_windows.h"
#include "ui/event_polling.h"
#include "ui/item_key_handlers.h"
#include "ui/key_function_tables.h"
#include "ui/pending_error.h"

QueueEventRecord CurrentTextKeyEvent{};
std::uint32_t TypedCharacterCount = 0;
std::int32_t NextCharFontCountdown = -1;
std::uint8_t NextCharFontChoice = 0;
std::int16_t SymbolFontId = -1;
std::int16_t DingbatsFontId = -1;
std::uint16_t TypingRedrawMode = 0;

namespace {

constexpr std::uint32_t kExtendedKeyBit = 0x01000000;
constexpr std::uint16_t kKeyNoCharacter = 0xFFFF;
constexpr std::uint16_t kSmartQuotesBit = 0x0010;

// Keys of the translation: internal codes.
constexpr std::uint16_t kKeyHome = 1, kKeyEnter = 3, kKeyEnd = 4, kKeyBackspace = 8, kKeyTab = 9, kKeyReturn = 13,
                        kKeyEscape = 27, kKeyLeft = 28, kKeyRight = 29, kKeyUp = 30, kKeyDown = 31, kKeyDelete = 127;

// The characters the key commands type: {character, non-breaking}.
struct CommandCharacter {
    std::uint16_t command;
    std::uint8_t character;
    bool nonBreaking;
};
constexpr CommandCharacter kCommandCharacters[] = {
    {25, 0x27, false}, {26, 0x22, false}, {27, 0x20, true},  {28, 0xA0, true},  {34, 4, false},    {35, 4, false},
    {36, 4, false},    {37, 0x2D, true},  {38, 0x97, true},  {39, 0x97, false}, {40, 0x1F, false}, {41, 0x96, false},
    {42, 0xA0, false}, {44, 0x0F, true},  {45, 0x10, true},  {46, 0x20, true},  {47, 0xA0, true},  {49, 0x0F, false},
    {50, 0x1D, false}, {51, 0x1E, false},
};

bool IsBreak(std::uint8_t c) { return c == kCharNewLine || c == kCharNewColumn || c == kCharNewBox || c == kCharReturn; }

Handle CurrentStory() { return CurrentTextBox ? GetBoxStory(CurrentTextBox) : kNoHandle; }

constexpr std::uint16_t kAutomaticTextBoxFlag = 0x0004;  // of a text box's boxFlags
constexpr std::int16_t kMessageAutomaticBoxTakesNoText = 40;

// In master page view the master's automatic text box holds no text of its
// own: the edit is refused with its message and the typing run ends.
bool IsMasterAutoTextBoxEdit() {
    if (!CurrentDocument || CurrentDocument->masterView == 0 || !CurrentTextBox) return false;
    if ((CurrentTextBox->boxFlags & kAutomaticTextBoxFlag) == 0) return false;
    AlertErrorCode(kMessageAutomaticBoxTakesNoText);
    EndTextToolState();
    return true;
}

void SetFlag(Handle story, std::uint16_t flag, bool on) {
    if (StoryRecord* s = DerefStory(story)) {
        if (on) s->flagsWord |= flag;
        else s->flagsWord &= static_cast<std::uint16_t>(~flag);
    }
}
bool Flag(Handle story, std::uint16_t flag) {
    const StoryRecord* s = DerefStory(story);
    return s && (s->flagsWord & flag);
}

bool IsWordSpaceAt(Handle story, std::int32_t offset) {
    const std::uint8_t c = GetStyledCharAt(story, offset);
    return c == 0x20 || IsWordSpaceChar(c);
}

// A change the text storage refused (error 15 when the scratch volume has
// no room for it) shows its message; the key has changed nothing.
void ShowTextStorageError() {
    if (const std::int16_t error = TakeTextStorageError()) AlertErrorCode(error);
}

// One keystroke's state while the handler works on it.
struct KeyState {
    Handle story;
    std::uint16_t code = 0;
    bool ctrl = false, alt = false, shift = false;
    bool forward = false;
    bool nonBreaking = false;
    std::uint32_t kind = 0;
    bool handled = false;
    bool scrolled = false;
};

// A line set beside a drop cap: indented for it, holding none of its characters.
bool IsBesideDropCap(const LineRecord& r) {
    return !IsLineSentinel(r.kind) && r.indent != 0 && r.dropCapChars == 0 && r.indentCountdown < kIndentHereInLine;
}

// The time of the last caret move, in ticks.
std::uint32_t gLastCaretMove = 0;

// The selection becomes a caret at p, or is extended to p with Shift.
void ApplyMove(KeyState& k, std::int32_t p) {
    StoryRecord* s = DerefStory(k.story);
    const std::int32_t start = s->selectionStart, end = s->selectionEnd;
    const bool activeEnd = s->flagsWord & kStoryActiveEndIsEnd;
    ScrollStoryRangeIntoView(k.story, k.shift && p > start ? p - 1 : p, p);
    k.scrolled = true;
    if (k.shift) {
        if (TextCaretShown) ToggleTextCaret(k.story);
        const std::int32_t anchor = (start == end) ? start : (activeEnd ? start : end);
        const std::int32_t moving = (start == end) ? start : (activeEnd ? end : start);
        InvertTextRange(k.story, moving, p);
        s = DerefStory(k.story);
        s->selectionStart = std::min(anchor, p);
        s->selectionEnd = std::max(anchor, p);
        SetFlag(k.story, kStoryActiveEndIsEnd, p >= anchor);
        if (s->selectionStart == s->selectionEnd && !TextCaretShown) ToggleTextCaret(k.story);
    } else {
        if (TextCaretShown) {
            // An auto-repeating arrow still shows the caret between moves.
            // Waited, not spun: the wait lets the clock move, also a test's manual clock.
            const std::uint32_t since = TicksNow() - gLastCaretMove;
            if (since < 2) sys::WaitForQueueEvent(0, static_cast<int>((2 - since) * 1000 / 60 + 1));
            ToggleTextCaret(k.story);
        }
        InvertTextRange(k.story, start, end);
        s = DerefStory(k.story);
        s->selectionStart = s->selectionEnd = p;
        SetFlag(k.story, kStoryActiveEndIsEnd, true);
        ToggleTextCaret(k.story);
        gLastCaretMove = TicksNow();
    }
    UpdateInsertionCharFormat(k.story);
    UpdateInsertionParaFormat(k.story);
    EndTextToolState();
    k.handled = true;
}

void ReflowIfPending(Handle story) {
    for (std::int32_t i = 0; i < CountPendingReflows(); i++) {
        if (GetPendingReflow(i)->story == story) {
            if (TextCaretShown) ToggleTextCaret(story);
            ReflowChangedText(0);
            return;
        }
    }
}

void MoveHorizontally(KeyState& k) {
    ReflowIfPending(k.story);
    StoryRecord* s = DerefStory(k.story);
    s->rememberedH = -1;
    const std::int32_t length = s->length, start = s->selectionStart, end = s->selectionEnd;
    std::int32_t pos = (s->flagsWord & kStoryActiveEndIsEnd) ? end : start;
    const bool left = k.code == kKeyLeft;
    if (k.alt && !k.ctrl) return;
    if (start != end && !k.shift) {
        // A range collapses to the end in the key's direction.
        SetFlag(k.story, kStoryCaretAtLineEnd, false);
        ApplyMove(k, left ? start : end);
        return;
    }
    if (left ? pos <= 0 : pos >= length) return;
    std::int32_t p = pos;
    if (k.ctrl) {
        std::int32_t at = pos;
        if (left && !k.alt) at = GetSpecialGroupStart(k.story, pos);
        WordDragDirection = 0xFFFF;
        std::int32_t unitStart = 0;
        const bool caretSide = Flag(k.story, kStoryCaretAtLineEnd);
        if (k.alt && left && caretSide) at = std::max(0, at - 1);
        // The keyboard's word unit holds the spaces after the word.
        const std::int32_t unitEnd = GetTextUnitAt(k.alt ? 3 : 2, at, &unitStart);
        WordDragDirection = 0;
        SetFlag(k.story, kStoryCaretAtLineEnd, false);
        if (left) {
            p = unitStart;
        } else if (k.alt) {
            // The end of the line: before its break, else at the line's end.
            const std::int32_t last = GetSpecialGroupStart(k.story, unitEnd);
            const std::uint8_t c = unitEnd > unitStart ? GetRawCharBeforeGroup(k.story, unitEnd) : 0;
            if (unitEnd > unitStart && IsBreak(c)) {
                p = last;
            } else {
                p = unitEnd;
                if (p < length) SetFlag(k.story, kStoryCaretAtLineEnd, true);
            }
        } else {
            p = unitEnd;
        }
        if (p == pos && !(k.alt && !left && Flag(k.story, kStoryCaretAtLineEnd) != caretSide)) return;
    } else {
        p = left ? GetSpecialGroupStart(k.story, pos) : GetSpecialGroupEnd(k.story, pos);
        if (p == pos) p = left ? pos - 1 : pos + 1;
        SetFlag(k.story, kStoryCaretAtLineEnd, false);
    }
    ApplyMove(k, std::clamp(p, 0, length));
}

void MoveVertically(KeyState& k) {
    ReflowIfPending(k.story);
    StoryRecord* s = DerefStory(k.story);
    const std::int32_t length = s->length, start = s->selectionStart, end = s->selectionEnd;
    const bool up = k.code == kKeyUp;
    std::int32_t pos = k.shift ? ((s->flagsWord & kStoryActiveEndIsEnd) ? end : start) : (up ? start : end);
    if (k.ctrl) {
        if ((k.shift || start == end) && (up ? pos <= 0 : pos >= length)) return;
        std::int32_t unitStart = 0;
        const std::int32_t at = up ? std::max(0, pos - 1) : pos;
        const bool caretSide = Flag(k.story, kStoryCaretAtLineEnd);
        SetFlag(k.story, kStoryCaretAtLineEnd, false);
        const std::int32_t unitEnd = GetTextUnitAt(k.alt ? 5 : 4, at, &unitStart);
        (void)caretSide;
        DerefStory(k.story)->rememberedH = -1;
        ApplyMove(k, up ? unitStart : unitEnd);
        return;
    }
    if (k.alt) return;
    if (start != end && !k.shift && (up ? pos <= 0 : pos >= length)) {
        ApplyMove(k, pos);
        return;
    }
    const bool caretSide = Flag(k.story, kStoryCaretAtLineEnd);
    std::int32_t line = 0;
    Fixed h = 0;
    TextBoxRecord* box = LocateTextLine(CurrentTextBox, pos, caretSide, &line, &h);
    if (!box) {
        ComposeTextChain(CurrentTextBox, 0, kNoChangeEnd, false, false);
        box = LocateTextLine(CurrentTextBox, pos, caretSide, &line, &h);
        if (!box) return;
    }
    TextColumns columns{};
    SetupTextColumns(box, &columns);
    const LineRecord* lines = GetBoxLines(box);
    auto columnOf = [&](TextBoxRecord* b, std::int32_t index) {
        const LineRecord* ls = GetBoxLines(b);
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < index; i++)
            if (ls[i].kind == kLineColumnEnd) n++;
        return n;
    };
    s = DerefStory(k.story);
    if (s->rememberedH == -1) {
        s->rememberedH = h - columnOf(box, line) * columns.pitch;
    }
    const Fixed remembered = s->rememberedH;
    std::int32_t target = line;
    TextBoxRecord* targetBox = box;
    // Up leaves the current row from its first segment.
    if (up)
        while (target > 0 && (lines[target].flags & kLineContinuation)) target--;
    // Down from within a drop cap's characters passes the lines beside it.
    if (!up && lines[line].dropCapChars != 0 && line + 1 < box->lineCount && !IsLineSentinel(lines[line + 1].kind) &&
        AdvanceSpecialGroups(k.story, box->firstCharOffset + lines[line].start, lines[line].dropCapChars) >= pos) {
        while (target + 1 < box->lineCount && IsBesideDropCap(lines[target + 1])) target++;
    }
    // The next text line in the direction, across boxes of the chain.
    for (int guard = 0; guard < 100000; guard++) {
        target += up ? -1 : 1;
        lines = GetBoxLines(targetBox);
        if (target < 0) {
            TextBoxRecord* previous = TextBoxAt(targetBox->previousBox);
            if (!previous) return;
            ComposeTextChain(previous, 0, kNoChangeEnd, false, false);
            targetBox = previous;
            target = GetLastTextLineBefore(targetBox, 0xFFFF) + 1;
            continue;
        }
        if (target >= targetBox->lineCount) {
            TextBoxRecord* next = TextBoxAt(targetBox->nextBox);
            if (!next) return;
            ComposeTextChain(next, 0, kNoChangeEnd, false, false);
            targetBox = next;
            target = -1;
            continue;
        }
        const LineRecord& r = lines[target];
        if (r.kind == kLineStoryEnd || r.kind == kLineOverflow) {
            if (!up) {
                TextBoxRecord* next = TextBoxAt(targetBox->nextBox);
                if (!next || r.kind == kLineStoryEnd) return;
                ComposeTextChain(next, 0, kNoChangeEnd, false, false);
                targetBox = next;
                target = -1;
            }
            continue;
        }
        if (IsLineSentinel(r.kind)) continue;
        // Segments of one row: the rightmost that starts at or left of the position.
        if (r.flags & kLineContinuation) continue;
        std::int32_t pick = target;
        while (pick + 1 < targetBox->lineCount && (lines[pick + 1].flags & kLineContinuation) &&
               lines[pick + 1].left <= remembered + columnOf(targetBox, pick + 1) * columns.pitch)
            pick++;
        target = pick;
        break;
    }
    if (up) {
        // Up onto a line beside a drop cap, left of the drop cap's indent:
        // on to the drop cap's own line.
        const LineRecord* tl = GetBoxLines(targetBox);
        if (IsBesideDropCap(tl[target]) && remembered < static_cast<Fixed>(tl[target].indent) * (kFixedOne / 8)) {
            for (std::int32_t i = target - 1; i >= 0; i--) {
                if (IsLineSentinel(tl[i].kind)) continue;
                if (tl[i].dropCapChars != 0) {
                    target = i;
                    break;
                }
                if (tl[i].flags2 & kLine2ParagraphStart) break;
            }
        }
    }
    const Fixed hTarget = remembered + columnOf(targetBox, target) * columns.pitch;
    std::int32_t p = LocateTextRunOffset(targetBox, target, hTarget);
    if (p < 0) return;
    SetFlag(k.story, kStoryCaretAtLineEnd, false);
    // At a soft line end the caret stays drawn at the end of that line.
    const LineRecord* tl = GetBoxLines(targetBox);
    for (std::int32_t i = target + 1; i < targetBox->lineCount; i++) {
        if (tl[i].start < 0) continue;
        const std::int32_t next = targetBox->firstCharOffset + tl[i].start;
        if (next > targetBox->firstCharOffset + tl[target].start) {
            if (p == next && p < length) SetFlag(k.story, kStoryCaretAtLineEnd, true);
            break;
        }
    }
    const Fixed keep = remembered;
    ApplyMove(k, p);
    DerefStory(k.story)->rememberedH = keep;
}

void Delete(KeyState& k) {
    if (k.alt) return;
    StoryRecord* s = DerefStory(k.story);
    const std::int32_t start = s->selectionStart, end = s->selectionEnd, length = s->length;
    if (start != end) {
        if (k.ctrl) return;
        InvertTextRange(k.story, start, end);
        // A word picked by a double click goes with the spaces after it,
        // which are remembered for pasting and for Undo; the typing run
        // they belong to begins first, so that it keeps them.
        if ((s->flagsWord & kStoryWordSelection) && PrepareTextUndo(kUndoTyping)) SaveSpacesAfterSelection(true);
        if (DeleteTextAndPlaceCaret(k.story, start, end, true, true)) {
            // Refused: the range stays selected and highlighted.
            const StoryRecord* r = DerefStory(k.story);
            if (r->selectionStart == start && r->selectionEnd == end) InvertTextRange(k.story, start, end);
            ShowTextStorageError();
        } else {
            MarkDocumentModified();
        }
        k.handled = true;
        return;
    }
    // Spaces remembered from a double-clicked word no longer follow the
    // caret's deletions: that state ends with the tool state.
    if (UndoState.smartSpaceMode == kSmartSpaceRemoved && UndoState.smartSpaceCount > 0) {
        UndoState.smartSpaceMode = kSmartSpaceNone;
        PrepareUndo(kUndoNothing);
    }
    if (k.forward ? start >= length : start <= 0) return;
    std::int32_t from = start, to = start;
    if (!k.ctrl) {
        if (k.forward) to = std::max(start + 1, GetSpecialGroupEnd(k.story, start));
        else from = std::min(start - 1, GetSpecialGroupStart(k.story, start));
    } else if (!k.forward) {
        const std::int32_t at = GetSpecialGroupStart(k.story, start) < start ? GetSpecialGroupStart(k.story, start)
                                                                              : start - 1;
        // At a word space the word bounds are taken without reaching back,
        // and the range ends at the caret.
        std::int32_t ws = 0, we = 0;
        const bool atSpace = IsWordSpaceAt(k.story, at);
        FindWordBounds(k.story, at, atSpace ? kWordInnerPunctuation : kWordBackward | kWordInnerPunctuation, &ws, &we);
        from = ws;
        to = start;
    } else {
        std::int32_t at = start;
        const bool atSpace = IsWordSpaceAt(k.story, start);
        while (at < length && IsWordSpaceAt(k.story, at)) at = std::max(at + 1, GetSpecialGroupEnd(k.story, at));
        if (at >= length) {
            to = length;
        } else {
            // Within a word the whole word goes, its part before the caret too.
            std::int32_t ws = 0, we = 0;
            FindWordBounds(k.story, at, atSpace ? kWordInnerPunctuation : kWordWhole | kWordInnerPunctuation, &ws,
                           &we);
            if (!atSpace) from = ws;
            to = we;
        }
    }
    if (from == to) return;
    if (DeleteTextAndPlaceCaret(k.story, from, to, true, true)) ShowTextStorageError();
    else MarkDocumentModified();
    k.handled = true;
}

void Insert(KeyState& k, std::uint8_t c) {
    StoryRecord* s = DerefStory(k.story);
    std::int32_t at = s->selectionStart;
    if (s->selectionStart != s->selectionEnd) {
        const std::int32_t shownEnd = s->selectionEnd;
        InvertTextRange(k.story, s->selectionStart, shownEnd);
        std::int32_t end = shownEnd;
        // Typing over a range that ends after a break keeps the break.
        const bool breakKept = end > s->selectionStart && IsBreak(GetRawCharBeforeGroup(k.story, end));
        if (breakKept) {
            end = GetSpecialGroupStart(k.story, end);
            s->selectionEnd = end;
        }
        k.handled = true;
        if (end > at && DeleteTextAndPlaceCaret(k.story, at, end, true, true)) {
            // Refused (no room to record it for undo): the selection stands
            // as it was, highlighted again, and nothing is typed.
            StoryRecord* r = DerefStory(k.story);
            if (r->selectionStart == at && r->selectionEnd == end) {
                r->selectionEnd = shownEnd;
                InvertTextRange(k.story, at, shownEnd);
            }
            ShowTextStorageError();
            return;
        }
        // Undo selects the replaced range again, the kept break with it.
        if (breakKept && UndoState.recorded == kUndoTyping && UndoState.story == k.story) UndoState.breakKept = true;
        s = DerefStory(k.story);
        at = s->selectionStart;
    }
    // Room on the scratch volume, tested every 256 typed characters.
    if (TypedCharacterCount != 0 && (TypedCharacterCount & 0xFF) == 0 && !CheckScratchSpace(256)) {
        ShowTextStorageError();
        k.handled = true;
        return;
    }
    if (!PrepareTextUndo(kUndoTyping)) {
        ShowTextStorageError();
        k.handled = true;
        return;
    }
    s = DerefStory(k.story);
    CharAttributeSet& ins = s->insertionChar;
    ins.specialKind = c == kCharSpecial ? k.kind : 0;
    ins.kern = 0;
    if (k.nonBreaking) ins.style |= kStyleInternal;
    else ins.style &= static_cast<std::uint16_t>(~kStyleInternal);
    const std::int16_t savedFont = ins.font;
    if (NextCharFontCountdown == 0) {
        if (NextCharFontChoice == 1) {
            ins.font = DingbatsFontId == -1 ? 0 : DingbatsFontId;
            NextCharFontChoice = 0;
        } else {
            ins.font = SymbolFontId;
        }
    }
    ins.script = static_cast<std::uint8_t>(GetFontScriptCode(ins.font));
    if (c == 0x22 || c == 0x27) {
        const ApplicationPreferences* prefs = GetApplicationPreferences();
        const bool smart = prefs && (prefs->flags28 & kSmartQuotesBit);
        const FontInfoRecord* info = GetFontInfoRecord(ins.font);
        if (smart != k.ctrl && (!info || !(info->flags & kFontInfoSymbol))) {
            const std::uint8_t previous = at == 0 ? 0x20 : GetCharBeforeSpecialGroup(k.story, at);
            c = ApplySmartQuote(previous, c);
        }
    }
    const std::int16_t error = InsertStoryChar(k.story, at, c);
    s = DerefStory(k.story);
    s->insertionChar.font = savedFont;
    k.handled = true;
    if (error != 0) return;
    // Typed text is a change closing asks to save.
    MarkDocumentModified();
    TypedCharacterCount++;
    TypedBefore++;
    s->selectionStart = s->selectionEnd = at + 1;
    if (c == kCharNewColumn || c == kCharNewBox || c == kCharReturn) ApplyNextStyleAfterBreak(k.story, at + 1);
}

// The internal code of a keystroke; false when the message is to be ignored.
bool Translate(KeyState& k, const QueueEventRecord& e, std::uint16_t command) {
    const bool keyDown = e.message == kMessageKeyDown || e.message == kMessageSysKeyDown;
    const std::int32_t navigation = keyDown ? TranslateNavigationKey(e.wParam) : -1;
    if (navigation >= 0) k.code = static_cast<std::uint16_t>(navigation);
    else if (command == 0) k.code = static_cast<std::uint16_t>(e.wParam);
    else if (!keyDown) return false;
    else k.code = kKeyNoCharacter;
    k.ctrl = e.modifiers & kModifierControl;
    k.alt = e.modifiers & kModifierAlt;
    k.shift = e.modifiers & kModifierShift;
    k.forward = k.shift;
    if (k.code == kKeyDelete) {
        if (k.shift) k.code = 0;
        else k.code = kKeyBackspace;
        k.forward = !k.shift;
    }
    if ((k.code == kKeyHome || k.code == kKeyEnd) && !k.alt) {
        k.code = k.ctrl ? (k.code == kKeyHome ? kKeyUp : kKeyDown) : (k.code == kKeyHome ? kKeyLeft : kKeyRight);
        k.ctrl = k.alt = true;
    }
    if (k.code == kKeyReturn && (e.lParam & kExtendedKeyBit) && e.lParam != 0xFFFFFFFFu) k.code = kKeyEnter;
    return true;
}

// One keystroke after translation.
void Act(KeyState& k, std::uint16_t command) {
    if (k.code == kKeyLeft || k.code == kKeyRight) return MoveHorizontally(k);
    if (k.code == kKeyUp || k.code == kKeyDown) return MoveVertically(k);
    if (TextCaretShown) ToggleTextCaret(k.story);
    if (StoryRecord* s = DerefStory(k.story)) s->rememberedH = -1;
    k.nonBreaking = false;
    k.kind = 0;
    if (command != 0) {
        k.code = 0;
        for (const CommandCharacter& entry : kCommandCharacters) {
            if (entry.command != command) continue;
            k.code = entry.character;
            k.nonBreaking = entry.nonBreaking;
            if (entry.character == kCharSpecial) k.kind = static_cast<std::uint32_t>(command - 29);
        }
    }
    std::uint16_t code = k.code;
    if (!k.ctrl) {
        if (static_cast<std::int16_t>(code) < 0x20) {
            const StoryRecord* s = DerefStory(k.story);
            const bool range = s && s->selectionStart != s->selectionEnd;
            switch (code) {
                case kKeyEnter: code = k.shift ? kCharNewBox : kCharNewColumn; break;
                case kKeyBackspace: break;
                case kKeyTab: k.nonBreaking = k.shift; break;
                case kKeyReturn: code = k.shift ? kCharNewLine : kCharReturn; break;
                case kKeyEscape: code = range ? kKeyBackspace : 0; break;
                default: code = 0; break;
            }
        } else if (k.shift && code == 0x20) {
            code = 0x10;
        } else if (k.shift && code == 0xA0) {
            code = 0x0F;
        }
    }
    if (code == kKeyNoCharacter || code > 0xFF) code = 0;
    if (code == 0) return;
    if (code == kKeyBackspace && (command == 0)) return Delete(k);
    Insert(k, static_cast<std::uint8_t>(code));
}

// The document window hands the keystrokes of a text box with the Content tool here.
void TypeInCurrentTextBox(const QueueEventRecord& event) {
    if (CurrentItem && CurrentItem->kind == kItemTextBox) CurrentTextBox = AsTextBox(CurrentItem);
    CurrentTextKeyEvent = event;
    HandleTextKey();
}
const bool gInstalled = [] {
    GetItemKeyHandlers().textKey = TypeInCurrentTextBox;
    GetTypingRedrawHooks() = {&TypingRedrawMode, IsTypingKeyWaiting};
    return true;
}();

// Only a story shown in a window has lines to redraw.
bool IsStoryOnScreen(Handle story) {
    const StoryRecord* s = DerefStory(story);
    return s && s->selectionDisplayCount > 0 && CurrentPort() != nullptr;
}

}  // namespace

void ReflowAndRedrawText(Handle story) {
    const Handle savedEdited = EditedStory;
    EditedStory = story;
    // The reflow draws the lines it changed in the window.
    ReflowChangedText(1);
    EditedStory = savedEdited;
}

void EndTextToolState() {
    // Until undo comes with the Edit commands, a typing run that cannot go
    // on from the new selection is dropped rather than left to record
    // deletions against the wrong insertion point.
    // A replacement's ranges stand at fixed offsets: it stays.
    if (UndoState.recorded == kUndoTyping && !UndoState.replacement) PrepareUndo(kUndoNothing);
    TypedBefore = TypedAfter = 0;
}

std::int32_t TranslateNavigationKey(std::uint32_t virtualKey) {
    static constexpr std::int16_t kTable[14] = {11, 12, 4, 1, 28, 30, 29, 31, 0, 0, 0, 0, 0, 127};
    if (virtualKey < 0x21 || virtualKey > 0x2E) return -1;
    return kTable[virtualKey - 0x21];
}

std::uint8_t ApplySmartQuote(std::uint8_t previous, std::uint8_t c) {
    static constexpr std::uint8_t kStyles[5][4] = {
        {0x93, 0x94, 0x91, 0x92}, {0x94, 0x94, 0x91, 0x92}, {0x84, 0x93, 0x91, 0x92},
        {0xAB, 0xBB, 0x91, 0x92}, {0xBB, 0xAB, 0x91, 0x92},
    };
    if (c != 0x22 && c != 0x27) return c;
    const ApplicationPreferences* prefs = GetApplicationPreferences();
    const std::uint8_t* q = kStyles[prefs && prefs->quotesFormat < 5 ? prefs->quotesFormat : 0];
    const std::uint8_t open = c == 0x22 ? q[0] : q[2], close = c == 0x22 ? q[1] : q[3];
    bool opening = false;
    switch (previous) {
        case 0x20: case 0x10: case 0x0F: case 7: case 11: case 12: case 13: case 9: case 0x93: case 0x91:
        case 0x84: case 0x1E: case '(': case '{': case '[': case 0xA0:
            opening = true;
            break;
        default: opening = previous == q[0] || previous == q[2]; break;
    }
    return opening && previous != open ? open : close;
}

void ApplyNextStyleAfterBreak(Handle story, std::int32_t offset) {
    const std::int32_t length = GetStoryLength(story);
    if (offset < length) {
        const std::uint8_t c = GetStyledCharAt(story, offset);
        if (c != kCharNewColumn && c != kCharNewBox && c != kCharReturn) return;
    }
    std::int32_t index = 0, runStart = 0;
    const std::int32_t format = FindParaRunAt(story, std::min(offset, length), &index, &runStart);
    ParaFormatRecord record{};
    if (format < 0 || !GetParaFormatRecord(GetStoryDocument(story), format, &record)) return;
    const std::uint16_t current = record.styleSheet;
    if (current == 0 || current >= 0xFFF0) return;
    DocumentRecord* document = GetDocumentRecord(GetStoryDocument(story));
    if (!document) return;
    std::int16_t number = static_cast<std::int16_t>(current);
    const auto* sheet = reinterpret_cast<const ParaStyleRecord*>(
        LookupStyleSheetOfKind(document->paragraphStyles, true, nullptr, &number, kLookupByNumber));
    if (!sheet || sheet->header.nextStyle <= 0) return;
    const std::uint16_t next = static_cast<std::uint16_t>(sheet->header.nextStyle);
    if (next != current) ApplyParaStyleSheet(next, false, true);
}

void HandleTextKey() {
    QueueEventRecord e = CurrentTextKeyEvent;
    if (e.message == kMessageSysKeyDown) return;
    if (e.message == kMessageKeyDown && e.wParam >= 0x10 && e.wParam <= 0x12) return;
    const Handle story = CurrentStory();
    StoryRecord* s = DerefStory(story);
    if (!s) return;
    const bool wordSelection = s->flagsWord & kStoryWordSelection;
    const std::int32_t notedStart = s->selectionStart, notedEnd = s->selectionEnd;
    if (IsMasterAutoTextBoxEdit()) return;
    s = DerefStory(story);
    if (s->flagsWord & kStoryHiddenBySuppression) {
        SystemBeep();
        return;
    }
    // Typing hides the pointer while it lies over the document window; the
    // window shows it again at its next cursor-setting message.
    sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot);
    if (window == 0) window = static_cast<sys::WindowHandle>(e.window);
    if (window != 0) {
        const sys::WindowHandle under = sys::WindowFromPoint(sys::GetCursorPosition());
        if (under != 0 && (under == window || sys::IsChildWindow(window, under))) SetCursorHidden(true);
    }
    KeyState k;
    k.story = story;
    std::uint16_t command = 0;
    const bool keyDown = e.message == kMessageKeyDown;
    // Ctrl+Delete and Ctrl+Backspace delete words on their key-down; their
    // character messages find the Ctrl row of the table and are ignored.
    if ((e.modifiers & (kModifierControl | kModifierAlt)) && !(keyDown && (e.wParam == 0x2E || e.wParam == 8))) {
        command = LookupKeyFunction(e, kTextKeyFunctions);
        if (command >= 1 && command <= 14) {
            if (keyDown) StepCharAttributeByKey(CurrentTextBox, static_cast<std::int16_t>(command));
            return;
        }
        if (command >= 21 && command <= 24) {
            if (keyDown) StepLeadingByKey(story, static_cast<std::int16_t>(command - 20));
            return;
        }
        if (command == 97) {
            if (keyDown) return;
            command = 0;
            e.modifiers = 0;
        }
    }
    // A key waiting in the queue, taken as the window would translate it;
    // false when none waits or it must go through the window.
    auto takeWaitingKey = [&]() {
        QueueEventRecord waiting{};
        if (!PollEventQueue(kMaskKeyDown | kMaskAutoKey, &waiting) || (waiting.modifiers & kModifierControl))
            return false;
        const std::uint32_t virtualKey = waiting.wParam;
        // A Shift, Ctrl or Alt that comes first changes the keys after it:
        // those go through the window, which translates them with it.
        if (virtualKey >= 0x10 && virtualKey <= 0x12) return false;
        // In a table cell the window takes a Tab to the next cell.
        if (virtualKey == 0x09 && IsTableCell(CurrentTextBox)) return false;
        if (!WaitForEvent(kMaskKeyDown | kMaskAutoKey, &e)) return false;
        if (e.wParam != virtualKey || TranslateNavigationKey(virtualKey) < 0) e.message = kMessageChar;
        if (NextCharFontCountdown >= 0) NextCharFontCountdown--;
        const bool handled = k.handled, scrolled = k.scrolled;
        k = KeyState{};
        k.story = story;
        k.handled = handled;
        k.scrolled = scrolled;
        return true;
    };
    for (int round = 0; round < 100000; round++) {
        for (int guard = 0; guard < 100000; guard++) {
            if (Translate(k, e, command)) {
                Act(k, command);
            } else if (guard == 0 && round == 0) {
                return;  // the key-down of the same keystroke did the work
            }
            command = 0;
            // Keys already waiting are taken before the one reflow.
            if (!takeWaitingKey()) break;
        }
        TypingRedrawMode = k.handled ? 1 : 0;
        ReflowAndRedrawText(story);
        // When the redraw put lines off for keys that came meanwhile, the
        // caret is brought into view and those keys are typed before the
        // put-off lines are drawn.
        if (!k.handled || TypingRedrawMode < 2) break;
        if (!k.scrolled) {
            if (const StoryRecord* now = DerefStory(story))
                ScrollStoryRangeIntoView(story, now->selectionEnd, now->selectionEnd);
        }
        if (!takeWaitingKey()) break;
    }
    TypingRedrawMode = 0;
    // What the redraw put off while keys were waiting is drawn now.
    if (!IsPositionRangeEmpty(PendingTypingRedraw)) {
        const PositionRange pending = PendingTypingRedraw;
        PendingTypingRedraw.start.v = kEmptyPosition;
        if (IsStoryOnScreen(story)) RedrawChangedTextLines(nullptr, nullptr, &pending);
    }
    s = DerefStory(story);
    if (!s) return;
    if (s->selectionStart == s->selectionEnd && s->selectionStart > 0 &&
        IsBreak(GetRawCharBeforeGroup(story, s->selectionStart)))
        SetFlag(story, kStoryCaretAtLineEnd, false);
    if (!k.handled) {
        SystemBeep();
    } else if (!k.scrolled) {
        const std::int32_t at = s->selectionStart != s->selectionEnd ? s->selectionEnd - 1 : s->selectionEnd;
        ScrollStoryRangeIntoView(story, at, at);
    }
    if (wordSelection && (s->selectionStart != notedStart || s->selectionEnd != notedEnd))
        SetFlag(story, kStoryWordSelection, false);
    if (s->selectionStart == s->selectionEnd && !TextCaretShown) ToggleTextCaret(story);
}
