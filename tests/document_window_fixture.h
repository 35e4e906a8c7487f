// A document shown in a window of the headless display and painted by the
// program's document paint: the display and the screen format, the
// program's resources and preferences, a window class, a document from the
// New Document set-up, the window and its port. A test's SetUp calls the
// steps in order, doing its own set-up between them; a failed step is a
// fatal failure of the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "model/new_document.h"
#include "model/preference_records.h"
#include "model/view_state.h"
#include "platform/graphics_device.h"
#include "shell/document_paint.h"
#include "system/display/display.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "tests/model/model_fixture.h"
#include "tests/program_resources.h"
#include "ui/application_preferences.h"

class PaintedDocumentTest : public ModelTest {
protected:
    // The window procedure of a document window: the document paints it.
    static sys::LResult PaintingProcedure(sys::WindowHandle window, std::uint32_t message, sys::WParam w,
                                          sys::LParam l) {
        if (message == sys::kMessagePaint) return PaintDocumentWindow(window);
        if (message == sys::kMessageEraseBackground) return 1;
        return sys::DefaultWindowProcedure(window, message, w, l);
    }

    // The model, the headless display at 32 bits, the program's resources
    // and preferences, and a white window class of the name.
    void StartDocumentWindows(const char* windowClass, sys::WindowProcedure procedure = PaintingProcedure,
                              bool manualClock = false) {
        ModelTest::SetUp();
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        if (manualClock) sys::UseManualClock(true);
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(test_resources::ReopenProgramResources());
        ASSERT_TRUE(LoadApplicationPreferences());
        windowClass_ = windowClass;
        sys::WindowClass wc;
        wc.name = windowClass_;
        wc.procedure = procedure;
        wc.background = sys::ClassBackground::Color(0x00FFFFFF);
        sys::RegisterWindowClass(wc);
    }

    // A new document (in slot 0) of pages of the size in points, with 36 pt
    // margins and a 12 pt gutter; its master's guides drawn when asked.
    void NewWindowDocument(double width, double height, bool facing, std::int16_t columns, bool masterGuides = true) {
        const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
        if (masterGuides) MasterGuidesMode = true;
        slot = ApplyDocumentSetup(true, nullptr, Pt(height), Pt(width), margins, facing, columns, Pt(12), false, 1);
        MasterGuidesMode = false;
        ASSERT_EQ(slot, 0);
    }

    // The document's window of the size in pixels, its port current, the view at the scale.
    void OpenDocumentWindow(int width, int height, Fixed scale) {
        window = sys::CreateWindowWithClass(0, windowClass_.c_str(), "Document1", sys::kStyleVisible, 0, 0, width,
                                            height, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
        ASSERT_NE(OpenDocumentPort(slot, window), nullptr);
        ASSERT_TRUE(UseCurrentDocumentPort());
        SetDocViewScale(scale);
    }

    // Everything the steps made, undone after the test's own tear-down.
    void CloseDocumentWindows() {
        CloseDocumentPort(slot);
        sys::DestroyWindow(window);
        sys::ResetWindowSystem();
        ForgetPreferenceRecords();
        CloseAllResourceFiles();
        ModelTest::TearDown();
    }

    sys::WindowHandle window = 0;
    std::int16_t slot = -1;

private:
    std::string windowClass_;
};
