// Published copies handed to modules of the older interface: one copy per
// record during a message, written back into the host's records and dropped
// after it; item copies resolved back into their items while they exist.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "../model/model_fixture.h"
#include "callbacks/callback_registry.h"
#include "editing/ruler_guides.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/page_operations.h"
#include "module_folders.h"
#include "plugins/document_entries.h"
#include "plugins/hj_entries.h"
#include "plugins/host_callback_record.h"
#include "plugins/module_table.h"
#include "plugins/program_host_functions.h"
#include "plugins/published_copies.h"
#include "plugins/style_sheet_entries.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "text/style_records.h"
#include "vennar_host_record.h"
#include "vennar_plugin.h"
#include "vennar_published_records.h"

namespace {

namespace fs = std::filesystem;

class PublishedCopies : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
        ASSERT_GE(NewDocument(false), 0);
    }
    void TearDown() override {
        FreeAllPublishedCopies();
        ModelTest::TearDown();
    }
    // Appends H&Js until the document's list holds `count`.
    static void FillHJs(int count) {
        for (int i = GetHandleSize(CurrentDocument->hjList) / kHJBytes; i < count; ++i) {
            HJRecord record{};
            record.smallestWord = 6;
            std::snprintf(record.name, sizeof record.name, "H&J %d", i);
            Handle h = kNoHandle;
            ASSERT_EQ(CopyBytesToNewHandle(&record, &h, sizeof record), 0);
            std::int16_t index = 0;
            ASSERT_EQ(AddHJRecord(&index, h), 1u);
            FreeHandle(h);
        }
    }
    static HJRecord HostHJ(int index) { return DerefHandleAs<HJRecord>(CurrentDocument->hjList)[index]; }
    static void* HJCopy(std::uint16_t index) {
        const HJCopyKey key{index, kNoHandle};
        return GetPublishedCopy(kCopyHJRecord, &key);
    }
    // The guides of page 1 (the page's own list), as the host stores them.
    static std::vector<Fixed> HostGuides(std::int32_t page) {
        const Handle list = GetDocumentGuideList(page, 0);
        std::vector<Fixed> positions;
        if (list == kNoHandle) return positions;
        const auto* header = DerefHandleAs<GuideListHeader>(list);
        const auto* guides = reinterpret_cast<const GuideEntry*>(header + 1);
        for (int i = 0; i < header->verticalCount + header->horizontalCount; ++i) positions.push_back(+guides[i].position);
        return positions;
    }
};

TEST_F(PublishedCopies, AnHJAskedTwiceIsOneCopyWrittenBackAndDropped) {
    FillHJs(4);
    const HJRecord before = HostHJ(3);
    auto* first = static_cast<std::uint8_t*>(HJCopy(3));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(HJCopy(3), first) << "the same record gives the same copy";
    EXPECT_NE(HJCopy(2), first);
    EXPECT_STREQ(reinterpret_cast<const char*>(first + 48), before.name);
    EXPECT_EQ(first[4], before.smallestWord) << "the ten bytes after the flags word at 4";

    first[4] = 3;  // smallest word, as a module changes it
    std::strcpy(reinterpret_cast<char*>(first + 48), "Changed");
    EXPECT_EQ(HostHJ(3).smallestWord, before.smallestWord) << "nothing reaches the host before the write-back";

    const void* key = FindPublishedKey(kCopyHJRecord, first);
    ASSERT_NE(key, nullptr);
    HJCopyKey found;
    std::memcpy(&found, key, sizeof found);
    EXPECT_EQ(+found.index, 3);
    EXPECT_EQ(FindPublishedKey(kCopyGuideList, first), nullptr) << "a copy of another kind";

    WriteBackPublishedCopies(kCopyAllKinds);
    DropPublishedCopies(kCopyAllKinds);
    EXPECT_EQ(HostHJ(3).smallestWord, 3);
    EXPECT_STREQ(HostHJ(3).name, "Changed");
    EXPECT_EQ(HostHJ(2).smallestWord, before.smallestWord) << "an unchanged copy changes nothing";
    EXPECT_EQ(FindPublishedKey(kCopyHJRecord, first), nullptr) << "dropped";
}

