#include "editing/track_record.h"

namespace {
HandleHitRecord gCurrent{};
}  // namespace

void InitTrackRecord(HandleHitRecord* record) {
    if (record == nullptr) return;
    *record = HandleHitRecord{};
    record->subPath = -1;
    record->pointIndex = -1;
    record->part = 2;
}

HandleHitRecord& CurrentTrackRecord() { return gCurrent; }
