#include <cstring>
#include <string>
#include <utility>
#include <cerrno>
#include <vector>

#include "model/item_operations.h"
#include "model/master_compare.h"
#include "model/memory_purge.h"
#include "model/picture_fields.h"
#include "model/scratch_file.h"
#include "model/tagged_data.h"
#include "model_fixture.h"
#include "platform/file_manager.h"
#include "tests/callback_subscriber.h"
#include "text/story.h"

namespace {

class MasterCompareTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
    }
    void TearDown() override {
        FailFileTransfersAfter(0, 0, 0);
        SetScratchFreeSpaceSource(nullptr);
        PictureDiffers = false;
        ModelTest::TearDown();
    }
    // A master item and its copy standing at the same place.
    ItemRecord* Box(std::uint8_t kind = kItemPlain) { return AddBox(spread, kind, {Pt(10), Pt(10), Pt(50), Pt(50)}); }
    static void SetAmount(ItemRecord* item, const char (&tag)[5], std::uint32_t amount) {
        Handle data = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(&amount, &data, sizeof amount), 0);
        ASSERT_EQ(SetTaggedData(TaggedItem(item), kTaggedItem, MakeTag(tag), data), kTaggedDone);
        FreeHandle(data);
    }
    static void SetData(PictureBoxRecord* box, const std::string& bytes) {
        DisposeHandleAndClear(&box->content);
        ASSERT_EQ(CopyBytesToNewHandle(bytes.data(), &box->content, static_cast<std::int32_t>(bytes.size())), 0);
    }
    static std::string DataOf(PictureBoxRecord* box) {
        Handle data = LoadPictureData(box);
        if (data == kNoHandle) return "";
        return std::string(DerefHandleAs<char>(data), static_cast<std::size_t>(GetHandleSize(data)));
    }
    // Two picture boxes with equal picture records, kept as the kind says.
    std::pair<PictureBoxRecord*, PictureBoxRecord*> Pictures(std::uint8_t masterKind, std::uint8_t copyKind) {
        auto* a = AsPictureBox(Box(kItemPictureBox));
        auto* b = AsPictureBox(Box(kItemPictureBox));
        for (PictureBoxRecord* box : {a, b}) {
            EXPECT_EQ(CopyBytesToNewHandle("record", &box->pictureRecord, 6), 0);
            EXPECT_TRUE(SetPictureFileIdentity(box, {1234, 99}));
        }
        a->pictureStorageKind = masterKind;
        b->pictureStorageKind = copyKind;
        return {a, b};
    }
    SpreadRecord* spread = nullptr;
};

// Trap codes of parts 2 to 4 (bits 0-8) count; a custom code (5) counts
// with its amount.
TEST_F(MasterCompareTest, TrapCodesAndCustomTrapAmountsDecideAttributeEquality) {
    struct Case {
        const char* name;
        std::uint16_t masterWord, copyWord;
        std::uint32_t masterAmount, copyAmount;  // under VPT2 (frame inside), 0 = none
        bool equal;
    };
    const Case cases[] = {
        {"same codes", 0x0049, 0x0049, 0, 0, true},
        {"background differs", 0x0040, 0x0080, 0, 0, false},
        {"frame outside differs", 0x0001, 0x0002, 0, 0, false},
        {"gap codes are not general attributes", 0x0200, 0x0400, 0, 0, true},
        {"custom amounts equal", 5 << 3, 5 << 3, 0x20000, 0x20000, true},
        {"custom amounts differ", 5 << 3, 5 << 3, 0x20000, 0x30000, false},
        {"the copy has no amount", 5 << 3, 5 << 3, 0x20000, 0, false},
        {"amounts of a code that is not custom", 3 << 3, 3 << 3, 0x20000, 0x30000, true},
    };
    for (const Case& c : cases) {
        ItemRecord* master = Box();
        ItemRecord* copy = Box();
        master->trapWord = c.masterWord;
        copy->trapWord = c.copyWord;
        if (c.masterAmount) SetAmount(master, "VPT2", c.masterAmount);
        if (c.copyAmount) SetAmount(copy, "VPT2", c.copyAmount);
        EXPECT_EQ(MasterAttributesEqual(master, copy), c.equal) << c.name;
        if (!c.equal) {
            CopyMasterAttributes(copy, master, ItemPageColumn(copy));
            EXPECT_TRUE(MasterAttributesEqual(master, copy)) << c.name << ", after the copy";
        }
    }
    ExpectConsistent();
}