TEST_F(PublishedCopies, CopiesOfRecordsThatDoNotExistAreRefused) {
    FillHJs(1);
    EXPECT_EQ(HJCopy(40), nullptr);
    EXPECT_EQ(GetPublishedCopy(5, nullptr), nullptr) << "not one of the kinds";
    EXPECT_EQ(GetPublishedCopy(kCopyItem, nullptr), nullptr);
    int notAnItem = 0;
    EXPECT_EQ(GetPublishedCopy(kCopyItem, &notAnItem), nullptr);
}

TEST_F(PublishedCopies, TwoGuideCopiesAreEachWrittenBackIntoTheirOwnList) {
    // Two pages, each with a guide of its own.
    ASSERT_TRUE(InsertPages(1, 1, 0, nullptr)) << "a second page";
    const PublishedGuide one{Pt(72), 1, 0, 0};
    const PublishedGuide two{Pt(144), 2, 0, 0};
    ASSERT_EQ(AddGuide(1, 1, &one, 0), 1u);
    ASSERT_EQ(AddGuide(2, 1, &two, 0), 1u);

    const GuideCopyKey first{1, 0, 0}, second{2, 0, 0};
    auto* cell1 = static_cast<Handle*>(GetPublishedCopy(kCopyGuideList, &first));
    auto* cell2 = static_cast<Handle*>(GetPublishedCopy(kCopyGuideList, &second));
    ASSERT_NE(cell1, nullptr);
    ASSERT_NE(cell2, nullptr);
    EXPECT_EQ(GetPublishedCopy(kCopyGuideList, &first), cell1);
    const Handle list1 = *cell1, list2 = *cell2;
    ASSERT_EQ(GetHandleSize(list1), 4 + 14);
    auto* guides1 = reinterpret_cast<PublishedGuide*>(DerefHandleAs<std::uint8_t>(list1) + 4);
    auto* guides2 = reinterpret_cast<PublishedGuide*>(DerefHandleAs<std::uint8_t>(list2) + 4);
    EXPECT_EQ(guides1[0].position, HostGuides(1)[0]) << "published as stored";
    guides1[0].position += Pt(10);
    guides2[0].position += Pt(20);
    const Fixed was1 = HostGuides(1)[0], was2 = HostGuides(2)[0];

    WriteBackPublishedCopies(kCopyGuideList);
    EXPECT_EQ(HostGuides(1), std::vector<Fixed>{was1 + Pt(10)});
    EXPECT_EQ(HostGuides(2), std::vector<Fixed>{was2 + Pt(20)});
    DropPublishedCopies(kCopyAllKinds);
    EXPECT_EQ(FindPublishedKey(kCopyGuideList, cell1), nullptr);
}

TEST_F(PublishedCopies, AGuideCopyOfAPageWithoutAListIsEmpty) {
    const GuideCopyKey key{77, 0, 0};
    auto* cell = static_cast<Handle*>(GetPublishedCopy(kCopyGuideList, &key));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(GetHandleSize(*cell), 18);
    const auto* header = DerefHandleAs<PublishedGuideListHeader>(*cell);
    EXPECT_EQ(header->count1 + header->count2, 0);
    WriteBackPublishedCopies(kCopyAllKinds);  // nothing to write into
}

TEST_F(PublishedCopies, AStyleSheetCopyWritesItsAttributesAndTabsBack) {
    ParaStyleRecord style{};
    std::strcpy(style.header.name, "Body");
    style.charStyle = kOwnCharStyle;
    style.paragraph.leftIndent = Pt(12);
    style.paragraph.tabList = -1;
    Handle record = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(&style, &record, sizeof style), 0);
    std::int16_t index = -1;
    ASSERT_EQ(AddStyleSheetEntry(&index, record, 1), 1u);
    FreeHandle(record);
    const StyleSheetCopyKey key{static_cast<std::uint16_t>(index)};
    auto* copy = static_cast<std::uint8_t*>(GetPublishedCopy(kCopyStyleSheet, &key));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(copy + 306), style.header.name);
    Fixed indent;
    std::memcpy(&indent, copy + 40 + 12, 4);
    EXPECT_EQ(indent, style.paragraph.leftIndent);
    TabStop first;
    std::memcpy(&first, copy + 40 + 88, sizeof first);
    EXPECT_LT(first.position, 0) << "no stops: fillers";

    const Fixed wider = style.paragraph.leftIndent + Pt(18);
    std::memcpy(copy + 40 + 12, &wider, 4);
    const TabStop stops[2] = {{0, '.', 0x2020, Pt(36)}, {2, '.', 0x2020, Pt(72)}};
    std::memcpy(copy + 40 + 88, stops, sizeof stops);
    WriteBackPublishedCopies(kCopyStyleSheet);
    DropPublishedCopies(kCopyAllKinds);

    ParaStyleRecord after{};
    ASSERT_EQ(GetStyleSheetEntry(index, &after, 1), 1u);
    EXPECT_EQ(after.paragraph.leftIndent, wider);
    EXPECT_STREQ(after.header.name, style.header.name);
    ASSERT_EQ(after.tabCount, 2) << "the stops up to the first empty one";
    ASSERT_NE(after.tabs, kNoHandle);
    EXPECT_EQ(DerefHandleAs<TabStop>(after.tabs)[1].position, Pt(72));
    FreeHandle(after.tabs);
}

