// Named operations whose published form differs from the program's,
// called through the addresses their numbers resolve to.
#include <gtest/gtest.h>

#include "editing/window_drop.h"

#include "model/layout_palette_state.h"

#include "host_function_lookup.h"
#include "../model/model_fixture.h"
#include "tests/document_window_fixture.h"
#include "model/document_slots.h"
#include "shell/document_window.h"
#include "ui/document_windows.h"

#include "files/host_function_tables.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/master_pages.h"
#include "plugins/document_entries.h"
#include "files/library/library_palette_state.h"
#include "files/library/library_file.h"
#include "model/document.h"
#include "model/master_apply.h"
#include "model/page_numbering.h"
#include "model/spread.h"
#include "model/page_operations.h"
#include "model/view_state.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "plugins/preference_field_entries.h"
#include "tests/program_resources.h"
#include "plugins/numbered_single_operations.h"
#include "plugins/program_host_functions.h"
#include "vennar_plugin.h"
#include "tests/callback_subscriber.h"
#include "model/item_operations.h"
#include "platform/file_manager.h"
#include "text/story.h"
#include "pictures/picture_box.h"
#include "pictures/picture_links.h"
#include "ui/alert_answers.h"
#include "shell/auto_save.h"

namespace {

class NumberedSingleOperations : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
    }
};

TEST_F(NumberedSingleOperations, PathSetOperationsAndRectangles) {
    Handle a = NewRectPath({Pt(0), Pt(0), Pt(100), Pt(100)});
    Handle b = NewRectPath({Pt(50), Pt(50), Pt(150), Pt(150)});
    Handle result = NewRectPath({Pt(0), Pt(0), Pt(1), Pt(1)});
    ASSERT_NE(a, kNoHandle);
    ASSERT_NE(b, kNoHandle);
    using SetOperation = bool(Handle, Handle, Handle);
    EXPECT_TRUE(As<SetOperation>(1643)(a, b, result));
    EXPECT_FALSE(IsPathRectangle(result)) << "the union of two offset squares is no rectangle";
    // With no result only whether it would hold anything is answered.
    EXPECT_TRUE(As<SetOperation>(1644)(a, b, kNoHandle));
    EXPECT_FALSE(As<SetOperation>(1644)(a, a, kNoHandle)) << "a path exclusive-or itself is empty";

    // The corners in rectangle order: top, left, bottom, right.
    As<decltype(SetPathToRectCorners)>(1660)(result, Pt(50), Pt(50), Pt(150), Pt(150));
    EXPECT_TRUE(As<bool(Handle, Handle)>(1647)(result, b));
    EXPECT_FALSE(As<bool(Handle, Handle)>(1647)(result, a));
    As<decltype(ClearPath)>(1661)(result);
    EXPECT_TRUE(IsPathEmpty(&result));
    // A handle that is no path is left alone.
    As<decltype(ClearPath)>(1661)(kNoHandle);
    As<decltype(SetPathToRectCorners)>(1660)(kNoHandle, 0, 0, Pt(1), Pt(1));
    FreeHandle(a);
    FreeHandle(b);
    FreeHandle(result);
}

TEST_F(NumberedSingleOperations, StackingAndUngroupActOnTheCurrentItem) {
    using Command = std::uint32_t();
    for (const std::uint32_t number : {879u, 884u, 885u, 1544u, 1545u})
        EXPECT_EQ(As<Command>(number)(), kPluginLimitBelowCount) << number << " without a document";
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    auto on = [&](double left) {
        return FixedRect{page.top + Pt(50), page.left + Pt(left), page.top + Pt(90), page.left + Pt(left + 40)};
    };
    ItemRecord* back = AddBox(spread, kItemPlain, on(10));
    ItemRecord* front = AddBox(spread, kItemPlain, on(60));
    SetCurrentItem(nullptr);
    EXPECT_EQ(As<Command>(885)(), kPluginLimitBelowCount) << "no current item";
    SetCurrentItem(back);
    ASSERT_EQ(As<Command>(885)(), 0u);
    EXPECT_EQ(GetSpreadFirstItem(1, true), back) << "brought to the front";
    ASSERT_EQ(As<Command>(884)(), 0u);
    EXPECT_EQ(GetSpreadFirstItem(1, true), front) << "sent to the back";
    EXPECT_EQ(As<Command>(879)(), kPluginLimitBelowCount) << "a box is no group";

    GroupRecord* group = MakePermanentGroup(spread, {back, front});
    ASSERT_NE(group, nullptr);
    SetCurrentItem(group);
    ASSERT_EQ(As<Command>(879)(), 0u);
    // The group is left as the selection of its members, no longer a group of its own.
    const std::uint16_t flags = group->groupFlags;
    EXPECT_NE(flags & kGroupTemporary, 0);
    EXPECT_EQ(As<Command>(879)(), kPluginLimitBelowCount) << "a selection is ungrouped already";
}

TEST_F(NumberedSingleOperations, SnappingAPointNeedsAResultAndADocument) {
    using Snap = decltype(SnapPointToGuides);
    FixedPoint out{Pt(1), Pt(2)};
    EXPECT_EQ(As<Snap>(436)(nullptr, 0, nullptr, 1, 1, 0, 0, 0, 0), kPluginNullResult);
    EXPECT_EQ(As<Snap>(436)(&out, 0, nullptr, 1, 1, 0, 0, 0, 0), kPluginLimitBelowCount);
    EXPECT_EQ(out.v, Pt(1));
    EXPECT_EQ(out.h, Pt(2));
}

}  // namespace

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "geometry/tool_state.h"
#include "model/selection.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "shell/preferences_file.h"
#include "model/text_records.h"
#include "shell/document_window.h"
#include "shell/window_commands.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/program_frame.h"
#include "ui/document_windows.h"
#include "ui/preferences_store.h"

