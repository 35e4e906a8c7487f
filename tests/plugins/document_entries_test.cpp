// Ruler guides and documents as modules reach them by number.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../model/model_fixture.h"
#include "editing/ruler_guides.h"
#include "files/file_kinds.h"
#include "files/host_function_tables.h"
#include "model/document_slots.h"
#include "model/page_operations.h"
#include "model/tagged_data.h"
#include "plugins/document_entries.h"
#include "model/view_state.h"
#include "shell/document_window.h"
#include "system/display/display.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/document_windows.h"
#include "ui/menu_handle_table.h"
#include "system/menu/menu.h"
#include "plugins/host_state_entries.h"
#include "vennar_plugin.h"
#include "plugins/program_host_functions.h"
#include "../callback_subscriber.h"

namespace {

template <typename F>
F Entry(std::uint32_t number) {
    HostFunctionAddress word = number;
    EXPECT_EQ(ResolveHostFunctions(0, &word, 1), 0) << number;
    return reinterpret_cast<F>(word);
}

class DocumentEntries : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
    }
    void TearDown() override {
        ReleaseModuleGuideLists();
        ModelTest::TearDown();
    }
};

// The positions of a list as laid out: the first group, then the second.
std::vector<Fixed> Positions(Handle list) {
    std::vector<Fixed> out;
    const auto* header = DerefHandleAs<GuideListHeader>(list);
    const auto* guides = reinterpret_cast<const GuideEntry*>(header + 1);
    for (int i = 0; i < header->verticalCount + header->horizontalCount; i++) out.push_back(+guides[i].position);
    return out;
}
std::pair<int, int> Counts(Handle list) {
    const auto* header = DerefHandleAs<GuideListHeader>(list);
    return {header->verticalCount, header->horizontalCount};
}

TEST_F(DocumentEntries, GuidesAreSeenOnePointBeforeWhereTheyAreStored) {
    auto add = Entry<decltype(&AddGuide)>(894);
    auto get = Entry<decltype(&GetGuide)>(892);
    auto count = Entry<decltype(&CountGuidesEntry)>(891);
    const PublishedGuide guide{Pt(72), 9, 0, 0x0007};
    EXPECT_EQ(add(1, 1, &guide, 0), 0u) << "no document";
    ASSERT_GE(NewDocument(false), 0);
    ASSERT_EQ(add(1, 1, &guide, 0), 1u);
    ASSERT_EQ(count(1, 1, 0), 1);
    EXPECT_EQ(count(1, 0, 0), 0);

    // The list holds 73.0; the module sees 72.0.
    PageLocation location{};
    LocatePage(&location, 1, true);
    Handle list = GetGuideList(GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex)), location.pageIndex);
    ASSERT_EQ(GetDocumentGuideList(1, 0), list);
    const auto* stored = reinterpret_cast<const GuideEntry*>(DerefHandleAs<GuideListHeader>(list) + 1);
    EXPECT_EQ(stored[0].position, Pt(73));
    EXPECT_EQ(stored[0].viewWords[0], 9u);
    PublishedGuide read{};
    ASSERT_EQ(get(1, 1, 0, &read, 0), 0u);
    EXPECT_EQ(read.position, Pt(72));
    EXPECT_EQ(read.colorKey, 9u);
    EXPECT_EQ(get(1, 1, 1, &read, 0), 0x5A000410u) << "index past the guides";
    EXPECT_EQ(get(1, 1, 0, nullptr, 0), 0x5A00040Du);
    EXPECT_EQ(get(99, 1, 0, &read, 0), 0x5A000410u) << "no such page";

    const PublishedGuide moved{Pt(100), 3, 0, 1};
    ASSERT_EQ(Entry<decltype(&SetGuide)>(893)(1, 1, 0, &moved, 0), 0u);
    EXPECT_EQ(stored[0].position, Pt(101));
    ASSERT_EQ(Entry<decltype(&DeleteGuide)>(895)(1, 1, 0, 0), 1u);
    EXPECT_EQ(count(1, 1, 0), 0);
    EXPECT_EQ(Entry<decltype(&DeleteGuide)>(895)(1, 1, 0, 0), 0u);
}

