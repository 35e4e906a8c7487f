// The New Document, Document Setup and Master Guides dialogs, driven on the
// headless display as a user would: fields typed, OK pressed, the alerts
// read, the document model checked. Also the units the fields are shown in
// and the default data a new document record starts from.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/program_resources.h"
#include "../model/dialog_driver.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/master_apply.h"
#include "model/page_operations.h"
#include "model/preference_records.h"
#include "model/published_text_records.h"
#include "model/view_state.h"
#include "platform/file_manager.h"
#include "platform/graphics_device.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "shell/command_dispatch.h"
#include "shell/new_document_dialog.h"
#include "system/controls/control_messages.h"
#include "system/controls/controls.h"
#include "system/controls/dialog.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/alert_answers.h"

namespace {

constexpr std::uint32_t kPopup = 39, kWidth = 9, kHeight = 10, kLandscape = 37, kColumns = 12, kGutter = 13,
                        kTop = 14, kBottom = 15, kLeft = 16, kRight = 17, kFacing = 11;


class DocumentSetupTest : public DialogDriverTest {
protected:
    void TearDown() override {
        SetMeasurementSettingsReader(nullptr);
        DialogDriverTest::TearDown();
    }
    // A document in points, so that the texts below read as typed.
    std::int16_t PointsDocument(bool facing, bool automaticTextBox = true) {
        const std::int16_t slot = NewDocument(facing, automaticTextBox);
        CurrentDocument->settings.measures[0] = CurrentDocument->settings.measures[1] = kUnitPoints;
        return slot;
    }
    static SpreadRecord* FirstSpread() { return GetSpreadByIndex(1); }
    static SpreadRecord* MasterA() { return GetSpreadListEntry(2); }
};

// Without the resource the program's own table gives the same sizes, so a
// typed standard size is still recognised.
TEST(StandardPageSizes, TheBuiltInTableMatchesTheResource) {
    CloseAllResourceFiles();
    struct Case {
        double width, height;
    } cases[] = {{612, 792}, {612, 1008}, {595.2756, 841.8898}, {498.8976, 708.6614}, {792, 1224}};
    for (std::int16_t i = 0; i < 5; i++) {
        Fixed width = 0, height = 0;
        ASSERT_TRUE(GetStandardPageSize(i, &width, &height));
        EXPECT_NEAR(width, cases[i].width * 65536, 1) << i;
        EXPECT_NEAR(height, cases[i].height * 65536, 1) << i;
    }
}

TEST_F(DocumentSetupTest, DocumentSetupTakesTheChosenSizeAndMovesItemsWithTheirPage) {
    PointsDocument(false);
    ItemRecord* box = AddBox(FirstSpread(), kItemPictureBox, {Pt(100), Pt(100), Pt(200), Pt(200)});
    const PageEntry* page = GetPageEntry(FirstSpread(), 0);
    const Fixed offsetBefore = page->rect.left, boxBefore = box->geometry.box.left - page->rect.left;
    gSteps = {[](sys::WindowHandle dialog) {
        EXPECT_EQ(sys::GetWindowText(dialog), "Document Setup");
        EXPECT_EQ(Text(dialog, kWidth), "612 pt");
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(dialog, kPopup)), "US Letter");
        // A4 chosen in landscape.
        sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(kLandscape, sys::kButtonClicked),
                               sys::GetDialogItem(dialog, kLandscape));
        sys::SendDialogItemMessage(dialog, kPopup, sys::kComboSetCurSel, 2);
        sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(kPopup, sys::kComboSelChange),
                               sys::GetDialogItem(dialog, kPopup));
        EXPECT_EQ(Text(dialog, kWidth), "841.89 pt");
        EXPECT_EQ(Text(dialog, kHeight), "595.276 pt");
        PressOk(dialog);
    }};
    ASSERT_TRUE(RunDocumentSetupDialog());
    EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
    Fixed a4Width, a4Height;
    ASSERT_TRUE(GetStandardPageSize(2, &a4Width, &a4Height));
    EXPECT_EQ(CurrentDocument->settings.pageSize[0], a4Height) << "the exact standard size, turned";
    EXPECT_EQ(CurrentDocument->settings.pageSize[1], a4Width);
    page = GetPageEntry(FirstSpread(), 0);
    EXPECT_EQ(page->rect.right - page->rect.left, a4Height);
    EXPECT_NE(page->rect.left, offsetBefore) << "a wider page has a wider pasteboard";
    EXPECT_EQ(box->geometry.box.left - page->rect.left, boxBefore) << "the item moved with its page";
    // The page's automatic text box covers the margin area of the new page.
    PageLocation location;
    LocatePage(&location, 1, false);
    FixedRect margins;
    GetPageMarginRect(FirstSpread(), &margins, location);
    OffsetFixedRect(margins, Pt(1), Pt(1));
    bool found = false;
    for (ItemRecord* item = ItemAt(FirstSpread()->next); item; item = ItemAt(item->next))
        found = found || (item->kind == kItemTextBox && EqualFixedRects(item->geometry.box, margins));
    EXPECT_TRUE(found);
    ExpectConsistent();
}

