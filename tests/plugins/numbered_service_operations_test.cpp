// Service entries over the program's own operations, called through the
// addresses their numbers resolve to.
#include <gtest/gtest.h>

#include "host_function_lookup.h"
#include "../model/model_fixture.h"

#include "editing/space_align.h"
#include "files/host_function_tables.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "model/tagged_data.h"
#include "pictures/picture_box.h"
#include "platform/measurement.h"
#include "plugins/numbered_service_operations.h"
#include "plugins/preference_field_entries.h"
#include "plugins/program_host_functions.h"
#include "plugins/service_entries.h"
#include "system/menu/menu.h"
#include "ui/menu_handle_table.h"

namespace {

class NumberedServiceOperations : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
        ResetModuleIdentifierCounters();
    }
};

TEST_F(NumberedServiceOperations, ModuleMenuEntriesTakeTheNextCommandIdentifier) {
    using Append = decltype(AppendModuleMenuEntry);
    using Insert = decltype(InsertModuleMenuEntry);
    const sys::MenuHandle menu = sys::NewPopupMenu();
    ASSERT_NE(menu, 0u);
    EXPECT_EQ(As<Append>(1063)(menu, nullptr), 0);
    EXPECT_EQ(As<Append>(1063)(menu + 1000, "Nowhere"), 0) << "no menu";
    const std::int32_t first = As<Append>(1063)(menu, "First");
    EXPECT_EQ(first, 23000) << "no identifier was taken by the refusals";
    const std::int32_t second = As<Insert>(1064)(menu, "Second", 1);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(sys::GetMenuItemId(menu, 0), second) << "inserted before the first entry";
    EXPECT_EQ(sys::GetMenuItemId(menu, 1), first);
    EXPECT_EQ(As<Insert>(1064)(menu, "Last", 99), first + 2);
    EXPECT_EQ(sys::GetMenuItemId(menu, 2), first + 2) << "a position past the end appends";
    EXPECT_EQ(CountModuleUtilitiesEntries(), 0) << "not the Utilities menu";

    using Which = decltype(GetModuleMenu);
    for (const std::int32_t which : {0, 3, -1}) EXPECT_EQ(As<Which>(1065)(which), 0u) << which;
    SetMenuSlot(menu, -1, kMenuSlotUtilities);
    As<Insert>(1064)(menu, "Counted", 1);
    As<Append>(1063)(menu, "Appended");
    EXPECT_EQ(CountModuleUtilitiesEntries(), 1) << "only insertions count as the menu's module entries";
    SetMenuSlot(0, -1, kMenuSlotUtilities);
    sys::DestroyMenu(menu);
}