// What a module writes into its guide list during a callback is the
// document's as soon as the call ends, before any other guide call.
Handle gHeardList = kNoHandle;
std::uint32_t WritesItsGuideList(void*) {
    gHeardList = Entry<decltype(&GetGuideListEntry)>(897)(1, 0);
    if (gHeardList != kNoHandle) reinterpret_cast<GuideEntry*>(DerefHandleAs<GuideListHeader>(gHeardList) + 1)[0].position = Pt(41);
    return 0;
}
TEST_F(DocumentEntries, AModulesGuideListWritesReachTheDocumentWhenItsCallEnds) {
    ASSERT_GE(NewDocument(false), 0);
    const PublishedGuide across{Pt(50), 0, 0, 0};
    ASSERT_EQ(Entry<decltype(&AddGuide)>(894)(1, 0, &across, 0), 1u);
    const Handle document = GetDocumentGuideList(1, 0);
    ASSERT_NE(document, kNoHandle);
    test_callbacks::StartHost();
    ASSERT_EQ(test_callbacks::Subscribe(kCallbackQueueEvent, &WritesItsGuideList), 0u);
    DispatchModuleCallback(kTargetEveryone, kCallbackQueueEvent, nullptr);
    ASSERT_NE(gHeardList, kNoHandle);
    EXPECT_EQ(Positions(document), (std::vector<Fixed>{Pt(41)})) << "no guide call since";
    ReleaseModuleGuideLists();
    test_callbacks::StopHost();
}

TEST_F(DocumentEntries, ModulesSeeHorizontalGuidesFirstAndAreTakenBackInThatOrder) {
    ASSERT_GE(NewDocument(false), 0);
    auto add = Entry<decltype(&AddGuide)>(894);
    const PublishedGuide across{Pt(50), 0, 0, 0}, down{Pt(100), 0, 0, 0};
    ASSERT_EQ(add(1, 0, &across, 0), 1u);
    ASSERT_EQ(add(1, 1, &down, 0), 1u);
    const Handle document = GetDocumentGuideList(1, 0);
    ASSERT_NE(document, kNoHandle);
    ASSERT_EQ(Counts(document), std::make_pair(1, 1));
    const std::vector<Fixed> documentOrder{Pt(101), Pt(51)};
    ASSERT_EQ(Positions(document), documentOrder) << "the document keeps its vertical guides first";

    // A copy: the horizontal count and guides first.
    const Handle copy = AllocateEmptyHandle();
    ASSERT_EQ(Entry<decltype(&CopyGuideList)>(890)(1, 0, copy), 0);
    EXPECT_EQ(Positions(copy), (std::vector<Fixed>{Pt(51), Pt(101)}));
    FreeHandle(copy);

    // The list handle: the same order, the document's own list unchanged.
    const PublishedGuide second{Pt(60), 0, 0, 0};
    ASSERT_EQ(add(1, 0, &second, 0), 1u);
    const Handle list = Entry<decltype(&GetGuideListEntry)>(897)(1, 0);
    ASSERT_NE(list, kNoHandle);
    EXPECT_NE(list, document);
    ASSERT_EQ(Counts(list), std::make_pair(2, 1)) << "the horizontal count first";
    const std::vector<Fixed> moduleOrder = Positions(list);
    EXPECT_EQ(moduleOrder.back(), Pt(101)) << "the vertical guide last";
    const std::vector<Fixed> held = Positions(document);
    EXPECT_EQ(std::vector<Fixed>(moduleOrder.begin(), moduleOrder.end() - 1), std::vector<Fixed>(held.begin() + 1, held.end()))
        << "the horizontal guides first, in the document's order";
    EXPECT_EQ(Entry<decltype(&GetGuideListEntry)>(897)(1, 0), list) << "one handle for the place";
    EXPECT_EQ(Positions(document).front(), Pt(101));

    // An unchanged handle never undoes what changed the document since.
    const PublishedGuide later{Pt(200), 0, 0, 0};
    ASSERT_EQ(add(1, 1, &later, 0), 1u);
    EXPECT_EQ(Entry<decltype(&CountGuidesEntry)>(891)(1, 1, 0), 2);

    // What the module writes goes back in its order at its next guide call.
    const Handle mine = Entry<decltype(&GetGuideListEntry)>(897)(1, 0);
    ASSERT_EQ(mine, list);
    reinterpret_cast<GuideEntry*>(DerefHandleAs<GuideListHeader>(mine) + 1)[0].position = Pt(81);
    PublishedGuide read{};
    ASSERT_EQ(Entry<decltype(&GetGuide)>(892)(1, 0, 0, &read, 0), 0u);
    EXPECT_EQ(read.position, Pt(80)) << "the first horizontal guide";
    EXPECT_EQ(Entry<decltype(&CountGuidesEntry)>(891)(1, 0, 0), 2);
    EXPECT_EQ(Counts(document), std::make_pair(2, 2));
    EXPECT_EQ(Positions(document).front(), Pt(101)) << "still vertical first";

    // Counts that pass the handle change nothing.
    const std::vector<Fixed> before = Positions(document);
    DerefHandleAs<GuideListHeader>(mine)->verticalCount = 40;
    EXPECT_EQ(Entry<decltype(&CountGuidesEntry)>(891)(1, 1, 0), 2);
    EXPECT_EQ(Positions(document), before);
}

