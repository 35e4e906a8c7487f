// Which colours a document uses, and the replacement of colours throughout
// it, in the real program: items, style sheets and the tools' default
// items count as uses; replacement reaches all of them, keeps ids the
// list has no slot for, and without a document changes only the defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "pictures/picture_box.h"
#include "platform/fixed.h"
#include "platform/resource_manager.h"
#include "scripted_program.h"
#include "shell/colour_usage.h"
#include "shell/tool_defaults.h"
#include "text/style_records.h"
#include "typography/default_para_styles.h"

namespace e2e {
namespace {

class ColourUsageTest : public ScriptedProgramTest {
protected:
    static ItemRecord* AddBox() {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        item->kind = kItemPictureBox;
        item->shape = kShapeRectangle;
        item->geometry.box = {page.top + IntToFixed(72), page.left + IntToFixed(72), page.top + IntToFixed(144),
                              page.left + IntToFixed(144)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        item->backgroundColor = kColorWhite;
        RelinkItemAfter(item, spread);
        return item;
    }
    static Handle Ids(std::vector<std::uint16_t> ids) {
        Handle h = AllocateHandle(static_cast<std::int32_t>(ids.size() * 2));
        for (std::size_t i = 0; i < ids.size(); ++i) DerefHandleAs<std::uint16_t>(h)[i] = ids[i];
        return h;
    }
    // The text box tool's default background colour, set at the current level.
    static void SetToolBackground(ColorId id) {
        auto* item = static_cast<ItemRecord*>(ObtainToolDefaultItem(kToolRectangleTextBox, ToolDefaultsAtDocumentLevel() ? kToolDefaultsFromDocument : kToolDefaultsFromPreferences));
        ASSERT_NE(item, nullptr);
        item->backgroundColor = id;
        ASSERT_EQ(SaveToolDefaults(item, kToolRectangleTextBox, true), 0);
    }
    static ColorId ToolBackground() {
        auto* item = static_cast<ItemRecord*>(ReadToolDefaultItem(kToolRectangleTextBox, ToolDefaultsAtDocumentLevel() ? kToolDefaultsFromDocument : kToolDefaultsFromPreferences));
        if (!item) return 0xFFFF;
        const ColorId id = item->backgroundColor;
        FreePointer(item);
        return id;
    }
    static void Unmodified() {
        if (CurrentDocument) CurrentDocument->changeFlags = 0;
    }
};

TEST_F(ColourUsageTest, ItemsStyleSheetsAndToolDefaultsCountAsUses) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        const Handle list = CurrentDocument->colorList;
        const ColorId rust = AddNewColor(list), teal = AddNewColor(list), spare = AddNewColor(list);
        ItemRecord* box = AddBox();
        box->backgroundColor = rust;
        ItemRecord* bare = AddBox();
        bare->backgroundColor = spare;
        bare->flags |= 1;  // no background: its colour is not a use
        auto& normal = DerefHandleAs<ParaStyleRecord>(CurrentDocument->paragraphStyles)[0];
        normal.paragraph.ruleBelow.color = kColorMagenta;
        SetToolBackground(teal);

        Handle table = CollectColorUsage();
        ASSERT_NE(table, kNoHandle);
        EXPECT_EQ(GetColorUsage(table, rust), kUsedByItem);
        EXPECT_EQ(GetColorUsage(table, teal), kUsedByToolDefault) << "a tool default's colour is in use";
        EXPECT_EQ(GetColorUsage(table, kColorMagenta) & kUsedByStyleSheet, kUsedByStyleSheet);
        EXPECT_EQ(GetColorUsage(table, spare), 0);
        EXPECT_EQ(GetColorUsageFlags(table), 0u) << "no EPS picture was examined";

