// Box records arrive from modules and become item copy records: whatever the
// bytes and the handles they name, the reader either refuses the record and
// holds nothing, or yields a copy of a real kind whose own handles are
// sound and are all freed by releasing it.
//
// Input: a selector byte (even: a box record, odd: a shaped record), the
// record's bytes, then up to three handles of a 16-bit length each, put into
// the fields a module fills with handles (box offsets 160 and 164, the
// shaped header's polygon at 4).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "geometry/paths/path_record.h"
#include "model/item.h"
#include "platform/memory.h"
#include "plugins/published_box_records.h"
#include "vennar_published_records.h"

namespace {

bool SoundPathOrNone(Handle path) { return path == kNoHandle || ValidatePathRecord(path) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  const bool shapedRecord = (data[0] & 1) != 0;
  data++;
  size--;
  ShapedBoxRecord shaped{};
  auto* record = reinterpret_cast<uint8_t*>(&shaped);
  const size_t recordSize = shapedRecord ? sizeof(ShapedBoxRecord) : sizeof(PublishedBoxRecord);
  uint8_t* target = shapedRecord ? record : record + offsetof(ShapedBoxRecord, box);
  const size_t taken = std::min(size, recordSize);
  if (taken) std::memcpy(target, data, taken);
  size_t at = taken;
  std::vector<Handle> handles;
  // Offsets in the shaped record; a plain box record stands in it from 8.
  const int fields[3] = {8 + 160, 8 + 164, 4};
  for (int i = 0; i < 3 && at + 2 <= size; i++) {
    uint16_t length;
    std::memcpy(&length, data + at, 2);
    at += 2;
    length = static_cast<uint16_t>(std::min<size_t>(length, size - at));
    Handle handle = AllocateHandle(length);
    if (length) std::memcpy(DerefHandle(handle), data + at, length);
    at += length;
    handles.push_back(handle);
    if (i < 2 || shapedRecord) std::memcpy(record + fields[i], &handle, 4);
  }
  if (shapedRecord) shaped.marker = kShapedBoxMarker;

  const int32_t before = CountLiveHandles();
  uint8_t copy[kLargestItemCopySize] = {};
  const int16_t result = shapedRecord ? CopyFromShapedBoxRecord(&shaped, copy)
                                      : CopyFromBoxRecord(&shaped.box, copy, false);
  if (result == 0) {
    if (copy[46] >= kItemKindCount || copy[47] > kShapeModuleRect) std::abort();
    Handle path = kNoHandle, runaround = kNoHandle;
    std::memcpy(&runaround, copy + 100, 4);
    if (ShapeInMask(copy[47], kOwnPathShapeMask)) std::memcpy(&path, copy + 116, 4);
    if (!SoundPathOrNone(path) || !SoundPathOrNone(runaround)) std::abort();
    // The copy's handles are new, never the module's.
    for (Handle h : handles)
      if (h != kNoHandle && (h == path || h == runaround)) std::abort();
    ReleaseCopyHandles(copy);
  }
  if (CountLiveHandles() != before) std::abort();
  for (Handle h : handles) FreeHandle(h);
  return 0;
}