namespace {

TEST_F(NumberedSingleOperations, TextFlagsAreStoredAndBitSevenEndsTextEditing) {
    using Set = decltype(SetDocTextFlags);
    using Get = std::uint32_t(std::uint16_t*, std::uint16_t*, std::uint16_t*, std::uint16_t*, std::uint16_t*);
    EXPECT_EQ(As<Set>(819)(1, 1, 1, 1, 1), 0) << "no document";
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    TextBoxRecord* box = AddStoryBox(spread, {page.top + Pt(20), page.left + Pt(20), page.top + Pt(80), page.left + Pt(200)});
    ASSERT_NE(box, nullptr);
    SetCurrentItem(box);
    const std::int16_t tool = CurrentTool;
    CurrentTool = kToolContent;

    // Only bit 0 of each value counts; bit 7 clear leaves the editing alone.
    ASSERT_EQ(As<Set>(819)(0, 3, 0, 1, 0x10), 1);
    std::uint16_t bits[5] = {9, 9, 9, 9, 9};
    ASSERT_EQ(As<Get>(818)(&bits[0], &bits[1], &bits[2], &bits[3], &bits[4]), 1u);
    const std::uint16_t expected[5] = {0, 1, 0, 1, 0};
    for (int i = 0; i < 5; i++) EXPECT_EQ(bits[i], expected[i]) << "bit " << 7 + i;
    EXPECT_EQ(CurrentItem, box);

    ASSERT_EQ(As<Set>(819)(1, 0, 0, 0, 0), 1);
    EXPECT_EQ(CurrentItem, nullptr) << "the text box stops being current";
    std::uint16_t first = 0;
    As<Get>(818)(&first, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(first, 1);
    CurrentTool = tool;
}

// The backup folder record of the preferences file, through a module's handles.
class BackupFolderEntries : public NumberedSingleOperations {
protected:
    void SetUp() override {
        NumberedSingleOperations::SetUp();
        char pattern[] = "/tmp/vennar-backup-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    }
    void TearDown() override {
        ClosePreferencesFile(false);
        std::filesystem::remove_all(root);
        NumberedSingleOperations::TearDown();
    }
    static Handle Folder(const char* path) {
        const auto size = static_cast<std::int32_t>(8 + std::strlen(path) + 1);
        Handle h = AllocateHandleClear(size);
        std::memcpy(static_cast<char*>(DerefHandle(h)) + 8, path, std::strlen(path) + 1);
        return h;
    }
    std::string root;
};

TEST_F(BackupFolderEntries, StoredCopiedAndRemoved) {
    using GetEntry = decltype(GetBackupFolder);
    using SetEntry = decltype(SetBackupFolder);
    Handle out = kNoHandle;
    EXPECT_EQ(As<GetEntry>(1428)(&out), kResourceFileNotOpen) << "no preferences file";
    std::uint8_t isNew = 0;
    ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
    EXPECT_EQ(As<GetEntry>(1428)(nullptr), kNilHandle);
    ASSERT_EQ(As<GetEntry>(1428)(&out), 0);
    EXPECT_EQ(out, kNoHandle) << "none stored yet";

    Handle folder = Folder("/srv/backups");
    const std::int16_t before = GetCurrentResourceFile();
    ASSERT_EQ(As<SetEntry>(1429)(&folder), 0);
    EXPECT_EQ(GetCurrentResourceFile(), before);
    ASSERT_EQ(As<GetEntry>(1428)(&out), 0);
    ASSERT_NE(out, kNoHandle);
    EXPECT_NE(out, folder) << "the module owns a copy";
    EXPECT_STREQ(static_cast<const char*>(DerefHandle(out)) + 8, "/srv/backups");
    FreeHandle(out);
    const Handle copy = As<Handle()>(676)();
    ASSERT_NE(copy, kNoHandle);
    EXPECT_STREQ(static_cast<const char*>(DerefHandle(copy)) + 8, "/srv/backups") << "the same record, copied";
    FreeHandle(copy);
    // The module's handle stays its own after the store.
    FreeHandle(folder);
    ASSERT_EQ(As<GetEntry>(1428)(&out), 0);
    ASSERT_NE(out, kNoHandle);
    FreeHandle(out);

    // A handle that is no record changes nothing.
    Handle bogus = 0x7FFF0003u;
    EXPECT_EQ(As<SetEntry>(1429)(&bogus), kNilHandle);
    ASSERT_EQ(As<GetEntry>(1428)(&out), 0);
    EXPECT_NE(out, kNoHandle);
    FreeHandle(out);

    // The document folder's text, or none, removes the record.
    Handle documentFolder = Folder(GetIndexedString(500, 338).c_str());
    ASSERT_EQ(As<SetEntry>(1429)(&documentFolder), 0);
    ASSERT_EQ(As<GetEntry>(1428)(&out), 0);
    EXPECT_EQ(out, kNoHandle);
    FreeHandle(documentFolder);
    Handle again = Folder("/srv/other");
    ASSERT_EQ(As<SetEntry>(1429)(&again), 0);
    FreeHandle(again);
    ASSERT_EQ(As<SetEntry>(1429)(nullptr), 0);
    ASSERT_EQ(As<GetEntry>(1428)(&out), 0);
    EXPECT_EQ(out, kNoHandle);
}

// 677 stores a handle's data directly: even the document folder's text is
// kept (only 1429 reads it as "remove"); null removes; a handle that is no
// record changes nothing.
TEST_F(BackupFolderEntries, DataStoredAsGivenAndRemovedByNull) {
    using SetData = decltype(SetBackupFolderData);
    EXPECT_EQ(As<SetData>(677)(kNoHandle), kResourceFileNotOpen) << "no preferences file";
    std::uint8_t isNew = 0;
    ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
    Handle documentFolder = Folder(GetIndexedString(500, 338).c_str());
    ASSERT_EQ(As<SetData>(677)(documentFolder), 0);
    Handle out = kNoHandle;
    ASSERT_EQ(GetBackupFolder(&out), 0);
    ASSERT_NE(out, kNoHandle);
    EXPECT_EQ(GetHandleSize(out), GetHandleSize(documentFolder));
    FreeHandle(out);
    FreeHandle(documentFolder);

    EXPECT_EQ(As<SetData>(677)(0x7FFF0003u), kNilHandle);
    ASSERT_EQ(GetBackupFolder(&out), 0);
    EXPECT_NE(out, kNoHandle) << "the stored record stays";
    FreeHandle(out);
    ASSERT_EQ(As<SetData>(677)(kNoHandle), 0);
    ASSERT_EQ(GetBackupFolder(&out), 0);
    EXPECT_EQ(out, kNoHandle);
}

// The editing lock is bit 0x80 of the settings' option word, the bit the
// mouse and auto-save code read; setting it ends text editing and
// deselects; clearing keeps the other bits; without a document nothing.
TEST_F(NumberedSingleOperations, EditLockIsTheOptionBitTheProgramReads) {
    using IsLocked = decltype(IsDocumentEditLocked);
    using SetLocked = decltype(SetDocumentEditLocked);
    EXPECT_EQ(As<IsLocked>(825)(), 0) << "no document";
    As<SetLocked>(826)(1);
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    TextBoxRecord* box =
        AddStoryBox(spread, {page.top + Pt(20), page.left + Pt(20), page.top + Pt(80), page.left + Pt(200)});
    ASSERT_NE(box, nullptr);
    SetCurrentItem(box);
    const std::uint32_t others = CurrentDocument->settings.optionFlags & ~0x80u;
    EXPECT_EQ(As<IsLocked>(825)(), 0);

    As<SetLocked>(826)(5);
    EXPECT_EQ(As<IsLocked>(825)(), 1);
    EXPECT_EQ(+CurrentDocument->settings.optionFlags & 0x80u, 0x80u);
    EXPECT_EQ(CurrentItem, nullptr) << "the current item is deselected";
    SetCurrentItem(box);
    As<SetLocked>(826)(1);
    EXPECT_EQ(CurrentItem, box) << "already locked: nothing more happens";

    As<SetLocked>(826)(0);
    EXPECT_EQ(As<IsLocked>(825)(), 0);
    EXPECT_EQ(+CurrentDocument->settings.optionFlags, others);
}

// The selection display count changes only for a text box being edited in
// a document window whose story shows its selection.
TEST_F(NumberedSingleOperations, SelectionDisplayOnlyForTheEditedStoryInADocumentWindow) {
    using Display = decltype(SetSelectionDisplay);
    As<Display>(1990)(1);  // no document: nothing to change
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    TextBoxRecord* box = AddStoryBox(spread, {page.top + Pt(20), page.left + Pt(20), page.top + Pt(80), page.left + Pt(200)});
    ASSERT_NE(box, nullptr);
    SetCurrentItem(box);
    const std::int16_t tool = CurrentTool;
    CurrentTool = kToolContent;
    StoryRecord* story = DerefStory(GetBoxStory(box));
    story->selectionDisplayCount = 3;
    As<Display>(1990)(2);
    EXPECT_EQ(+story->selectionDisplayCount, 3) << "no document window";

    sys::WindowClass documentClass;
    documentClass.name = kDocumentWindowClass;
    documentClass.procedure = sys::DefaultWindowProcedure;
    sys::RegisterWindowClass(documentClass);
    const sys::WindowHandle window =
        sys::CreateWindowWithClass(0, kDocumentWindowClass, "Doc", 0, 0, 0, 200, 200, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    const sys::WindowHandle previous = GetDocumentWindowHandle(CurrentDocumentSlot);
    SetDocumentWindowHandle(CurrentDocumentSlot, window);
    struct Case {
        std::int32_t mode;
        std::int16_t tool;
        std::uint8_t before, after;
        const char* what;
    };
    for (const Case& c : {Case{2, kToolContent, 3, 2, "mode 2"}, Case{1, kToolContent, 3, 1, "mode 1"},
                          Case{0, kToolContent, 3, 0, "mode 0 leaves the display off"},
                          Case{3, kToolContent, 3, 3, "no such mode"}, Case{1, 0, 3, 3, "not the content tool"},
                          Case{2, kToolContent, 0, 0, "a story that shows no selection"}}) {
        story->selectionDisplayCount = c.before;
        CurrentTool = c.tool;
        As<Display>(1990)(c.mode);
        EXPECT_EQ(+story->selectionDisplayCount, c.after) << c.what;
    }

    // The first module that takes the offer answers the window test.
    static DocumentWindowTestRecord heard;
    static std::uint8_t answer;
    test_callbacks::Subscribe(kCallbackDocumentWindowTest, [](void* record) -> std::uint32_t {
        auto* r = static_cast<DocumentWindowTestRecord*>(record);
        heard = *r;
        r->answer = answer;
        return 0;
    });
    CurrentTool = kToolContent;
    answer = 0;
    story->selectionDisplayCount = 3;
    As<Display>(1990)(2);
    EXPECT_EQ(+story->selectionDisplayCount, 3) << "a module says it is no document window";
    EXPECT_EQ(+heard.window, static_cast<std::uint32_t>(window));
    EXPECT_EQ(+heard.purpose, 52);
    EXPECT_EQ(+heard.answer, 1) << "offered with the host's own answer";

    sys::WindowClass plainClass;
    plainClass.name = "SelectionDisplayPlain";
    plainClass.procedure = sys::DefaultWindowProcedure;
    sys::RegisterWindowClass(plainClass);
    const sys::WindowHandle plain =
        sys::CreateWindowWithClass(0, "SelectionDisplayPlain", "Plain", 0, 0, 0, 200, 200, 0, 0, 0, nullptr);
    SetDocumentWindowHandle(CurrentDocumentSlot, plain);
    answer = 1;
    As<Display>(1990)(2);
    EXPECT_EQ(+story->selectionDisplayCount, 2) << "a module takes another window for a document window";
    EXPECT_EQ(+heard.answer, 0);
    test_callbacks::StopHost();

    SetDocumentWindowHandle(CurrentDocumentSlot, previous);
    sys::DestroyWindow(plain);
    sys::DestroyWindow(window);
    CurrentTool = tool;
}

// Stories in document order: the front-most first on a spread, a story at
// its first box, the text boxes anchored in a story's text before it.
TEST_F(NumberedSingleOperations, NextStoryInDocumentOrder) {
    using Next = decltype(GetNextStoryBox);
    EXPECT_EQ(As<Next>(1832)(nullptr), nullptr) << "no document";
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    auto at = [&](double top) {
        return FixedRect{page.top + Pt(top), page.left + Pt(20), page.top + Pt(top + 40), page.left + Pt(200)};
    };
    TextBoxRecord* back = AddStoryBox(spread, at(10));
    TextBoxRecord* middle = AddStoryBox(spread, at(60));
    TextBoxRecord* front = AddStoryBox(spread, at(110));
    ASSERT_TRUE(LinkTextBoxes(middle, front));  // front continues middle's story
    auto* anchored = AsTextBox(AddAnchored(back, at(200), kItemTextBox));
    ASSERT_NE(anchored, nullptr);
    ASSERT_EQ(CreateBoxStory(anchored, 0), 0);

    EXPECT_EQ(As<Next>(1832)(nullptr), middle) << "the front-most story, at its first box";
    EXPECT_EQ(As<Next>(1832)(middle), anchored) << "the box anchored in the next story comes first";
    EXPECT_EQ(As<Next>(1832)(front), anchored) << "a continuing box stands for its story";
    EXPECT_EQ(As<Next>(1832)(anchored), back);
    EXPECT_EQ(As<Next>(1832)(back), nullptr) << "after the last story";
}

// A module's quit: the frame is asked to close, without prompts.
TEST_F(NumberedSingleOperations, RequestQuitAsksTheFrameToClose) {
    using Quit = decltype(RequestQuit);
    const sys::WindowHandle frame = GetFrameWindow();
    SetFrameWindow(0);
    QuitWithoutPrompts = false;
    As<Quit>(171)();
    EXPECT_FALSE(QuitWithoutPrompts) << "no frame to close";

    sys::WindowClass frameClass;
    frameClass.name = "QuitTestFrame";
    frameClass.procedure = sys::DefaultWindowProcedure;
    sys::RegisterWindowClass(frameClass);
    const sys::WindowHandle window = sys::CreateWindowWithClass(0, "QuitTestFrame", "Frame", 0, 0, 0, 100, 100, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    SetFrameWindow(window);
    As<Quit>(171)();
    EXPECT_TRUE(QuitWithoutPrompts);
    sys::QueuedMessage message;
    ASSERT_TRUE(sys::PeekWindowMessage(&message, window, sys::kMessageClose, sys::kMessageClose, sys::kPeekRemove));
    EXPECT_EQ(message.window, window);
    QuitWithoutPrompts = false;
    SetFrameWindow(frame);
    sys::DestroyWindow(window);
}

// Whether a name is taken in a document's table, as Append asks it.
TEST_F(NumberedSingleOperations, NamesFreeInADocumentsTables) {
    using NameFree = bool(Handle, const char*);
    // Two H&J records (112 bytes, the name at 48).
    const Handle hjs = AllocateHandleClear(2 * 112);
    ASSERT_NE(hjs, kNoHandle);
    std::strcpy(static_cast<char*>(DerefHandle(hjs)) + 48, "Standard");
    std::strcpy(static_cast<char*>(DerefHandle(hjs)) + 112 + 48, "Headlines");
    EXPECT_FALSE(As<NameFree>(498)(hjs, "Standard"));
    EXPECT_FALSE(As<NameFree>(498)(hjs, "Headlines"));
    EXPECT_TRUE(As<NameFree>(498)(hjs, "Tight headlines"));
    EXPECT_FALSE(As<NameFree>(498)(hjs, nullptr));
    EXPECT_TRUE(As<NameFree>(1081)(kNoHandle, "Outline")) << "an empty table takes any name";
    EXPECT_EQ(As<std::int16_t()>(189)(), 0) << "no book open";
    EXPECT_FALSE(As<bool()>(190)());
    FreeHandle(hjs);
}

}  // namespace

namespace {

TEST_F(NumberedSingleOperations, TextEntriesFillTheModulesBufferWithinItsSize) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    char buffer[300];
    auto fresh = [&] { std::memset(buffer, 0xEE, sizeof buffer); };
    auto untouchedAfter = [&](std::size_t used) {
        for (std::size_t i = used; i < sizeof buffer; i++)
            if (static_cast<unsigned char>(buffer[i]) != 0xEE) return false;
        return true;
    };
    using Strings = void(char*, std::int16_t, std::int16_t);
    fresh();
    As<Strings>(2786)(buffer, 500, 338);
    EXPECT_EQ(std::string(buffer), GetIndexedString(500, 338));
    EXPECT_FALSE(std::string(buffer).empty());
    EXPECT_TRUE(untouchedAfter(std::strlen(buffer) + 1));
    fresh();
    As<Strings>(2786)(buffer, 31999, 1);
    EXPECT_STREQ(buffer, "") << "no such list";
    As<Strings>(2786)(nullptr, 500, 338);

    // Pages and masters need a document.
    using Named = void(std::int16_t, char*);
    using Master = void(std::uint16_t, char*);
    fresh();
    As<Named>(1124)(1, buffer);
    EXPECT_STREQ(buffer, "");
    ASSERT_GE(NewDocument(false), 0);
    fresh();
    As<Named>(1124)(1, buffer);
    EXPECT_EQ(std::string(buffer), GetPageNumberText(1));
    EXPECT_FALSE(std::string(buffer).empty());
    EXPECT_TRUE(untouchedAfter(std::strlen(buffer) + 1));
    fresh();
    As<Master>(1010)(3, buffer);
    EXPECT_EQ(std::string(buffer), GetMasterPageName(3));
    EXPECT_TRUE(untouchedAfter(std::strlen(buffer) + 1));
    As<Named>(1124)(1, nullptr);
    As<Master>(1010)(3, nullptr);
    // 1011 names the page in its section even when absolute numbers show.
    const std::string inSection = GetPageNumberText(1);
    SetPageNumberDisplayFlag(true);
    fresh();
    As<Named>(1124)(1, buffer);
    EXPECT_EQ(buffer[0], '+');
    fresh();
    As<Named>(1011)(1, buffer);
    EXPECT_EQ(std::string(buffer), inSection);
    EXPECT_TRUE(untouchedAfter(std::strlen(buffer) + 1));
    EXPECT_TRUE(GetPageNumberDisplayFlag()) << "the flag as it was";
    fresh();
    As<Named>(1011)(99, buffer);
    EXPECT_STREQ(buffer, "") << "no such page";
    As<Named>(1011)(1, nullptr);
    SetPageNumberDisplayFlag(false);

    using Folder = std::int32_t(char*, std::int16_t*, std::int32_t*);
    std::int16_t volume = -7;
    std::int32_t directory = -7;
    EXPECT_EQ(static_cast<std::uint32_t>(As<Folder>(2710)(buffer, nullptr, &directory)), kHostErrorNullResult);
    EXPECT_EQ(directory, -7);
    EXPECT_EQ(As<Folder>(2710)(nullptr, &volume, &directory), 0);
    fresh();
    EXPECT_EQ(As<Folder>(2710)(buffer, &volume, &directory), 0);
    EXPECT_LT(std::strlen(buffer), static_cast<std::size_t>(kHostPathBytes));
}

}  // namespace

namespace {

TEST_F(NumberedSingleOperations, MethodListPurgeAndViewPageEntries) {
    EXPECT_EQ(As<Handle()>(916)(), kNoHandle) << "no document";
    PageLocation location{};
    location.pageNumber = 77;
    EXPECT_EQ(As<decltype(GetViewPageLocation)>(1136)(&location), kHostErrorNoObject);
    EXPECT_EQ(location.pageNumber, 77);
    ASSERT_GE(NewDocument(false), 0);
    EXPECT_EQ(As<Handle()>(916)(), +CurrentDocument->hyphenationMethods) << "the document's own, not a copy";
    using Purge = std::int32_t(std::int32_t);
    EXPECT_EQ(As<Purge>(1029)(0), 0);
    EXPECT_EQ(As<Purge>(1029)(-5), 0);
    EXPECT_GE(As<Purge>(1029)(1 << 20), 0);
    EXPECT_EQ(As<decltype(GetViewPageLocation)>(1136)(nullptr), kHostErrorNullResult);
    ASSERT_EQ(As<decltype(GetViewPageLocation)>(1136)(&location), 0u);
    EXPECT_EQ(location.pageNumber, GetCurrentPageIndex());
    EXPECT_EQ(location.spreadIndex, 1);
    EXPECT_EQ(location.pageIndex, 0);
}

}  // namespace

namespace {

TEST_F(NumberedSingleOperations, MastersAppliedToARunOfPages) {
    using Apply = decltype(HostApplyMasterToPages);
    EXPECT_FALSE(As<Apply>(1017)(3, 1, 1)) << "no document";
    ASSERT_GE(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 3, 0, nullptr));
    const std::int32_t last = GetLastPageNumber();
    ASSERT_GE(last, 4);
    auto masterOf = [](std::int16_t page) {
        const PageEntry* entry = FindPageEntry(page, true);
        return entry ? static_cast<int>(entry->master) : -1;
    };
    const int user = 3;  // the document's own master, after the two blank ones
    ASSERT_TRUE(As<Apply>(1017)(user, 1, 4));
    for (std::int16_t p = 1; p <= 4; p++) EXPECT_EQ(masterOf(p), user) << p;
    ASSERT_TRUE(As<Apply>(1017)(1, 2, 3));
    EXPECT_EQ(masterOf(2), 1);
    EXPECT_EQ(masterOf(3), 1);
    EXPECT_EQ(masterOf(1), user) << "outside the run";
    EXPECT_EQ(masterOf(4), user);
    struct Refused {
        std::int16_t master, first, last;
    };
    for (const Refused r : {Refused{1, 0, 2}, Refused{1, 3, 2}, Refused{1, 1, static_cast<std::int16_t>(last + 1)},
                            Refused{-3, 1, 1}, Refused{99, 1, 1}}) {
        EXPECT_FALSE(As<Apply>(1017)(r.master, r.first, r.last)) << r.master << " " << r.first << "-" << r.last;
        EXPECT_EQ(masterOf(3), 1) << "nothing changed";
    }
}

// A picture box's transfer curve: kind and negative flag through the
// results, the box's own curves copied from the end of its picture data (768
// bytes for an RGB picture, 256 for grey), a ready-made kind as a copy of its
// resource, none for normal contrast; anything but a live picture box gets
// nothing and its results stay as they were.
TEST_F(NumberedSingleOperations, PictureTransferCurvesAreCopiesOfTheBoxs) {
    using Transfer = decltype(GetPictureTransfer);
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    auto* box = AsPictureBox(
        AddBox(spread, kItemPictureBox, {page.top + Pt(10), page.left + Pt(10), page.top + Pt(90), page.left + Pt(90)}));
    ASSERT_NE(box, nullptr);
    const std::int32_t header = 46;
    box->content = AllocateHandleClear(header + 1024);
    auto* bytes = DerefHandleAs<std::uint8_t>(box->content);
    for (int i = 0; i < 1024; i++) bytes[header + i] = static_cast<std::uint8_t>(i * 7);
    box->pictureContentType = 1;
    box->pictureSettings[48] = 3;  // custom contrast
    box->pictureSettings[49] = 1;  // RGB
    box->pictureFlags |= 0x0200;
    std::uint16_t kind = 9, negative = 9;
    Handle curves = As<Transfer>(1187)(box, &kind, &negative);
    ASSERT_NE(curves, kNoHandle);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(negative, 1);
    ASSERT_EQ(GetHandleSize(curves), 768);
    EXPECT_EQ(std::memcmp(DerefHandle(curves), bytes + header + 256, 768), 0);
    EXPECT_NE(DerefHandle(curves), static_cast<void*>(bytes + header + 256)) << "the module's own copy";
    FreeHandle(curves);
    box->pictureContentType = 2;  // grey: one curve, the last 256 bytes
    SetCurrentItem(box);
    curves = As<Transfer>(1187)(nullptr, nullptr, nullptr);
    ASSERT_NE(curves, kNoHandle);
    EXPECT_EQ(GetHandleSize(curves), 256);
    EXPECT_EQ(std::memcmp(DerefHandle(curves), bytes + header + 768, 256), 0);
    FreeHandle(curves);

    box->pictureSettings[48] = 1;
    const Handle preset = LoadResourceByType(MakeFourCharCode("XFER"), 1);
    curves = As<Transfer>(1187)(box, &kind, nullptr);
    EXPECT_EQ(kind, 1);
    if (preset != kNoHandle) {
        ASSERT_NE(curves, kNoHandle);
        EXPECT_NE(curves, preset);
        EXPECT_EQ(GetHandleSize(curves), GetHandleSize(preset));
        FreeHandle(curves);
    }
    box->pictureSettings[48] = 0;
    EXPECT_EQ(As<Transfer>(1187)(box, &kind, nullptr), kNoHandle);
    EXPECT_EQ(kind, 0);

    // Stored curves the data is too short to hold, a text box, a pointer
    // that is no item: nothing.
    box->pictureSettings[48] = 3;
    box->pictureContentType = 1;
    ASSERT_TRUE(ResizeHandle(box->content, header + 100));
    EXPECT_EQ(As<Transfer>(1187)(box, nullptr, nullptr), kNoHandle);
    TextBoxRecord* text =
        AddStoryBox(spread, {page.top + Pt(100), page.left + Pt(10), page.top + Pt(150), page.left + Pt(90)});
    kind = 9;
    EXPECT_EQ(As<Transfer>(1187)(text, &kind, &negative), kNoHandle);
    EXPECT_EQ(kind, 9);
    alignas(8) std::uint8_t fake[512] = {};
    EXPECT_EQ(As<Transfer>(1187)(reinterpret_cast<ItemRecord*>(fake), &kind, nullptr), kNoHandle);
    EXPECT_EQ(kind, 9);
    DisposeHandleAndClear(&box->content);
}

// A picture box's file path into the module's 260 bytes: cut and ended
// there; none for a box without a path; nothing for what is no picture box.
TEST_F(NumberedSingleOperations, PictureFileNameFitsTheModulesBuffer) {
    using Name = decltype(GetPictureFileName);
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    auto* box = AsPictureBox(
        AddBox(spread, kItemPictureBox, {page.top + Pt(10), page.left + Pt(10), page.top + Pt(90), page.left + Pt(90)}));
    ASSERT_NE(box, nullptr);
    char out[kHostPathBytes + 8];
    std::memset(out, 'q', sizeof out);
    EXPECT_EQ(As<Name>(1160)(box, out), 0) << "no file record";
    EXPECT_EQ(out[0], 0);
    box->pictureRecord = NewPictureFileRecord(PictureFileRecordHead{}, "/pictures/photo.tif");
    ASSERT_NE(box->pictureRecord, kNoHandle);
    EXPECT_EQ(As<Name>(1160)(box, out), 1);
    EXPECT_STREQ(out, "/pictures/photo.tif");
    const std::string longPath = "/" + std::string(400, 'p');
    ASSERT_TRUE(SetPictureFileRecordPath(box->pictureRecord, longPath.c_str()));
    std::memset(out, 'q', sizeof out);
    EXPECT_EQ(As<Name>(1160)(box, out), 1);
    EXPECT_EQ(std::strlen(out), static_cast<std::size_t>(kHostPathBytes - 1));
    EXPECT_EQ(out[kHostPathBytes], 'q') << "nothing past the buffer";

    TextBoxRecord* text =
        AddStoryBox(spread, {page.top + Pt(100), page.left + Pt(10), page.top + Pt(150), page.left + Pt(90)});
    out[0] = 'q';
    EXPECT_EQ(As<Name>(1160)(text, out), 0);
    EXPECT_EQ(out[0], 'q');
    EXPECT_EQ(As<Name>(1160)(box, nullptr), 0);

    // The link of a file that is not there is missing; what is no picture
    // box has no link.
    using Link = decltype(GetPictureLinkInfo);
    ASSERT_TRUE(SetPictureFileRecordPath(box->pictureRecord, "/nowhere/vennar-missing.tif"));
    EXPECT_EQ(As<Link>(1161)(box, 0), kLinkMissing);
    EXPECT_EQ(As<Link>(1161)(text, 0), kErrorBadParameter);
    alignas(8) std::uint8_t fake[512] = {};
    EXPECT_EQ(As<Link>(1161)(reinterpret_cast<ItemRecord*>(fake), 0), kErrorBadParameter);
    DisposeHandleAndClear(&box->pictureRecord);
}

// A module's new document takes the ten setup values; values the New
// Document dialog refuses make nothing.
TEST_F(NumberedSingleOperations, NewDocumentsOnlyFromValuesTheDialogTakes) {
    using New = decltype(HostNewDocument);
    const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
    auto slotsInUse = [] {
        int n = 0;
        for (std::int16_t s = 0; s < 25; s++) n += IsDocumentSlotInUse(s) ? 1 : 0;
        return n;
    };
    struct Case {
        const char* what;
        std::int32_t isNew;
        Fixed height, width;
        const Fixed* margins;
        std::int32_t facing, columns;
        Fixed gutter;
        std::int32_t spreads;
    };
    const Fixed tall[4] = {Pt(400), Pt(400), Pt(36), Pt(36)};
    const Fixed wide[4] = {Pt(36), Pt(36), Pt(306), Pt(306)};
    const Fixed negative[4] = {Pt(36), Pt(36), -Pt(1), Pt(36)};
    const Case refused[] = {
        {"not new", 0, Pt(792), Pt(612), margins, 0, 1, Pt(12), 1},
        {"no margins", 1, Pt(792), Pt(612), nullptr, 0, 1, Pt(12), 1},
        {"too short", 1, Pt(71), Pt(612), margins, 0, 1, Pt(12), 1},
        {"too wide facing", 1, Pt(792), Pt(1800), margins, 1, 1, Pt(12), 1},
        {"no columns", 1, Pt(792), Pt(612), margins, 0, 0, Pt(12), 1},
        {"31 columns", 1, Pt(792), Pt(612), margins, 0, 31, Pt(12), 1},
        {"gutter 2 pt", 1, Pt(792), Pt(612), margins, 0, 2, Pt(2), 1},
        {"margins overlap vertically", 1, Pt(792), Pt(612), tall, 0, 1, Pt(12), 1},
        {"margins overlap across", 1, Pt(792), Pt(612), wide, 0, 1, Pt(12), 1},
        {"negative margin", 1, Pt(792), Pt(612), negative, 0, 1, Pt(12), 1},
        {"columns too narrow", 1, Pt(792), Pt(612), margins, 0, 30, Pt(288), 1},
        {"no spreads", 1, Pt(792), Pt(612), margins, 0, 1, Pt(12), 0},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(As<New>(555)(c.isNew, "Module", c.height, c.width, c.margins, c.facing, c.columns, c.gutter, 0,
                              c.spreads),
                  kErrorBadParameter)
            << c.what;
    }
    char unterminated[300];
    std::memset(unterminated, 'n', sizeof unterminated);
    EXPECT_EQ(As<New>(555)(1, unterminated, Pt(792), Pt(612), margins, 0, 1, Pt(12), 0, 1), kErrorBadParameter);
    EXPECT_EQ(slotsInUse(), 0);

    const std::int32_t slot = As<New>(555)(1, "Module", Pt(720), Pt(1800), margins, 0, 2, Pt(12), 1, 1);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(slotsInUse(), 1);
    ASSERT_NE(CurrentDocument, nullptr);
    EXPECT_EQ(GetPageEntry(GetSpreadByIndex(1), 0)->rect.right - GetPageEntry(GetSpreadByIndex(1), 0)->rect.left,
              Pt(1800)) << "1800 pt is taken without facing pages";
}

// A module's RTF goes into a story of the document; a handle that is no
// story of it (another block, a freed one, none) is refused with the
// story and the block unchanged.
std::int16_t AnswerAlert(const AlertQuestion&) { return 1; }

TEST_F(NumberedSingleOperations, RtfFromAModulesBlockOnlyIntoTheDocumentsStories) {
    using Import = decltype(HostRtfImportFromMemory);
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    const AlertAnswerHook previous = SetAlertAnswerHook(&AnswerAlert);
    const std::string rtf = "{\\rtf1 memory}";
    Handle block = AllocateHandle(static_cast<std::int32_t>(rtf.size()));
    std::memcpy(DerefHandle(block), rtf.data(), rtf.size());
    EXPECT_EQ(As<Import>(740)(block, block, 0, 0), kErrorBadParameter) << "no document";
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    TextBoxRecord* box =
        AddStoryBox(spread, {page.top + Pt(20), page.left + Pt(20), page.top + Pt(80), page.left + Pt(200)});
    ASSERT_NE(box, nullptr);
    const Handle story = GetBoxStory(box);
    auto text = [&] {
        std::string out(static_cast<std::size_t>(GetStoryLength(story)), '\0');
        ReadStoryText(story, 0, static_cast<std::int32_t>(out.size()), out.data());
        return out;
    };
    const std::string before = text();
    Handle lookalike = AllocateHandleClear(GetHandleSize(story));
    for (const Handle bad : {lookalike, block, kNoHandle}) {
        EXPECT_EQ(As<Import>(740)(block, bad, 0, 0), kErrorBadParameter);
    }
    EXPECT_EQ(text(), before);
    EXPECT_EQ(As<Import>(740)(block, story, 0x100, 0x200), 0) << "only the flags' low bytes count";
    EXPECT_EQ(text(), "memory\r");
    EXPECT_EQ(GetHandleSize(block), static_cast<std::int32_t>(rtf.size())) << "the module's block stays";
    FreeHandle(lookalike);
    FreeHandle(block);
    SetAlertAnswerHook(previous);
}

// The document whose window has the port becomes current and answers its
// current text box's story; any other port leaves no document current.
class DocumentFromWindow : public PaintedDocumentTest {
protected:
    void SetUp() override {
        StartDocumentWindows(kDocumentWindowClass);
        InstallProgramHostFunctions();
        NewWindowDocument(612, 792, false, 1);
        OpenDocumentWindow(400, 300, 0x10000);
        SetDocumentWindowHandle(slot, window);
    }
    void TearDown() override {
        SetDocumentWindowHandle(slot, 0);
        CloseDocumentWindows();
    }
};

TEST_F(DocumentFromWindow, ThePortsDocumentBecomesCurrent) {
    using FromWindow = decltype(SetCurrentDocumentFromWindow);
    GraphicsPort* port = GetDocumentPort(slot);
    ASSERT_NE(port, nullptr);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    TextBoxRecord* box =
        AddStoryBox(spread, {page.top + Pt(20), page.left + Pt(20), page.top + Pt(80), page.left + Pt(200)});
    ASSERT_NE(box, nullptr);
    SetCurrentItem(box);
    SetCurrentDocument(-1);
    EXPECT_EQ(As<FromWindow>(816)(port, 1), GetBoxStory(box));
    EXPECT_EQ(CurrentDocumentSlot, slot);

    alignas(8) std::uint8_t other[sizeof(GraphicsPort)] = {};
    EXPECT_EQ(As<FromWindow>(816)(reinterpret_cast<GraphicsPort*>(other), 0), kNoHandle);
    EXPECT_EQ(CurrentDocumentSlot, -1);
    EXPECT_EQ(As<FromWindow>(816)(nullptr, 0), kNoHandle);
    EXPECT_EQ(CurrentDocumentSlot, -1);

    // A document with no current item answers none.
    EXPECT_EQ(As<FromWindow>(816)(port, 0), GetBoxStory(box));
    SetCurrentItem(nullptr);
    EXPECT_EQ(As<FromWindow>(816)(port, 0), kNoHandle);
    EXPECT_EQ(CurrentDocumentSlot, slot);
}

// 551 runs one document's auto-save check: slots without a document are
// refused; with auto-save off a changed document gets no auto-save file.
TEST_F(NumberedSingleOperations, AutoSaveCheckOfOneDocument) {
    using Now = decltype(AutoSaveDocumentNow);
    const std::int16_t slot = NewDocument(false);
    ASSERT_GE(slot, 0);
    for (std::int32_t bad : {-1, 24, static_cast<std::int32_t>(kClipboardDocumentSlot), 0x10000})
        EXPECT_EQ(As<Now>(551)(bad), kErrorBadParameter) << bad;
    EXPECT_EQ(As<Now>(551)(slot), 0);
    MarkDocumentModified();
    EXPECT_EQ(As<Now>(551)(slot), 0) << "without preferences auto-save is off";
    EXPECT_FALSE(HasAutoSaveFile(slot));
    EXPECT_EQ(CurrentDocumentSlot, slot);
}

// 1541 scrolls the current document's view; a distance far past the view
// stops at position 0, and without a document nothing is scrolled.
TEST_F(DocumentFromWindow, TheViewScrollsByTheDistancesGiven) {
    using Scroll = decltype(ScrollDocumentView);
    const std::int32_t before = CurrentDocument->scrollV;
    EXPECT_EQ(As<Scroll>(1541)(0, -40), 0);
    EXPECT_EQ(CurrentDocument->scrollV, before + 40);
    EXPECT_EQ(As<Scroll>(1541)(0, 0x7FFFFFFF), 0);
    EXPECT_EQ(CurrentDocument->scrollV, 0);
    EXPECT_EQ(As<Scroll>(1541)(INT32_MIN, 0), 0);
    EXPECT_GE(CurrentDocument->scrollH, 0);
    DocumentRecord* document = CurrentDocument;
    const std::int32_t h = document->scrollH;
    SetCurrentDocument(-1);
    EXPECT_EQ(As<Scroll>(1541)(-30, 0), kErrorBadParameter);
    EXPECT_EQ(document->scrollH, h);
}

// 1475 gives the unit label only for the metric horizontal units of the
// current document and only while no text is being edited.
TEST_F(NumberedSingleOperations, UnitLabelForMetricUnitsOnly) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    using Label = decltype(GetUnitLabel);
    std::uintptr_t out = 1;
    EXPECT_EQ(As<Label>(1475)(&out), 0u);
    EXPECT_EQ(out, 0u) << "no document";
    ASSERT_GE(NewDocument(false), 0);
    const struct {
        std::uint8_t unit;
        bool labelled;
    } cases[] = {{kUnitMillimetres, true}, {kUnitCiceros, true}, {kUnitCentimetres, true}, {kUnitQ, true},
                 {kUnitInches, false},     {kUnitPicas, false},  {kUnitPoints, false},      {kUnitAgates, false},
                 {200, false}};
    for (const auto& c : cases) {
        CurrentDocument->settings.measures[0] = c.unit;
        out = 1;
        EXPECT_EQ(As<Label>(1475)(&out), 0u);
        if (c.labelled) {
            ASSERT_NE(out, 0u) << +c.unit;
            EXPECT_NE(*reinterpret_cast<const char*>(out), '\0') << +c.unit;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(out)), GetIndexedString(500, 128)) << +c.unit;
        } else {
            EXPECT_EQ(out, 0u) << +c.unit;
        }
    }
    CurrentDocument->settings.measures[0] = kUnitMillimetres;
    TextBoxRecord editing{};
    CurrentTextBox = &editing;
    out = 1;
    EXPECT_EQ(As<Label>(1475)(&out), 0u);
    EXPECT_EQ(out, 0u) << "while text is edited";
    CurrentTextBox = nullptr;
    EXPECT_EQ(As<Label>(1475)(nullptr), kPluginNullResult);
}