TEST_F(MasterCompareTest, ANamedCopyTakesTheMastersTaggedDataAndKeepsItsName) {
    ItemRecord* master = Box();
    ItemRecord* named = Box();
    ItemRecord* plain = Box();
    SetAmount(master, "VZBK", 7);
    SetAmount(master, "Vxyz", 8);
    SetAmount(named, "Vnam", 1);
    SetAmount(named, "Vown", 2);
    SetAmount(plain, "Vown", 2);
    for (ItemRecord* copy : {named, plain}) CopyMasterAttributes(copy, master, ItemPageColumn(copy));
    auto word = [](ItemRecord* item, const char (&tag)[5]) {
        std::uint32_t value = 0;
        return ReadTaggedData(TaggedItem(item), kTaggedItem, MakeTag(tag), &value, sizeof value) == 4 ? value : 0u;
    };
    EXPECT_EQ(word(named, "Vnam"), 1u);
    EXPECT_EQ(word(named, "Vxyz"), 8u);
    EXPECT_EQ(word(named, "VZBK"), 7u);
    EXPECT_EQ(word(named, "Vown"), 0u);
    // Without a name the copy keeps its own list, the blend apart.
    EXPECT_EQ(word(plain, "Vown"), 2u);
    EXPECT_EQ(word(plain, "VZBK"), 7u);
    EXPECT_EQ(word(plain, "Vxyz"), 0u);
    ExpectConsistent();
}

TEST_F(MasterCompareTest, ConstrainedGroupsAreEqualOnlyWhenTheirBoxesCopyTheSameMasterItem) {
    ItemRecord* masterBox = Box();
    ItemRecord* masterMember = AddBox(spread, kItemPlain, {Pt(20), Pt(20), Pt(30), Pt(30)});
    ItemRecord* copyBox = Box();
    ItemRecord* copyMember = AddBox(spread, kItemPlain, {Pt(20), Pt(20), Pt(30), Pt(30)});
    masterBox->masterItemNumber = copyBox->masterItemNumber = 4;
    masterMember->masterItemNumber = copyMember->masterItemNumber = 5;
    GroupRecord* master = MakePermanentGroup(spread, {masterBox, masterMember});
    GroupRecord* copy = MakePermanentGroup(spread, {copyBox, copyMember});
    master->groupFlags |= kGroupConstrained;
    copy->groupFlags |= kGroupConstrained;
    EXPECT_TRUE(MasterAttributesEqual(master, copy));
    copyBox->masterItemNumber = 6;
    EXPECT_FALSE(MasterAttributesEqual(master, copy));
    copy->groupFlags &= static_cast<std::uint16_t>(~kGroupConstrained);
    EXPECT_FALSE(MasterAttributesEqual(master, copy));
}

TEST_F(MasterCompareTest, ComparingAttributesLeavesNoCopiesOfTaggedDataBehind) {
    ItemRecord* master = Box();
    ItemRecord* copy = Box();
    SetAmount(master, "VZBK", 7);
    SetAmount(copy, "VZBK", 7);
    const std::int32_t handles = CountLiveHandles();
    EXPECT_TRUE(MasterAttributesEqual(master, copy));
    EXPECT_EQ(CountLiveHandles(), handles);
}

TEST_F(MasterCompareTest, PicturesKeptWithTheirFilesAreEqualByRecordAndOthersByTheirBytes) {
    struct Case {
        const char* name;
        std::uint8_t masterKind, copyKind;
        const char *masterBytes, *copyBytes;
        bool equal, marked;
    };
    const Case cases[] = {
        {"filed pictures: the data are not read", 1, 2, "abc", "xyz", true, true},
        {"held pictures with equal bytes", 3, 4, "abc", "abc", true, true},
        {"held pictures with other bytes", 3, 3, "abc", "abd", false, false},
        {"held pictures of other sizes", 3, 3, "abc", "abcd", false, false},
        {"a filed and a held picture", 2, 3, "abc", "abc", false, false},
    };
    for (const Case& c : cases) {
        auto [master, copy] = Pictures(c.masterKind, c.copyKind);
        SetData(master, c.masterBytes);
        SetData(copy, c.copyBytes);
        PictureDiffers = c.equal;  // the opposite of the answer: the comparison must set it
        EXPECT_EQ(MasterContentEqual(master, copy, false), c.equal) << c.name;
        EXPECT_EQ(PictureDiffers, !c.equal) << c.name;
        EXPECT_EQ((copy->cacheFlags & kMarkPictureKnownEqual) != 0, false) << c.name << ": marked without being asked";
        EXPECT_EQ(MasterContentEqual(master, copy, true), c.equal) << c.name;
        EXPECT_EQ((copy->cacheFlags & kMarkPictureKnownEqual) != 0, c.marked) << c.name;
    }
    // A picture known to be equal is not read again byte by byte.
    auto [master, copy] = Pictures(3, 3);
    SetData(master, "abc");
    SetData(copy, "abc");
    ASSERT_TRUE(MasterContentEqual(master, copy, true));
    SetData(copy, "abd");
    EXPECT_TRUE(MasterContentEqual(master, copy, true));
    // Another file behind the same record makes them differ.
    ASSERT_TRUE(SetPictureFileIdentity(copy, {1234, 100}));
    EXPECT_FALSE(MasterContentEqual(master, copy, false));
    EXPECT_TRUE(PictureDiffers);
}