TEST_F(PublishedCopies, ItemReferencesResolveOnlyForCopiesOfLiveItems) {
    ItemRecord* item = AddBox(GetSpreadByIndex(0), kItemPlain, {Pt(10), Pt(10), Pt(100), Pt(100)});
    ASSERT_NE(item, nullptr);
    void* copy = GetPublishedCopy(kCopyItem, item);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GetPublishedCopy(kCopyItem, item), copy);

    std::uintptr_t reference = reinterpret_cast<std::uintptr_t>(copy);
    EXPECT_EQ(ResolveItemReference(&reference), reinterpret_cast<std::uintptr_t>(item));
    EXPECT_EQ(reference, reinterpret_cast<std::uintptr_t>(item));

    std::uintptr_t live = reinterpret_cast<std::uintptr_t>(item);
    EXPECT_EQ(ResolveItemReference(&live), 0u) << "an item, not a copy";
    EXPECT_EQ(live, reinterpret_cast<std::uintptr_t>(item));
    EXPECT_EQ(ResolveItemReference(nullptr), 0u);

    DropPublishedCopies(kCopyAllKinds);
    reference = reinterpret_cast<std::uintptr_t>(copy);
    EXPECT_EQ(ResolveItemReference(&reference), reinterpret_cast<std::uintptr_t>(item)) << "item copies stay";

    DisposeItem(item, false);
    reference = reinterpret_cast<std::uintptr_t>(copy);
    EXPECT_EQ(ResolveItemReference(&reference), 0u) << "the item is gone";
    EXPECT_EQ(reference, reinterpret_cast<std::uintptr_t>(copy));
    RefreshPublishedCopies(kCopyItem);  // skips the copy of the deleted item
}

TEST_F(PublishedCopies, AGuideCopyFollowsTheCountsOfEitherSide) {
    const PublishedGuide one{Pt(72), 1, 0, 0};
    ASSERT_EQ(AddGuide(1, 1, &one, 0), 1u);
    const GuideCopyKey key{1, 0, 0};
    auto* cell = static_cast<Handle*>(GetPublishedCopy(kCopyGuideList, &key));
    ASSERT_NE(cell, nullptr);
    const Handle copy = *cell;

    // The host gains a guide: a refresh makes room for it in the copy.
    const PublishedGuide two{Pt(144), 1, 0, 0};
    ASSERT_EQ(AddGuide(1, 1, &two, 0), 1u);
    RefreshPublishedCopies(kCopyGuideList);
    EXPECT_EQ(GetHandleSize(copy), 4 + 2 * 14);
    EXPECT_EQ(DerefHandleAs<PublishedGuideListHeader>(copy)->count2, 2) << "vertical guides second";

    // The module drops one: the host list shrinks to the copy's counts.
    PublishedGuideListHeader header;
    std::memcpy(&header, DerefHandle(copy), sizeof header);
    header.count2 = 1;
    std::memcpy(DerefHandle(copy), &header, sizeof header);
    ASSERT_TRUE(ResizeHandle(copy, 4 + 14));
    WriteBackPublishedCopies(kCopyAllKinds);
    EXPECT_EQ(HostGuides(1).size(), 1u);
}

