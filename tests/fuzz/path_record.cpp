// Path records arrive from document files and from plug-in modules: a record
// that passes validation must survive every structural operation, and the
// other byte order must round-trip it unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "geometry/paths/path_record.h"
#include "platform/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  Handle path = AllocateHandle(static_cast<int32_t>(size));
  if (!path) return 0;
  if (size) std::memcpy(DerefHandle(path), data, size);
  // The other byte order first: a record a document of that order might hold.
  Handle swapped = AllocateHandle(static_cast<int32_t>(size));
  if (size) std::memcpy(DerefHandle(swapped), data, size);
  if (SwapPathRecord(swapped) == 0 && ValidatePathRecord(swapped) != 0) std::abort();
  FreeHandle(swapped);

  if (ValidatePathRecord(path) == 0) {
    Handle copy = NewEmptyPath();
    PathCopyInto(path, copy);
    if (ValidatePathRecord(copy) != 0 || GetHandleSize(copy) != PathByteSize(path)) std::abort();
    if (!PathsHaveEqualPoints(path, copy)) std::abort();
    if (SwapPathRecordForWriting(copy) != 0 || SwapPathRecord(copy) != 0) std::abort();
    if (!PathsHaveEqualPoints(path, copy)) std::abort();
    Handle variable = path;
    if (!IsPathEmpty(&variable)) {
      PathRemoveSubPath(copy, 0);
      if (ValidatePathRecord(copy) != 0) std::abort();
    }
    FreeHandle(copy);
  }
  FreeHandle(path);
  return 0;
}