// In a facing document the first page stands right of the spine, and the
// pages of a spread move apart when they grow: items keep their place on
// their own page.
TEST_F(DocumentSetupTest, ItemsOfFacingPagesKeepTheirPlaceOnTheirPage) {
    PointsDocument(true);
    ASSERT_TRUE(InsertPages(1, 2, kInsertApplyMaster, nullptr));
    std::vector<std::pair<ItemRecord*, std::int16_t>> boxes;
    std::vector<Fixed> before;
    for (std::int16_t pageNumber = 1; pageNumber <= 3; pageNumber++) {
        PageLocation location;
        LocatePage(&location, pageNumber, false);
        SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
        const FixedRect r = GetPageEntry(spread, location.pageIndex)->rect;
        ItemRecord* box = AddBox(spread, kItemPictureBox, {r.top + Pt(100), r.left + Pt(100), r.top + Pt(200), r.left + Pt(200)});
        boxes.push_back({box, pageNumber});
        before.push_back(box->geometry.box.left - r.left);
    }
    gSteps = {Type({{kWidth, "500 pt"}})};
    ASSERT_TRUE(RunDocumentSetupDialog());
    EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
    for (std::size_t i = 0; i < boxes.size(); i++) {
        SCOPED_TRACE(boxes[i].second);
        const PageEntry* page = FindPageEntry(boxes[i].second, false);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->rect.right - page->rect.left, Pt(500));
        EXPECT_EQ(boxes[i].first->geometry.box.left - page->rect.left, before[i]);
    }
    ExpectConsistent();
}

TEST_F(DocumentSetupTest, RefusedFormatsNameTheirLimitAndChangeNothing) {
    struct Case {
        const char* name;
        bool facing;
        std::vector<std::pair<std::uint32_t, std::string>> typed;
        const char* alert;
    };
    const std::vector<Case> cases = {
        {"facing pages at most 1728 pt wide", true, {{kWidth, "1800 pt"}},
         "Value must be between 72 pt and 1728 pt."},
        {"unreadable height", false, {{kHeight, "tall"}}, "Improper number or measurement."},
        {"too short", false, {{kHeight, "50"}}, "Value must be between 72 pt and 3456 pt."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitDocumentTable();
        PointsDocument(c.facing);
        const DocumentSettings before = CurrentDocument->settings;
        gSteps = {Type(c.typed)};
        gNextStep = 0;
        gAlerts.clear();
        EXPECT_FALSE(RunDocumentSetupDialog()) << "refused, then cancelled";
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], c.alert);
        EXPECT_EQ(std::memcmp(&before, &CurrentDocument->settings, sizeof before), 0);
    }
    // Without facing pages the wide page is fine.
    InitDocumentTable();
    PointsDocument(false);
    gSteps = {Type({{kWidth, "1800 pt"}})};
    gNextStep = 0;
    gAlerts.clear();
    EXPECT_TRUE(RunDocumentSetupDialog());
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_EQ(CurrentDocument->settings.pageSize[0], IntToFixed(1800));
}

