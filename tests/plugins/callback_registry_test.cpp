// The dispatcher over a registry with the host's slot: subscription order,
// the end-of-dispatch answer, targets, ids out of range, limits, the
// shortcut of repeated single-subscriber dispatches, nested dispatches, id
// allocation and the call-context stack.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "plugins/module_table.h"

namespace {

constexpr std::int32_t kId = 200;
std::string gCalls;
std::uint32_t gAnswerOfB = 0;
std::int16_t gBridgeTarget = 0;
int gBridgeCalls = 0;

std::uint32_t A(void*) { gCalls += 'A'; return 1; }
std::uint32_t B(void*) { gCalls += 'B'; return gAnswerOfB; }
std::uint32_t C(void*) { gCalls += 'C'; return 3; }
std::uint32_t Bridge(std::int16_t target, std::int32_t, void*, std::uint32_t answer) {
    gBridgeTarget = target;
    ++gBridgeCalls;
    return answer;
}

class CallbackRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateModuleTable(1));
        SetCurrentModuleIndex(0);
        gCalls.clear();
        gAnswerOfB = 0;
        gBridgeCalls = 0;
    }
    void TearDown() override {
        SetOlderInterfaceBridge(nullptr);
        DisposeModuleTable();
    }
    // Registrations and changes are the current module's: here the host's.
    static std::uint16_t Register(CallbackFunction f, std::int16_t order, std::int32_t id = kId) {
        SetCurrentModuleIndex(0);
        std::uint16_t tag = 0;
        EXPECT_EQ(RegisterCallback(id, f, kSubscriptionActive, order, &tag), 0u);
        return tag;
    }
    static std::uint32_t Change(std::int16_t order, std::uint16_t tag) {
        SetCurrentModuleIndex(0);
        return ChangeOwnSubscription(kId, nullptr, kSubscriptionActive, order, tag);
    }
    static std::string Dispatch(std::int16_t target, std::int32_t id = kId, std::uint32_t* answer = nullptr) {
        gCalls.clear();
        const std::uint32_t result = DispatchModuleCallback(target, id, nullptr);
        if (answer) *answer = result;
        return gCalls;
    }
};

TEST_F(CallbackRegistry, HigherOrdersComeFirstAndEqualOrdersKeepRegistrationOrder) {
    EXPECT_EQ(Register(A, 100), 1);
    EXPECT_EQ(Register(B, 100), 2);
    EXPECT_EQ(Register(C, 300), 3) << "the tag counts registrations, whatever the orders";
    std::uint32_t answer = 0;
    EXPECT_EQ(Dispatch(kTargetEveryone, kId, &answer), "CAB");
    EXPECT_EQ(answer, 0u) << "the last call's answer";
    std::uint16_t count = 0, capacity = 0;
    ASSERT_TRUE(GetCallbackEntry(kId, &count, &capacity, nullptr));
    EXPECT_EQ(capacity, 4);
    Register(A, 50);
    Register(A, 50);
    ASSERT_TRUE(GetCallbackEntry(kId, &count, &capacity, nullptr));
    EXPECT_EQ(count, 5);
    EXPECT_EQ(capacity, 8) << "a fifth subscription grows the list by four";
}

TEST_F(CallbackRegistry, AnEndOfDispatchAnswerStopsTheRestAndTheBridge) {
    SetOlderInterfaceBridge(Bridge);
    Register(A, 300);
    Register(B, 200);
    Register(C, 100);
    gAnswerOfB = kPluginEndDispatch;
    std::uint32_t answer = 1;
    EXPECT_EQ(Dispatch(kTargetEveryone, kId, &answer), "AB");
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(gBridgeCalls, 0);
}

TEST_F(CallbackRegistry, TargetsChooseWhoIsCalled) {
    Register(A, 300);
    Register(B, 200);
    Register(C, 100);
    EXPECT_EQ(Dispatch(kTargetFirstEligible), "A") << "the first eligible only";
    EXPECT_EQ(Dispatch(kTargetOlderOnly), "") << "no subscriber at all";
    EXPECT_EQ(Dispatch(kTargetSubscribersOnly), "ABC");
    EXPECT_EQ(Dispatch(0), "ABC") << "the host's own subscriptions";
    std::uint32_t answer = 0;
    EXPECT_EQ(Dispatch(1, kId, &answer), "");
    EXPECT_EQ(answer, kPluginTargetOutOfRange) << "a module index equal to the count";

    // Withdrawn and deactivated subscriptions are passed over.
    EXPECT_EQ(DeactivateSubscriptions(kId, 0, 300), 0u);
    EXPECT_EQ(SetSubscriptionFlags(kId, 0, 0, 200), 0u);
    EXPECT_EQ(Dispatch(kTargetFirstEligible), "C");
    EXPECT_EQ(DeactivateSubscriptions(kId, 0, 100), 0u);
    EXPECT_EQ(Dispatch(kTargetFirstEligible), "") << "only withdrawn ones";
}

