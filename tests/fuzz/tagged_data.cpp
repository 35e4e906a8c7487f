// Tagged-data lists arrive from document files (in the current form or the
// older one) and from plug-in modules: a block that the reader accepts must
// be a well-formed list that survives look-ups, replacement and removal.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "model/item.h"
#include "model/tagged_data.h"
#include "platform/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  const bool older = (data[0] & 1) != 0;
  Handle list = kNoHandle;
  const int16_t result = ReadTaggedDataBlock(data + 1, static_cast<int32_t>(size - 1), older, &list);
  if (result != 0) {
    if (list != kNoHandle) std::abort();
    return 0;
  }
  if (!IsTaggedDataListWellFormed(DerefHandleAs<uint8_t>(list), GetHandleSize(list))) std::abort();
  ItemRecord* item = AllocItemRecord(kItemPlain, true);
  if (!item) {
    FreeHandle(list);
    return 0;
  }
  item->taggedData = list;
  const TaggedObject object = TaggedItem(item);
  // Every stored tag is found; replacing and removing keep the list sound.
  uint32_t tag = 0;
  if (GetHandleSize(list) >= 8) std::memcpy(&tag, DerefHandleAs<uint8_t>(list) + 4, 4);
  if (GetHandleSize(list) >= 12 && !HasTaggedData(object, kTaggedItem, tag)) std::abort();
  Handle value = AllocateHandleClear(3);
  if (tag != 0 && SetTaggedData(object, kTaggedItem, tag, value) != kTaggedDone) std::abort();
  if (item->taggedData != kNoHandle &&
      !IsTaggedDataListWellFormed(DerefHandleAs<uint8_t>(item->taggedData), GetHandleSize(item->taggedData))) {
    std::abort();
  }
  if (tag != 0 && ReadTaggedData(object, kTaggedItem, tag, nullptr, 0) != 3) std::abort();
  SetTaggedData(object, kTaggedItem, tag, kNoHandle);
  FreeHandle(value);
  DisposeHandleAndClear(&item->taggedData);
  FreeItemRecord(item);
  return 0;
}