TEST_F(DocumentSetupTest, ShrinkingAPageThatWouldLoseItemsOffThePasteboardIsRefused) {
    struct Case {
        const char* name;
        bool onMaster;
        const char* alert;
    };
    const Case cases[] = {
        {"document page", false,
         "This page size would cause items on page 1 to be positioned off the pasteboard."},
        {"master page", true,
         "This page size would cause items on master page \"A-Master A\" to be positioned off the pasteboard."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitDocumentTable();
        PointsDocument(false);
        SpreadRecord* spread = c.onMaster ? MasterA() : FirstSpread();
        const PageEntry* page = GetPageEntry(spread, 0);
        // On the page, reaching down into the pasteboard below it.
        const Fixed bottom = CurrentDocument->settings.spreadHeight - Pt(10);
        ItemRecord* low = AddBox(spread, kItemPictureBox,
                                 {page->rect.bottom - Pt(50), page->rect.left + Pt(50), bottom, page->rect.left + Pt(150)});
        const FixedRect lowBefore = low->geometry.box;
        const DocumentSettings before = CurrentDocument->settings;
        gSteps = {Type({{kHeight, "600 pt"}})};
        gNextStep = 0;
        gAlerts.clear();
        EXPECT_FALSE(RunDocumentSetupDialog());
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], c.alert);
        EXPECT_EQ(std::memcmp(&before, &CurrentDocument->settings, sizeof before), 0);
        EXPECT_TRUE(EqualFixedRects(low->geometry.box, lowBefore));
        EXPECT_EQ(CurrentDocument->masterView, 0) << "the view is put back";
    }
}

// A narrower master page must not leave grouped items beyond its right edge.
TEST_F(DocumentSetupTest, GroupedMasterItemsPastTheNarrowerPageAreRefused) {
    PointsDocument(false);
    const FixedRect page = GetPageEntry(MasterA(), 0)->rect;
    ItemRecord* near = AddBox(MasterA(), kItemPictureBox, {page.top + Pt(50), page.left + Pt(20), page.top + Pt(90), page.left + Pt(60)});
    ItemRecord* far = AddBox(MasterA(), kItemPictureBox,
                             {page.top + Pt(50), page.left + Pt(450), page.top + Pt(90), page.left + Pt(500)});
    ASSERT_NE(MakePermanentGroup(MasterA(), {near, far}), nullptr);
    const FixedRect farBefore = far->geometry.box;
    gSteps = {Type({{kWidth, "400 pt"}})};
    EXPECT_FALSE(RunDocumentSetupDialog());
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0],
              "This page size would cause grouped or linked text items on master page A-Master A to be positioned "
              "off the page.");
    EXPECT_EQ(CurrentDocument->settings.pageSize[0], Pt(612));
    EXPECT_TRUE(EqualFixedRects(far->geometry.box, farBefore));
}

TEST_F(DocumentSetupTest, FacingPagesStayWhileAUserMasterHasTwoPages) {
    PointsDocument(true);
    gSteps = {[](sys::WindowHandle dialog) {
        EXPECT_FALSE(sys::IsWindowEnabled(sys::GetDialogItem(dialog, kFacing)));
        sys::PostWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(sys::kIdCancel, sys::kButtonClicked), 0);
    }};
    EXPECT_FALSE(RunDocumentSetupDialog());
    // A single-sided document turns facing on.
    InitDocumentTable();
    PointsDocument(false);
    gSteps = {[](sys::WindowHandle dialog) {
        EXPECT_TRUE(sys::IsWindowEnabled(sys::GetDialogItem(dialog, kFacing)));
        sys::CheckDialogButton(dialog, kFacing, 1);
        PressOk(dialog);
    }};
    gNextStep = 0;
    EXPECT_TRUE(RunDocumentSetupDialog());
    EXPECT_NE(CurrentDocument->settings.layoutFlags & kLayoutFacingPages, 0);
    ExpectConsistent();
}