TEST_F(CallbackRegistry, IdsOutsideTheRegistryReachNobody) {
    Register(A, 100, 1);
    std::uint32_t count = 0;
    ASSERT_EQ(GetCallbackIdCount(&count), 0u);
    for (const std::int32_t id : {0, -1, -300, static_cast<std::int32_t>(count)}) {
        std::uint32_t answer = 0;
        EXPECT_EQ(Dispatch(kTargetEveryone, id, &answer), "") << id;
        EXPECT_EQ(answer, kPluginCallbackIdOutOfRange) << id;
        EXPECT_EQ(IsCallbackSubscribed(id), 0) << id;
        EXPECT_EQ(RegisterCallback(id, A, 1, 0, nullptr), kPluginCallbackIdOutOfRange) << id;
    }
    EXPECT_EQ(RegisterCallback(kId, nullptr, 1, 0, nullptr), kPluginNullFunction);
    EXPECT_EQ(IsCallbackSubscribed(kId), 0);
    Register(A, 100);
    EXPECT_EQ(IsCallbackSubscribed(kId), 1);
}

TEST_F(CallbackRegistry, ALimitOfOneRefusesTheSecondSubscription) {
    EXPECT_EQ(SetCallbackLimit(kCallbackPrintJobEnd, 1), 0u);
    Register(A, 100, kCallbackPrintJobEnd);
    EXPECT_EQ(RegisterCallback(kCallbackPrintJobEnd, B, 1, 0, nullptr), kPluginTooManySubscriptions);
    EXPECT_EQ(SetCallbackLimit(kCallbackPrintJobEnd, 0), kPluginLimitBelowCount);
}

std::int32_t gShortcutId = 0;
std::uint32_t RegistersOnce(void*) {
    gCalls += 'R';
    if (gShortcutId != 0) {
        RegisterCallback(gShortcutId, C, kSubscriptionActive, 900, nullptr);
        gShortcutId = 0;
    }
    return 0;
}

TEST_F(CallbackRegistry, AnyRegistrationDropsTheShortcut) {
    Register(A, 100);
    EXPECT_EQ(Dispatch(kTargetEveryone), "A");
    EXPECT_EQ(Dispatch(kTargetEveryone), "A") << "through the shortcut";
    Register(C, 300);
    EXPECT_EQ(Dispatch(kTargetEveryone), "CA") << "the new subscription is seen at once";

    // A registration made by the subscriber itself counts too.
    Register(RegistersOnce, 100, kId + 1);
    gShortcutId = kId + 1;
    EXPECT_EQ(Dispatch(kTargetEveryone, kId + 1), "R");
    EXPECT_EQ(Dispatch(kTargetEveryone, kId + 1), "CR");
}

std::vector<std::int16_t> gCurrentSeen;
std::uint32_t Inner(void*) {
    gCurrentSeen.push_back(GetCurrentModuleIndex());
    return 0;
}
std::uint32_t Outer(void*) {
    gCurrentSeen.push_back(GetCurrentModuleIndex());
    DispatchModuleCallback(kTargetEveryone, kId + 1, nullptr);
    gCurrentSeen.push_back(GetCurrentModuleIndex());
    gCurrentSeen.push_back(static_cast<std::int16_t>(GetDispatchDepth()));
    return 0;
}

TEST_F(CallbackRegistry, ANestedDispatchRestoresTheCurrentModule) {
    Register(Outer, 100);
    Register(Inner, 100, kId + 1);
    SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
    gCurrentSeen.clear();
    DispatchModuleCallback(kTargetEveryone, kId, nullptr);
    EXPECT_EQ(gCurrentSeen, (std::vector<std::int16_t>{0, 0, 0, 1}));
    EXPECT_EQ(GetCurrentModuleIndex(), static_cast<std::int16_t>(kNoModule)) << "none once the dispatch is over";
    EXPECT_EQ(GetDispatchDepth(), 0);
}