// A module's writes into the list handle belong to the list it was made
// from, wherever that list's page is now and whichever document is current;
// the handle goes with its list.
TEST_F(DocumentEntries, AModuleListFollowsItsOwnListAndGoesWithIt) {
    auto add = Entry<decltype(&AddGuide)>(894);
    auto list = Entry<decltype(&GetGuideListEntry)>(897);
    auto count = Entry<decltype(&CountGuidesEntry)>(891);
    auto get = Entry<decltype(&GetGuide)>(892);
    const PublishedGuide guide{Pt(50), 0, 0, 0};
    auto write = [](Handle handle, Fixed position) {
        auto* header = DerefHandleAs<GuideListHeader>(handle);
        if (header == nullptr) return false;
        reinterpret_cast<GuideEntry*>(header + 1)[0].position = position;
        return true;
    };
    auto first = [&](std::int32_t page) {
        PublishedGuide read{};
        EXPECT_EQ(get(page, 0, 0, &read, 0), 0u) << page;
        return read.position;
    };

    const std::int16_t a = NewDocument(false);
    ASSERT_GE(a, 0);
    ASSERT_EQ(add(1, 0, &guide, 0), 1u);
    const Handle fromA = list(1, 0);
    ASSERT_NE(fromA, kNoHandle);
    ASSERT_TRUE(write(fromA, Pt(71)));
    // Another document current before the module's next guide call.
    const std::int16_t b = NewDocument(false);
    ASSERT_GE(b, 0);
    ASSERT_EQ(CurrentDocumentSlot, b);
    EXPECT_EQ(count(1, 0, 0), 0);
    SetCurrentDocument(a);
    EXPECT_EQ(first(1), Pt(70)) << "the write reached its own document";
    EXPECT_EQ(list(1, 0), fromA);

    // Pages inserted before it: the list is page 3's now.
    ASSERT_TRUE(InsertPages(0, 2, kInsertBefore, nullptr));
    ASSERT_TRUE(write(fromA, Pt(91))) << "the handle is still the module's";
    EXPECT_EQ(count(1, 0, 0), 0);
    EXPECT_EQ(first(3), Pt(90));
    EXPECT_EQ(list(3, 0), fromA);

    // Its page deleted: the handle is freed at the next guide call.
    ASSERT_TRUE(DeletePages(3, 3, 0));
    EXPECT_EQ(count(1, 0, 0), 0);
    EXPECT_EQ(GetHandleSize(fromA), 0);

    // Its document closed: the same.
    ASSERT_EQ(add(1, 0, &guide, 0), 1u);
    const Handle again = list(1, 0);
    ASSERT_NE(again, kNoHandle);
    DisposeDocument(GetDocumentRecord(a));
    SetCurrentDocument(b);
    EXPECT_EQ(count(1, 0, 0), 0);
    EXPECT_EQ(GetHandleSize(again), 0);
}

