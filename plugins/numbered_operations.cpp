#include "plugins/numbered_operations.h"

#include <algorithm>
#include <iterator>

#include "callbacks/host_api_table.h"
#include "colour/trap_record_copy.h"
#include "colour/trap_specs.h"
#include "editing/system_clipboard.h"
#include "plugins/numbered_operations_includes.inc"
#include "typography/list_definitions.h"

namespace {

constexpr HostFunctionNumber kNumbers[] = {
#include "plugins/host_function_numbers.inc"
};

template <typename F>
HostFunctionAddress Address(F* function) {
    return reinterpret_cast<HostFunctionAddress>(function);
}

}  // namespace

const HostFunctionNumber* ListHostFunctionNumbers(std::int32_t* count) {
    if (count) *count = static_cast<std::int32_t>(std::size(kNumbers));
    return kNumbers;
}

const HostFunctionNumber* FindHostFunctionNumber(std::uint32_t number) {
    const auto* end = std::end(kNumbers);
    const auto* it = std::lower_bound(std::begin(kNumbers), end, number,
                                      [](const HostFunctionNumber& e, std::uint32_t n) { return e.number < n; });
    return it != end && it->number == number ? it : nullptr;
}

void RegisterNumberedOperations() {
    struct Entry {
        std::uint32_t number;
        HostFunctionAddress address;
    };
    static const Entry entries[] = {
#include "plugins/numbered_operations.inc"
    };
    for (const Entry& e : entries) RegisterHostFunction(e.number, e.address);
    // Numbers that stand for an operation of their area, as paired here.
    static const Entry areaEntries[] = {
        // The clipboard.
        {2031, Address(&EmptySystemClipboard)},
        {2032, Address(&ReadSystemClipboard)},
        {2033, Address(&WriteSystemClipboard)},
        {2914, Address(&GetClipboardKind)},
        {2915, Address(&SetClipboardKind)},
        // The lists feature.
        {1005, Address(&HostAddList)},
        {1006, Address(&HostFindList)},
        {1007, Address(&HostGetList)},
        {1008, Address(&HostSetList)},
        {1009, Address(&HostDeleteList)},
        // Trapping: the traps of colour pairs, and (2010,
        // listed as BlendColors, whose slot passes the list 0) the trap
        // engine's default trap between two colours.
        {1999, Address(&SubscribeTrapByteOrderHandler)},
        {2000, Address(&TrapServicesPresent)},
        {2001, Address(&FindTrapRecord)},
        {2002, Address(&ReadTrapRecord)},
        {2003, Address(&TrapValueText)},
        {2004, Address(&UpdateTrapRecord)},
        {2005, Address(&CreateTrapRecord)},
        {2006, Address(&DeleteTrapRecord)},
        {2007, Address(&SetTrapSpec)},
        {2008, Address(&ImportOldTrapSpecs)},
        {2009, Address(&TrapThirdArgumentSet)},
        {2010, Address(&ComputeDefaultTrap)},
    };
    for (const Entry& e : areaEntries) RegisterHostFunction(e.number, e.address);
}