TEST_F(NumberedServiceOperations, SpaceAlignSettingsRoundTripAndBadValuesAreRefused) {
    using Get = decltype(GetSpaceAlignSettings);
    using Set = decltype(SetSpaceAlignSettings);
    const SpaceAlignSettings saved = KeptSpaceAlignSettings();
    EXPECT_EQ(As<Get>(870)(nullptr), kHostErrorNullResult);
    EXPECT_EQ(As<Set>(871)(nullptr), kHostErrorNullResult);
    PublishedSpaceAlign record{};
    ASSERT_EQ(As<Get>(870)(&record), 0u);
    EXPECT_EQ(record.side[0].unit, kUnitDocumentHorizontal);
    EXPECT_EQ(record.side[1].unit, kUnitDocumentVertical);

    record.side[0] = {1, 4, kSpaceBetweenCentres, kUnitPercent, 65536 / 2};
    record.side[1] = {1, 10, kSpaceBetweenItems, kUnitDocumentVertical, 12 * 65536};
    ASSERT_EQ(As<Set>(871)(&record), 0u);
    EXPECT_TRUE(KeptSpaceAlignSettings().side[0].enabled);
    EXPECT_EQ(KeptSpaceAlignSettings().side[0].between, kSpaceBetweenCentres);
    EXPECT_EQ(KeptSpaceAlignSettings().side[1].space, 12 * 65536);
    PublishedSpaceAlign back{};
    ASSERT_EQ(As<Get>(870)(&back), 0u);
    EXPECT_EQ(std::memcmp(&back, &record, sizeof back), 0);

    struct Case {
        const char* what;
        PublishedSpaceAlign::Side side;
        int index;
    };
    const Case bad[] = {
        {"a vertical mode across", {1, 9, 0, kUnitDocumentHorizontal, 0}, 0},
        {"no such basis", {1, 5, 4, kUnitDocumentHorizontal, 0}, 0},
        {"a percentage in points", {1, 4, 0, kUnitDocumentHorizontal, 0}, 0},
        {"a measure in per cent", {1, 10, 0, kUnitPercent, 0}, 1},
        {"a negative space", {1, 10, 0, kUnitDocumentVertical, -65536}, 1},
        {"a space past 720 pt", {1, 11, 0, kUnitDocumentVertical, 721 * 65536}, 1},
    };
    for (const Case& c : bad) {
        PublishedSpaceAlign wrong = record;
        wrong.side[c.index] = c.side;
        EXPECT_EQ(As<Set>(871)(&wrong), kHostErrorOutOfRange) << c.what;
        EXPECT_EQ(KeptSpaceAlignSettings().side[1].space, 12 * 65536) << c.what << ": nothing changed";
        EXPECT_EQ(KeptSpaceAlignSettings().side[0].mode, 4) << c.what;
    }
    KeptSpaceAlignSettings() = saved;
}

TEST_F(NumberedServiceOperations, PictureLockMarkOnPictureBoxesOnly) {
    using Mark = decltype(SetPictureLinkMark);
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    const FixedRect rect{page.top + Pt(10), page.left + Pt(10), page.top + Pt(90), page.left + Pt(90)};
    ItemRecord* picture = AddBox(spread, kItemPictureBox, rect);
    ItemRecord* plain = AddBox(spread, kItemPlain, rect);
    EXPECT_EQ(As<Mark>(1185)(plain, 1), 0);
    SetCurrentItem(nullptr);
    EXPECT_EQ(As<Mark>(1185)(nullptr, 1), 0) << "no current item";
    alignas(8) std::uint8_t bogus[512] = {};
    EXPECT_EQ(As<Mark>(1185)(reinterpret_cast<ItemRecord*>(bogus), 1), 0) << "no live item";

    EXPECT_FALSE(IsPictureLocked(picture));
    EXPECT_EQ(As<Mark>(1185)(picture, 5), 5);
    EXPECT_TRUE(IsPictureLocked(picture));
    EXPECT_EQ(As<Mark>(1185)(picture, 1), 1) << "marking again keeps the one entry";
    Handle data = GetTaggedData(TaggedItem(picture), kTaggedContent, MakeTag("ZPLK"));
    ASSERT_NE(data, kNoHandle);
    EXPECT_EQ(GetHandleSize(data), 2);
    FreeHandle(data);
    SetCurrentItem(picture);
    EXPECT_EQ(As<Mark>(1185)(nullptr, 0), 0);
    EXPECT_FALSE(IsPictureLocked(picture));
}

TEST_F(NumberedServiceOperations, PageCountsOfTheDocument) {
    using Count = std::int32_t();
    EXPECT_EQ(As<Count>(1134)(), 0) << "no document";
    EXPECT_EQ(As<Count>(1700)(), 0);
    ASSERT_GE(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 3, 0, nullptr));
    EXPECT_EQ(As<Count>(1134)(), 4);
    EXPECT_EQ(As<Count>(1700)(), 4) << "one page a spread";
    EXPECT_EQ(CountPendingDocumentPages(), 0);
}

}  // namespace

#include "model/item_caches.h"