// 1016 adds a master spread named and numbered as the Document Layout palette
// does; the master new pages take is the program's again after the call.
TEST_F(NumberedSingleOperations, NewMasterSpreadNamedAndNumbered) {
    using NewMaster = decltype(NewMasterPageEntry);
    EXPECT_EQ(As<NewMaster>(1016)(0, 0, "None"), 0u) << "no document";
    ASSERT_GE(NewDocument(false), 0);
    DocumentSettings& settings = CurrentDocument->settings;
    const std::uint16_t pagesTake = settings.newPageMaster;
    const std::int32_t before = settings.masterSpreadCount;
    CurrentDocument->changeFlags = 0;
    LayoutPalette.layoutReady = 0;
    ASSERT_EQ(As<NewMaster>(1016)(0, 0, "Chapter"), 1u);
    EXPECT_EQ(LayoutPalette.layoutReady, 1) << "the layout palette is drawn again";
    ASSERT_EQ(settings.masterSpreadCount, before + 1);
    EXPECT_EQ(GetMasterSpreadName(static_cast<std::uint16_t>(before + 1)), "Chapter");
    EXPECT_EQ(settings.newPageMaster, pagesTake);
    EXPECT_EQ(CurrentDocument->changeFlags, kChangedPrompt);
    SpreadRecord* made = GetSpreadListEntry(before);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(CountSpreadPages(made), 1) << "the complement of 0 is a blank single master";
    const std::uint8_t ordinal = GetPageArrayHeader(made)->masterOrdinal;
    const std::uint8_t prefix = GetPageArrayHeader(made)->prefixNumber;
    EXPECT_EQ(ordinal, before + 1 - 2);
    ASSERT_EQ(As<NewMaster>(1016)(0, 0, nullptr), 1u);
    EXPECT_NE(GetPageArrayHeader(GetSpreadListEntry(before + 1))->prefixNumber, prefix) << "a free prefix letter";
    while (settings.masterSpreadCount < kMaxMasterSpreads) ASSERT_EQ(As<NewMaster>(1016)(0, 0, nullptr), 1u);
    EXPECT_EQ(As<NewMaster>(1016)(0, 0, "Over"), 0u);
    EXPECT_EQ(settings.masterSpreadCount, kMaxMasterSpreads);
}