TEST_F(PublishedCopies, AGuideCopyListsHorizontalGuidesFirstAndIsTakenBackSo) {
    const PublishedGuide down{Pt(100), 0, 0, 0}, across{Pt(50), 7, 0, 0};
    ASSERT_EQ(AddGuide(1, 1, &down, 0), 1u);
    ASSERT_EQ(AddGuide(1, 0, &across, 0), 1u);
    const std::vector<Fixed> hostOrder{Pt(101), Pt(51)};
    ASSERT_EQ(HostGuides(1), hostOrder) << "the host keeps vertical guides first";

    const GuideCopyKey key{1, 0, 0};
    auto* cell = static_cast<Handle*>(GetPublishedCopy(kCopyGuideList, &key));
    ASSERT_NE(cell, nullptr);
    const Handle copy = *cell;
    PublishedGuideListHeader header;
    std::memcpy(&header, DerefHandle(copy), sizeof header);
    EXPECT_EQ(header.count1, 1);
    EXPECT_EQ(header.count2, 1);
    auto* guides = reinterpret_cast<PublishedGuide*>(DerefHandleAs<std::uint8_t>(copy) + 4);
    EXPECT_EQ(+guides[0].position, Pt(51)) << "the horizontal guide first";
    EXPECT_EQ(+guides[0].colorKey, 7u);
    EXPECT_EQ(+guides[1].position, Pt(101));

    guides[0].position = Pt(61);  // the module moves the horizontal guide
    WriteBackPublishedCopies(kCopyGuideList);
    EXPECT_EQ(HostGuides(1), (std::vector<Fixed>{Pt(101), Pt(61)}));
    EXPECT_EQ(+guides[0].position, Pt(61)) << "the copy stays as the module wrote it";
    DropPublishedCopies(kCopyAllKinds);
}

TEST_F(PublishedCopies, ACopyThatCannotBeMadeLeavesNothingBehind) {
    FillHJs(1);
    ItemRecord* item = AddBox(GetSpreadByIndex(0), kItemPlain, {Pt(10), Pt(10), Pt(100), Pt(100)});
    ASSERT_NE(item, nullptr);
    const HJCopyKey hj{0, kNoHandle};
    const GuideCopyKey guide{1, 0, 0};
    const StyleSheetCopyKey style{0};
    struct Case {
        std::int16_t kind;
        const void* key;
    } cases[] = {{kCopyGuideList, &guide}, {kCopyHJRecord, &hj}, {kCopyStyleSheet, &style}, {kCopyItem, item}};
    for (const Case& c : cases) {
        for (std::int64_t successes = 0; successes < 3; ++successes) {
            const std::int32_t handles = CountLiveHandles(), pointers = CountLivePointers();
            FailAllocationsAfter(successes);
            void* copy = GetPublishedCopy(c.kind, c.key);
            StopFailingAllocations();
            if (successes == 0) EXPECT_EQ(copy, nullptr) << "kind " << c.kind << ": no memory for the copy";
            if (copy) {
                EXPECT_EQ(FindPublishedKey(c.kind, copy) != nullptr, true) << c.kind;
                FreeAllPublishedCopies();
                continue;
            }
            EXPECT_FALSE(HavePublishedCopies()) << "kind " << c.kind << " after " << successes;
            EXPECT_EQ(CountLiveHandles(), handles) << "kind " << c.kind << " after " << successes;
            EXPECT_EQ(CountLivePointers(), pointers) << "kind " << c.kind << " after " << successes;
        }
    }
}

TEST_F(PublishedCopies, OnePageListIsOneCopyWhateverItsSpreadByteHolds) {
    // The last byte only says whether the spread's guides are meant: two
    // copies of one list would write each other's changes over.
    const GuideCopyKey one{0, 0, 1}, two{0, 0, 2};
    void* first = GetPublishedCopy(kCopyGuideList, &one);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetPublishedCopy(kCopyGuideList, &two), first);
    const GuideCopyKey page{0, 0, 0}, otherSelector{0, 1, 1};
    EXPECT_NE(GetPublishedCopy(kCopyGuideList, &page), first);
    EXPECT_NE(GetPublishedCopy(kCopyGuideList, &otherSelector), first);
}