TEST_F(CallbackRegistry, TheDispatcherWritesTheIdAndZeroIntoTheRecord) {
    Register(A, 100);
    std::uint32_t record[4] = {7, 7, 7, 7};
    DispatchModuleCallback(kTargetEveryone, kId, record);
    EXPECT_EQ(record[0], static_cast<std::uint32_t>(kId));
    EXPECT_EQ(record[1], 0u);
    EXPECT_EQ(record[2], 7u);
}

TEST_F(CallbackRegistry, ChangingTheOrderMovesTheSubscription) {
    const std::uint16_t a = Register(A, 300);
    Register(B, 200);
    Register(C, 100);
    EXPECT_EQ(Change(150, a), 0u);
    EXPECT_EQ(Dispatch(kTargetEveryone), "BAC");
    EXPECT_EQ(Change(50, a), 0u);
    EXPECT_EQ(Dispatch(kTargetEveryone), "BCA");
    EXPECT_EQ(Change(400, a), 0u);
    EXPECT_EQ(Dispatch(kTargetEveryone), "ABC");
    EXPECT_EQ(Change(1, 9), kPluginNoSubscription);
}

TEST_F(CallbackRegistry, AllocatedIdsExtendTheRegistryAndTheCountStaysWithinIt) {
    std::uint32_t first = 0, count = 0;
    ASSERT_EQ(AllocateCallbackIds(3, &first), 0u);
    EXPECT_EQ(first, 392u);
    ASSERT_EQ(GetCallbackIdCount(&count), 0u);
    EXPECT_EQ(count, 395u);
    Register(A, 100, 394);
    EXPECT_EQ(Dispatch(kTargetEveryone, 394), "A");
    EXPECT_EQ(GetCallbackIdCount(nullptr), kPluginNullResult);
    // A count beyond the entries would let ids reach entries that do not exist.
    EXPECT_EQ(SetCallbackIdCount(396), kPluginValueOutOfRange);
    ASSERT_EQ(GetCallbackIdCount(&count), 0u);
    EXPECT_EQ(count, 395u);
    EXPECT_EQ(Dispatch(kTargetEveryone, 395), "");
    EXPECT_EQ(SetCallbackIdCount(394), 0u);
    EXPECT_EQ(Dispatch(kTargetEveryone, 394), "") << "a smaller count hides the last ids";
    EXPECT_EQ(AllocateCallbackIds(65535, &first), kPluginNoCallbackIds);
}

TEST_F(CallbackRegistry, TheCallContextStackIsBounded) {
    EXPECT_FALSE(IsInCallContext(kAnyCallContext));
    PushCallContext(true, 1002);
    EXPECT_TRUE(IsInCallContext(kAnyCallContext));
    EXPECT_TRUE(IsInCallContext(1002));
    EXPECT_FALSE(IsInCallContext(1003));
    // Far deeper than any real nesting: pushes past the capacity are only
    // counted, and the pops still balance.
    for (int i = 0; i < 1000; ++i) PushCallContext(true, 1003);
    EXPECT_TRUE(IsInCallContext(1003));
    for (int i = 0; i < 1000; ++i) PushCallContext(false, 0);
    EXPECT_FALSE(IsInCallContext(1003));
    EXPECT_TRUE(IsInCallContext(1002));
    PushCallContext(false, 0);
    PushCallContext(false, 0);
    EXPECT_FALSE(IsInCallContext(kAnyCallContext));
}

std::uint32_t gMessage[2];
std::uint32_t Message(void* record) {
    std::memcpy(gMessage, static_cast<std::uint8_t*>(record) + 8, sizeof gMessage);
    return 29;
}

