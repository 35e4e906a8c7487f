#include "colour/colour_models.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "colour_fixture.h"
#include "tests/callback_subscriber.h"
#include "ui/framework_errors.h"

namespace {

using ColourModelTest = ColourTest;

std::int32_t gAnswered = 0;
std::int32_t AnswerEverything(ColorModelRequest* request) {
    if (request->handled) return request->result;
    request->handled = 1;
    request->result = 42;
    ++gAnswered;
    return 42;
}

TEST_F(ColourModelTest, ModelsSharingABucketAreBothFoundInRegistrationOrder) {
    // "AB" + two zero bytes and "BA" + two zero bytes add up alike.
    const FourCharCode first = 'A' | ('B' << 8) | ('x' << 16) | ('y' << 24);
    const FourCharCode second = 'B' | ('A' << 8) | ('x' << 16) | ('y' << 24);
    const std::int32_t before = CountColorModels();
    ASSERT_EQ(RegisterColorModelHandler(first, AnswerEverything), 1);
    ASSERT_EQ(RegisterColorModelCallback(second, 9999), 1);
    EXPECT_EQ(RegisterColorModelHandler(first, AnswerEverything), 0);
    EXPECT_EQ(GetColorModelError(), kModelErrAlreadyRegistered);
    EXPECT_TRUE(IsColorModelRegistered(first));
    EXPECT_TRUE(IsColorModelRegistered(second));
    EXPECT_EQ(CountColorModels(), before + 2);
    EXPECT_EQ(GetNextColorModel(first), second);
    EXPECT_EQ(GetNextColorModel(second), 0u);
    EXPECT_EQ(GetNextColorModel(MakeFourCharCode("none")), 0u);
    EXPECT_EQ(GetColorModelError(), kModelErrUnknownModel);
    std::uint32_t callback[8];
    ASSERT_EQ(GetColorModelCallback(second, callback), 1);
    EXPECT_EQ(callback[0], 9999u);

    // Data: created, resized, read whole or in part.
    const char data[] = "descriptor";
    EXPECT_EQ(GetColorModelData(first, 0, nullptr), 0);
    EXPECT_EQ(GetColorModelError(), kModelErrNoData);
    EXPECT_EQ(SetColorModelData(first, sizeof data, data), static_cast<std::int32_t>(sizeof data));
    EXPECT_EQ(GetColorModelData(first, 0, nullptr), static_cast<std::int32_t>(sizeof data));
    char part[4];
    EXPECT_EQ(GetColorModelData(first, sizeof part, part), 4);
    EXPECT_EQ(std::memcmp(part, "desc", 4), 0);

    // Requests: the handler answers; an unknown model gives the default unsent.
    gAnswered = 0;
    EXPECT_EQ(SendModelOperation(first, 14, -1, 0), 42);
    EXPECT_EQ(gAnswered, 1);
    EXPECT_EQ(SendModelOperation(MakeFourCharCode("none"), 14, -1, 0), -1);
    ColorModelRequest request;
    EXPECT_EQ(InitColorModelRequest(&request, 14, MakeFourCharCode("none"), 0), 0);
    EXPECT_EQ(GetColorModelError(), kModelErrUnknownModel);
    EXPECT_EQ(InitColorModelRequest(nullptr, 14, first, 0), 0);
    EXPECT_EQ(GetColorModelError(), kModelErrNullRequest);
}

// A handler that writes a result without marking the request handled.
std::int32_t WriteWithoutAnswering(ColorModelRequest* request) {
    request->result = 9;
    return 0;
}

TEST_F(ColourModelTest, AnOperationNoModelAnswersKeepsItsDefault) {
    EXPECT_EQ(SendModelOperation(MakeFourCharCode("ZRGB"), 309, 4, 0), 4);
    const FourCharCode silent = MakeFourCharCode("Qsil");
    ASSERT_EQ(RegisterColorModelHandler(silent, WriteWithoutAnswering), 1);
    for (std::uint32_t op : {309u, 310u, 311u}) {
        SCOPED_TRACE(op);
        EXPECT_EQ(SendModelOperation(silent, op, 4, 0), 4) << "unanswered: the default";
    }
    EXPECT_EQ(SendModelOperation(silent, 14, 0, 0), 9) << "other operations give the result as it stands";
    EXPECT_EQ(GetModelComponentCount(MakeFourCharCode("ZCMK")), 4);
    EXPECT_TRUE(ModelHasProcessInks(MakeFourCharCode("PnHx")));
    EXPECT_FALSE(ModelHasProcessInks(MakeFourCharCode("ZRGB")));
}

// A module subscribed to a model's callback id ahead of the program's handler.
std::vector<std::uint32_t> gReserved;
std::vector<std::pair<std::uint32_t, ColorModelHandler>> gSubscribers;
std::uint32_t Reserve(std::int32_t count) {
    gReserved.push_back(static_cast<std::uint32_t>(count));
    test_callbacks::StartHost();
    std::uint32_t first = 0;
    EXPECT_EQ(AllocateCallbackIds(static_cast<std::uint16_t>(count), &first), 0u);
    return first;
}
bool Subscribe(std::uint32_t id, ColorModelHandler handler, std::int32_t) {
    gSubscribers.emplace_back(id, handler);
    return true;
}
bool gModuleFirst = false;
std::uint32_t Route(void* record) {
    const std::int32_t callback = test_callbacks::CallbackIdOf(record);
    auto* request = static_cast<ColorModelRequest*>(record);
    if (gModuleFirst && !request->handled) {
        request->handled = 1;
        request->result = 7;
    }
    for (auto& [id, handler] : gSubscribers)
        if (id == static_cast<std::uint32_t>(callback)) handler(request);
    return 0;
}

TEST_F(ColourModelTest, AfterBindingAModuleAheadOfTheBuiltInHandlerAnswersFirst) {
    SetColorModelCallbackHost(Reserve, Subscribe);
    ASSERT_EQ(BindColorModelCallbacks(), 1);
    ASSERT_FALSE(gReserved.empty());
    std::uint32_t callback[8];
    ASSERT_EQ(GetColorModelCallback(MakeFourCharCode("ZCMK"), callback), 1);
    EXPECT_GE(callback[0], 392u);
    test_callbacks::Subscribe(static_cast<std::int32_t>(callback[0]), Route);
    EXPECT_EQ(GetModelComponentCount(MakeFourCharCode("ZCMK")), 4) << "through the callback now";
    gModuleFirst = true;
    EXPECT_EQ(GetModelComponentCount(MakeFourCharCode("ZCMK")), 7);
    gModuleFirst = false;
    test_callbacks::StopHost();
    SetColorModelCallbackHost(nullptr, nullptr);
    // The registry is made again for the other tests, served by handlers.
    DisposeColorModelRegistry();
    ASSERT_EQ(InitColorModelRegistry(), 1);
}

}  // namespace