TEST_F(MasterCompareTest, PictureDataAreCopiedOnlyWhenThePicturesDiffer) {
    auto [master, copy] = Pictures(3, 3);
    SetData(master, "master picture");
    SetData(copy, "page picture");
    master->pictureContentType = 2;
    PictureDiffers = false;
    CopyMasterContent(copy, master);
    EXPECT_EQ(DataOf(copy), "page picture");
    EXPECT_EQ(copy->pictureContentType, 2);
    ASSERT_FALSE(MasterContentEqual(master, copy, false));
    ASSERT_TRUE(PictureDiffers);
    CopyMasterContent(copy, master);
    EXPECT_EQ(DataOf(copy), "master picture");
    EXPECT_NE(copy->content, master->content);
    EXPECT_NE(copy->cacheFlags & kMarkPictureKnownEqual, 0);
    EXPECT_TRUE(MasterContentEqual(master, copy, false));
    ExpectConsistent();
}

TEST_F(MasterCompareTest, WithoutRoomForACopyTheMasterHandsItsDataOverOnlyWhenItCanReadThemBack) {
    auto noRoom = [](std::int64_t* bytes) {
        *bytes = 0;
        return true;
    };
    // The master's scratch copy is written: the copy takes the data itself,
    // and the master reads them back when next needed.
    {
        auto [master, copy] = Pictures(3, 3);
        SetData(master, "master picture");
        SetData(copy, "page picture");
        SetScratchFreeSpaceSource(noRoom);
        PictureDiffers = true;
        CopyMasterContent(copy, master);
        SetScratchFreeSpaceSource(nullptr);
        EXPECT_EQ(DataOf(copy), "master picture");
        EXPECT_EQ(DataOf(master), "master picture");
    }
    // The scratch copy cannot be written: the master keeps its data and the
    // copy is left as it was.
    {
        auto [master, copy] = Pictures(3, 3);
        SetData(master, "master picture");
        SetData(copy, "page picture");
        SetScratchFreeSpaceSource(noRoom);
        FailFileTransfersAfter(0, 1000, EIO);
        PictureDiffers = true;
        CopyMasterContent(copy, master);
        FailFileTransfersAfter(0, 0, 0);
        SetScratchFreeSpaceSource(nullptr);
        EXPECT_EQ(DataOf(master), "master picture");
        EXPECT_EQ(DataOf(copy), "page picture");
        EXPECT_EQ(copy->cacheFlags & kMarkPictureKnownEqual, 0);
    }
    ExpectConsistent();
}

}  // namespace