TEST_F(CallbackRegistry, TaggedAndCreatorDispatchesReachTheirSubscriptionsOnly) {
    Register(A, 300);
    const std::uint16_t b = Register(B, 200);
    Register(C, 100);
    gCalls.clear();
    EXPECT_EQ(DispatchCallbackByTag(b, kId, nullptr), 0u);
    EXPECT_EQ(gCalls, "B");
    EXPECT_EQ(DispatchCallbackByTag(1, kId + 5, nullptr), kPluginNoSubscription) << "an empty list";
    gCalls.clear();
    EXPECT_EQ(CallModuleByCreator(kHostCreator, kId, nullptr), 3u) << "the last answer";
    EXPECT_EQ(gCalls, "ABC");
    EXPECT_EQ(CallModuleByCreator(0x41424344, kId, nullptr), kPluginNoSuchCreator);
    Register(Message, 100, kCallbackModuleMessage);
    EXPECT_EQ(SendModuleMessage(kHostCreator, 11, 22), 29u) << "the answer goes back to the sender";
    EXPECT_EQ(gMessage[0], 11u);
    EXPECT_EQ(gMessage[1], 22u);
    EXPECT_EQ(SendModuleMessage(0x41424344, 1, 2), 0u);
}

TEST_F(CallbackRegistry, WithoutARegistryNothingIsSent) {
    DisposeModuleTable();
    EXPECT_EQ(IsCallbackSubscribed(kId), 0);
    EXPECT_EQ(DispatchModuleCallback(kTargetEveryone, kId, nullptr), kPluginCallbackIdOutOfRange);
    EXPECT_EQ(RegisterCallback(kId, A, 1, 0, nullptr), kPluginCallbackIdOutOfRange);
}

// The shortcut may only repeat a call that the last full walk of that same
// dispatch would make again.
std::uint32_t NestsASingleSubscriberDispatch(void*) {
    gCalls += 'N';
    DispatchModuleCallback(kTargetEveryone, kId + 1, nullptr);
    return 0;
}

TEST_F(CallbackRegistry, TheShortcutNeverStandsForAWholeList) {
    // A nested single-subscriber dispatch must not leave its shortcut to the
    // outer dispatch of two subscribers.
    Register(NestsASingleSubscriberDispatch, 300);
    Register(B, 200);
    Register(C, 100, kId + 1);
    EXPECT_EQ(Dispatch(kTargetEveryone), "NCB");
    EXPECT_EQ(Dispatch(kTargetEveryone), "NCB") << "both subscribers again";

    // A tagged dispatch prepares a frame too: it must not pass for an
    // untagged one of the same id.
    Register(A, 100, kId + 2);
    EXPECT_EQ(Dispatch(kTargetSubscribersOnly, kId + 2), "A");
    const std::uint16_t b = Register(B, 50, kId + 2);
    gCalls.clear();
    DispatchCallbackByTag(b, kId + 2, nullptr);
    EXPECT_EQ(gCalls, "B");
    EXPECT_EQ(Dispatch(kTargetSubscribersOnly, kId + 2), "AB");
}

TEST_F(CallbackRegistry, OlderInterfaceModulesHearWhatNoSubscriberEnded) {
    SetOlderInterfaceBridge(Bridge);
    callback_registry_detail::olderLoaded = true;
    Register(A, 300);
    EXPECT_EQ(Dispatch(kTargetOlderOnly), "");
    EXPECT_EQ(gBridgeCalls, 1);
    EXPECT_EQ(gBridgeTarget, kTargetOlderOnly);
    Dispatch(kTargetSubscribersOnly);
    EXPECT_EQ(gBridgeCalls, 1) << "-2 leaves them out";
    EXPECT_EQ(DeactivateSubscriptions(kId, 0, 300), 0u);
    EXPECT_EQ(Dispatch(kTargetFirstEligible), "");
    EXPECT_EQ(gBridgeCalls, 2) << "-4 with only withdrawn subscribers goes to the bridge";
    EXPECT_EQ(IsCallbackSubscribed(203), -1);
    EXPECT_EQ(IsCallbackSubscribed(204), 0);
    callback_registry_detail::olderLoaded = false;
    EXPECT_EQ(IsCallbackSubscribed(203), 0);
}

// An id without subscriptions sent with the caller's record goes straight
// to the bridge: the record is marked with the id as by any dispatch, the
// bridge gets answer 0 and its answer is the dispatch's, and the targets
// and the loaded flag choose as they do after a walk.
std::uint32_t gAnswerSeenByBridge = 99;
std::uint32_t AnsweringBridge(std::int16_t target, std::int32_t, void*, std::uint32_t answer) {
    gBridgeTarget = target;
    ++gBridgeCalls;
    gAnswerSeenByBridge = answer;
    return 7;
}