// 1135 inserts pages taking the setting as the master new pages take; bad
// arguments change nothing.
TEST_F(NumberedSingleOperations, InsertPagesNowKeepsTheSetting) {
    using Insert = decltype(InsertPagesNow);
    ASSERT_GE(NewDocument(false), 0);
    DocumentSettings& settings = CurrentDocument->settings;
    const std::int32_t pages = GetViewLastPageNumber();
    const std::uint16_t pagesTake = settings.newPageMaster;
    TextBoxRecord stranger{};
    const struct {
        std::int32_t position, count;
        std::uint32_t flags;
        TextBoxRecord* box;
        std::uint32_t setting;
        const char* why;
    } refused[] = {
        {1, 1, 0, nullptr, 40, "a master the document lacks"},
        {1, 1, 0, nullptr, 0xFFFD, "below the blank masters"},
        {1, 1, 0, nullptr, 0x10001, "a setting past 16 bits"},
        {1, 1, 0, &stranger, 1, "a text box not of the document"},
        {-1, 1, 0, nullptr, 1, "negative position"},
        {pages + 1, 1, 0, nullptr, 1, "past the last page"},
        {1, 0x8000, 0, nullptr, 1, "count past 16 bits"},
        {1, 1, 0x10000, nullptr, 1, "flags past 16 bits"},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(As<Insert>(1135)(r.position, r.count, r.flags, r.box, r.setting), 0u) << r.why;
        EXPECT_EQ(GetViewLastPageNumber(), pages) << r.why;
        EXPECT_EQ(settings.newPageMaster, pagesTake) << r.why;
    }
    CurrentDocument->changeFlags = 0;
    LayoutPalette.layoutReady = 0;
    ASSERT_EQ(As<Insert>(1135)(pages, 2, 0, nullptr, 1), 1u);
    EXPECT_EQ(LayoutPalette.layoutReady, 1) << "the layout palette is drawn again";
    EXPECT_EQ(GetViewLastPageNumber(), pages + 2);
    EXPECT_EQ(settings.newPageMaster, 1);
    EXPECT_EQ(CurrentDocument->changeFlags, kChangedPrompt);
}