// The trap store lives from start-up to quit: made once, cleared when made
// again, freed at quit, and a start without memory says so.
TEST(TrapStore, IsMadeClearedAgainAndFreedAtQuit) {
    StopFailingAllocations();
    const std::int32_t handles = CountLiveHandles();
    ASSERT_EQ(InitTrapStore(), 1);
    const Handle store = GetTrapStore();
    ASSERT_NE(store, kNoHandle);
    EXPECT_EQ(GetHandleSize(store), kTrapStoreSize);
    auto* bytes = static_cast<std::uint8_t*>(DerefHandle(store));
    EXPECT_EQ(std::count(bytes, bytes + kTrapStoreSize, 0), kTrapStoreSize);
    bytes[5] = 7;
    EXPECT_EQ(InitTrapStore(), 0);
    EXPECT_EQ(GetTrapStore(), store);
    EXPECT_EQ(static_cast<std::uint8_t*>(DerefHandle(store))[5], 0);
    CloseTrapStore();
    EXPECT_EQ(GetTrapStore(), kNoHandle);
    EXPECT_EQ(CountLiveHandles(), handles);
    CloseTrapStore();  // nothing left to free

    FailAllocationsAfter(0);
    EXPECT_EQ(InitTrapStore(), -1);
    StopFailingAllocations();
    EXPECT_EQ(GetTrapStore(), kNoHandle);
}
