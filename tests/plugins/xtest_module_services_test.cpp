// The "Services" module in the real program on an X server of its own
// (Xvfb, SDL display, XTEST input): loaded from the modules folder, it has
// resolved its numbers at start-up; on a document made by the menu keys it
// adds a guide, names an item, registers a tool and a file type, hyphenates
// a word and adds and applies a style sheet. The document is saved, closed
// and opened again through File > Open by mouse, after File > Open by keys
// has shown the module's file type in the dialog's type list. The screens
// are kept (test output folder e2e_module_services).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../model/model_fixture.h"
#include "module_folders.h"
#include "plugins/document_entries.h"
#include "plugins/item_entries.h"
#include "plugins/plugin_tools.h"
#include "shell/document_menus.h"
#include "system/controls/control_messages.h"
#include "system/dialogs/file_dialog.h"
#include "system/module/module.h"
#include "tests/e2e/xtest_session.h"
#include "text/story.h"
#include "text/text_formats.h"
#include "typography/style_tables.h"
#include "ui/command_handlers.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Step = XtestStep;

constexpr const char* kModuleType = "Service Files (*.dvst)";

// The rows of the active dialog's file-type list.
std::vector<std::string> TypeRows() {
    std::vector<std::string> rows;
    const sys::WindowHandle types = sys::GetDialogItem(sys::GetActiveWindow(), sys::kFileTypeComboId);
    const auto count = sys::SendWindowMessage(types, sys::kComboGetCount, 0, 0);
    for (sys::WParam i = 0; static_cast<intptr_t>(i) < count; ++i) {
        char row[128] = {};
        sys::SendWindowMessage(types, sys::kComboGetListText, i, reinterpret_cast<sys::LParam>(row));
        rows.emplace_back(row);
    }
    return rows;
}
bool ListsModuleType() {
    if (!IsActiveDialogTitled("Open")) return false;
    for (const std::string& row : TypeRows())
        if (row == kModuleType) return true;
    return false;
}

// The Continue button of the active alert, or 0.
sys::WindowHandle ContinueButton() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    if (!active || !sys::IsDialogWindow(active)) return 0;
    for (sys::WindowHandle child : sys::GetChildWindows(active))
        if (sys::GetWindowText(child) == "Continue") return child;
    return 0;
}

// The style sheet menu lists the paragraph style sheet of that number.
bool StyleMenuHas(std::int16_t number) {
    RebuildStyleSheetMenus(CurrentDocumentSlot);
    for (std::int32_t position = 1; position < 200; ++position) {
        const std::int16_t at = StyleSheetAtMenuPosition(true, position);
        if (at == number) return true;
        if (at == 0) break;
    }
    return false;
}

// The item named "Title" on the first spread, or null.
ItemRecord* TitledItem() {
    for (ItemRecord* at = ItemAt(GetSpreadByIndex(1)->next); at; at = ItemAt(at->next)) {
        std::uint8_t name[32] = {};
        if (GetItemName(at, name) == 0 && name[0] == 5 && std::memcmp(name + 1, "Title", 5) == 0) return at;
    }
    return nullptr;
}

