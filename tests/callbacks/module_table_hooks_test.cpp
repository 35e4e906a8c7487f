// The registry without the module loader's table hooks: it sees no modules,
// so no subscription is eligible and a module target is out of range.
#include <gtest/gtest.h>

#include "callbacks/callback_registry.h"

namespace {

int gCalls = 0;
std::uint32_t Count(void*) {
    ++gCalls;
    return 1;
}

TEST(ModuleTableHooks, LeftEmptyTheRegistrySeesNoModules) {
    SetModuleTableHooks({});
    ASSERT_TRUE(CreateCallbackRegistry());
    EXPECT_EQ(GetModuleCount(), 0);
    EXPECT_EQ(GetModuleRecord(0), nullptr);
    EXPECT_EQ(GetModuleCreator(0), 0u);
    EXPECT_EQ(GetModulePath(1), "");
    EXPECT_EQ(FindModuleByCreator(0), kNoModule);

    SetCurrentModuleIndex(0);
    std::uint16_t tag = 0;
    ASSERT_EQ(RegisterCallback(200, Count, kSubscriptionActive, 100, &tag), 0u);
    gCalls = 0;
    EXPECT_EQ(DispatchModuleCallback(kTargetEveryone, 200, nullptr), 0u);
    EXPECT_EQ(gCalls, 0) << "a subscription whose module has no record is not called";
    EXPECT_EQ(DispatchModuleCallback(0, 200, nullptr), kPluginTargetOutOfRange);
    SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
    DisposeCallbackRegistry();
}

}  // namespace
