// A fresh program state per test: the document table with only the
// clipboard document, and helpers that build documents and items.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "colour/colour_conversion.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "model/document.h"
#include "model/model_check.h"
#include "model/new_document.h"
#include "model/spread.h"
#include "ui/alert_answers.h"

constexpr Fixed Pt(double points) { return static_cast<Fixed>(points * 65536.0 + (points < 0 ? -0.5 : 0.5)); }

// While it lives, alerts are answered OK and their codes (alert ids for
// alerts without one) kept: a test that runs out of memory on purpose is
// told so, as the user would be.
class AnsweredAlerts {
public:
    AnsweredAlerts() : previous_(SetAlertAnswerHook(Answer)) { Codes().clear(); }
    ~AnsweredAlerts() { SetAlertAnswerHook(previous_); }
    AnsweredAlerts(const AnsweredAlerts&) = delete;
    AnsweredAlerts& operator=(const AnsweredAlerts&) = delete;
    static std::vector<std::int16_t>& Codes() {
        static std::vector<std::int16_t> codes;
        return codes;
    }

private:
    static std::int16_t Answer(const AlertQuestion& question) {
        Codes().push_back(question.code != 0 ? question.code : question.alertId);
        return 1;
    }
    AlertAnswerHook previous_;
};

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Items draw in their colour list's colours, as after start-up; the
        // clipboard document the table makes takes its copy of them.
        InitColorModelRegistry();
        LoadColorCurves();
        GetDefaultColorList();  // made once for the run, before tests count handles
        InitDocumentTable();
    }
    void TearDown() override {
        ShutDownDocumentTable();
        MasterGuidesMode = false;
    }

    // A new document of US letter pages with 36 pt margins.
    std::int16_t NewDocument(bool facing, bool automaticTextBox = false, const char* name = nullptr,
                             Fixed width = Pt(612), Fixed height = Pt(792)) {
        const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
        MasterGuidesMode = true;
        const std::int16_t slot =
            ApplyDocumentSetup(true, name, height, width, margins, facing, 1, Pt(12), automaticTextBox, 1);
        MasterGuidesMode = false;
        return slot;
    }

    static void ExpectConsistent() {
        const auto problems = CheckDocumentStructure();
        for (const auto& problem : problems) ADD_FAILURE() << problem;
    }
};

#include "model/item_list.h"

// A rectangle box of the kind, at the front of the spread (or behind `after`).
inline ItemRecord* AddBox(SpreadRecord* spread, std::uint8_t kind, FixedRect rect, ItemRecord* after = nullptr) {
    ItemRecord* item = AllocItemRecord(kind, true);
    if (!item) return nullptr;
    item->kind = kind;
    item->shape = kShapeRectangle;
    item->geometry.box = rect;
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(item, after ? after : spread);
    return item;
}
#include "text/text_chain.h"

// A text box with a story of its own, at the front of the spread (or behind `after`).
inline TextBoxRecord* AddStoryBox(SpreadRecord* spread, FixedRect rect, ItemRecord* after = nullptr) {
    auto* box = AsTextBox(AddBox(spread, kItemTextBox, rect, after));
    if (box && CreateBoxStory(box, 0) != 0) ADD_FAILURE() << "no story";
    return box;
}

// A box anchored in a text box: it stands directly before the box.
inline ItemRecord* AddAnchored(TextBoxRecord* box, FixedRect rect, std::uint8_t kind = kItemPlain) {
    ItemRecord* before = GetPreviousItem(box, true);
    SpreadRecord* spread = SpreadAt(box->spread);
    ItemRecord* item = AllocItemRecord(kind, true);
    item->kind = kind;
    item->shape = kShapeRectangle;
    item->geometry.box = rect;
    item->anchorId = static_cast<std::uint16_t>(box->anchoredCount + 1);
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    // Link it at the end of the box's anchored run, then count it.
    ItemRecord* after = before ? before : spread;
    for (int i = 0; i < box->anchoredCount; i++) after = ItemAt(after->next);
    item->next = after->next;
    after->next = RefOf(item);
    item->spread = box->spread;
    box->anchoredCount++;
    return item;
}

#include "model/page_numbering.h"

// Appends a one-page document spread (what page insertion will do).
inline SpreadRecord* AppendDocumentSpread() {
    DocumentSettings& s = CurrentDocument->settings;
    const std::int32_t count = CountSpreadListEntries();
    if (!ResizeHandle(CurrentDocument->spreadList, (count + 1) * static_cast<std::int32_t>(sizeof(ItemRef)))) {
        return nullptr;
    }
    SpreadRecord* spread = NewSpreadRecord(s.spreadHeight, s.spreadWidth, static_cast<std::int16_t>(count), false, false);
    DerefHandleAs<ItemRef>(CurrentDocument->spreadList)[count] = RefOf(spread);
    s.documentSpreadCount++;
    RenumberPages();
    return spread;
}

inline PageEntry* DocumentPage(std::int16_t number) { return FindPageEntry(number, true); }

inline void StartSection(std::int16_t page, const char* prefix, std::int8_t format, std::uint16_t start) {
    PageEntry* entry = DocumentPage(page);
    std::memset(entry->sectionPrefix, 0, 4);
    std::memcpy(entry->sectionPrefix, prefix, std::min<std::size_t>(4, std::strlen(prefix)));
    entry->numberFormat = format;
    entry->sectionNumber = start;
    entry->pageFlags |= kPageBookChapterStart;
    RenumberPages();
}

#include "model/group.h"

// A permanent group of the items on the spread, nothing left current.
inline GroupRecord* MakePermanentGroup(SpreadRecord* spread, std::initializer_list<ItemRecord*> members) {
    SetCurrentItem(nullptr);
    GroupRecord* group = NewGroupItem(spread);
    for (ItemRecord* member : members) AddItemToGroup(member, false);
    group->groupFlags &= static_cast<std::uint16_t>(~kGroupTemporary);
    UpdateGroupGeometry(group);
    SetCurrentItem(nullptr);
    return group;
}

#include "geometry/paths/path_record.h"

// A path box whose path is the rectangle.
inline ItemRecord* AddPathBox(SpreadRecord* spread, FixedRect rect) {
    ItemRecord* item = AddBox(spread, kItemPlain, rect);
    item->shape = kShapePathBox;
    item->geometry.path = NewRectPath(rect);
    return item;
}

// Shows, in master page view, the first master whose page has an automatic
// text box, and gives that box's slot in the document's table; -1 when no
// master has one.
inline std::int32_t ShowMasterWithAutomaticTextBox() {
    const std::int32_t slots = GetHandleSize(CurrentDocument->masterTextBoxes) / 4;
    std::int32_t slot = -1;
    for (std::int32_t i = 0; i < slots && slot < 0; i++)
        if (AsTextBox(ItemAt(DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[i]))) slot = i;
    if (slot < 0) return -1;
    std::uint16_t shown = 0;
    for (std::int32_t i = 0; i < CurrentDocument->settings.masterSpreadCount && shown == 0; i++)
        if (GetSpreadListEntry(i) && GetSpreadListEntry(i)->firstPageNumber - 1 == slot) shown = static_cast<std::uint16_t>(i + 1);
    if (shown == 0) return -1;
    CurrentDocument->masterView = 1;
    CurrentDocument->shownMasterPage = shown;
    return slot;
}