TEST_F(MasterCompareTest, CopiesFollowTheMastersConstraintAndAutomaticTextBox) {
    struct Case {
        bool masterConstrained, copyConstrained;
        std::uint16_t copyBoxNumber;  // the master's box copies master item 4
        bool expected;
    };
    const Case cases[] = {
        {true, false, 4, true},    // the same master box: constrained like its master
        {true, false, 6, false},   // a foreign box: left free
        {false, true, 4, false},   // the master let go: so does the copy
        {true, true, 6, true},
    };
    for (const Case& c : cases) {
        ItemRecord* masterBox = Box();
        ItemRecord* masterMember = AddBox(spread, kItemPlain, {Pt(20), Pt(20), Pt(30), Pt(30)});
        ItemRecord* copyBox = Box();
        ItemRecord* copyMember = AddBox(spread, kItemPlain, {Pt(20), Pt(20), Pt(30), Pt(30)});
        masterBox->masterItemNumber = 4;
        copyBox->masterItemNumber = c.copyBoxNumber;
        GroupRecord* master = MakePermanentGroup(spread, {masterBox, masterMember});
        GroupRecord* copy = MakePermanentGroup(spread, {copyBox, copyMember});
        if (c.masterConstrained) master->groupFlags |= kGroupConstrained;
        if (c.copyConstrained) copy->groupFlags |= kGroupConstrained;
        CopyMasterAttributes(copy, master, ItemPageColumn(master));
        EXPECT_EQ((copy->groupFlags & kGroupConstrained) != 0, c.expected)
            << c.masterConstrained << c.copyConstrained << c.copyBoxNumber;
        ExpectConsistent();
    }

    TextBoxRecord* automatic = AsTextBox(Box(kItemTextBox));
    TextBoxRecord* copy = AsTextBox(Box(kItemTextBox));
    ASSERT_NE(automatic, nullptr);
    ASSERT_NE(copy, nullptr);
    automatic->boxFlags |= 0x0004;
    CopyMasterAttributes(copy, automatic, ItemPageColumn(automatic));
    EXPECT_NE(copy->autoTextFlags & 0x0004, 0) << "the copy of the automatic text box is the automatic copy";
    automatic->boxFlags &= static_cast<std::uint16_t>(~0x0004);
    CopyMasterAttributes(copy, automatic, ItemPageColumn(automatic));
    EXPECT_EQ(copy->autoTextFlags & 0x0004, 0);
}

namespace {

std::vector<std::pair<std::int16_t, ItemRecord*>> gContentLost;

}  // namespace

// A module item's copy is compared on the module's settings (attributes)
// and its content bytes, and takes both from its master; the module hears
// that the copy's old content goes before it is replaced.
TEST_F(MasterCompareTest, ModuleItemsCompareAndCopyTheirSettingsAndContent) {
    auto* master = AsModuleItem(Box(kItemModule));
    auto* copy = AsModuleItem(Box(kItemModule));
    ASSERT_TRUE(master && copy);
    ASSERT_EQ(CopyBytesToNewHandle("module data", &master->content, 11), 0);
    ASSERT_EQ(CopyBytesToNewHandle("old", &copy->content, 3), 0);
    struct Case {
        const char* name;
        void (*change)(ModuleItemRecord*);
    };
    const Case cases[] = {
        {"long", [](ModuleItemRecord* m) { m->moduleSettingLong = 7; }},
        {"word", [](ModuleItemRecord* m) { m->moduleIndex = -1; }},
        {"byte", [](ModuleItemRecord* m) { m->moduleSettingByte = 3; }},
    };
    ASSERT_TRUE(MasterAttributesEqual(master, copy));
    for (const Case& c : cases) {
        c.change(master);
        EXPECT_FALSE(MasterAttributesEqual(master, copy)) << c.name;
        CopyMasterAttributes(copy, master, ItemPageColumn(copy));
        EXPECT_TRUE(MasterAttributesEqual(master, copy)) << c.name << ", after the copy";
    }
    // The item index says which module owns the item; it is not a setting.
    copy->moduleItemType = 9;
    EXPECT_TRUE(MasterAttributesEqual(master, copy));

    ASSERT_FALSE(MasterContentEqual(master, copy, true));
    gContentLost.clear();
    test_callbacks::Listen({kCallbackModuleContentLost}, [](std::int16_t callback, void* record) {
        auto* item = static_cast<ModuleItemCallbackRecord*>(record)->item;
        gContentLost.emplace_back(callback, item);
        // The module still sees the old content when it is told.
        EXPECT_EQ(GetHandleSize(item->content), 3);
    });
    CopyMasterContent(copy, master);
    test_callbacks::StopHost();
    ASSERT_EQ(gContentLost.size(), 1u);
    EXPECT_EQ(gContentLost[0].first, kCallbackModuleContentLost);
    EXPECT_EQ(gContentLost[0].second, copy);
    EXPECT_NE(copy->content, master->content);
    EXPECT_TRUE(MasterContentEqual(master, copy, true));
    ExpectConsistent();
}