class MasterGuidesTest : public DocumentSetupTest {
protected:
    void SetUp() override {
        DocumentSetupTest::SetUp();
        PointsDocument(false, true);
        ASSERT_TRUE(EnterMasterView(3));
    }
    void TearDown() override {
        LeaveMasterView();
        DocumentSetupTest::TearDown();
    }
    static TextBoxRecord* AutomaticBox() {
        return TextBoxAt(DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[3]);
    }
};

TEST_F(MasterGuidesTest, TheAutomaticTextBoxFollowsNewMarginsAndOtherBoxesStay) {
    TextBoxRecord* automatic = AutomaticBox();
    ASSERT_NE(automatic, nullptr);
    const PageEntry* page = GetPageEntry(MasterA(), 0);
    const FixedRect pageRect = page->rect;
    // A text box one point off the margin area is no automatic box.
    TextBoxRecord* other = AddStoryBox(MasterA(), {pageRect.top + Pt(38), pageRect.left + Pt(37),
                                                   pageRect.bottom - Pt(35), pageRect.right - Pt(35)});
    const FixedRect otherBefore = other->geometry.box;
    gSteps = {[](sys::WindowHandle dialog) {
        EXPECT_EQ(sys::GetWindowText(dialog), "Master Guides");
        EXPECT_EQ(Text(dialog, kTop), "36 pt");
        EXPECT_EQ(Text(dialog, kColumns), "1");
        sys::SetDialogItemText(dialog, kTop, "72 pt");
        sys::SetDialogItemText(dialog, kLeft, "1p");
        sys::SetDialogItemText(dialog, kColumns, "2");
        sys::SetDialogItemText(dialog, kGutter, "18");
        PressOk(dialog);
    }};
    ASSERT_TRUE(RunMasterGuidesDialog());
    EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
    page = GetPageEntry(MasterA(), 0);
    EXPECT_EQ(page->topMargin, Pt(72.5));
    EXPECT_EQ(page->insideMargin, Pt(12.5));
    EXPECT_EQ(page->columns, 2);
    EXPECT_EQ(page->gutter, Pt(18));
    const FixedRect expected{pageRect.top + Pt(73), pageRect.left + Pt(13), pageRect.bottom - Pt(35),
                             pageRect.right - Pt(35)};
    EXPECT_TRUE(EqualFixedRects(automatic->geometry.box, expected));
    EXPECT_EQ(automatic->columnCount, 2);
    EXPECT_EQ(automatic->gutter, Pt(18));
    EXPECT_TRUE(EqualFixedRects(other->geometry.box, otherBefore));
    EXPECT_EQ(CurrentDocument->settings.pageSize[0], Pt(612)) << "the page keeps its size";
}

TEST_F(MasterGuidesTest, ColumnsThatDoNotFitAreRefusedAtTheFieldToMend) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::string>> typed;
        const char* alert;
        std::uint32_t focus;
    };
    // 612 - 36 - 36 = 540 pt of live width.
    const std::vector<Case> cases = {
        {"too many columns", {{kColumns, "30"}, {kGutter, "18"}}, "These columns are too narrow.", kColumns},
        {"a changed margin", {{kColumns, "1"}, {kLeft, "306"}, {kRight, "306"}}, "Margin guides cannot overlap.", kLeft},
        {"the column count", {{kColumns, "31"}}, "Number must be between 1 and 30.", kColumns},
        {"a narrow gutter", {{kGutter, "2"}}, "Value must be between 3 pt and 288 pt.", kGutter},
        {"margins taller than the page", {{kTop, "400"}, {kBottom, "392"}}, "Margin guides cannot overlap.", kTop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSteps = {Type(c.typed)};
        gNextStep = 0;
        gAlerts.clear();
        EXPECT_FALSE(RunMasterGuidesDialog());
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], c.alert);
        EXPECT_EQ(gFocusAfterAlert, std::to_string(c.focus));
        EXPECT_EQ(GetPageEntry(MasterA(), 0)->columns, 1);
    }
}

