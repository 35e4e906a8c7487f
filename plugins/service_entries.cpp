#include "plugins/service_entries.h"

#include "callbacks/host_api_table.h"
#include "model/group.h"
#include "shell/keyboard_commands.h"

namespace {

std::int32_t gNextModuleNumber = kFirstModuleNumber;
std::int32_t gNextMenuCommand = kFirstModuleCommand;
std::int32_t gNextPopupId = kFirstModulePopupId;

std::int32_t Take(std::int32_t* next, std::int32_t last) {
    if (*next > last) return -1;
    return (*next)++;
}

std::uint32_t AlwaysTrue(std::uint32_t) { return 1; }
std::uint32_t AlwaysFalse() { return 0; }
std::uint8_t GetConstantOne(std::uint32_t) { return 1; }
void Reserved763(std::uint32_t, std::uint32_t, std::uint32_t) {}

// Declared with the arguments modules pass; none is looked at.
std::int32_t Unavailable5(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
    return kHostErrorUnavailable;
}
std::int32_t Unavailable6(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
    return kHostErrorUnavailable;
}
std::int32_t Unavailable1(std::uint32_t) { return kHostErrorUnavailable; }
std::int32_t Unavailable2(std::uint32_t, std::uint32_t) { return kHostErrorUnavailable; }
std::int32_t Unavailable4(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
    return kHostErrorUnavailable;
}

void Inset(FixedRect* r, Fixed d) {
    r->top += d;
    r->left += d;
    r->bottom -= d;
    r->right -= d;
}
void Offset(FixedRect* r, Fixed d) {
    r->top += d;
    r->left += d;
    r->bottom += d;
    r->right += d;
}

template <typename F>
HostFunctionAddress Address(F* function) {
    return reinterpret_cast<HostFunctionAddress>(function);
}

}  // namespace

std::int32_t AllocateModuleNumber() { return Take(&gNextModuleNumber, kLastModuleNumber); }
std::int32_t AllocateMenuCommandId() { return Take(&gNextMenuCommand, kLastModuleCommand); }
std::int32_t AllocatePopupId() { return Take(&gNextPopupId, kLastModulePopupId); }

void ResetModuleIdentifierCounters() {
    gNextModuleNumber = kFirstModuleNumber;
    gNextMenuCommand = kFirstModuleCommand;
    gNextPopupId = kFirstModulePopupId;
}

void ShrinkFixedRectByTwo(FixedRect* rect) {
    if (!rect) return;
    Inset(rect, kFixedOne);
    Offset(rect, -kFixedOne);
}

void GrowFixedRectByTwo(FixedRect* rect) {
    if (!rect) return;
    Offset(rect, kFixedOne);
    Inset(rect, -kFixedOne);
}

ItemRecord* GetGroupMemberEntry(ItemRecord* item, std::int32_t index) {
    const GroupRecord* group = AsGroup(item);
    if (!group || index < 0 || index >= CountGroupMembers(group)) return nullptr;
    return GetGroupMember(group, static_cast<std::int16_t>(index));
}

std::uint32_t RebuildGroupMembersEntry(ItemRecord* item) {
    GroupRecord* group = AsGroup(item);
    return group && RebuildGroupMembers(group) ? 1 : 0;
}

void RegisterServiceEntries() {
    const struct {
        std::uint32_t number;
        HostFunctionAddress address;
    } entries[] = {
        {2042, Address(&AllocateModuleNumber)}, {1041, Address(&AllocateMenuCommandId)},
        {1042, Address(&AllocatePopupId)},      {2515, Address(&AlwaysTrue)},
        {1915, Address(&AlwaysFalse)},          {1889, Address(&GetConstantOne)},
        {763, Address(&Reserved763)},           {2046, Address(&Unavailable5)},
        {2047, Address(&Unavailable6)},         {2048, Address(&Unavailable1)},
        {2049, Address(&Unavailable1)},         {2050, Address(&Unavailable2)},
        {2051, Address(&Unavailable4)},         {2052, Address(&Unavailable4)},
        {761, Address(&ShrinkFixedRectByTwo)},  {762, Address(&GrowFixedRectByTwo)},
        {887, Address(&GetGroupMemberEntry)},   {888, Address(&RebuildGroupMembersEntry)},
    };
    for (const auto& e : entries) RegisterHostFunction(e.number, e.address);
}
