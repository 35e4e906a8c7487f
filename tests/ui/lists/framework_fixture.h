// A started framework on the headless display with the lists fixture's
// templates, and a window whose callback records the events it hears.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "system/controls/controls.h"
#include "system/controls/dialog.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "tests/program_resources.h"
#include "ui/framework.h"
#include "ui/pending_error.h"

struct ListsEvent {
    std::uint32_t event;
    std::int32_t item;
    std::intptr_t data1;
};

struct ListsWindow {
    std::int16_t templateId = 9101;
    std::int16_t kind = kWindowModeless;
    std::vector<ListsEvent> events;
    std::function<std::int32_t(DialogEventRecord*)> answer;  // -1: no answer of its own
};

inline ListsWindow& Lists() {
    static ListsWindow window;
    return window;
}

inline void ListsCallback(DialogEventRecord* e) {
    ListsWindow& t = Lists();
    t.events.push_back({e->event, e->item, e->data1});
    if (e->event == kEventTemplateQuery) {
        auto* answer = reinterpret_cast<TemplateQueryAnswer*>(e->data1);
        answer->templateId = t.templateId;
        answer->kind = t.kind;
        e->result = kEventHandled;
    }
    if (t.answer) {
        const std::int32_t r = t.answer(e);
        if (r >= 0) e->result = r;
    }
}

class ListsFrameworkTest : public ::testing::Test {
protected:
    // The fixture module's resource file.
    static std::int16_t& FixtureFile() {
        static std::int16_t file = 0;
        return file;
    }
    void SetUp() override {
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        sys::UseManualClock(true);
        ASSERT_TRUE(sys::RegisterStandardControls());
        // Fresh every time: other tests of the program close files of their own.
        ASSERT_TRUE(test_resources::ReopenProgramResources());
        FixtureFile() = OpenResourceFileOnVolume(UI_LISTS_FIXTURE, 0, kPermissionRead);
        ASSERT_GT(FixtureFile(), 0);
        Lists() = ListsWindow{};
        ClearPendingError();
        ASSERT_EQ(InitWindowDataTable(), 0u);
        ASSERT_EQ(StartDialogFramework(), 0u);
    }
    void TearDown() override {
        Lists().answer = nullptr;
        StopDialogFramework();
        DisposeWindowDataTable();
        sys::ResetWindowSystem();
    }
    std::uint32_t Open() {
        std::uint32_t id = 0;
        EXPECT_EQ(OpenDialogFromCallback(ListsCallback, 0, &id), 0u);
        EXPECT_NE(id, 0u);
        Pump();
        return id;
    }
    static void Pump() {
        sys::QueuedMessage m;
        while (sys::PeekWindowMessage(&m, 0, 0, 0, sys::kPeekRemove)) {
            if (m.message == sys::kMessageQuit) break;
            if (RouteFrameworkWindowMessage(m)) continue;
            sys::TranslateWindowMessage(m);
            sys::DispatchWindowMessage(m);
        }
    }
    // The sub-codes of item event 2 the window heard for an item.
    static std::vector<std::intptr_t> Hits(std::int32_t item) {
        std::vector<std::intptr_t> hits;
        for (const ListsEvent& e : Lists().events)
            if (e.event == kEventItemHit && e.item == item) hits.push_back(e.data1);
        return hits;
    }
};