// Through the bridge: an older module's message asks for copies, and the
// host has the changes once the message is over.
std::function<void(HostCallbackRecord*)> gDuringMessage;
std::function<void(int)> gDuringModule;
void Hook(HostCallbackRecord* record, int number) {
    if (gDuringMessage) gDuringMessage(record);
    if (gDuringModule) gDuringModule(number);
}

class PublishedCopiesInMessages : public PublishedCopies {
protected:
    void SetUp() override {
        ASSERT_TRUE(folders.locked());
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        char pattern[] = "/tmp/vennar-copies-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        config = pattern;
        setenv("XDG_CONFIG_HOME", pattern, 1);
        for (const char* name : Modules()) folders.Put(name);
        const Handle list = ListModuleFiles();
        ASSERT_EQ(LoadModules(list, false), static_cast<std::int32_t>(Modules().size()) + 1);
        FreeHandle(list);
        using HookCell = void (*)(HostCallbackRecord*, int);
        for (const char* name : Modules())
            *static_cast<HookCell*>(sys::FindModuleEntryPoint(module_folders::Record(name)->instance, "older_hook")) = Hook;
        PublishedCopies::SetUp();
    }
    virtual std::vector<const char*> Modules() const { return {"OlderFirst"}; }
    void TearDown() override {
        gDuringMessage = nullptr;
        gDuringModule = nullptr;
        PublishedCopies::TearDown();
        ShutDownModules();
        fs::remove_all(config);
    }
    module_folders::Folders folders;
    std::string config;
};

TEST_F(PublishedCopiesInMessages, ChangesMadeThroughACopyReachTheHostAfterTheMessage) {
    FillHJs(4);
    module_folders::Record("OlderFirst")->messageMask = 0xFFFFFFFF;
    std::uint8_t* seen[2] = {};
    std::uint8_t during = 0;
    gDuringMessage = [&](HostCallbackRecord*) {
        seen[0] = static_cast<std::uint8_t*>(HJCopy(3));
        seen[1] = static_cast<std::uint8_t*>(HJCopy(3));
        if (seen[0]) seen[0][4] = 2;
        during = HostHJ(3).smallestWord;
    };
    std::uint8_t params[64] = {};
    DispatchModuleCallback(kTargetOlderOnly, kCallbackQueueEvent, params);
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_NE(during, 2) << "still the host's own during the message";
    EXPECT_EQ(HostHJ(3).smallestWord, 2);
    EXPECT_EQ(FindPublishedKey(kCopyHJRecord, seen[0]), nullptr) << "dropped after the message";
}

class PublishedCopiesInTwoModules : public PublishedCopiesInMessages {
protected:
    std::vector<const char*> Modules() const override { return {"OlderFirst", "OlderSecond"}; }
};

TEST_F(PublishedCopiesInTwoModules, EachModulesChangesAreWrittenBackBeforeTheNextModuleRuns) {
    FillHJs(4);
    for (const char* name : Modules()) module_folders::Record(name)->messageMask = 0xFFFFFFFF;
    std::vector<int> order;
    std::uint8_t seenBySecond = 0;
    bool firstCopyGone = false;
    std::uint8_t* firstCopy = nullptr;
    gDuringModule = [&](int number) {
        order.push_back(number);
        if (order.size() == 1) {
            firstCopy = static_cast<std::uint8_t*>(HJCopy(3));
            if (firstCopy) firstCopy[4] = 5;
        } else if (order.size() == 2) {
            seenBySecond = HostHJ(3).smallestWord;
            firstCopyGone = firstCopy && FindPublishedKey(kCopyHJRecord, firstCopy) == nullptr;
            auto* copy = static_cast<std::uint8_t*>(HJCopy(3));
            if (copy) copy[4] = 7;
        }
    };
    std::uint8_t params[64] = {};
    DispatchModuleCallback(kTargetOlderOnly, kCallbackQueueEvent, params);
    ASSERT_EQ(order.size(), 2u);
    ASSERT_NE(firstCopy, nullptr);
    EXPECT_EQ(seenBySecond, 5) << "the first module's change is in the host before the second runs";
    EXPECT_TRUE(firstCopyGone);
    EXPECT_EQ(HostHJ(3).smallestWord, 7);
    EXPECT_FALSE(HavePublishedCopies());
}

}  // namespace
