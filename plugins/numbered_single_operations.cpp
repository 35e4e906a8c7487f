#include "plugins/numbered_single_operations.h"

#include "callbacks/host_api_table.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/stacking_order.h"
#include "plugins/include/vennar_plugin.h"
#include "plugins/preference_field_entries.h"
#include "shell/snapping.h"

namespace {

template <typename F>
HostFunctionAddress Address(F* function) {
    return reinterpret_cast<HostFunctionAddress>(function);
}

bool HaveCurrentItem() { return HostDocumentIsOpen() && CurrentItem != nullptr; }

}  // namespace

void SetPathToRectCorners(Handle path, Fixed top, Fixed left, Fixed bottom, Fixed right) {
    SetPathToRect(path, FixedRect{top, left, bottom, right});
}

void ClearPath(Handle path) { MakePathEmpty(path); }

std::uint32_t CommandSendToBack() {
    if (!HaveCurrentItem()) return kPluginLimitBelowCount;
    SendBackwardOrToBack(false);
    return 0;
}

std::uint32_t CommandBringToFront() {
    if (!HaveCurrentItem()) return kPluginLimitBelowCount;
    BringForwardOrToFront(false);
    return 0;
}

std::uint32_t CommandSendBackward() {
    if (!HaveCurrentItem()) return kPluginLimitBelowCount;
    SendBackwardOrToBack(true);
    return 0;
}

std::uint32_t CommandBringForward() {
    if (!HaveCurrentItem()) return kPluginLimitBelowCount;
    BringForwardOrToFront(true);
    return 0;
}

std::uint32_t UngroupCurrentItem() {
    // A selection of several items is a group of the moment: nothing to dissolve.
    const GroupRecord* group = HaveCurrentItem() ? AsGroup(CurrentItem) : nullptr;
    if (group == nullptr || (group->groupFlags & kGroupTemporary)) return kPluginLimitBelowCount;
    UngroupSelection();
    return 0;
}

std::uint32_t SnapPointToGuides(FixedPoint* result, std::uint16_t mask, QueueEventRecord* event, std::int32_t snapH,
                                std::int32_t snapV, Fixed dv, Fixed dh, Fixed height, Fixed width) {
    if (result == nullptr) return kPluginNullResult;
    if (!HostDocumentIsOpen()) return kPluginLimitBelowCount;
    *result = SnapMouseToGuides(mask, event, snapH != 0, snapV != 0, dv, dh, height, width);
    return 0;
}

void RegisterNumberedSingleOperations() {
    struct Entry {
        std::uint32_t number;
        HostFunctionAddress address;
    };
    static const Entry entries[] = {
        {436, Address(&SnapPointToGuides)},
        {879, Address(&UngroupCurrentItem)},
        {884, Address(&CommandSendToBack)},
        {885, Address(&CommandBringToFront)},
        {1544, Address(&CommandSendBackward)},
        {1545, Address(&CommandBringForward)},
        {1643, Address(&PathUnion)},
        {1644, Address(&PathExclusiveOr)},
        {1647, Address(&PathsCoverSameArea)},
        {1660, Address(&SetPathToRectCorners)},
        {1661, Address(&ClearPath)},
    };
    for (const Entry& e : entries) RegisterHostFunction(e.number, e.address);
}
