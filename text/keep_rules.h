// The keep rules the box composer applies while it fills columns and boxes:
// Keep With Next, Keep Lines Together (all lines, or start and end counts)
// and drop cap lines that stay together. Lines that must not be separated
// move on to the next column or box; a paragraph continued from the
// previous box takes lines back when too few of its last lines arrived.
// Called only by ComposeLines (composed_lines.cpp).
#pragma once

#include <cstdint>

#include "model/text_records.h"

// What the composer knows of the keep rules while it works through a box.
// Indices are line table indices: next is where the next record goes (L),
// paragraph the current paragraph's first line in this column (P), column
// the column's first line (C), group the open keep group (G, -1 none).
struct KeepBook {
    std::int32_t next;
    std::int32_t paragraph;
    std::int32_t column;
    std::int32_t group;
    bool pending = false;    // a keep that only the next box can settle
    std::int32_t a = 0;      // lines beyond the paragraph's keep-start count
    std::int32_t b = 0;      // lines of the open keep group
    bool pendingFromPrevious = false;
    std::uint8_t previousA = 0, previousB = 0;
};

struct KeepParagraph {
    bool keepWithNext;
    bool keepTogether;
    bool allLines;
    std::int32_t startLines;  // N
    std::int32_t endLines;    // M
    std::int32_t dropCapLines;  // D
};
KeepParagraph KeepSettingsOf(const ParaAttributeSet& paragraph);

// After a line that ends its paragraph: how many lines widow control takes
// back from the previous box (0: none). The pending counts (a, b) step down
// as the rule says.
std::int32_t LinesToTakeBack(const KeepBook& book, const KeepParagraph& keep, std::int32_t* a, std::int32_t* b);
// Where the keep group starts after the paragraph's last line (the next
// line when nothing is kept with what follows). Documents before file
// version 8 keep the groups they were laid out with.
std::int32_t NextKeepGroup(const KeepBook& book, const KeepParagraph& keep, bool newColumnBreak,
                           std::int16_t fileVersion = 10);
// At a column end, box end or skip: the index from which lines move on to
// the next column or box, or -1 when nothing moves. rulesBeforeGroup is the
// number of rule records directly before the group's first line. Only an
// unfinished drop cap or too few keep-start lines move from the column's top.
std::int32_t RestartIndexAtColumnEnd(const KeepBook& book, const KeepParagraph& keep, std::int32_t rulesBeforeGroup,
                                     bool dropCapRunning, bool lineBox, std::int16_t fileVersion);
// Otherwise: whether the keep stays pending into the next box, with its counts.
void NoteKeepAtColumnEnd(KeepBook* book, const KeepParagraph& keep);
