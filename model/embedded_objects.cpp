#include "model/embedded_objects.h"

#include "platform/memory.h"

namespace {
EmbeddedObjectHooks gHooks;
}  // namespace

void SetEmbeddedObjectHooks(const EmbeddedObjectHooks& hooks) { gHooks = hooks; }

bool DuplicateEmbeddedObject(ItemRecord* source, ItemRecord* copy, std::int16_t targetSlot) {
    if (copy->embeddedObject == kNoHandle) return true;
    if (gHooks.duplicate) {
        const int done = gHooks.duplicate(source, copy, targetSlot);
        if (done >= 0) {
            if (done == 0) copy->embeddedObject = kNoHandle;
            return done == 1;
        }
    }
    Handle h = copy->embeddedObject;
    if (CloneHandleInPlace(&h) != 0) {
        copy->embeddedObject = kNoHandle;
        return false;
    }
    copy->embeddedObject = h;
    return true;
}

bool ShareEmbeddedObject(ItemRecord* copy) {
    if (copy->embeddedObject == kNoHandle) return true;
    if (gHooks.share && gHooks.share(copy)) return true;
    Handle h = copy->embeddedObject;
    if (CloneHandleInPlace(&h) != 0) {
        copy->embeddedObject = kNoHandle;
        return false;
    }
    copy->embeddedObject = h;
    return true;
}

void RepointEmbeddedObject(ItemRecord* item) {
    if (item->embeddedObject != kNoHandle && gHooks.repoint) gHooks.repoint(item);
}

void DisposeEmbeddedObject(ItemRecord* item) {
    if (item->embeddedObject == kNoHandle) return;
    if (gHooks.dispose && gHooks.dispose(item)) {
        item->embeddedObject = kNoHandle;
        return;
    }
    Handle h = item->embeddedObject;
    DisposeHandleAndClear(&h);
    item->embeddedObject = kNoHandle;
}