// The picture's colour class is an attribute; a direct-colour picture also
// compares the custom amount kept with its content.
TEST_F(MasterCompareTest, DirectColourPicturesCompareTheAmountKeptWithTheirContent) {
    auto [master, copy] = Pictures(0, 0);
    master->pictureContentType = 4;
    EXPECT_FALSE(MasterAttributesEqual(master, copy));
    copy->pictureContentType = 4;
    EXPECT_TRUE(MasterAttributesEqual(master, copy));
    auto setContentAmount = [](PictureBoxRecord* box, std::uint32_t amount) {
        Handle data = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(&amount, &data, sizeof amount), 0);
        ASSERT_EQ(SetTaggedData(TaggedItem(box), kTaggedContent, MakeTag("VPT1"), data), kTaggedDone);
        FreeHandle(data);
    };
    setContentAmount(master, 0x10000);
    setContentAmount(copy, 0x20000);
    // Another colour class keeps no amount there.
    EXPECT_TRUE(MasterContentEqual(master, copy, true));
    master->pictureContentType = copy->pictureContentType = 5;
    EXPECT_FALSE(MasterContentEqual(master, copy, true));
    CopyMasterContent(copy, master);
    EXPECT_TRUE(MasterContentEqual(master, copy, true));
    ExpectConsistent();
}

// The copy gets a runaround path of its own, also when it is a text box
// that has no text of its own to take.
TEST_F(MasterCompareTest, TheCopyGetsItsOwnCopyOfTheMastersRunaroundPath) {
    ItemRecord* master = Box(kItemTextBox);
    ItemRecord* copy = Box(kItemTextBox);
    master->runaroundType = copy->runaroundType = 2;
    ASSERT_EQ(CopyBytesToNewHandle("master path", &master->runaroundPath, 11), 0);
    ASSERT_EQ(CopyBytesToNewHandle("old", &copy->runaroundPath, 3), 0);
    EXPECT_FALSE(MasterContentEqual(master, copy, true));
    CopyMasterContent(copy, master);
    ASSERT_NE(copy->runaroundPath, kNoHandle);
    EXPECT_NE(copy->runaroundPath, master->runaroundPath);
    EXPECT_EQ(copy->runaroundReference, 0);
    EXPECT_TRUE(MasterContentEqual(master, copy, true));
    ExpectConsistent();
}

namespace {

// A guide list of vertical guides, each {position, flags, first word, second word}.
struct GuideCase {
    double position;
    std::uint16_t flags;
    std::uint32_t words[2];
};
Handle MakeVerticalGuides(const std::vector<GuideCase>& guides) {
    Handle list = NewGuideList();
    const auto size = static_cast<std::int32_t>(sizeof(GuideListHeader) + 14 * guides.size());
    if (!ResizeHandle(list, size)) return list;
    auto* bytes = DerefHandleAs<std::uint8_t>(list);
    GuideListHeader header{};
    header.verticalCount = static_cast<std::int16_t>(guides.size());
    std::memcpy(bytes, &header, sizeof header);
    for (std::size_t i = 0; i < guides.size(); i++) {
        GuideEntry entry{};
        entry.position = Pt(guides[i].position);
        entry.flags = guides[i].flags;
        entry.viewWords[0] = guides[i].words[0];
        entry.viewWords[1] = guides[i].words[1];
        std::memcpy(bytes + sizeof header + 14 * i, &entry, 14);
    }
    return list;
}

// A page's master guides equal the master page's only when each matches in
// flags and in both further fields as well as in position; a master guide
// whose lock or view threshold changed must reach the page.
TEST_F(MasterCompareTest, MasterGuidesMatchInFlagsAndFurtherFieldsAsWellAsPosition) {
    const GuideCase master = {100, 0x0004, {7, 0x8000}};
    struct {
        const char* what;
        GuideCase page;
        Fixed offset;
        bool equal;
    } cases[] = {
        {"identical", master, 0, true},
        {"moved with its column", {110, 0x0004, {7, 0x8000}}, Pt(10), true},
        {"another position", {101, 0x0004, {7, 0x8000}}, 0, false},
        {"locked on the master only", {100, 0x0005, {7, 0x8000}}, 0, false},
        {"another colour", {100, 0x0004, {8, 0x8000}}, 0, false},
        {"another view threshold", {100, 0x0004, {7, 0x4000}}, 0, false},
    };
    for (const auto& c : cases) {
        PageEntry masterPage{}, page{};
        masterPage.guides = MakeVerticalGuides({master});
        page.guides = MakeVerticalGuides({c.page});
        EXPECT_EQ(MasterGuidesEqual(&page, &masterPage, c.offset), c.equal) << c.what;
        if (!c.equal) {
            CopyMasterGuides(&page, &masterPage, c.offset);
            EXPECT_TRUE(MasterGuidesEqual(&page, &masterPage, c.offset)) << c.what;
        }
        FreeHandle(masterPage.guides);
        FreeHandle(page.guides);
    }
}

}  // namespace

#include "text/special_text.h"