class XtestModuleServices : public XtestProgramTest {
protected:
    XtestModuleServices() : XtestProgramTest("e2e_module_services") {}
    void SetUp() override {
        ASSERT_TRUE(folders.locked());
        folders.Put("Services", 1);
        saved = fs::path(VENNAR_TEST_OUTPUT_DIR) / ("module_services_" + std::to_string(getpid()) + ".ZVD");
        fs::remove(saved);
        XtestProgramTest::SetUp();
    }
    void TearDown() override {
        if (module_) sys::FreeLibraryModule(module_);
        module_ = nullptr;
        XtestProgramTest::TearDown();
        fs::remove(saved);
    }
    void* Module() {
        if (!module_) module_ = sys::LoadLibraryModule(GetModulePath(module_folders::Slot("Services")));
        return module_;
    }
    template <typename T>
    const T* Entry(const char* name) {
        return Module() ? static_cast<const T*>(sys::FindModuleEntryPoint(Module(), name)) : nullptr;
    }
    // A plain box and a text box with a story on the first page; the module
    // works on them as itself, the text box current.
    void LetTheModuleWork() {
        const std::int16_t slot = module_folders::Slot("Services");
        ASSERT_GT(slot, 0);
        SpreadRecord* spread = GetSpreadByIndex(1);
        ASSERT_NE(spread, nullptr);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* box =
            AddBox(spread, kItemPlain, {page.top + Pt(20), page.left + Pt(20), page.top + Pt(80), page.left + Pt(120)});
        TextBoxRecord* text =
            AddStoryBox(spread, {page.top + Pt(120), page.left + Pt(20), page.top + Pt(220), page.left + Pt(220)});
        ASSERT_NE(box, nullptr);
        ASSERT_NE(text, nullptr);
        styles = CountStyleSheets(true);
        SetCurrentItem(text);
        CurrentTextBox = text;
        auto use = reinterpret_cast<void (*)(void*)>(sys::FindModuleEntryPoint(Module(), "test_module_use_services"));
        ASSERT_NE(use, nullptr);
        const std::int16_t before = GetCurrentModuleIndex();
        SetCurrentModuleIndex(slot);
        use(box);
        SetCurrentModuleIndex(before);
        CurrentTextBox = nullptr;
        MarkDocumentModified();
        sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, true);
    }
    // The reopened (or still open) document holds what the module did.
    void ExpectTheModulesWork(const char* when) {
        std::uint8_t* record = nullptr;
        std::int16_t index = -1;
        EXPECT_TRUE(FindStyleSheetByName("Module Body", &record, &index, kNoHandle, true)) << when;
        EXPECT_TRUE(StyleMenuHas(static_cast<std::int16_t>(styles + 1))) << when << ": Style > Style Sheets lists it";
        EXPECT_EQ(CountGuidesEntry(1, 1, 0), 1) << when << ": the guide";
        EXPECT_NE(TitledItem(), nullptr) << when << ": the item's name";
        // The text box's paragraph has the module's style sheet.
        TextBoxRecord* text = nullptr;
        for (ItemRecord* at = ItemAt(GetSpreadByIndex(1)->next); at && !text; at = ItemAt(at->next))
            if (at->kind == kItemTextBox) text = AsTextBox(at);
        ASSERT_NE(text, nullptr) << when;
        const StoryRecord* story = DerefStory(text->content);
        ASSERT_NE(story, nullptr) << when;
        ParaFormatRecord format{};
        ASSERT_TRUE(GetParaFormatRecord(CurrentDocumentSlot, DerefHandleAs<TextRunEntry>(story->paraRuns)[0].format,
                                        &format))
            << when;
        EXPECT_EQ(+format.styleSheet, styles + 1) << when << ": applied";
    }
    // File > Save As and File > Open take the path typed into their name field.
    void TypePath(const char* title) {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(IsActiveDialogTitled(title));
        sys::SetDialogItemText(dialog, sys::kFileNameEditId, saved.string());
        Key(XK_Return);
    }
    static sys::Point Middle(const sys::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    static sys::Rect BarEntryRect(int position) {
        sys::Rect r{};
        EXPECT_TRUE(sys::GetMenuBarItemRect(GetFrameWindow(), position, &r));
        return r;
    }
    // The middle of a text entry of the open pop-up menu, after that many
    // text entries.
    static sys::Point PopupEntry(int entriesBefore) {
        for (sys::WindowHandle w : sys::GetTopLevelWindows())
            if (sys::IsWindowVisible(w) && sys::GetWindowClassName(w) == sys::kMenuWindowClass) {
                const sys::Rect r = sys::GetWindowRect(w);
                const int h = sys::MenuItemHeight();
                return {r.left + 30, r.top + 2 + h * entriesBefore + h / 2};
            }
        ADD_FAILURE() << "no menu open";
        return {0, 0};
    }

    module_folders::Folders folders;
    void* module_ = nullptr;
    fs::path saved;
    std::int32_t styles = 0;
};

