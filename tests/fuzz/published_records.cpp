// Records of the older module interface arrive from modules: every inward
// converter takes the bytes as they come and either refuses them or yields
// a record whose size matches what it says it holds. The first byte picks
// the converter.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/memory.h"
#include "plugins/published_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  const uint8_t which = data[0] % 3;
  data++;
  size--;
  Handle published = AllocateHandle(static_cast<int32_t>(size));
  if (size) std::memcpy(DerefHandle(published), data, size);
  Handle out = AllocateHandleClear(2);
  switch (which) {
    case 0:
      if (GuideListFromPublished(published, out) == 0) {
        const auto* header = DerefHandleAs<const GuideListHeader>(out);
        if (GetHandleSize(out) != 4 + (header->verticalCount + header->horizontalCount) * 14) std::abort();
      } else if (GetHandleSize(out) != 2) {
        std::abort();
      }
      break;
    case 1:
      if (LineTableFromPublished(published, out) == 0 &&
          GetHandleSize(out) != static_cast<int32_t>(size / sizeof(PublishedLineRecord) * sizeof(LineRecord)))
        std::abort();
      break;
    default:
      if (CopyFileSpecFromPublished(published, out) == 0) {
        const auto* spec = DerefHandleAs<const PublishedFileSpec>(out);
        if (GetHandleSize(out) != 72 || std::memchr(spec->name, 0, sizeof spec->name) == nullptr) std::abort();
      }
      break;
  }
  FreeHandle(out);
  FreeHandle(published);
  return 0;
}