        // Marking grows the table to a multiple of 64 slots; ids with bit 0x8000 are never marked.
        MarkColorUsage(table, 200, kUsedByText);
        EXPECT_EQ(GetColorUsage(table, 200), kUsedByText);
        EXPECT_EQ(GetColorUsage(table, 199), 0);
        EXPECT_EQ(GetHandleSize(table), 8 + 256 * 2);
        MarkColorUsage(table, 0x8001, kUsedByItem);
        EXPECT_EQ(GetColorUsage(table, 0x8001), 0);
        EXPECT_EQ(GetHandleSize(table), 8 + 256 * 2);
        SetColorUsageFlags(table, kUsageEpsUnknown);
        EXPECT_EQ(GetColorUsageFlags(table), kUsageEpsUnknown);
        FreeColorUsage(table);
        FreeColorUsage(kNoHandle);
        SetToolBackground(kColorWhite);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// A picture box whose EPS file has gone cannot tell its colours: the table says so.
TEST_F(ColourUsageTest, AMovedEpsFileLeavesItsColoursUnknown) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ItemRecord* box = AddBox();
        auto* picture = static_cast<PictureBoxRecord*>(box);
        const std::string path = "/nonexistent/moved away.eps";
        Handle record = AllocateHandle(static_cast<std::int32_t>(sizeof(PictureFileRecordHead) + path.size() + 1));
        ASSERT_NE(record, kNoHandle);
        std::memset(DerefHandle(record), 0, GetHandleSize(record));
        DerefHandleAs<PictureFileRecordHead>(record)->fileType = MakeFourCharCode("EPSF");
        std::memcpy(DerefHandleAs<std::uint8_t>(record) + sizeof(PictureFileRecordHead), path.c_str(), path.size() + 1);
        picture->pictureRecord = record;
        Handle table = CollectColorUsage();
        ASSERT_NE(table, kNoHandle);
        EXPECT_EQ(GetColorUsageFlags(table), kUsageEpsExamined | kUsageEpsUnknown);
        FreeColorUsage(table);
        picture->pictureRecord = kNoHandle;
        FreeHandle(record);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// Without a document, replacement reaches the default style sheets (STYP 1
// and STYT 1) and the tool defaults.
TEST_F(ColourUsageTest, WithoutADocumentTheDefaultsAreReplaced) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        ASSERT_EQ(OpenDocumentWindowCount, 1) << "no document window is open";
        Handle styles = LoadDefaultParaStyles(false, false);
        ASSERT_NE(styles, kNoHandle);
        DerefHandleAs<ParaStyleRecord>(styles)[0].ownChars.color = kColorCyan;
        ReleaseDefaultParaStyles(styles, true, false);
        SetToolBackground(kColorCyan);
        Handle characters = LoadResourceByType(MakeFourCharCode("STYT"), 1);
        ASSERT_NE(characters, kNoHandle);
        DerefHandleAs<CharStyleRecord>(characters)[0].attributes.color = kColorCyan;
        Handle from = Ids({kColorCyan});
        EXPECT_EQ(ReplaceColorIds(from, kNoHandle, 8), 1);
        characters = LoadResourceByType(MakeFourCharCode("STYT"), 1);
        ASSERT_NE(characters, kNoHandle);
        EXPECT_EQ(DerefHandleAs<CharStyleRecord>(characters)[0].attributes.color, kColorBlack) << "STYT 1 too";
        FreeHandle(from);
        styles = LoadDefaultParaStyles(false, false);
        ASSERT_NE(styles, kNoHandle);
        EXPECT_EQ(DerefHandleAs<ParaStyleRecord>(styles)[0].ownChars.color, kColorBlack);
        ReleaseDefaultParaStyles(styles, false, false);
        EXPECT_EQ(ToolBackground(), kColorBlack);
        SetToolBackground(kColorWhite);
    });
    RunScript(steps);
}

TEST_F(ColourUsageTest, ReplacementReachesEveryUseAndKeepsIdsWithoutASlot) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        const Handle list = CurrentDocument->colorList;
        const ColorId rust = AddNewColor(list), teal = AddNewColor(list);
        ItemRecord* box = AddBox();
        box->backgroundColor = rust;
        box->frameColor = teal;
        ItemRecord* damaged = AddBox();
        damaged->backgroundColor = 0x7000;  // beyond the list: a damaged file's
        auto& normal = DerefHandleAs<ParaStyleRecord>(CurrentDocument->paragraphStyles)[0];
        normal.paragraph.ruleAbove.color = rust;
        SetToolBackground(rust);
        CurrentDocument->changeFlags = 0;

        EXPECT_EQ(ReplaceColorIds(kNoHandle, kNoHandle, GetHighestColorId(list)), 0) << "nothing to replace";
        Handle empty = Ids({});
        EXPECT_EQ(ReplaceColorIds(empty, kNoHandle, GetHighestColorId(list)), 0);
        FreeHandle(empty);
        EXPECT_EQ(CurrentDocument->changeFlags, 0);

        // Rust becomes Teal; without new ids Teal would become Black.
        Handle from = Ids({rust, 0x7000}), to = Ids({teal, kColorRed});
        EXPECT_EQ(ReplaceColorIds(from, to, GetHighestColorId(list)), 1);
        EXPECT_EQ(box->backgroundColor, teal);
        EXPECT_EQ(box->frameColor, teal);
        EXPECT_EQ(normal.paragraph.ruleAbove.color, teal);
        EXPECT_EQ(ToolBackground(), teal);
        EXPECT_EQ(damaged->backgroundColor, 0x7000) << "an id beyond the list has no slot and stays";
        EXPECT_NE(CurrentDocument->changeFlags, 0);
        FreeHandle(from);
        FreeHandle(to);

        Handle teals = Ids({teal});
        EXPECT_EQ(ReplaceColorIds(teals, kNoHandle, GetHighestColorId(list)), 1);
        EXPECT_EQ(box->backgroundColor, kColorBlack);
        EXPECT_EQ(ToolBackground(), kColorBlack);
        FreeHandle(teals);
        SetToolBackground(kColorWhite);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

}  // namespace
}  // namespace e2e
