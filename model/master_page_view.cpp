#include "model/master_page_view.h"

#include "model/document.h"
#include "model/spread.h"

namespace {

constexpr std::int32_t kListGrowth = 256;

MasterPageViewHooks Hooks;

}  // namespace

void SetMasterPageViewHooks(const MasterPageViewHooks& hooks) { Hooks = hooks; }

std::int16_t RequestMasterPageView(std::int16_t master, bool redraw) {
    return Hooks.setMasterPageView ? Hooks.setMasterPageView(master, redraw) : kMasterViewDone;
}

Handle ListPagesUsingMaster(std::int16_t master) {
    Handle list = AllocateHandle(kListGrowth);
    if (list == kNoHandle || !CurrentDocument) return list;
    std::int32_t count = 0;
    std::int32_t capacity = kListGrowth / 2;
    const std::int32_t first = CurrentDocument->settings.masterSpreadCount;
    for (std::int32_t s = 0; s < CurrentDocument->settings.documentSpreadCount; s++) {
        SpreadRecord* spread = GetSpreadListEntry(first + s);
        for (std::int32_t i = 0; spread && i < CountSpreadPages(spread); i++) {
            if (GetPageEntry(spread, i)->master != static_cast<std::uint16_t>(master)) continue;
            DerefHandleAs<std::int16_t>(list)[count++] = static_cast<std::int16_t>(spread->firstPageNumber + i);
            if (count == capacity) {
                if (!ResizeHandle(list, (capacity + kListGrowth / 2) * 2)) {
                    FreeHandle(list);
                    return kNoHandle;
                }
                capacity += kListGrowth / 2;
            }
        }
    }
    ResizeHandle(list, count * 2);
    return list;
}
