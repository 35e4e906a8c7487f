#include "editing/item_undo.h"

#include <cstring>

#include "editing/undo_state.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "platform/memory.h"

bool RecordItemUndo(std::int16_t) { return true; }

void FreeItemUndoData() {
    KeepGeometrySnapshotForUndo(false);
    for (Handle& h : UndoState.memberFrames) DisposeHandleAndClear(&h);
    for (Handle& h : UndoState.memberAttributes) DisposeHandleAndClear(&h);
    ItemChangeSubKind = ItemChangeSubKind < 0 ? static_cast<std::int16_t>(-ItemChangeSubKind) : 0;
    DisposeHandleAndClear(&UndoState.itemCopy);
}

bool ExchangeItemChange(bool) { return false; }
bool UndoItemDeletion() { return false; }
bool UndoDuplication() { return false; }
bool UndoSplitBox() { return false; }
bool RestoreItemContent(std::int16_t) { return false; }
