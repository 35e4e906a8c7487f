#include <cstring>

#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "model/document.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"

namespace {

constexpr FourCharCode kDefaultListType = MakeFourCharCode("CEST");
constexpr std::int16_t kDefaultListId = 1000;

bool IsColorListBlock(Handle handle) {
    return GetHandleSize(handle) >= static_cast<std::int32_t>(sizeof(PoolHeader)) &&
           DerefHandleAs<PoolHeader>(handle)->ownerTag == kColorListTag;
}

}  // namespace

Handle GetColorList(std::int32_t documentIndex) {
    if (documentIndex >= 0) {
        if (DocumentRecord* document = GetDocumentRecord(static_cast<std::int16_t>(documentIndex));
            document && document->self && document->colorList)
            return document->colorList;
    }
    static Handle standIn = kNoHandle;  // kept for the run when no resource exists
    Handle list = LoadResourceByType(kDefaultListType, kDefaultListId);
    if (list == kNoHandle) {
        if (standIn == kNoHandle) standIn = AllocateHandleClear(4);
        list = standIn;
    }
    if (list != kNoHandle && !IsColorListBlock(list)) {
        Handle built = BuildDefaultColorList();
        if (built != kNoHandle) {
            std::int32_t size = GetHandleSize(built);
            if (ResizeHandle(list, size)) std::memcpy(DerefHandle(list), DerefHandle(built), size);
            DisposeColorList(built);
        }
    }
    return list;
}
