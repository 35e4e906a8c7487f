#include "plugins/hyphenation_registration.h"
#include "callbacks/host_function_address.h"

#include <cstring>
#include <vector>

#include "callbacks/host_api_table.h"
#include "typography/hyphenation_methods.h"

namespace {

constexpr std::size_t kNameBytes = 32;
constexpr int kSetBits = 64;

bool InSet(const std::uint8_t* set, int bit) { return (set[bit / 8] >> (bit % 8)) & 1; }

}  // namespace

std::uint32_t RegisterHyphenationMethod(std::uint32_t id, std::uint32_t lowestVersion, std::uint32_t version,
                                        const char* name, const std::uint8_t* lowerSet, const std::uint8_t* upperSet,
                                        ModuleHyphenationProcedure procedure) {
    if (!name || !lowerSet || !upperSet) return 0;
    std::vector<RegisteredHyphenationMethod>& methods = RegisteredHyphenationMethods();
    for (const RegisteredHyphenationMethod& m : methods)
        if (m.methodId == id) return 0;
    RegisteredHyphenationMethod record{};
    record.methodId = id;
    record.lowestVersion = static_cast<std::uint16_t>(lowestVersion);
    record.highestVersion = static_cast<std::uint16_t>(version);
    // 32 bytes of the name, the last cleared when the name fills them.
    std::strncpy(reinterpret_cast<char*>(record.description), name, kNameBytes);
    record.description[kNameBytes - 1] = 0;
    MethodNumberSets& served = ModuleMethodNumbers();
    for (int bit = 0; bit < kSetBits; bit++) {
        const bool lower = InSet(lowerSet, bit), upper = InSet(upperSet, bit);
        if (lower) SetMethodNumber(&record, bit);
        if (upper) SetMethodNumber(&record, kSetBits + bit);
        if (lower && bit < 100) served.fromModules[bit] = true;
        if (upper && kSetBits + bit < 100) served.fromModules[kSetBits + bit] = true;
    }
    methods.push_back(record);
    // The record's 32 bits beside the name cannot hold a routine's address
    // here: the hyphenator keeps the routine by the method's id.
    RegisterHyphenationRoutine(id, procedure);
    return 1;
}

void RegisterHyphenationHostFunctions() {
    const auto address = HostAddress<&RegisterHyphenationMethod>();
    RegisterHostFunction(922, address);
    RegisterHostFunction(923, address);
}
