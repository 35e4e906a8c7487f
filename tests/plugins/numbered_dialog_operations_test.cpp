// The dialog framework's operations as modules reach them: resolved through
// the numbered table and called with the arguments a module passes.
#include <gtest/gtest.h>

#include <cstring>

#include "callbacks/host_api_table.h"
#include "files/host_function_tables.h"
#include "plugins/numbered_dialog_operations.h"
#include "plugins/program_host_functions.h"
#include "ui/cell_list.h"
#include "ui/control_handlers.h"
#include "ui/document_windows.h"
#include "ui/event_polling.h"
#include "ui/field_edit_commands.h"
#include "ui/file_dialogs.h"
#include "ui/file_type_lists.h"
#include "ui/font_checks.h"
#include "ui/framework_errors.h"
#include "ui/framework_internal.h"
#include "system/menu/menu.h"
#include "ui/list_control.h"
#include "ui/menu_utilities.h"
#include "ui/scroll_pane.h"
#include "ui/tab_control.h"
#include "ui/text_utilities.h"
#include "ui/window_geometry.h"

namespace {

HostFunctionAddress Resolve(std::uint32_t number) {
    HostFunctionAddress word = number;
    ResolveHostFunctions(0, &word, 1);
    return word;
}

template <typename F>
F* As(std::uint32_t number) {
    return reinterpret_cast<F*>(Resolve(number));
}

class NumberedDialogOperations : public ::testing::Test {
protected:
    void SetUp() override {
        InstallProgramHostFunctions();
        ClearFrameworkError();
    }
    void TearDown() override { ClearFrameworkError(); }
};

// One representative number of each group leads to its operation.
TEST_F(NumberedDialogOperations, GroupsReachTheirOperations) {
    struct Case {
        std::uint32_t number;
        HostFunctionAddress operation;
    };
    const Case cases[] = {
        {2080, reinterpret_cast<HostFunctionAddress>(&OpenDialogFromCallback)},
        {2145, reinterpret_cast<HostFunctionAddress>(&GetWindowClientRect)},
        {2213, reinterpret_cast<HostFunctionAddress>(&GetListColumnCount)},
        {2188, reinterpret_cast<HostFunctionAddress>(&HostCreateDialogControl)},
        {2299, reinterpret_cast<HostFunctionAddress>(&GetScrollPaneLineCount)},
        {2304, reinterpret_cast<HostFunctionAddress>(&GetTabPageTitle)},
        {2460, reinterpret_cast<HostFunctionAddress>(&GetCellListText)},
        {2441, reinterpret_cast<HostFunctionAddress>(&SaveFrameworkError)},
        {2484, reinterpret_cast<HostFunctionAddress>(&InsetRectBy)},
    };
    for (const Case& c : cases) EXPECT_EQ(Resolve(c.number), c.operation) << c.number;
}

// A module's null addresses are refused before anything is read or written,
// and the code is left in the last-error pair as every framework call does.
TEST_F(NumberedDialogOperations, NullAddressesAreRefused) {
    const sys::Rect rect{0, 0, 10, 10};
    sys::Rect out{};
    struct Case {
        const char* what;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"client rect", As<decltype(HostSetCurrentWindowClientRect)>(2148)(nullptr)},
        {"focus rect", As<decltype(HostDrawXorFocusRect)>(2343)(0, nullptr)},
        {"restore error", As<decltype(HostRestoreFrameworkError)>(2442)(nullptr)},
        {"dialog rect in", As<decltype(HostDialogToScreenRect)>(2486)(0, nullptr, &out, 0)},
        {"dialog rect out", As<decltype(HostDialogToScreenRect)>(2486)(0, &rect, nullptr, 0)},
        {"create control", As<decltype(HostCreateDialogControl)>(2188)(1, 5, 0, nullptr)},
        {"button face", As<decltype(HostDrawButtonFace)>(2189)(0, 0, nullptr, 0, 0)},
        {"item pair", As<decltype(HostSetupDialogItemPair)>(2320)(5, 6, 0, nullptr)},
        {"list rows", As<decltype(HostDrawListRows)>(2227)(5, 0, nullptr)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.code, kFrameworkNullResult) << c.what;
    EXPECT_EQ(GetLastFrameworkError().code, kFrameworkNullResult);
    EXPECT_EQ(As<decltype(HostRouteFrameworkWindowMessage)>(2369)(nullptr), 0);

    // The program's own forms that take out addresses refuse a null one too.
    EXPECT_EQ(As<decltype(GetWindowClientRect)>(2145)(nullptr), kFrameworkBadArgument);
    EXPECT_EQ(As<decltype(GetScrollPaneTopLine)>(2300)(5, nullptr), kFrameworkBadArgument);
    EXPECT_EQ(As<decltype(GetTabPageTitle)>(2304)(5, 0, nullptr, 10), kFrameworkBadArgument);
    EXPECT_EQ(As<decltype(GetListRowDataSize)>(2217)(5, 0, nullptr), kFrameworkBadArgument);
    EXPECT_FALSE(As<decltype(FitRectOnScreen)>(2485)(nullptr));
    As<decltype(InsetRectBy)>(2484)(nullptr, 1, 1);
}

// Without a current framework window the window and control calls answer
// that there is none and write nothing.
TEST_F(NumberedDialogOperations, NoWindowIsReported) {
    sys::Rect out{1, 2, 3, 4};
    EXPECT_EQ(As<decltype(GetWindowClientRect)>(2145)(&out), kFrameworkNoWindow);
    EXPECT_EQ(As<decltype(GetWindowFrameRect)>(2146)(&out), kFrameworkNoWindow);
    EXPECT_EQ(out.left, 1);
    EXPECT_EQ(out.bottom, 4);
    std::int32_t count = -7;
    EXPECT_NE(As<decltype(GetListColumnCount)>(2213)(5, &count), kFrameworkOk);
    EXPECT_NE(As<decltype(GetScrollPaneLineCount)>(2299)(5, &count), kFrameworkOk);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(As<decltype(BeginWindowMouseTracking)>(2344)(0), kFrameworkNoWindow);
}

// The error status: a module saves the pair, causes a failure of its own and
// puts the pair back; the rectangle utilities work on a module's record.
TEST_F(NumberedDialogOperations, ErrorStatusAndRectangles) {
    EXPECT_EQ(As<decltype(SetFrameworkError)>(2440)(kFrameworkOutOfRange, 3), kFrameworkOutOfRange);
    LastErrorPair saved{};
    As<decltype(SaveFrameworkError)>(2441)(&saved);
    EXPECT_EQ(saved.code, kFrameworkOutOfRange);
    EXPECT_EQ(saved.detail, 3);
    As<decltype(ClearFrameworkError)>(2439)();
    EXPECT_EQ(GetLastFrameworkError().code, 0u);
    EXPECT_EQ(As<decltype(HostRestoreFrameworkError)>(2442)(&saved), kFrameworkOk);
    EXPECT_EQ(GetLastFrameworkError().code, kFrameworkOutOfRange);
    EXPECT_EQ(GetLastFrameworkError().detail, 3);

    sys::Rect r{10, 20, 110, 220};
    As<decltype(InsetRectBy)>(2484)(&r, 5, -5);
    EXPECT_EQ(r.left, 15);
    EXPECT_EQ(r.right, 105);
    EXPECT_EQ(r.top, 15);
    EXPECT_EQ(r.bottom, 225);
}

// A module builds a cell list and reads it back through the list item model.
TEST_F(NumberedDialogOperations, CellRowsThroughTheirNumbers) {
    ASSERT_EQ(InitCellLists(), kFrameworkOk);
    EXPECT_TRUE(As<decltype(CellListsStarted)>(2461)());
    CellList list = kNoHandle;
    ASSERT_EQ(NewControlList(&list), kFrameworkOk);
    ASSERT_EQ(AddTextCell(list, -1, 0, 0, 0, "Cyan"), kFrameworkOk);
    char text[16];
    ASSERT_EQ(As<decltype(GetCellListText)>(2460)(list, text, sizeof text), kFrameworkOk);
    EXPECT_STREQ(text, "Cyan");
    // Too small a buffer is cut, never overrun.
    char small[3] = {'x', 'x', 'x'};
    As<decltype(GetCellListText)>(2460)(list, small, 2);
    EXPECT_EQ(small[2], 'x');
    // A text cell is not a swatch; a wrong handle is no cell list.
    unsigned char descriptor[64];
    EXPECT_EQ(As<decltype(GetSwatchCellData)>(2457)(list, 0, descriptor), kFrameworkWrongCellKind);
    EXPECT_EQ(As<decltype(GetCellListText)>(2460)(0x7FFF0001u, text, sizeof text), kFrameworkBadArgument);
    EXPECT_EQ(As<decltype(FindCellKind)>(2454)(kCellText) != nullptr, true);
    EXPECT_EQ(As<decltype(HostRegisterCellKind)>(2453)(0, nullptr), kFrameworkBadArgument);
    // A module's kind never replaces one registered already.
    const CellKindProc textProcedure = FindCellKind(kCellText);
    auto draw = [](CellDrawRequest*) -> std::int32_t { return 0; };
    EXPECT_EQ(As<decltype(HostRegisterCellKind)>(2453)(kCellText, draw), kFrameworkAlreadyRegistered);
    EXPECT_EQ(FindCellKind(kCellText), textProcedure);
    const FourCharCode own = MakeFourCharCode("modk");
    EXPECT_EQ(As<decltype(HostRegisterCellKind)>(2453)(own, draw), kFrameworkOk);
    EXPECT_NE(FindCellKind(own), nullptr);
    DisposeCellList(list);
    DisposeCellLists();
}

// The custom control class's calls refuse a handler that does not exist.
TEST_F(NumberedDialogOperations, ControlCallsNeedAHandler) {
    EXPECT_EQ(As<decltype(SetControlHandlerOwner)>(2263)(0x7FFF, 1), kFrameworkBadArgument);
    As<decltype(SendControlEvent)>(2262)(0x7FFF, 1, 5, 0, 0);  // nothing to deliver to
    EXPECT_EQ(As<decltype(FrameworkWindowProc)>(2260)(0, 0, 0, 0), 0);
}

// A module's pop-up menu: entries added, changed and read back by their numbers.
TEST_F(NumberedDialogOperations, PopupMenuEntries) {
    const sys::MenuHandle menu = sys::NewPopupMenu();
    ASSERT_NE(menu, 0u);
    ASSERT_TRUE(As<decltype(AppendMenuEntry)>(2464)(menu, 0, 900, "First", 0));
    ASSERT_TRUE(As<decltype(InsertMenuEntry)>(2465)(menu, 0, sys::kMenuGrayed, 901, nullptr, 0));
    const std::int32_t inserted = As<decltype(GetMenuEntryFlags)>(2462)(menu, 1, true);
    EXPECT_FALSE(As<decltype(IsMenuEntryAvailable)>(2463)(inserted)) << "inserted greyed, at the top";
    EXPECT_TRUE(As<decltype(IsMenuEntryAvailable)>(2463)(As<decltype(GetMenuEntryFlags)>(2462)(menu, 900, false)));
    ASSERT_TRUE(As<decltype(ModifyMenuEntry)>(2466)(menu, 0, 0, 901, "Second", 0));
    EXPECT_TRUE(As<decltype(IsMenuEntryAvailable)>(2463)(As<decltype(GetMenuEntryFlags)>(2462)(menu, 901, false)));
    EXPECT_EQ(As<decltype(GetMenuEntryFlags)>(2462)(menu, 977, false), -1) << "no such entry";
    EXPECT_GT(As<decltype(MenuEntriesPerColumn)>(2473)(), 0);
    sys::DestroyMenu(menu);
}

// The smaller areas of the window framework: bounded outputs, null
// addresses refused, no window answered as none.
TEST_F(NumberedDialogOperations, WindowUtilitiesFileDialogsAndTheBottomBar) {
    EXPECT_EQ(As<decltype(HostZoomRectangle)>(1152)(nullptr, nullptr, 4), kFrameworkNullResult);
    EXPECT_EQ(As<decltype(HostDrawBitmapInRect)>(1155)(nullptr, 5, 0), 0u);
    char name[8];
    std::memset(name, 'x', sizeof name);
    As<decltype(MakeAutoSaveFileName)>(2066)("Brochure", name, 4);
    EXPECT_EQ(std::strlen(name), 3u) << "cut to the buffer";
    EXPECT_EQ(name[4], 'x');
    As<decltype(MakeAutoSaveFileName)>(2066)("Brochure", nullptr, 4);
    EXPECT_EQ(As<decltype(GetPageField)>(2198)(0), 0u);
    EXPECT_EQ(As<decltype(GetViewPercentField)>(2197)(0), 0u);
    EXPECT_EQ(As<decltype(GetFileTypeList)>(2067)(-1), nullptr);
    EXPECT_EQ(As<decltype(FieldEditMessage)>(470)(kCommandCopy), sys::kMessageCopy);
    As<decltype(CopyModifiersToEvent)>(2195)(nullptr);
    bool trueType = true;
    EXPECT_FALSE(As<decltype(IsAnsiTextFont)>(474)(-32000, 0, &trueType));
    EXPECT_FALSE(trueType);
}

}  // namespace
