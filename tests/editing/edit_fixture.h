// Two documents and the clipboard document with its holder spreads, the
// system clipboard emptied, and the alerts answered and recorded, for the
// Edit commands, the clipboards and Duplicate.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../model/model_fixture.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "editing/clipboard_document.h"
#include "editing/system_clipboard.h"
#include "editing/text_undo.h"
#include "geometry/tool_state.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/scratch_file.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "platform/resource_manager.h"
#include "system/clipboard/clipboard.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "text/story.h"
#include "text/story_copy.h"
#include "text/undo_record.h"
#include "ui/alert_answers.h"

class EditTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::ReopenProgramResources());
        SetCurrentDocument(static_cast<std::int16_t>(kClipboardDocumentSlot | 0x100));
        ASSERT_TRUE(BuildInitialSpreads(7, true, 1, Pt(12), false));
        RegisterPrivateClipboardFormats();
        ASSERT_NE(ItemMarkerFormat, 0);
        ClipboardKind = kClipboardNothing;
        PrepareUndo(kUndoNothing);
        UndoState = {};
        ClearSystemClipboard();
        Alerts().clear();
        previousHook_ = SetAlertAnswerHook(Answer);
        other_ = NewDocument(false);
        slot_ = NewDocument(false);
        ASSERT_GE(other_, 0);
        ASSERT_GE(slot_, 0);
        spread_ = GetSpreadByIndex(1);
        CurrentTool = kToolItem;
    }
    void TearDown() override {
        SetAlertAnswerHook(previousHook_);
        SetScratchFreeSpaceSource(nullptr);
        ClipboardKind = kClipboardNothing;
        CurrentTool = kToolItem;
        ModelTest::TearDown();
    }
    static void ClearSystemClipboard() {
        if (sys::OpenClipboard(0)) {
            sys::EmptyClipboard();
            sys::CloseClipboard();
        }
    }
    static std::vector<std::int16_t>& Alerts() {
        static std::vector<std::int16_t> alerts;
        return alerts;
    }
    static std::int16_t Answer(const AlertQuestion& question) {
        Alerts().push_back(question.code != 0 ? question.code : question.alertId);
        return 1;
    }
    static void Use(std::int16_t slot) { SetCurrentDocument(static_cast<std::int16_t>(slot | 0x100)); }
    FixedRect OnPage(double left, double top, double width, double height) const {
        const Fixed pageLeft = GetPageEntry(spread_, 0)->rect.left;
        return {Pt(top), pageLeft + Pt(left), Pt(top + height), pageLeft + Pt(left + width)};
    }
    ItemRecord* Box(double left, double top, double width = 40, double height = 30) {
        return AddBox(spread_, kItemPlain, OnPage(left, top, width, height));
    }
    static FixedRect Bounds(ItemRecord* item) {
        FixedRect r;
        GetItemGeometryBounds(item, &r);
        return r;
    }
    // The items of a spread, front to back.
    static std::vector<ItemRecord*> ItemsOf(SpreadRecord* spread) {
        std::vector<ItemRecord*> items;
        for (ItemRecord* item = GetNextItem(spread, false); item; item = GetNextItem(item, false)) items.push_back(item);
        return items;
    }
    static std::string Text(Handle story) {
        const StoryRecord* s = DerefStory(story);
        std::string text(static_cast<std::size_t>(s ? s->length : 0), '\0');
        text.resize(static_cast<std::size_t>(ReadStoryText(story, 0, static_cast<std::int32_t>(text.size()), text.data())));
        return text;
    }
    static std::string SystemText() {
        if (!sys::OpenClipboard(0)) return "(closed)";
        std::vector<std::uint8_t> bytes;
        const bool got = sys::GetClipboardData(sys::kClipboardText, &bytes);
        sys::CloseClipboard();
        if (!got) return "(none)";
        return std::string(reinterpret_cast<const char*>(bytes.data()));
    }
    static void PutSystemText(const std::string& text) {
        ASSERT_TRUE(sys::OpenClipboard(0));
        sys::EmptyClipboard();
        sys::SetClipboardData(sys::kClipboardText, text.c_str(), text.size() + 1);
        sys::CloseClipboard();
    }
    static bool NoScratchRoom(std::int64_t* bytes) {
        *bytes = 1024;
        return true;
    }
    std::int16_t slot_ = -1, other_ = -1;
    SpreadRecord* spread_ = nullptr;
    AlertAnswerHook previousHook_ = nullptr;
};