namespace {

TEST_F(NumberedServiceOperations, TheInverseTextTransformIsPublishedWithAWideKind) {
    using Get = decltype(GetPublishedTextContentInverseTransform);
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    const FixedRect rect{page.top + Pt(20), page.left + Pt(30), page.top + Pt(80), page.left + Pt(200)};
    TextBoxRecord* box = AddStoryBox(spread, rect);
    ItemRecord* plain = AddBox(spread, kItemPlain, rect);
    box->angle = Pt(30);
    box->cacheFlags = 0;
    EXPECT_EQ(As<Get>(804)(plain), nullptr);
    EXPECT_EQ(As<Get>(804)(nullptr), nullptr);
    const PublishedTransform* published = As<Get>(804)(box);
    ASSERT_NE(published, nullptr);
    const TransformRecord inverse = *GetTextContentInverseTransform(box);
    EXPECT_EQ(+published->kind, +inverse.kind);
    const Fixed want[6] = {inverse.a, inverse.b, inverse.c, inverse.d, inverse.tx, inverse.ty};
    const std::int32_t got[6] = {published->a, published->b, published->c, published->d, published->tx, published->ty};
    for (int i = 0; i < 6; i++) EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_NE(+inverse.b, 0) << "a turned box turns its text back";
}

}  // namespace

#include "geometry/paths/path_record.h"

namespace {

TEST_F(NumberedServiceOperations, SpreadPointsMoveToTheirPageAndPathsAreChecked) {
    using ToPage = decltype(SpreadPointToPage);
    Fixed h = Pt(5), v = Pt(6);
    As<ToPage>(1697)(&h, &v);
    EXPECT_EQ(h, Pt(5)) << "no document";
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    h = page.left + Pt(10);
    v = page.top + Pt(20);
    As<ToPage>(1697)(&h, &v);
    EXPECT_EQ(h, Pt(10));
    EXPECT_EQ(v, Pt(20));
    As<ToPage>(1697)(nullptr, &v);

    using Valid = decltype(IsPathValid);
    Handle path = NewRectPath({Pt(0), Pt(0), Pt(10), Pt(10)});
    EXPECT_EQ(As<Valid>(1616)(path), 1);
    EXPECT_EQ(As<Valid>(1616)(kNoHandle), 0);
    ResizeHandle(path, 10);  // the sub-path no longer fits
    EXPECT_EQ(As<Valid>(1616)(path), 0);
    FreeHandle(path);
}

}  // namespace

#include "platform/file_manager.h"
#include "shell/document_window.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

TEST_F(NumberedServiceOperations, TitleProgramFolderAndModuleFolders) {
    using Title = decltype(GetDocumentTitle);
    EXPECT_STREQ(As<Title>(494)(), "") << "no document";
    ASSERT_GE(NewDocument(false), 0);
    EXPECT_EQ(std::string(As<Title>(494)()), GetDocumentWindowTitle(CurrentDocumentSlot));

    using Folder = decltype(GetProgramFolderReference);
    EXPECT_EQ(As<Folder>(530)(nullptr), kHostErrorNullResult);
    std::uint32_t folder = 0;
    ASSERT_EQ(As<Folder>(530)(&folder), 0u);
    std::string path;
    ASSERT_TRUE(GetNodePath(static_cast<std::int16_t>(folder), path));
    EXPECT_EQ(path, sys::GetProgramFolder());

    using Names = decltype(GetModuleFolderNamesEntry);
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    char enabled[256] = "x", disabled[256] = "x";
    As<Names>(2551)(enabled, nullptr);
    As<Names>(2551)(nullptr, disabled);
    EXPECT_EQ(std::string(enabled), GetIndexedString(516, 5));
    EXPECT_EQ(std::string(disabled), GetIndexedString(516, 6));
    EXPECT_FALSE(std::string(enabled).empty());
}

}  // namespace

#include "geometry/tool_state.h"
#include "shell/tool_defaults.h"