TEST_F(DocumentEntries, RedrawingInvalidatesTheContentRectangleOnly) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    const std::int16_t slot = NewDocument(false);
    ASSERT_GE(slot, 0);
    sys::WindowClass documentClass;
    documentClass.name = kDocumentWindowClass;
    documentClass.procedure = sys::DefaultWindowProcedure;
    sys::RegisterWindowClass(documentClass);
    const sys::WindowHandle window = sys::CreateWindowWithClass(
        0, kDocumentWindowClass, "Doc", sys::kStylePopup | sys::kStyleVisible, 0, 0, 300, 240, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    const sys::WindowHandle previous = GetDocumentWindowHandle(slot);
    SetDocumentWindowHandle(slot, window);
    const sys::Rect client = sys::GetClientRect(window);
    sys::ValidateWindowRect(window, nullptr);

    Entry<decltype(&RedrawDocument)>(1133)();
    sys::Rect updated{0, 0, 0, 0};
    for (const sys::Rect& r : sys::GetUpdateRects(window)) updated = sys::UnionRects(updated, r);
    const int ruler = AreRulersShown() ? GetRulerWidth() : 0;
    EXPECT_EQ(updated.right, client.right - sys::GetSystemMetric(sys::kMetricVScrollWidth)) << "not the scroll bar";
    EXPECT_EQ(updated.bottom, client.bottom - sys::GetSystemMetric(sys::kMetricHScrollHeight));
    EXPECT_EQ(updated.left, ruler) << "not the vertical ruler";
    EXPECT_EQ(updated.top, GetDocumentViewState(CurrentDocument).topInset + ruler);
    EXPECT_LT(updated.right - updated.left, client.right) << "less than the whole window";

    SetDocumentWindowHandle(slot, previous);
    CloseDocumentPort(slot);
    sys::DestroyWindow(window);
}

TEST_F(DocumentEntries, OpenDocumentsAreCountedAndFoundBySlot) {
    EXPECT_EQ(Entry<decltype(&CountOpenDocuments)>(553)(), 0);
    EXPECT_EQ(Entry<decltype(&GetMaxDocuments)>(554)(), 25);
    EXPECT_EQ(Entry<decltype(&GetOpenDocumentSlot)>(824)(0), -1);
    const std::int16_t slot = NewDocument(false);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(Entry<decltype(&CountOpenDocuments)>(553)(), 1);
    EXPECT_EQ(Entry<decltype(&GetOpenDocumentSlot)>(824)(0), slot);
    EXPECT_EQ(Entry<decltype(&GetOpenDocumentSlot)>(824)(1), -1);
    CurrentDocument->changeFlags = kChangedPrompt;
    Entry<decltype(&ClearDocumentChanged)>(823)();
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
}

