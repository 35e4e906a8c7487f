#include "typography/document_data.h"

#include <cstring>
#include <string>
#include <vector>

#include "model/block_stream.h"
#include "platform/file_manager.h"

namespace {

bool Counted(const ItemRecord* item, bool includeFlagged) {
    if (includeFlagged || item->kind != kItemGroup) return true;
    return (static_cast<const GroupRecord*>(item)->groupFlags & kGroupTemporary) == 0;
}

// The spread's items, then its groups, as the ordinals count them.
std::vector<ItemRecord*> SpreadOrder(SpreadRecord* spread, bool includeFlagged) {
    std::vector<ItemRecord*> order;
    if (!spread) return order;
    // Guard against a damaged chain that loops.
    constexpr std::size_t kMostItems = 1u << 20;
    for (ItemRecord* item = ItemAt(spread->next); item && item != spread && order.size() < kMostItems;
         item = ItemAt(item->next)) {
        if (Counted(item, includeFlagged)) order.push_back(item);
    }
    std::size_t groups = 0;
    for (ItemRecord* group = ItemAt(spread->firstGroup); group && groups < kMostItems; group = ItemAt(group->next)) {
        groups++;
        if (Counted(group, includeFlagged)) order.push_back(group);
    }
    return order;
}

}  // namespace

ItemRecord* ItemByOrdinal(SpreadRecord* spread, std::int32_t ordinal, bool includeFlagged) {
    if (ordinal < 0) return nullptr;
    const std::vector<ItemRecord*> order = SpreadOrder(spread, includeFlagged);
    return static_cast<std::size_t>(ordinal) < order.size() ? order[static_cast<std::size_t>(ordinal)] : nullptr;
}

std::int16_t ResolveGroupMembers(SpreadRecord* spread, bool includeFlagged) {
    if (!spread) return 0;
    const std::vector<ItemRecord*> order = SpreadOrder(spread, true);
    const std::vector<ItemRecord*> counted = SpreadOrder(spread, includeFlagged);
    std::vector<GroupRecord*> groups;
    for (ItemRecord* item : order) {
        if (item->kind != kItemGroup) continue;
        auto* group = static_cast<GroupRecord*>(item);
        if (!includeFlagged && (group->groupFlags & kGroupTemporary)) continue;
        groups.push_back(group);
    }
    // Every table is checked before any is changed.
    for (GroupRecord* group : groups) {
        if (group->memberCount < 0) return kBadGroupMembers;
        if (GetHandleSize(group->content) < group->memberCount * 4) return kBadGroupMembers;
        const auto* members = DerefHandleAs<std::uint32_t>(group->content);
        for (std::int16_t i = 0; i < group->memberCount; i++) {
            if (members[i] >= counted.size()) return kBadGroupMembers;
        }
    }
    for (GroupRecord* group : groups) {
        auto* members = DerefHandleAs<ItemRef>(group->content);
        for (std::int16_t i = static_cast<std::int16_t>(group->memberCount - 1); i >= 0; i--) {
            ItemRecord* item = counted[members[i]];
            members[i] = RefOf(item);
            item->group = RefOf(group);
        }
    }
    return 0;
}

std::int16_t WriteHandleToStream(std::int16_t stream, Handle handle) {
    std::int32_t size = 0;
    if (handle != kNoHandle) {
        size = GetHandleSize(handle);
        if (size < 0) return BlockStreamError = static_cast<std::int16_t>(size);
    }
    // The length in the stream's byte order, as the handle readers take it.
    const std::int32_t length = StreamLong(stream, size);
    if (const std::int16_t error = WriteBlockStream(stream, 4, &length)) return BlockStreamError = error;
    if (size > 0) {
        const bool wasLocked = IsHandleLocked(handle);
        if (!wasLocked) LockHandle(handle);
        const std::int16_t error = WriteBlockStream(stream, size, DerefHandle(handle));
        if (!wasLocked) UnlockHandle(handle);
        if (error) return BlockStreamError = error;
    }
    return BlockStreamError = 0;
}

std::int16_t GetFolderPathAndId(std::int16_t folder, std::int32_t* directoryId, char* path, std::int32_t pathSize) {
    if (path) {
        std::string full;
        if (!GetNodePath(folder, full)) return kErrorBadReference;
        if (static_cast<std::int32_t>(full.size()) >= pathSize) return kErrorBadName;
        std::memcpy(path, full.c_str(), full.size() + 1);
    }
    if (directoryId) {
        if (!FindPathNode(folder, nullptr, nullptr)) return kErrorBadReference;
        *directoryId = folder;
    }
    return 0;
}