// On a facing master the margins are inside and outside: the left page's
// automatic box has the outside margin on its left.
TEST_F(DocumentSetupTest, FacingMastersTakeInsideAndOutsideMargins) {
    PointsDocument(true, true);
    ASSERT_TRUE(EnterMasterView(3));
    std::string inside, outside;
    gSteps = {[&](sys::WindowHandle dialog) {
        inside = Text(dialog, 28);
        outside = Text(dialog, 29);
        sys::SetDialogItemText(dialog, kLeft, "50");
        sys::SetDialogItemText(dialog, kRight, "20");
        PressOk(dialog);
    }};
    ASSERT_TRUE(RunMasterGuidesDialog());
    EXPECT_EQ(inside, "&Inside:");
    EXPECT_EQ(outside, "O&utside:");
    const auto* boxes = DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes);
    for (int pageIndex = 0; pageIndex < 2; pageIndex++) {
        SCOPED_TRACE(pageIndex == 0 ? "left page" : "right page");
        const FixedRect page = GetPageEntry(MasterA(), pageIndex)->rect;
        const TextBoxRecord* box = TextBoxAt(boxes[3 + pageIndex]);
        ASSERT_NE(box, nullptr);
        const Fixed leftMargin = pageIndex == 0 ? Pt(20) : Pt(50), rightMargin = pageIndex == 0 ? Pt(50) : Pt(20);
        EXPECT_EQ(box->geometry.box.left, page.left + leftMargin + Pt(1));
        EXPECT_EQ(box->geometry.box.right, page.right - rightMargin + Pt(1));
    }
    LeaveMasterView();
}