namespace {

TEST_F(NumberedServiceOperations, ToolDefaultsTravelWithTheirHeaderExceptTheZoomTools) {
    using Copy = decltype(GetToolDefaultsCopy);
    using Copy2 = decltype(GetToolDefaultsCopy2);
    using Save = decltype(SaveToolDefaultsEntry);
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    ASSERT_GE(NewDocument(false), 0);
    EXPECT_EQ(As<Copy>(1440)(nullptr, kToolRectangleTextBox, 2), kHostErrorNullResult);
    EXPECT_EQ(As<Copy2>(1441)(nullptr, kToolRectangleTextBox), kHostErrorNullResult);

    void* box = nullptr;
    ASSERT_EQ(As<Copy>(1440)(&box, kToolRectangleTextBox, 2), 0u);
    ASSERT_NE(box, nullptr) << "the program's own defaults have the text box tool";
    std::uint32_t word = 0;
    std::memcpy(&word, box, 4);
    EXPECT_EQ(word, 40u);
    EXPECT_EQ(GetPointerSize(box), 4 + kItemRecordSize[kItemTextBox]);
    EXPECT_EQ(static_cast<const std::uint8_t*>(box)[4 + offsetof(ItemRecord, kind)], kItemTextBox);

    void* zoom = nullptr;
    ASSERT_EQ(As<Copy>(1440)(&zoom, kToolZoom, 2), 0u);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(GetPointerSize(zoom), static_cast<std::int32_t>(sizeof(ZoomToolRecord))) << "no header";
    ZoomToolRecord record;
    std::memcpy(&record, zoom, sizeof record);
    record.increment += kFixedOne;
    std::memcpy(zoom, &record, sizeof record);
    ASSERT_EQ(As<Save>(1442)(zoom, kToolZoom, 1), 0);
    void* current = nullptr;
    ASSERT_EQ(As<Copy2>(1441)(&current, kToolZoom), 0u);
    ASSERT_NE(current, nullptr);
    ZoomToolRecord stored;
    std::memcpy(&stored, current, sizeof stored);
    EXPECT_EQ(stored.increment, record.increment) << "stored at the document's level";
    FreePointer(current);

    // Blocks the host did not give out, or too small for the record, are refused and kept.
    std::uint8_t own[600] = {};
    EXPECT_EQ(As<Save>(1442)(own, kToolRectangleTextBox, 1), -50);
    void* small = AllocatePointer(4 + 10);
    EXPECT_EQ(As<Save>(1442)(small, kToolRectangleTextBox, 1), -50);
    EXPECT_TRUE(IsLivePointer(small));
    FreePointer(small);
    ASSERT_EQ(As<Save>(1442)(box, kToolRectangleTextBox, 1), 0);
    EXPECT_FALSE(IsLivePointer(box)) << "freed as asked";
}

}  // namespace

#include "vennar_plugin.h"

namespace {

// A record that is no module of the table gets no About: neither a module's
// callback nor the dialog (which would wait for the user).
TEST_F(NumberedServiceOperations, AboutOnlyForModulesOfTheTable) {
    using About = decltype(ShowModuleAboutEntry);
    ModuleRecord stranger{};
    As<About>(2547)(&stranger);
    As<About>(2547)(nullptr);
    SUCCEED();
}

}  // namespace

#include "plugins/module_status.h"
#include "ui/framework_errors.h"

namespace {

// 2550 adds a row to the About dialog that is open (a module does it while
// it hears callback 125); with no dialog open it answers "no window".
TEST_F(NumberedServiceOperations, AboutRowsOnlyWhileTheAboutDialogIsOpen) {
    using Row = decltype(AddAboutRow);
    EXPECT_EQ(As<Row>(2550)("Serial", kNoHandle, 1, "A-1", kNoHandle), kFrameworkNoWindow);
    EXPECT_EQ(As<Row>(2550)(nullptr, kNoHandle, 0, nullptr, kNoHandle), kFrameworkNoWindow);
}

}  // namespace