// 998 pastes the current item into an open library at the position the
// palette's insertion mark would have; bad positions and targets change
// nothing.
TEST_F(NumberedSingleOperations, CurrentItemIntoALibrary) {
    using Add = decltype(AddItemToLibrary);
    std::string pattern = "/tmp/vennar-modlib-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    const std::int16_t document = NewDocument(false);
    ASSERT_GE(document, 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    ItemRecord* box = AddBox(spread, kItemPlain, {page.top + Pt(10), page.left + Pt(10), page.top + Pt(50), page.left + Pt(60)});
    static std::int16_t opened = -1;
    LibraryWindowHooks hooks;
    hooks.openPalette = [](std::int16_t slot, const char*) {
        opened = slot;
        return true;
    };
    SetLibraryWindowHooks(hooks);
    ASSERT_EQ(CreateLibraryAtPath(folder + "/module.zvl"), 0);
    const std::int16_t library = opened;
    ASSERT_GE(library, 0);
    SetCurrentDocument(document);
    SetCurrentItem(box);
    const struct {
        std::int32_t library, position;
        const char* why;
    } refused[] = {{library, 0, "position 0"}, {library, 1, "no entry 1 yet"}, {library, -2, "past the end"},
                   {document, -1, "a document, not a library"}, {-1, -1, "no library"}, {0x10000, -1, "past 16 bits"}};
    for (const auto& r : refused) {
        EXPECT_EQ(As<Add>(998)(r.library, r.position), 0u) << r.why;
        EXPECT_EQ(CountLibraryEntriesOf(library), 0) << r.why;
    }
    CurrentLibraryIndex = -1;
    ASSERT_EQ(As<Add>(998)(library, -1), 1u);
    EXPECT_EQ(CountLibraryEntriesOf(library), 1);
    EXPECT_EQ(CurrentLibraryIndex, library) << "the library is the current one";
    EXPECT_EQ(CurrentDocumentSlot, document);
    EXPECT_EQ(CurrentItem, box);
    EXPECT_EQ(GetLibrarySelection().library, library);
    EXPECT_EQ(GetLibrarySelection().position, 0);
    ASSERT_EQ(As<Add>(998)(library, -2), 1u) << "-1 - count puts it at the end";
    EXPECT_EQ(CountLibraryEntriesOf(library), 2);
    SetCurrentItem(nullptr);
    EXPECT_EQ(As<Add>(998)(library, -1), 0u) << "no current item";
    EXPECT_EQ(CountLibraryEntriesOf(library), 2);
    GetLibrarySelection() = {};
    ResetFileLock(0, kRootDirectoryId, (folder + "/module.zvl").c_str());
    CloseLibrary(library);
    SetLibraryWindowHooks({});
    std::filesystem::remove_all(folder);
}

}  // namespace