TEST_F(DocumentEntries, ModuleFileTypesJoinTheKindsUntilTheTableIsFull) {
    ResetFileKinds();
    auto add = Entry<decltype(&RegisterFileType)>(550);
    // A name ending in 0xC9 gets an entry of its own in the module file menu.
    const sys::MenuHandle menu = sys::NewPopupMenu();
    const sys::MenuHandle held = GetMenuSlotTable()[kMenuSlotNew];
    GetMenuSlotTable()[kMenuSlotNew] = menu;
    const std::int32_t command = add(0x54584554, 0x4E464854, "Module Text\xC9");
    EXPECT_GE(command, 23000);
    ASSERT_EQ(sys::GetMenuItemCount(menu), 1);
    EXPECT_EQ(sys::GetMenuItemId(menu, 0), command);
    EXPECT_EQ(sys::GetMenuString(menu, 0, sys::kMenuByPosition), "Module Text...");
    EXPECT_EQ(add(0x54584555, 1, "Plain"), -1) << "no entry without the mark";
    EXPECT_EQ(sys::GetMenuItemCount(menu), 1);
    GetMenuSlotTable()[kMenuSlotNew] = 0;
    EXPECT_EQ(add(0x54584556, 1, "No Menu\xC9"), 0) << "the entry could not be added";
    GetMenuSlotTable()[kMenuSlotNew] = held;
    sys::DestroyMenu(menu);
    ASSERT_EQ(CountFileKinds(), kFixedFileKinds + 3) << "each type registered";
    EXPECT_EQ(GetFileKind(kFixedFileKinds)->name, "Module Text");
    EXPECT_EQ(GetFileKind(kFixedFileKinds)->value, 0x4E464854u);
    EXPECT_EQ(FindFileKind(0x54584554), kFixedFileKinds);
    for (int i = CountFileKinds(); i < kMaxFileKinds; i++) EXPECT_EQ(add(0x41000000u + i, 1, "Kind"), -1);
    EXPECT_EQ(add(0x42000000u, 1, "Eleventh"), 0);
    EXPECT_EQ(CountFileKinds(), kMaxFileKinds);

    // The count: read through a pointer; set only back to the five or as it is.
    std::uint16_t count = 0;
    EXPECT_EQ(Entry<decltype(&GetFileTypeCount)>(516)(nullptr), kPluginNullResult);
    ASSERT_EQ(Entry<decltype(&GetFileTypeCount)>(516)(&count), 0u);
    EXPECT_EQ(count, kMaxFileKinds);
    auto set = Entry<decltype(&SetFileTypeCount)>(517);
    EXPECT_EQ(set(kMaxFileKinds + 3), kPluginValueOutOfRange) << "entries that were never filled";
    EXPECT_EQ(set(7), kPluginValueOutOfRange);
    EXPECT_EQ(CountFileKinds(), kMaxFileKinds);
    EXPECT_EQ(set(kMaxFileKinds), 0u);
    ASSERT_EQ(set(kFixedFileKinds), 0u);
    EXPECT_EQ(CountFileKinds(), kFixedFileKinds);
    EXPECT_EQ(FindFileKind(0x54584554), -1) << "the modules' types went";
    ResetFileKinds();
}

}  // namespace

namespace {

TEST_F(DocumentEntries, PagePointsAndNumbersOfASpread) {
    ASSERT_GE(NewDocument(true), 0);
    ASSERT_TRUE(InsertPages(1, 3, 0, nullptr));
    ASSERT_GE(CountViewSpreads(), 2);
    const SpreadRecord* first = GetSpreadByIndex(1);
    ASSERT_NE(first, nullptr);
    PageLocation location{};
    LocatePage(&location, 1, true);
    const FixedRect page = GetPageEntry(GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex)),
                                        location.pageIndex)->rect;
    Fixed h = Pt(10), v = Pt(20);
    Entry<decltype(&PagePointToSpread)>(1701)(&location, &h, &v);
    EXPECT_EQ(h, page.left + Pt(10));
    EXPECT_EQ(v, page.top + Pt(20));
    FixedRect r{Pt(1), Pt(2), Pt(3), Pt(4)};
    Entry<decltype(&PageRectToSpread)>(1702)(&location, &r);
    EXPECT_EQ(r.top, page.top + Pt(1));
    EXPECT_EQ(r.left, page.left + Pt(2));
    EXPECT_EQ(r.bottom, page.top + Pt(3));
    EXPECT_EQ(r.right, page.left + Pt(4));

    // And back: the top-left corner in page coordinates, the size kept.
    FixedRect onPage{page.top + Pt(5), page.left + Pt(10), page.top + Pt(25), page.left + Pt(40)};
    Entry<decltype(&SpreadRectToPage)>(1703)(&onPage);
    EXPECT_EQ(onPage.top, Pt(5));
    EXPECT_EQ(onPage.left, Pt(10));
    EXPECT_EQ(onPage.bottom, Pt(25));
    EXPECT_EQ(onPage.right, Pt(40));

    // Every spread's numbers continue from the one before.
    std::int16_t expected = 1;
    for (std::int16_t s = 1; s <= CountViewSpreads(); s++) {
        const Handle numbers = Entry<decltype(&GetSpreadPageNumbers)>(1704)(s);
        ASSERT_NE(numbers, kNoHandle) << s;
        const std::int32_t n = GetHandleSize(numbers) / 2;
        EXPECT_EQ(n, CountSpreadPages(GetSpreadByIndex(s)));
        for (std::int32_t i = 0; i < n; i++) EXPECT_EQ(DerefHandleAs<std::int16_t>(numbers)[i], expected++) << s;
        FreeHandle(numbers);
    }
    EXPECT_EQ(Entry<decltype(&GetSpreadPageNumbers)>(1704)(CountViewSpreads() + 1), kNoHandle);
    EXPECT_EQ(Entry<decltype(&GetSpreadPageNumbers)>(1704)(0), kNoHandle);
    EXPECT_EQ(Entry<decltype(&CountMasterSpreads)>(1014)(), CurrentDocument->settings.masterSpreadCount);
    auto show = Entry<decltype(&ShowMasterPage)>(1012);
    const std::int32_t masters = CurrentDocument->settings.masterSpreadCount - 2;
    EXPECT_EQ(show(masters + 1), 0u) << "a master the document does not have";
    EXPECT_EQ(show(-1), 0u);
    EXPECT_EQ(show(0), 1u) << "the document pages";
}