TEST_F(XtestModuleServices, AModuleWorksInTheProgramAndOpenListsItsFileType) {
    sys::Rect typesRect{};
    std::vector<Step> steps = {
        {"the module resolved every number at start-up", nullptr,
         [this] {
             const auto* unresolved = Entry<std::int32_t>("test_module_services_unresolved");
             EXPECT_NE(unresolved, nullptr);
             if (unresolved) EXPECT_EQ(*unresolved, 0);
             return true;
         }},
    };
    for (Step& s : NewDocumentByKeys()) steps.push_back(std::move(s));
    const std::vector<Step> rest = {
        {"the module works on the new document", [this] { LetTheModuleWork(); }, nullptr},
        {"what it did shows", nullptr,
         [this] {
             const auto* results = Entry<std::int32_t>("test_module_service_results");
             EXPECT_NE(results, nullptr);
             if (!results) return true;
             EXPECT_EQ(results[0], 1) << "guide added";
             EXPECT_EQ(results[2], 0) << "item named";
             EXPECT_EQ(results[4], 5) << "tool registered";
             const PluginToolSlot* tool = GetPluginToolSlot(5);
             EXPECT_NE(tool, nullptr) << "the tool palette has the module's tool";
             if (tool) EXPECT_EQ(tool->module, module_folders::Slot("Services"));
             EXPECT_EQ(results[5], -1) << "file type registered";
             EXPECT_EQ(results[6], 1) << "hyphenated";
             EXPECT_STREQ(Entry<char>("test_module_word"), "com-put-er") << "by the document's H&J";
             EXPECT_EQ(results[7], 1) << "style sheet added";
             EXPECT_EQ(results[9], 1) << "and applied";
             ExpectTheModulesWork("in the document");
             KeepScreen("worked.png");
             return true;
         }},
        {"File > Save As", [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandSaveAs, 0); },
         [] { return IsActiveDialogTitled("Save As"); }},
        {"the path typed", [this] { TypePath("Save As"); }, [this] { return fs::exists(saved); }},
        {"File > Close", [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandClose, 0); },
         [] { return GetActiveDocumentWindow() == 0; }},
        {"Alt+F", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"O for Open", [this] { Key(XK_o); }, [] { return IsActiveDialogTitled("Open"); }},
        {"the type list holds the module's type", nullptr,
         [&] {
             const std::vector<std::string> rows = TypeRows();
             EXPECT_NE(std::find(rows.begin(), rows.end(), kModuleType), rows.end()) << ::testing::PrintToString(rows);
             EXPECT_NE(std::find(rows.begin(), rows.end(), "Document (*.zvd)"), rows.end())
                 << "after the program's own types";
             typesRect = sys::GetWindowRect(sys::GetDialogItem(sys::GetActiveWindow(), sys::kFileTypeComboId));
             return true;
         }},
        {"a click drops the type list", [&] { Click(Middle(typesRect)); },
         [] {
             const sys::WindowHandle types = sys::GetDialogItem(sys::GetActiveWindow(), sys::kFileTypeComboId);
             return sys::SendWindowMessage(types, sys::kComboGetDroppedState, 0, 0) != 0;
         }},
        {"the screen shows it", nullptr,
         [this] {
             KeepScreen("open_types.png");
             return true;
         }},
        {"Escape closes the list, Escape the dialog",
         [this] {
             Key(XK_Escape);
             Key(XK_Escape);
         },
         [] { return !IsActiveDialogTitled("Open"); }},
        {"click File", [this] { Click(Middle(BarEntryRect(0))); }, [] { return sys::IsTrackingMenu(); }},
        {"click Open", [this] { Click(PopupEntry(1)); }, [] { return ListsModuleType(); }},
        {"the saved document chosen", [this] { TypePath("Open"); }, [] { return ContinueButton() != 0; }},
        // The module's style sheet names no installed font: the reader asks.
        {"Continue on the missing fonts alert", [this] { Click(Middle(sys::GetWindowRect(ContinueButton()))); },
         [] { return GetActiveDocumentWindow() != 0 && GetLastPageNumber() == 1; }},
        {"it holds what the module did", nullptr,
         [this] {
             ExpectTheModulesWork("after opening it again");
             KeepScreen("reopened.png");
             return true;
         }},
    };
    for (const Step& s : rest) steps.push_back(s);
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e
