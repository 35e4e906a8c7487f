// A person edits the document's auxiliary dictionary in the real program on
// an X server of its own (Xvfb) with the SDL backend, through XTEST:
// Utilities > Edit Auxiliary by the keys, a word typed in capitals shown
// lowered and added with Return, a row clicked and deleted with the mouse,
// and Alt+S writing the list back. The screens are kept (test output folder
// e2e_aux_dictionary). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/document.h"
#include "print/aux_dictionary_editor.h"
#include "shell/frame_window.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/window/window.h"
#include "typography/spelling_auxiliary.h"
#include "ui/command_handlers.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

using Step = XtestStep;

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

sys::WindowHandle Item(std::uint32_t id) { return sys::GetDialogItem(sys::GetActiveWindow(), id); }
std::string Field() { return sys::GetDialogItemText(sys::GetActiveWindow(), kAuxItemWord); }
std::int64_t Selected() { return sys::SendWindowMessage(Item(kAuxItemList), sys::kListGetCurSel, 0, 0); }

class XtestAuxDictionary : public XtestProgramTest {
protected:
    XtestAuxDictionary() : XtestProgramTest("e2e_aux_dictionary") {}
};

TEST_F(XtestAuxDictionary, AWordAddedByKeysAndOneDeletedByTheMouse) {
    const std::filesystem::path words = root / "words.zdt";
    std::ofstream(words, std::ios::binary) << "bear\rgnu\r";
    std::vector<Step> steps = NewDocumentByKeys();
    std::vector<Step> more = {
        {"the document's dictionary",
         [&] {
             DisposeHandleAndClear(&CurrentDocument->auxiliaryDictionary);
             CurrentDocument->auxiliaryDictionary = NewAuxiliaryDictionaryRecord(words.c_str(), 0, 0);
         },
         [] { return CurrentDocument->auxiliaryDictionary != kNoHandle; }},
        {"Alt+U", [this] { Key(XK_u, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"E for Edit Auxiliary", [this] { Key(XK_e); }, [] { return IsActiveDialogTitled("Edit Auxiliary Dictionary"); }},
        {"the words listed", nullptr,
         [this] {
             EXPECT_EQ(sys::SendWindowMessage(Item(kAuxItemList), sys::kListGetCount, 0, 0), 2);
             EXPECT_FALSE(sys::IsWindowEnabled(Item(kAuxItemSave)));
             KeepScreen("opened.png");
             return true;
         }},
        {"Don't typed", [this] { Type("Don't"); }, [] { return Field() == "don't"; }},
        {"Add is offered", nullptr,
         [this] {
             EXPECT_TRUE(sys::IsWindowEnabled(Item(kAuxItemAdd)));
             KeepScreen("typed.png");
             return true;
         }},
        {"Return adds it", [this] { Key(XK_Return); },
         [] { return sys::SendWindowMessage(Item(kAuxItemList), sys::kListGetCount, 0, 0) == 3; }},
        {"the first row clicked",
         [this] {
             const sys::Rect r = sys::GetWindowRect(Item(kAuxItemList));
             Click({r.left + 20, r.top + 7});
         },
         [] { return Selected() == 0 && Field() == "bear"; }},
        {"Delete clicked",
         [this] {
             const sys::Rect r = sys::GetWindowRect(Item(kAuxItemDelete));
             Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
         },
         [] { return sys::SendWindowMessage(Item(kAuxItemList), sys::kListGetCount, 0, 0) == 2; }},
        {"the list after", nullptr,
         [this] {
             EXPECT_EQ(Field(), "don't");
             EXPECT_TRUE(sys::IsWindowEnabled(Item(kAuxItemSave)));
             KeepScreen("deleted.png");
             return true;
         }},
        {"Alt+S saves", [this] { Key(XK_s, {XK_Alt_L}); }, [] { return !sys::IsDialogWindow(sys::GetActiveWindow()); }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
    EXPECT_EQ(ReadAll(words), "don't\rgnu\r");
}

}  // namespace
}  // namespace e2e
