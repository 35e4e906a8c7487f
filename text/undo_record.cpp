#include "text/undo_record.h"

UndoStateRecord UndoState = [] {
    UndoStateRecord state{};
    state.documentSlot = -1;
    state.keptParagraph.attributes.tabList = -1;
    return state;
}();
std::int32_t TypedBefore = 0;
std::int32_t TypedAfter = 0;
bool StyleChangeAppliesParagraphStyles = false;
