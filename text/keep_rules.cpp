#include "text/keep_rules.h"

#include <algorithm>

namespace {
constexpr std::uint16_t kKeepWithNext = 0x0001;
constexpr std::uint16_t kKeepTogether = 0x0008;
constexpr std::uint16_t kKeepAllLines = 0x0010;
}  // namespace

KeepParagraph KeepSettingsOf(const ParaAttributeSet& paragraph) {
    KeepParagraph keep{};
    keep.keepWithNext = (paragraph.flags & kKeepWithNext) != 0;
    keep.keepTogether = (paragraph.flags & kKeepTogether) != 0;
    keep.allLines = (paragraph.flags & kKeepAllLines) != 0;
    keep.startLines = paragraph.keepStartLines;
    keep.endLines = paragraph.keepEndLines;
    keep.dropCapLines = paragraph.dropCapChars != 0 ? paragraph.dropCapLines : 0;
    return keep;
}

std::int32_t LinesToTakeBack(const KeepBook& book, const KeepParagraph& keep, std::int32_t* a, std::int32_t* b) {
    if (!keep.keepTogether || keep.allLines || !book.pendingFromPrevious) return 0;
    if (book.next - book.paragraph + 1 >= keep.endLines) return 0;
    if (*a > 0) {
        --*a;
        if (*b > 0) --*b;
        return 1;
    }
    if (*b > 0) {
        const std::int32_t n = *b;
        *b = 0;
        return n;
    }
    return 0;
}

std::int32_t NextKeepGroup(const KeepBook& book, const KeepParagraph& keep, bool newColumnBreak,
                           std::int16_t fileVersion) {
    // Without Keep With Next the group starts at the next line: nothing
    // before it is tied to what follows.
    if (!keep.keepWithNext || newColumnBreak) return book.next + 1;
    const std::int32_t lines = book.next - book.paragraph + 1;
    if (fileVersion < 8) {
        if (book.column == book.next ||
            (keep.keepTogether && (keep.allLines || lines < keep.startLines + keep.endLines)))
            return book.next + 1;
        if (keep.keepTogether && lines > 1) return book.next - keep.endLines + 1;
        return book.next;
    }
    // A group opened by an earlier paragraph's Keep With Next.
    const bool open = book.group != -1 && book.group < book.paragraph;
    if (keep.keepTogether && (keep.allLines || lines < keep.startLines + keep.endLines))
        return open ? book.group : book.paragraph;
    if (keep.keepTogether) return book.next - keep.endLines + 1;
    if (open && lines == 1) return book.group;
    return book.next;
}

std::int32_t RestartIndexAtColumnEnd(const KeepBook& book, const KeepParagraph& keep, std::int32_t rulesBeforeGroup,
                                     bool dropCapRunning, bool lineBox, std::int16_t fileVersion) {
    const std::int32_t L = book.next, P = book.paragraph, C = book.column, G = book.group;
    const bool dropCapUnfinished = L - P < keep.dropCapLines && (dropCapRunning || fileVersion < 10);
    const bool tooFewToStart = keep.keepTogether && !keep.allLines && L - P < keep.startLines;
    bool move;
    if (G != -1 || (fileVersion >= 8 && L != C)) {
        move = G != L && !lineBox &&
               (P == L || (keep.keepTogether && (keep.allLines || L - P < keep.startLines)) || dropCapUnfinished);
    } else {
        move = dropCapUnfinished && P == C;
    }
    if (!move) return -1;
    const std::int32_t restart = G != -1 ? G - rulesBeforeGroup : C;
    if (restart < C || restart >= L) return -1;
    // A paragraph that begins the column and whose drop cap or keep-start
    // lines do not fit goes on to the next column all the same. A group that
    // begins the column, or a paragraph kept whole there, stays: it would
    // only move again from the next column, and so on to the last page.
    if (restart == C && !(P == C && (dropCapUnfinished || tooFewToStart))) return -1;
    return restart;
}

void NoteKeepAtColumnEnd(KeepBook* book, const KeepParagraph& keep) {
    const std::int32_t L = book->next, P = book->paragraph, G = book->group;
    if (P == L) return;
    if (keep.keepTogether && !keep.allLines) {
        book->a = std::max(0, L - keep.startLines - P);
        book->b = G != -1 ? L - G : 0;
        if (keep.startLines == 0 && L - P > 1) book->b = 0;
        book->pending = book->a != 0 || book->b != 0;
    } else {
        book->pending = false;
    }
}
