// The real program on the headless backend: a document opened without
// being shown gets a hidden popup window that carries its window word and
// its port; destroying that window closes the document, and closing the
// document destroys the window.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "model/document.h"
#include "model/document_slots.h"
#include "model/view_state.h"
#include "scripted_program.h"
#include "shell/application.h"
#include "system/window/window.h"

namespace e2e {
namespace {

class HiddenDocumentTest : public ScriptedProgramTest {};

TEST_F(HiddenDocumentTest, HiddenDocumentsGetAndFreeRealWindows) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        HiddenDocumentMode = true;
        const std::int16_t a = CreateDocumentWindow("Hidden A");
        const std::int16_t b = CreateDocumentWindow("Hidden B");
        HiddenDocumentMode = false;
        ASSERT_GE(a, 0);
        ASSERT_GT(b, a);
        const sys::WindowHandle window = GetHiddenDocumentWindow(a);
        ASSERT_NE(window, 0u);
        EXPECT_EQ(sys::GetWindowClassName(window), kHiddenShellWindowClass);
        EXPECT_EQ(sys::GetWindowWordValue(window, 0), a | kDocumentWindowWordBit);
        EXPECT_FALSE(sys::IsWindowVisible(window));
        const sys::Rect r = sys::GetWindowRect(window);
        EXPECT_EQ(r.right - r.left, 1);
        EXPECT_EQ(r.bottom - r.top, 1);
        ASSERT_NE(GetDocumentPort(a), nullptr);
        EXPECT_EQ(GetDocumentPort(a)->window, window);

        // Destroying the window closes its document; the current one stays.
        SetCurrentDocument(b);
        EXPECT_TRUE(sys::DestroyWindow(window));
        EXPECT_FALSE(IsDocumentSlotInUse(a));
        EXPECT_EQ(GetDocumentPort(a), nullptr);
        EXPECT_EQ(CurrentDocumentSlot, b);
        // The lowest free slot is taken again.
        HiddenDocumentMode = true;
        EXPECT_EQ(CreateDocumentWindow("Hidden C"), a);
        HiddenDocumentMode = false;

        // Closing a document destroys its window.
        const sys::WindowHandle other = GetHiddenDocumentWindow(b);
        ASSERT_NE(other, 0u);
        DisposeDocument(GetDocumentRecord(b));
        EXPECT_FALSE(sys::IsWindow(other));
        EXPECT_EQ(GetHiddenDocumentWindow(b), 0u);
        const sys::WindowHandle third = GetHiddenDocumentWindow(a);
        DisposeDocument(GetDocumentRecord(a));
        EXPECT_FALSE(sys::IsWindow(third));
    });
    RunScript(std::move(steps));
    EXPECT_TRUE(Rec().boxes.empty()) << Rec().boxes.front();
}

}  // namespace
}  // namespace e2e
