// A person checks spelling in the real program on an X server of its own
// (Xvfb) with the SDL backend, through XTEST: a misspelt word typed into
// the automatic text box, Utilities > Check Spelling > Word by the menu
// keys, the replacement typed and Alt+R, Ctrl+Z taking it back; Check
// Story by Ctrl+Alt+W with its Word Count and Lookup; the Auxiliary
// Dictionary's Open dialog, cancelled. The screens are kept (test output folder
// e2e_spelling). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/document.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/window/window.h"
#include "text/story.h"
#include "text_steps.h"
#include "typography/check_story_dialog.h"
#include "typography/check_word_dialog.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

using Step = XtestStep;

sys::WindowHandle Item(std::uint32_t id) { return sys::GetDialogItem(sys::GetActiveWindow(), id); }
std::string ItemText(std::uint32_t id) { return sys::GetDialogItemText(sys::GetActiveWindow(), id); }
std::string Selected() {
    const auto row = sys::SendWindowMessage(Item(kSpellItemList), sys::kListGetCurSel, 0, 0);
    char text[256] = {};
    if (row >= 0) sys::SendWindowMessage(Item(kSpellItemList), sys::kListGetText, static_cast<sys::WParam>(row),
                                         reinterpret_cast<sys::LParam>(text));
    return text;
}

class XtestSpelling : public XtestProgramTest {
protected:
    XtestSpelling() : XtestProgramTest("e2e_spelling") {}
};

TEST_F(XtestSpelling, CheckWordCheckStoryAndTheAuxiliaryDictionaryByTheKeys) {
    TextBoxRecord* box = nullptr;
    std::vector<Step> steps = NewDocumentByKeys();
    std::vector<Step> more = {
        {"click into the automatic text box", [&] { PressIntoAutomaticBox(&box); },
         [&] { return box && CurrentTextBox == box; }},
        {"We recieve typed", [this] { Type("We recieve"); }, [&] { return StoryText(box->content) == "We recieve"; }},
        {"the caret into the word", [&] { SetStorySelection(box->content, 8, 8); },
         [&] { return DerefStory(box->content)->selectionStart == 8; }},
        {"Alt+U", [this] { Key(XK_u, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"C for Check Spelling", [this] { Key(XK_c); }, nullptr},
        {"W for Word", [this] { Key(XK_w); }, [] { return IsActiveDialogTitled("Check Word"); }},
        {"the word and its suggestions", nullptr,
         [this] {
             EXPECT_EQ(ItemText(kSpellItemSuspect), "recieve");
             EXPECT_FALSE(sys::IsWindowEnabled(Item(kSpellItemReplace)));
             KeepScreen("check_word.png");
             return true;
         }},
        {"Alt+E into the field", [this] { Key(XK_e, {XK_Alt_L}); },
         [] { return sys::GetFocusWindow() == Item(kSpellItemField); }},
        {"receive typed over it",
         [this] {
             sys::SendWindowMessage(Item(kSpellItemField), sys::kEditSetSel, 0, -1);
             Type("receive");
         },
         [] { return ItemText(kSpellItemField) == "receive" && Selected() == "receive"; }},
        {"the list followed", nullptr,
         [this] {
             EXPECT_TRUE(sys::IsWindowEnabled(Item(kSpellItemReplace)));
             KeepScreen("check_word_typed.png");
             return true;
         }},
        {"Alt+R replaces", [this] { Key(XK_r, {XK_Alt_L}); },
         [&] { return !sys::IsDialogWindow(sys::GetActiveWindow()) && StoryText(box->content) == "We receive"; }},
        {"marked changed", nullptr, [] { EXPECT_NE(CurrentDocument->changeFlags, 0); return true; }},
        {"Ctrl+Z undoes it", [this] { Key(XK_z, {XK_Control_L}); },
         [&] { return StoryText(box->content) == "We recieve"; }},
        {"Ctrl+Alt+W: Check Story", [this] { Key(XK_w, {XK_Control_L, XK_Alt_L}); },
         [] { return IsActiveDialogTitled("Word Count") && sys::IsWindowEnabled(Item(sys::kIdOk)); }},
        {"the counts", nullptr,
         [this] {
             EXPECT_EQ(ItemText(kCountItemTotal), "2");
             EXPECT_EQ(ItemText(kCountItemSuspect), "1");
             KeepScreen("word_count.png");
             return true;
         }},
        {"Return", [this] { Key(XK_Return); }, [] { return IsActiveDialogTitled("Check Story"); }},
        {"Alt+L looks it up", [this] { Key(XK_l, {XK_Alt_L}); },
         [] { return sys::SendWindowMessage(Item(kSpellItemList), sys::kListGetCount, 0, 0) > 0; }},
        {"the suggestions", nullptr,
         [this] {
             EXPECT_EQ(ItemText(kStoryItemInstances), "1");
             EXPECT_FALSE(sys::IsWindowEnabled(Item(kStoryItemLookup)));
             KeepScreen("check_story.png");
             return true;
         }},
        {"Escape closes", [this] { Key(XK_Escape); }, [] { return !sys::IsDialogWindow(sys::GetActiveWindow()); }},
        {"Alt+U", [this] { Key(XK_u, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"A for Auxiliary Dictionary", [this] { Key(XK_a); },
         [] { return IsActiveDialogTitled("Auxiliary Dictionary"); }},
        {"its page", nullptr, [this] { KeepScreen("auxiliary_dictionary.png"); return true; }},
        {"Cancel clicked",
         [this] {
             const sys::Rect r = sys::GetWindowRect(Item(sys::kIdCancel));
             Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
         },
         [] { return !IsActiveDialogTitled("Auxiliary Dictionary"); }},
        {"unchanged for the close", nullptr, [] { CurrentDocument->changeFlags = 0; return true; }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e