TEST_F(DocumentEntries, LibrariesByTheirSlot) {
    const std::int16_t library = NewDocument(false);
    ASSERT_GE(library, 0);
    const std::int16_t other = NewDocument(false);
    ASSERT_GE(other, 0);
    EXPECT_EQ(Entry<decltype(&IsLibraryOpen)>(1003)(library), 0u) << "a document, not a library";
    MarkLibrarySlot(library, 0x1234);
    EXPECT_EQ(Entry<decltype(&IsLibraryOpen)>(1003)(library), 1u);
    EXPECT_EQ(Entry<decltype(&IsLibraryOpen)>(1003)(-1), 0u);
    ASSERT_EQ(CurrentDocumentSlot, other);
    EXPECT_EQ(Entry<decltype(&CountLibraryEntriesOf)>(999)(library), 1);
    EXPECT_EQ(CurrentDocumentSlot, other) << "the current document is put back";
    ASSERT_EQ(Entry<decltype(&SetLibraryEntryLabel)>(1001)(library, 1, "Rules"), 1u);
    EXPECT_EQ(Entry<decltype(&SetLibraryEntryLabel)>(1001)(library, 2, "None"), 0u) << "no second entry";
    char label[256] = {};
    ASSERT_EQ(Entry<decltype(&GetLibraryEntryLabel)>(1000)(library, 1, label), 1u);
    EXPECT_STREQ(label, "Rules");
    EXPECT_EQ(Entry<decltype(&GetLibraryEntryLabel)>(1000)(other, 1, label), 0u) << "not a library";
    EXPECT_EQ(CurrentDocumentSlot, other);
    MarkLibrarySlot(library, 0);
}

}  // namespace