// The fields show the document's units, and a text left as shown keeps its
// value exactly.
TEST_F(DocumentSetupTest, FieldsShowAndReadTheDocumentsUnits) {
    struct Case {
        std::uint8_t horizontal, vertical;
        const char* width;
        const char* height;
        const char* typedWidth;
        Fixed readWidth;
    };
    const Case cases[] = {
        {kUnitMillimetres, kUnitMillimetres, "215.9 mm", "279.4 mm", "210 mm", Pt(595.2756)},
        {kUnitPicas, kUnitInches, "51p", "11\"", "50p6", Pt(606)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        InitDocumentTable();
        NewDocument(false);
        CurrentDocument->settings.measures[0] = c.horizontal;
        CurrentDocument->settings.measures[1] = c.vertical;
        std::string shownWidth, shownHeight, shownTop;
        gSteps = {[&](sys::WindowHandle dialog) {
            shownWidth = Text(dialog, kWidth);
            shownHeight = Text(dialog, kHeight);
            PressOk(dialog);
        }};
        gNextStep = 0;
        ASSERT_TRUE(RunDocumentSetupDialog());
        EXPECT_EQ(shownWidth, c.width);
        EXPECT_EQ(shownHeight, c.height);
        EXPECT_EQ(CurrentDocument->settings.pageSize[0], Pt(612)) << "unchanged text, unchanged value";
        gSteps = {Type({{kWidth, c.typedWidth}})};
        gNextStep = 0;
        ASSERT_TRUE(RunDocumentSetupDialog());
        EXPECT_NEAR(CurrentDocument->settings.pageSize[0], c.readWidth, 2);
    }
}

TEST_F(DocumentSetupTest, AnA4DefaultInMillimetresStaysExactThroughNewDocument) {
    // The default record is in millimetres with an A4 page; OK without a change.
    std::string width;
    gSteps = {[&](sys::WindowHandle dialog) {
        width = Text(dialog, kWidth);
        PressOk(dialog);
    }};
    const std::int16_t slot = RunNewDocumentDialog();
    ASSERT_GE(slot, 0);
    EXPECT_EQ(width, "210 mm");
    EXPECT_EQ(CurrentDocument->settings.pageSize[0], 0x0253468D);
    EXPECT_EQ(CurrentDocument->settings.pageSize[1], 0x0349E3C8);
    EXPECT_EQ(GetDefaultDocumentPreferences()->spreadWidth, 0x0253468D);
}

TEST_F(DocumentSetupTest, ANewDocumentStartsFromTheDefaultDocumentData) {
    DocumentPreferences* defaults = GetDefaultDocumentPreferences();
    ASSERT_NE(defaults, nullptr);
    defaults->displayFlags |= kViewThumbnails;
    defaults->viewScale = kFixedHalf;
    const std::int16_t slot = NewDocument(false);
    ASSERT_GE(slot, 0);
    DocumentRecord* record = GetDocumentRecord(slot);
    EXPECT_NE(record->settings.displayFlags & kViewThumbnails, 0) << "the view word's thumbnails bit";
    EXPECT_EQ(record->settings.viewScale, FixedMultiply(kFixedHalf, GetScreenPixelsPerPoint()));
    EXPECT_EQ(record->formatRevision, 65);
    EXPECT_EQ(record->settings.documentVersion, 10);
    EXPECT_EQ(record->currentSpread, 1);
    EXPECT_EQ(record->auxiliaryDictionary, kNoHandle) << "the program's DAUX 1 asks for none";
    // The default printer record's settings, not yet chosen, no printer picked.
    ASSERT_EQ(GetHandleSize(record->printSettings), 372);
    const auto* print = DerefHandleAs<const std::uint8_t>(record->printSettings);
    EXPECT_EQ(print[1] & 0x04, 0);
    EXPECT_EQ(print[4], 0xFF);
    EXPECT_EQ(print[5], 0xFF);
    // The default print style: Output Normal (a rough print would leave the
    // pictures out), the grey conversion bit, 100 %, and 60-line screens at
    // 105, 75, 90 and 45 degrees in both plate sets.
    std::uint32_t jobFlags;
    std::memcpy(&jobFlags, print + 8, 4);
    EXPECT_EQ((jobFlags >> 22) & 3, 1u);
    EXPECT_NE(jobFlags & (1u << 14), 0u);
    Fixed scale;
    std::memcpy(&scale, print + 48, 4);
    EXPECT_EQ(scale, kFixedOne);
    for (int set = 0; set < 2; set++)
        for (int plate = 0; plate < 4; plate++) {
            const std::uint8_t* record = print + 52 + set * 80 + plate * 20;
            std::int16_t colour;
            Fixed frequency, angle;
            std::memcpy(&colour, record, 2);
            std::memcpy(&frequency, record + 12, 4);
            std::memcpy(&angle, record + 16, 4);
            EXPECT_EQ(colour, -4);
            EXPECT_EQ(record[5], plate);
            EXPECT_EQ(frequency, IntToFixed(60));
            EXPECT_EQ(angle, IntToFixed(std::array<int, 4>{105, 75, 90, 45}[plate]));
        }
    EXPECT_EQ(GetHandleSize(record->outputRecord), 82);
    for (Handle table : {record->charFormatPool, record->paraFormatPool, record->tabLists, record->textPageMap,
                         record->characterStyles, record->hjList, record->dashStyles})
        EXPECT_NE(table, kNoHandle);
    EXPECT_NE(record->autoSaveState[0], 0u);
    EXPECT_EQ(record->autoSaveState[0], record->autoSaveState[1]);
    // The eleven line styles, "Solid" to "Triple", as the program defines them.
    const Handle builtIn = test_resources::DefaultDashStyles();
    ASSERT_NE(builtIn, kNoHandle);
    ASSERT_EQ(GetHandleSize(record->dashStyles), GetHandleSize(builtIn));
    EXPECT_EQ(GetHandleSize(builtIn), 11 * 252);
    EXPECT_EQ(std::memcmp(DerefHandle(record->dashStyles), DerefHandle(builtIn), GetHandleSize(builtIn)), 0);
    FreeHandle(builtIn);
    ExpectConsistent();
}

// Default paragraph style sheets whose tab list lies in a resource of its
// own: every new document gets the records with a tab list of its own, and
// the defaults stay as they were for the next one.
TEST_F(DocumentSetupTest, NewDocumentsTakeTheDefaultStyleSheetsWithTheirTabs) {
    char pattern[] = "/tmp/vennar-setup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/defaults.rsrc";
    ASSERT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
    std::int16_t reference = 0;
    ASSERT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &reference), kResourceOk);
    std::vector<std::uint8_t> style(kParaStyleRecordSize, 0);
    const std::int16_t tabId = 128;
    std::memcpy(style.data() + kStyleTabResource, &tabId, sizeof tabId);
    Handle styles = kNoHandle, tabs = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(style.data(), &styles, kParaStyleRecordSize), 0);
    const std::uint8_t tabBytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_EQ(CopyBytesToNewHandle(tabBytes, &tabs, sizeof tabBytes), 0);
    AddResource(styles, MakeFourCharCode("STYP"), 1, "");
    AddResource(tabs, MakeFourCharCode("PTAB"), tabId, "");

    std::vector<Handle> tabLists;
    for (int i = 0; i < 2; i++) {
        const std::int16_t slot = NewDocument(false);
        ASSERT_GE(slot, 0);
        const Handle own = GetDocumentRecord(slot)->paragraphStyles;
        ASSERT_EQ(GetHandleSize(own), kParaStyleRecordSize);
        const auto* record = DerefHandleAs<const std::uint8_t>(own);
        Handle list = kNoHandle;
        std::memcpy(&list, record + kStyleTabList, sizeof list);
        std::uint16_t count = 0;
        std::memcpy(&count, record + kStyleTabCount, sizeof count);
        EXPECT_EQ(count, 2);
        ASSERT_EQ(GetHandleSize(list), 16);
        EXPECT_EQ(std::memcmp(DerefHandle(list), tabBytes, sizeof tabBytes), 0);
        tabLists.push_back(list);
    }
    EXPECT_NE(tabLists[0], tabLists[1]) << "each document owns its tab list";
    const Handle defaults = LoadResourceByType(MakeFourCharCode("STYP"), 1);
    std::int16_t idNow = 0;
    std::memcpy(&idNow, DerefHandleAs<const std::uint8_t>(defaults) + kStyleTabResource, sizeof idNow);
    EXPECT_EQ(idNow, tabId) << "the defaults keep their tab resource";
    ShutDownDocumentTable();
    EXPECT_EQ(GetHandleSize(tabLists[0]), 0) << "the tab lists go with their documents";
    InitDocumentTable();
    // Closed while its folder still exists, so the next test starts from the program's file alone.
    EXPECT_EQ(CloseResourceFile(reference), kResourceOk);
    std::filesystem::remove_all(pattern);
}

}  // namespace

namespace {

std::function<void(sys::WindowHandle)> NoteTitleAndCancel(std::string* title) {
    return [title](sys::WindowHandle dialog) {
        *title = sys::GetWindowText(dialog);
        sys::PostWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(sys::kIdCancel, sys::kButtonClicked), 0);
    };
}

}  // namespace

TEST_F(MasterGuidesTest, TheMenuCommandsOpenTheirDialogs) {
    struct Case {
        std::uint16_t command;
        const char* title;
    };
    for (const Case& c : {Case{kCommandDocumentSetup, "Document Setup"}, Case{kCommandMasterGuides, "Master Guides"}}) {
        std::string title;
        gSteps = {NoteTitleAndCancel(&title)};
        gNextStep = 0;
        DispatchMenuCommand(c.command);
        EXPECT_EQ(title, c.title) << c.command;
    }
    LeaveMasterView();
    std::string title = "none";
    gSteps = {NoteTitleAndCancel(&title)};
    gNextStep = 0;
    DispatchMenuCommand(kCommandMasterGuides);
    EXPECT_EQ(title, "none") << "Master Guides belongs to master view";
}
