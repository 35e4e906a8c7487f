#include "text/text_draw_work.h"

#include <cstring>

#include "platform/memory.h"

namespace {

Handle gTextDrawWork = kNoHandle;

void DisposeLocked(Handle* handle) {
    if (*handle == kNoHandle) return;
    UnlockHandle(*handle);
    DisposeHandleAndClear(handle);
}

}  // namespace

std::uint8_t* GetFirstTextDrawWorkRecord() { return DerefHandleAs<std::uint8_t>(gTextDrawWork); }

void AllocateTextDrawWorkRecords() {
    FreeTextDrawWorkRecords();
    // One locked block, so that each record's link to the next stays valid for the run.
    gTextDrawWork = AllocateHandleClear(kTextDrawWorkRecordCount * kTextDrawWorkRecordSize);
    if (gTextDrawWork != kNoHandle) {
        LockHandle(gTextDrawWork);
        std::uint8_t* first = GetFirstTextDrawWorkRecord();
        for (int i = 0; i + 1 < kTextDrawWorkRecordCount; ++i) {
            std::uint8_t* next = first + (i + 1) * kTextDrawWorkRecordSize;
            std::memcpy(first + i * kTextDrawWorkRecordSize, &next, sizeof next);
        }
    }
}

void FreeTextDrawWorkRecords() { DisposeLocked(&gTextDrawWork); }
