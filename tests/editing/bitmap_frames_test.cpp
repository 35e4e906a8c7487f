// Bitmap frames: the element set chosen for a width, damaged sets, the
// frames' names, and the registry of module frames.
#include "editing/bitmap_frames.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "edit_fixture.h"
#include "editing/frame_styles.h"
#include "tests/callback_subscriber.h"
#include "model/document.h"
#include "model/line_drawing.h"
#include "model/memory_purge.h"
#include "model/tagged_data.h"

namespace {

class BitmapFrames : public EditTest {};

TEST_F(BitmapFrames, TheSetChosenForAWidth) {
    struct Case {
        std::uint16_t number;
        std::int32_t width;
        std::int16_t set;  // 0: none
    } cases[] = {
        {5, 24, 5 * 256 + 24},   // exists
        {5, 30, 5 * 256 + 24},   // nearest: neither 30, 60 nor 15 exists
        {5, 48, 5 * 256 + 24},   // half the width exists
        {5, 12, 5 * 256 + 24},   // twice the width exists
        {10, 400, 10 * 256 + 115},
        {13, 1, 13 * 256 + 2},
        {6, 24, 0},              // no such frame
        {0, 24, 0},
        {200, 24, 0},
    };
    for (const Case& c : cases) {
        std::int16_t set = 0;
        std::int32_t largest = 0;
        EXPECT_EQ(GetBitmapFrameElement(c.number, c.width, &largest, &set), c.set != 0) << c.number << " " << c.width;
        if (c.set) {
            EXPECT_EQ(set, c.set) << c.number << " " << c.width;
            EXPECT_GT(largest, 4);
        }
    }
}

TEST_F(BitmapFrames, TheProgramsFramesAndTheirNames) {
    const std::vector<std::uint16_t> expected = {5, 10, 13, 15, 16, 17, 18, 19, 20};
    std::vector<std::uint16_t> frames = ListBitmapFrames();
    std::sort(frames.begin(), frames.end());
    EXPECT_EQ(frames, expected);
    for (std::uint16_t n : expected) {
        std::int16_t set = 0;
        EXPECT_TRUE(GetBitmapFrameElement(n, 12, nullptr, &set)) << n;
    }
    EXPECT_EQ(GetBitmapFrameName(5), "Yearbook");
    EXPECT_EQ(GetBitmapFrameName(20), "Op Art2");
    EXPECT_EQ(GetBitmapFrameName(42), "(Bitmap Frame #42)");
}

// A set whose offsets or sizes run past its data is missing.
TEST(FrameElementSets, DamagedSetsAreRefused) {
    // A sound set: eight 16 x 2 elements after the header.
    std::vector<std::uint8_t> set(32 + 8 * 8, 0);
    set[1] = 1;
    for (int i = 0; i < 8; ++i) {
        const int offset = 32 + 8 * i;
        set[8 + 2 * i + 1] = static_cast<std::uint8_t>(offset / 2);
        set[offset + 1] = 16;  // width
        set[offset + 3] = 2;   // height
    }
    FrameElement e[8];
    ASSERT_TRUE(ParseFrameElements(set.data(), static_cast<std::int32_t>(set.size()), e));
    EXPECT_EQ(e[7].width, 16);
    struct Case {
        const char* name;
        int at;
        std::uint8_t value;
        std::size_t size;
    } cases[] = {
        {"another version", 1, 2, set.size()},
        {"an offset past the end", 23, 200, set.size()},
        {"an offset into the header", 9, 2, set.size()},
        {"a zero height", 32 + 3, 0, set.size()},
        {"rows past the end", 32 + 7 * 8 + 3, 40, set.size()},
        {"cut short", 0, 0, 60},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> damaged = set;
        if (c.at) damaged[static_cast<std::size_t>(c.at)] = c.value;
        EXPECT_FALSE(ParseFrameElements(damaged.data(), static_cast<std::int32_t>(c.size), e)) << c.name;
    }
}

// A document that carries its own frames takes them instead of the
// program's; a width list that claims more than the table holds ends there.
TEST_F(BitmapFrames, ADocumentsOwnFramesStandForTheProgramsOnes) {
    std::vector<std::uint8_t> set(32 + 8 * 8, 0);
    set[1] = 1;
    set[3] = 8;
    for (int i = 0; i < 8; ++i) {
        const int offset = 32 + 8 * i;
        set[8 + 2 * i + 1] = static_cast<std::uint8_t>(offset / 2);
        set[offset + 1] = 16;
        set[offset + 3] = 2;
    }
    const std::uint16_t frames[] = {7, 1, 16, 9, 40, 2};  // frame 7 at 16; frame 9 claims 40 widths
    Handle list = AllocateHandleClear(sizeof frames);
    std::memcpy(DerefHandle(list), frames, sizeof frames);
    Handle data = AllocateHandleClear(static_cast<std::int32_t>(set.size()));
    std::memcpy(DerefHandle(data), set.data(), set.size());
    FrameTableEntry entry{};
    entry.frameId = 7 * 256 + 16;
    entry.handle = data;
    Handle sets = AllocateHandleClear(sizeof entry);
    std::memcpy(DerefHandle(sets), &entry, sizeof entry);
    DocumentRecord* d = CurrentDocument;
    const Handle oldList = d->lazyTables[kLazyFrameSection], oldSets = d->lazyTables[kLazyFrameTables];
    d->lazyTables[kLazyFrameSection] = list;
    d->lazyTables[kLazyFrameTables] = sets;
    d->documentFlags |= 0x0002;

    EXPECT_EQ(ListBitmapFrames(), (std::vector<std::uint16_t>{7}));
    std::int16_t id = 0;
    std::int32_t largest = 0;
    EXPECT_TRUE(GetBitmapFrameElement(7, 30, &largest, &id));
    EXPECT_EQ(id, 7 * 256 + 16);
    EXPECT_EQ(largest, 8);
    EXPECT_FALSE(GetBitmapFrameElement(5, 24, nullptr, &id)) << "the program's frames are not the document's";
    EXPECT_FALSE(GetBitmapFrameElement(9, 40, nullptr, &id));

    d->documentFlags &= static_cast<std::uint16_t>(~0x0002);
    EXPECT_TRUE(GetBitmapFrameElement(5, 24, nullptr, &id));
    d->lazyTables[kLazyFrameSection] = oldList;
    d->lazyTables[kLazyFrameTables] = oldSets;
    FreeHandle(list);
    FreeHandle(sets);
    FreeHandle(data);
}

TEST_F(BitmapFrames, ComplexFrames) {
    ItemRecord* box = Box(100, 100);
    box->frameWidth = 0;
    box->lineFlags = kLineColorNone;
    EXPECT_FALSE(IsFrameComplex(box)) << "no frame";
    box->frameWidth = Pt(4);
    EXPECT_TRUE(IsFrameComplex(box)) << "its colour off";
    box->lineFlags = kGapColorNone;
    box->frameStyle = 0;
    EXPECT_FALSE(IsFrameComplex(box)) << "gaps off, but Solid has none";
    box->frameStyle = 1;
    EXPECT_TRUE(IsFrameComplex(box)) << "gaps off on Dotted";
    box->lineFlags = 0;
    EXPECT_FALSE(IsFrameComplex(box));
    FindDashStyleById(CurrentDocument->dashStyles, 1)->miterStyle = kRoundJoin;
    EXPECT_TRUE(IsFrameComplex(box)) << "a box's round corners";
    box->frameKind = 1;  // a bitmap frame looks at Solid
    EXPECT_FALSE(IsFrameComplex(box));
}

TEST_F(BitmapFrames, ModuleFramesTakeTheLargestFreeNumber) {
    Handle registry = AllocateHandleClear(16);
    const std::int32_t owner = 0x41424344;
    const std::uint16_t two = 2;
    std::memcpy(DerefHandle(registry), &owner, 4);
    std::memcpy(DerefHandleAs<std::uint8_t>(registry) + 8, &owner, 4);
    std::memcpy(DerefHandleAs<std::uint8_t>(registry) + 12, &two, 2);  // numbers 0 and 2
    ASSERT_EQ(SetTaggedData(0, kTaggedDocument, MakeTag("ZFR3"), registry), kTaggedDone);
    FreeHandle(registry);

    ASSERT_TRUE(AddModuleFrame(77));
    EXPECT_EQ(ListModuleFrames(), (std::vector<std::uint16_t>{0, 2, 1}));
    EXPECT_EQ(FindModuleFrameOwner(1), 77);
    EXPECT_EQ(FindModuleFrameOwner(2), owner);
    EXPECT_EQ(FindModuleFrameOwner(9), -1);
    EXPECT_TRUE(RemoveModuleFrame(1));
    EXPECT_FALSE(RemoveModuleFrame(1));
    EXPECT_EQ(ListModuleFrames(), (std::vector<std::uint16_t>{0, 2}));
}

// A module frame is offered for an item when a module takes it; the owner
// draws the frame's cell.
TEST_F(BitmapFrames, ModulesTakeTheirFramesAndDrawTheirCells) {
    ItemRecord* box = Box(100, 100);
    EXPECT_FALSE(ModuleFrameApplies(box, 1)) << "no modules";
    static ItemRecord* asked = nullptr;
    test_callbacks::Listen({kCallbackModuleFrameApplies}, [](std::int16_t, void* r) {
        auto* record = static_cast<ModuleFrameCallbackRecord*>(r);
        asked = record->item;
        record->answer = record->number == 1;
    });
    EXPECT_TRUE(ModuleFrameApplies(box, 1));
    EXPECT_EQ(asked, box);
    EXPECT_FALSE(ModuleFrameApplies(box, 2));
    EXPECT_FALSE(DrawModuleFrameCell(sys::DeviceContext{1}, 0, sys::DrawRect{0, 0, 200, 20}, false,
                                     false))
        << "a number nobody owns";
    test_callbacks::StopHost();
}

}  // namespace
