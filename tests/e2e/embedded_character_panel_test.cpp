// The Character Attributes panel embedded in another window in its mode 2:
// each change presses Apply in the owner window at once, continuous apply
// or not (the embedded panel shows no Apply of its own to switch it on).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "scripted_program.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "text/text_attributes.h"
#include "typography/character_dialog.h"
#include "typography/edit_char_style_dialog.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/tab_control.h"

namespace e2e {
namespace {

constexpr std::int32_t kOwnerTabs = 10, kBold = 14, kItalic = 15;

// The owner: the Edit Character Style Sheet template's tab control holding
// the panel; it counts the Apply presses it hears.
struct Owner {
    CharAttributeSet set{};
    CharDialogParameters page;
    int applies = 0;
    int changes = 0;
};
Owner* gOwner = nullptr;

void OwnerCallback(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kEditCharStyleTemplate;
            answer->kind = kWindowModeless;
            return;
        }
        case kEventCreateControls:
            CreateTabControl(kOwnerTabs, 0);
            CreatePushButton(1, 0, kPushButtonDefault);
            CreatePushButton(2, 0, 0);
            return;
        case kEventInitialise:
            AddTabPage(kOwnerTabs, CharacterAttributesPanel, kPositionLast, kCharacterAttributesTemplate,
                       reinterpret_cast<std::intptr_t>(&gOwner->page));
            SelectTabPage(kOwnerTabs, 0);
            return;
        case kEventApply: gOwner->applies++; return;
        case kEventAttributesChanged: gOwner->changes++; return;
        default: event->result = kEventNotHandled; return;
    }
}

class EmbeddedCharacterPanelTest : public ScriptedProgramTest {};

TEST_F(EmbeddedCharacterPanelTest, InModeTwoEachChangePressesTheOwnersApply) {
    Owner owner;
    owner.set.font = 1;
    owner.set.size = IntToFixed(12);
    owner.set.scale = kFixedOne;
    owner.set.shade = kFixedOne;
    owner.set.color = 1;
    owner.page.target = &owner.set;
    owner.page.embedded = 1;
    owner.page.mode = 2;
    gOwner = &owner;
    std::uint32_t id = 0;
    sys::WindowHandle panel = 0;
    int applies = 0, changes = 0;  // as counted before a click
    auto click = [&](std::uint32_t item) {
        const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(panel, item));
        const sys::Point at{r.left + 6, (r.top + r.bottom) / 2};
        sys::InjectMouseMove(at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
    };
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] { ASSERT_EQ(OpenDialogFromCallback(OwnerCallback, 0, &id), kFrameworkOk); });
    steps.push_back([&] {
        ASSERT_EQ(PushCurrentWindow(id), kFrameworkOk);
        std::uint32_t page = 0;
        GetTabPageWindow(kOwnerTabs, 0, &page);
        PopCurrentWindow();
        panel = GetFrameworkSystemWindow(page);
        ASSERT_NE(panel, sys::WindowHandle{0});
        EXPECT_FALSE(sys::IsWindowVisible(sys::GetDialogItem(panel, 3))) << "no Apply of its own";
        EXPECT_EQ(owner.changes, 0) << "opening changes nothing";
        EXPECT_EQ(owner.applies, 0);
        applies = owner.applies, changes = owner.changes;
        click(kBold);
    });
    steps.push_back([&] {
        EXPECT_EQ(owner.changes, changes + 1) << "the owner is told of the change";
        EXPECT_EQ(owner.applies, applies + 1) << "and its Apply pressed";
        EXPECT_EQ(owner.changes - changes, owner.applies - applies);
        applies = owner.applies;
        click(kItalic);
    });
    steps.push_back([&] {
        EXPECT_EQ(owner.applies, applies + 1) << "at each change";
        // A field typed into reports its change as it is left; one only
        // passed through reports none.
        sys::SetFocusWindow(sys::GetDialogItem(panel, 11));
        sys::InjectKeyStroke('5');
    });
    steps.push_back([&] { sys::SetFocusWindow(sys::GetDialogItem(panel, 10)); });
    steps.push_back([&] {
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(panel, 11)), "50");
        EXPECT_EQ(owner.applies, applies + 2) << "the kern typed";
        sys::SetFocusWindow(sys::GetDialogItem(panel, 12));
    });
    steps.push_back([&] {
        EXPECT_EQ(owner.applies, applies + 2) << "the scale only passed through";
        ASSERT_EQ(PushCurrentWindow(id), kFrameworkOk);
        EndCurrentDialog(0);
        PopCurrentWindow();
    });
    steps.push_back([&] { gOwner = nullptr; });
    RunScript(std::move(steps));
    gOwner = nullptr;
}

}  // namespace
}  // namespace e2e