namespace {

// Text compares by what its special characters stand for: a copy whose
// anchor at the same place carries another id equals its master.
TEST_F(MasterCompareTest, AnchorsOfTheSamePlaceCompareEqualWhateverTheirIds) {
    auto box = [&](std::uint16_t id) {
        TextBoxRecord* text = AddStoryBox(spread, {Pt(10), Pt(10), Pt(200), Pt(200)});
        EXPECT_EQ(InsertStoryBytes(text->content, 0, "ab", 2), 0);
        std::uint16_t made = 0;
        EXPECT_EQ(InsertAnchorGroup(text->content, 1, &made), 0);
        if (id != made) {
            EXPECT_EQ(SetAnchorIdAt(text->content, 1, id), 0);
        }
        ItemRecord* anchored = AddAnchored(text, {Pt(20), Pt(20), Pt(30), Pt(40)});
        anchored->anchorId = id;
        anchored->masterItemNumber = 5;
        return text;
    };
    TextBoxRecord* master = box(1);
    TextBoxRecord* copy = box(9);
    EXPECT_TRUE(MasterContentEqual(master, copy, true));
    ExpectConsistent();
}

}  // namespace

namespace {

// The picture flags that are settings (bits 0 to 10 and 12) count and are
// copied; bit 11 is the copy's own.
TEST_F(MasterCompareTest, PictureSettingFlagsCountAndAreCopied) {
    auto [master, copy] = Pictures(1, 1);
    master->pictureFlags = 0x0001;
    copy->pictureFlags = 0x0800;
    EXPECT_FALSE(MasterContentEqual(master, copy, true));
    CopyMasterContent(copy, master);
    EXPECT_EQ(copy->pictureFlags, 0x0801);
    EXPECT_TRUE(MasterContentEqual(master, copy, true));
    ExpectConsistent();
}

}  // namespace

#include "model/item_invalidation.h"

namespace {

int gPageRepaints = 0;

// Master guides written onto a page repaint it; guides that already match
// repaint nothing.
TEST_F(MasterCompareTest, CopiedMasterGuidesRepaintTheirPage) {
    ScreenInvalidationHooks hooks;
    hooks.isSpreadInView = [](std::int16_t) { return true; };
    hooks.invalidateArea = [](std::int16_t, const ShortRect&) { gPageRepaints++; };
    SetScreenInvalidationHooks(hooks);
    PageEntry* page = GetPageEntry(spread, 0);
    PageEntry masterPage{};
    masterPage.guides = MakeVerticalGuides({{100, 0x0004, {0, 0}}});
    gPageRepaints = 0;
    CopyMasterGuides(page, &masterPage, 0);
    EXPECT_EQ(gPageRepaints, 1);
    CopyMasterGuides(page, &masterPage, 0);
    EXPECT_EQ(gPageRepaints, 1);
    SetScreenInvalidationHooks({});
    FreeHandle(masterPage.guides);
    ExpectConsistent();
}

}  // namespace

#include "model/text_pages.h"

namespace {

std::int64_t gFreeBytes = 0;

// A master text's copy needs room for the data of the items anchored in
// it as well: without it the copy keeps the text it had.
TEST_F(MasterCompareTest, ATextCopyNeedsRoomForItsAnchoredItemsToo) {
    auto box = [&](const char* text) {
        TextBoxRecord* made = AddStoryBox(spread, {Pt(10), Pt(10), Pt(200), Pt(200)});
        EXPECT_EQ(InsertStoryBytes(made->content, 0, text, static_cast<std::int32_t>(std::strlen(text))), 0);
        return made;
    };
    TextBoxRecord* master = box("ab");
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(master->content, 1, &id), 0);
    auto* picture = AsPictureBox(AddAnchored(master, {Pt(20), Pt(20), Pt(30), Pt(40)}, kItemPictureBox));
    ASSERT_NE(picture, nullptr);
    picture->anchorId = id;
    picture->masterItemNumber = 5;
    SetData(picture, std::string(100000, 'p'));
    TextBoxRecord* copy = box("old");
    gFreeBytes = 5120 + 20000 + static_cast<std::int64_t>(CountDirtyTextPages()) * kTextPageSize;
    SetScratchFreeSpaceSource([](std::int64_t* bytes) {
        *bytes = gFreeBytes;
        return true;
    });
    CopyMasterContent(copy, master);
    SetScratchFreeSpaceSource(nullptr);
    EXPECT_EQ(GetStoryLength(copy->content), 3);
    EXPECT_EQ(copy->anchoredCount, 0);
    ExpectConsistent();
}

}  // namespace
