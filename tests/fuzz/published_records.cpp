// Records of the older module interface arrive from modules: every inward
// converter takes the bytes as they come and either refuses them or yields
// a record whose size matches what it says it holds. The first byte picks
// the converter.
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/memory.h"
#include "geometry/paths/path_record.h"
#include "plugins/published_records.h"
#include "pictures/picture_box.h"
#include "plugins/published_shapes.h"
#include "ui/published_font_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  const uint8_t which = data[0] % 8;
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
    case 2: {
      // A module's path as the path slots copy it: refused with the
      // destination as it was, or copied into a valid record (without
      // curves when flattened).
      Handle destination = NewRectPath({0, 0, 1 << 16, 1 << 16});
      const std::vector<uint8_t> before(DerefHandleAs<uint8_t>(destination),
                                        DerefHandleAs<uint8_t>(destination) + GetHandleSize(destination));
      const bool flatten = size % 2 != 0;
      const int16_t error = flatten ? CopyPathFlattened(published, destination) : CopyPath(published, destination);
      if (error == kErrorBadPublishedRecord) {
        if (GetHandleSize(destination) != static_cast<int32_t>(before.size()) ||
            std::memcmp(DerefHandle(destination), before.data(), before.size()) != 0)
          std::abort();
      } else if (error == 0 && (ValidatePathRecord(destination) != 0 || (flatten && PathHasCurves(destination)))) {
        std::abort();
      }
      FreeHandle(destination);
      break;
    }
    case 3: {
      // A polygon header, then figures of a 16-bit length each.
      if (size < sizeof(PublishedPolygon)) break;
      // The input's bytes need not be aligned for the record.
      PublishedPolygon headerCopy;
      std::memcpy(&headerCopy, data, sizeof headerCopy);
      const PublishedPolygon* header = &headerCopy;
      size_t at = sizeof(PublishedPolygon);
      std::vector<uint32_t> figures;
      while (figures.size() < 8 && at + 2 <= size) {
        uint16_t length;
        std::memcpy(&length, data + at, 2);
        at += 2;
        length = static_cast<uint16_t>(std::min<size_t>(length, size - at));
        Handle figure = AllocateHandle(length);
        if (length) std::memcpy(DerefHandle(figure), data + at, length);
        at += length;
        figures.push_back(figure);
      }
      const int32_t listed = std::max<int32_t>(0, std::min<int32_t>(header->count, 8));
      Handle polygon = AllocateHandleClear(static_cast<int32_t>(sizeof(PublishedPolygon)) + 4 * listed);
      std::memcpy(DerefHandle(polygon), header, sizeof(PublishedPolygon));
      for (int32_t i = 0; i < listed && i < static_cast<int32_t>(figures.size()); i++)
        std::memcpy(DerefHandleAs<uint8_t>(polygon) + sizeof(PublishedPolygon) + 4 * i, &figures[i], 4);
      Handle path = NewEmptyPath();
      if (PathFromPolygon(polygon, path) == 0 && ValidatePathRecord(path) != 0) std::abort();
      FreeHandle(path);
      FreeHandle(polygon);
      for (uint32_t f : figures) FreeHandle(f);
      break;
    }
    case 4: {
      ShapeRegion area;
      if (AreaFromPublished(published, &area) == 0 && area.kind == kShapeRegionPath &&
          ValidatePathRecord(area.handle) != 0)
        std::abort();
      DisposeShapeRegion(&area);
      break;
    }
    case 5: {
      // A picture record, its path handle holding the bytes after it.
      if (size < sizeof(PublishedPictureRecord)) break;
      const size_t pathBytes = size - sizeof(PublishedPictureRecord);
      Handle pathHandle = AllocateHandle(static_cast<int32_t>(pathBytes));
      if (pathBytes) std::memcpy(DerefHandle(pathHandle), data + sizeof(PublishedPictureRecord), pathBytes);
      const uint32_t id = pathHandle;
      std::memcpy(DerefHandleAs<uint8_t>(published) + offsetof(PublishedPictureRecord, pathHandle), &id, 4);
      Handle record = kNoHandle;
      if (PictureFileRecordFromPublished(published, &record) == 0) {
        const char* path = reinterpret_cast<const char*>(data + sizeof(PublishedPictureRecord));
        if (std::strcmp(GetPictureFileRecordPath(record), path) != 0 ||
            GetPictureFileRecordHead(record).importInformation != 0)
          std::abort();
      } else if (record != kNoHandle) {
        std::abort();
      }
      FreeHandle(record);
      FreeHandle(pathHandle);
      break;
    }
    case 6: {
      // A module's font name list: the host's copy keeps the count it says.
      if (FontNameListFromPublished(published, out) == 0) {
        int16_t from = 0, to = 0;
        if (size >= 2) std::memcpy(&from, data, 2);
        if (GetHandleSize(out) < 2) std::abort();
        std::memcpy(&to, DerefHandle(out), 2);
        if (from != to) std::abort();
      } else if (GetHandleSize(out) != 2) {
        std::abort();
      }
      break;
    }
    case 7:
      // A font reference list, converted in place: refused unchanged.
      if (FontRefListFromPublished(published) != 0 &&
          (GetHandleSize(published) != static_cast<int32_t>(size) ||
           (size && std::memcmp(DerefHandle(published), data, size) != 0)))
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