namespace {

TEST_F(DocumentEntries, SectionsAreCheckedBeforeAnythingChanges) {
    auto set = Entry<decltype(&SetSection)>(1699);
    EXPECT_EQ(set(1, 1, 1, ""), 0u) << "no document";
    ASSERT_GE(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
    struct Case {
        std::int32_t page, start, format;
        const char* prefix;
        std::uint32_t result;
        const char* why;
    };
    for (const Case c : {Case{1, 10000, 1, "", 0, "start past 9999"}, Case{1, 1, 6, "", 0, "format past 5"},
                         Case{1, 1, 1, "ABCDE", 0, "five-character prefix"}, Case{1, 5, 0, "", 0, "start without format"},
                         Case{0, 1, 1, "", 0, "page 0"}, Case{3, 1, 1, "", 0, "past the last page"},
                         Case{1, 0, 0, "", 1, "start 0 with format 0"}}) {
        EXPECT_EQ(set(c.page, c.start, c.format, c.prefix), c.result) << c.why;
    }
    ASSERT_EQ(set(2, 7, 1, "AB"), 1u);
    const PageEntry* second = FindPageEntry(2, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->sectionNumber, 7);
    EXPECT_EQ(second->numberFormat, 1);
    EXPECT_EQ(std::memcmp(second->sectionPrefix, "AB\0\0", 4), 0);

    // A book setting a section where the user set one: the page keeps the
    // user's, the book's numbering is still kept on the document.
    ASSERT_EQ(set(2, -20, 2, "CH"), 1u);
    EXPECT_EQ(second->sectionNumber, 7);
    std::uint8_t numbering[8] = {};
    ASSERT_EQ(ReadTaggedData(0, kTaggedDocument, MakeTag("VZSS"), numbering, sizeof numbering), 8);
    EXPECT_EQ(numbering[4] | numbering[5] << 8, 20);
    EXPECT_EQ(numbering[6], 2);
}

}  // namespace

namespace {

// Sections and page numbers are the document pages' also while the masters
// are shown; a start whose magnitude has no 32-bit value is refused.
TEST_F(DocumentEntries, SectionsAndPageNumbersAreTheDocumentPagesInMasterView) {
    ASSERT_GE(NewDocument(true), 0);
    ASSERT_TRUE(InsertPages(1, 200, 0, nullptr));
    ASSERT_EQ(GetLastPageNumber(), 201);
    // The spread of page 200 shows 200 and 201.
    PageLocation location{};
    LocatePage(&location, 200, true);
    ASSERT_EQ(location.pageIndex, 0);
    const auto spread = static_cast<std::int32_t>(location.spreadIndex);
    auto numbers = Entry<decltype(&GetSpreadPageNumbers)>(1704);
    const Handle shown = numbers(spread);
    ASSERT_NE(shown, kNoHandle);
    ASSERT_EQ(GetHandleSize(shown), 4);
    EXPECT_EQ(DerefHandleAs<std::int16_t>(shown)[0], 200);
    EXPECT_EQ(DerefHandleAs<std::int16_t>(shown)[1], 201);

    // A page's guides are that page's, whatever the view shows.
    const PublishedGuide guide{Pt(72), 0, 0, 0};
    ASSERT_EQ(Entry<decltype(&AddGuide)>(894)(201, 1, &guide, 0), 1u);
    CurrentDocument->masterView = 1;
    EXPECT_EQ(Entry<decltype(&CountGuidesEntry)>(891)(201, 1, 0), 1);
    EXPECT_EQ(Entry<decltype(&CountGuidesEntry)>(891)(200, 1, 0), 0);
    PublishedGuide read{};
    ASSERT_EQ(Entry<decltype(&GetGuide)>(892)(201, 1, 0, &read, 0), 0u);
    EXPECT_EQ(read.position, Pt(72));
    EXPECT_EQ(Entry<decltype(&AddGuide)>(894)(201, 1, &guide, 0), 1u) << "held there already";
    const PublishedGuide unseen{Pt(90), 0, 0, 0};
    EXPECT_EQ(Entry<decltype(&AddGuide)>(894)(201, 1, &unseen, 0), 0u) << "a page the view does not show";
    EXPECT_EQ(Entry<decltype(&CountGuidesEntry)>(891)(201, 1, 0), 1);
    const Handle inMasters = numbers(spread);
    ASSERT_NE(inMasters, kNoHandle) << "the document spreads are read";
    EXPECT_EQ(GetHandleSize(inMasters), 4);
    if (GetHandleSize(inMasters) == 4) EXPECT_EQ(std::memcmp(DerefHandle(inMasters), DerefHandle(shown), 4), 0);
    if (inMasters != kNoHandle) FreeHandle(inMasters);
    FreeHandle(shown);

    auto set = Entry<decltype(&SetSection)>(1699);
    // The page 1 of the view is a master page now.
    const PageEntry* viewed = FindPageEntry(1, false);
    const std::uint16_t viewedStart = viewed ? viewed->sectionNumber : 0;
    ASSERT_EQ(set(1, 40, 1, "M"), 1u);
    if (viewed) EXPECT_EQ(viewed->sectionNumber, viewedStart) << "no master page takes the section";
    CurrentDocument->masterView = 0;
    const PageEntry* first = FindPageEntry(1, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->sectionNumber, 40);

    PageEntry before;
    std::memcpy(&before, FindPageEntry(2, true), sizeof before);
    EXPECT_EQ(set(2, INT32_MIN, 1, ""), 0u);
    EXPECT_EQ(std::memcmp(&before, FindPageEntry(2, true), sizeof before), 0) << "the page unchanged";
}

}  // namespace