TEST_F(CallbackRegistry, AnIdWithoutSubscribersReachesTheBridgeAsAfterAWalk) {
    SetOlderInterfaceBridge(AnsweringBridge);
    struct Case {
        std::int16_t target;
        bool loaded;
        bool bridged;
    };
    const Case cases[] = {
        {kTargetEveryone, true, true},         {kTargetOlderOnly, true, true},
        {kTargetFirstEligible, true, true},    {kTargetSubscribersOnly, true, false},
        {kTargetEveryone, false, false},       {kTargetOlderOnly, false, false},
    };
    for (const Case& c : cases) {
        callback_registry_detail::olderLoaded = c.loaded;
        gBridgeCalls = 0;
        gAnswerSeenByBridge = 99;
        std::uint32_t record[4] = {0xAAAAAAAA, 0xBBBBBBBB, 5, 6};
        const std::uint32_t answer = DispatchModuleCallback(c.target, kId + 1, record);
        EXPECT_EQ(record[0], std::uint32_t(kId + 1)) << c.target << " " << c.loaded;
        EXPECT_EQ(record[1], 0u) << c.target << " " << c.loaded;
        EXPECT_EQ(record[2], 5u) << "the rest of the record stays";
        EXPECT_EQ(gBridgeCalls, c.bridged ? 1 : 0) << c.target << " " << c.loaded;
        EXPECT_EQ(answer, c.bridged ? 7u : 0u) << c.target << " " << c.loaded;
        if (c.bridged) {
            EXPECT_EQ(gBridgeTarget, c.target);
            EXPECT_EQ(gAnswerSeenByBridge, 0u);
        }
    }
    // Once the id has a subscriber it is called before the bridge, also
    // right after the dispatches above.
    callback_registry_detail::olderLoaded = true;
    Register(A, 100, kId + 1);
    gCalls.clear();
    gBridgeCalls = 0;
    std::uint32_t record[2] = {};
    EXPECT_EQ(DispatchModuleCallback(kTargetEveryone, kId + 1, record), 7u);
    EXPECT_EQ(gCalls, "A");
    EXPECT_EQ(gBridgeCalls, 1);
    EXPECT_EQ(gAnswerSeenByBridge, 1u) << "the subscriber's answer";
    callback_registry_detail::olderLoaded = false;
}

TEST_F(CallbackRegistry, AllocatedIdsAreAlwaysNewEntries) {
    Register(A, 100, 391);
    std::uint32_t first = 0, count = 0;
    ASSERT_EQ(SetCallbackIdCount(380), 0u);
    ASSERT_EQ(AllocateCallbackIds(2, &first), 0u);
    EXPECT_GE(first, 392u) << "an id that already has subscriptions is not new";
    ASSERT_EQ(GetCallbackIdCount(&count), 0u);
    EXPECT_EQ(count, first + 2);
    std::uint16_t subscriptions = 0;
    ASSERT_TRUE(GetCallbackEntry(391, &subscriptions, nullptr, nullptr));
    EXPECT_EQ(subscriptions, 1) << "no entry is lost";
    ASSERT_TRUE(GetCallbackEntry(static_cast<std::int32_t>(first), &subscriptions, nullptr, nullptr));
    EXPECT_EQ(subscriptions, 0);
}

// Subscribers that serve several ids tell them apart by the record's first
// word, also when an earlier subscriber sent a dispatch of its own.
std::vector<std::int32_t> gIdsSeen;
std::uint32_t SeesId(void* record) {
    gIdsSeen.push_back(static_cast<std::int32_t>(static_cast<CallbackHeader*>(record)->callbackId));
    return 0;
}
std::uint32_t NestsWithoutARecord(void* record) {
    SeesId(record);
    DispatchModuleCallback(kTargetEveryone, kId + 1, nullptr);
    return 0;
}

TEST_F(CallbackRegistry, ADispatchWithoutARecordKeepsItsIdThroughANestedOne) {
    Register(NestsWithoutARecord, 300);
    Register(SeesId, 200);
    Register(SeesId, 100, kId + 1);
    gIdsSeen.clear();
    DispatchModuleCallback(kTargetEveryone, kId, nullptr);
    EXPECT_EQ(gIdsSeen, (std::vector<std::int32_t>{kId, kId + 1, kId})) << "the second subscriber hears its own id";
}

}  // namespace
