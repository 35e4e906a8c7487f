// The printer set-up on the file printer: the fitted scale, page ranges,
// page metrics at the driver's scale, the paper written to the device mode,
// the printer pop-up, and the Print dialog's restore on Cancel.
#include "print/printer_setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/printer_access.h"
#include "platform/record_pool.h"
#include "print/print_records.h"
#include "print/printer_description.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/print/print.h"
#include "system/window/input.h"
#include "tests/ui/lists/framework_fixture.h"
#include "ui/list_control.h"
#include "ui/tab_control.h"

namespace {

class PrinterSetup : public ListsFrameworkTest {
protected:
    void SetUp() override {
        ListsFrameworkTest::SetUp();
        if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
        std::memset(PrintSettings(), 0, sizeof(PrintSettingsRecord));
        OpenPrintSession();
        record = AllocateHandle(0);
        SetPrintRecordDefaults(record);
        SetRecordPrinterNames(record, sys::kFilePrinterName, sys::kFilePrinterDriver, sys::kFilePrinterPort);
        ValidatePrintRecord(record);
        SetMode([](sys::DeviceMode& m) {
            m.paperSize = sys::kPaperLetter;
            m.printQuality = m.yResolution = 600;
        });
    }
    void TearDown() override {
        PrintSettings()->printerRecord = kNoHandle;
        FreeHandle(record);
        ClosePrintSession();
        ListsFrameworkTest::TearDown();
    }
    template <typename Change>
    void SetMode(Change change) {
        sys::DeviceMode mode{};
        ASSERT_TRUE(GetRecordDevMode(record, &mode));
        change(mode);
        SetRecordDevMode(record, &mode);
    }
    sys::DeviceMode Mode() {
        sys::DeviceMode mode{};
        EXPECT_TRUE(GetRecordDevMode(record, &mode));
        return mode;
    }
    static PrintSettingsRecord& S() { return *PrintSettings(); }
    Handle record = kNoHandle;
};

TEST_F(PrinterSetup, FitInPrintAreaScalesWithinQuarterAndFourTimes) {
    struct Case {
        const char* name;
        std::int32_t width, height;
        Fixed bleed;
        std::uint32_t jobFlags;
        double expected;  // the stored reciprocal
    } cases[] = {
        {"letter into 576 x 756", 612, 792, 0, kJobPortrait, 1 / (576.0 / 612 - 0.02)},
        {"bleed 18 on each side", 612, 792, IntToFixed(18), kJobPortrait, 1 / (540.0 / 612 - 0.02)},
        {"registration marks take 2 x (6 + 24)", 612, 792, 0, kJobPortrait | (1u << 9), 1 / (516.0 / 612 - 0.02)},
        {"landscape turns the area", 612, 792, 0, 0, 1 / (576.0 / 792 - 0.02)},
        {"far too small: at most 400 %", 10, 10, 0, kJobPortrait, 0.25},
        {"far too large: at least 25 %", 20000, 20000, 0, kJobPortrait, 4.0},
    };
    for (const Case& c : cases) {
        S().printerFlags = 0;  // not PostScript: the printable area as the user sees it
        S().userPrintableRect = {0, 0, 576, 756};
        S().bleed = c.bleed;
        S().jobFlags = c.jobFlags;
        EXPECT_NEAR(FixedToDouble(ComputeFitScale(c.width, c.height)), c.expected, 0.002) << c.name;
    }
}

TEST_F(PrinterSetup, TypedRangesStepForwardsAndBackwards) {
    Handle list = NewPageRangeList();
    ASSERT_EQ(ParsePageRangeText(list, "3-5,8", '-', ','), 0);
    ASSERT_EQ(CountPageRanges(list), 2);
    auto walk = [&](bool backwards) {
        std::vector<std::pair<int, int>> seen;
        std::int16_t index = 0, first = 0, last = 0;
        for (int guard = 0; guard < 5; ++guard) {
            StepPageRange(list, &first, &last, backwards, &index);
            if (index < 0) break;
            seen.emplace_back(first, last);
        }
        EXPECT_EQ(index, -1);
        return seen;
    };
    EXPECT_EQ(walk(false), (std::vector<std::pair<int, int>>{{3, 5}, {8, 8}}));
    EXPECT_EQ(walk(true), (std::vector<std::pair<int, int>>{{8, 8}, {5, 3}}));
    EXPECT_NE(AddPageRangeEntry(list, "x", false, 0), 0) << "not a page";
    EXPECT_EQ(CountPageRanges(list), 2) << "a refused page adds nothing";
    FreeHandle(list);
}

TEST_F(PrinterSetup, PageMetricsFollowTheDriversScaleOnAPostScriptPrinter) {
    SetupPrinterRecord(record);
    EXPECT_TRUE(S().printerFlags & kPrinterPostScript);
    EXPECT_TRUE(S().printerFlags & kPrinterNonDevicePort) << "FILE:";
    EXPECT_EQ(S().horizontalResolution, 600);
    EXPECT_EQ(S().driverScale, kFixedOne);
    const ShortRect16 paper = S().paperRect;
    EXPECT_EQ(paper.right - paper.left, 612);
    EXPECT_EQ(paper.bottom - paper.top, 792);
    EXPECT_EQ(S().userPaperRect.right - S().userPaperRect.left, 612);

    SetMode([](sys::DeviceMode& m) { m.scale = 50; });
    ComputePrinterPageMetrics();
    EXPECT_EQ(S().driverScale, 2 * kFixedOne);
    EXPECT_EQ(S().paperRect.right - S().paperRect.left, 2 * 612) << "device metrics doubled";
    EXPECT_EQ(S().userPaperRect.right - S().userPaperRect.left, 612) << "the user's page keeps its size";

    SetMode([](sys::DeviceMode& m) {
        m.scale = 100;
        m.orientation = sys::kOrientationLandscape;
    });
    ComputePrinterPageMetrics();
    EXPECT_FALSE(S().printerState & kStatePortrait);
    EXPECT_EQ(S().paperRect.right - S().paperRect.left, 792) << "the device's landscape paper";
    EXPECT_EQ(S().userPaperRect.right - S().userPaperRect.left, 612) << "turned back as the user sees the page";
}

TEST_F(PrinterSetup, PaperWrittenToTheDeviceModeIsInTenthsOfAMillimetre) {
    SetupPrinterRecord(record);
    S().paperRect = {0, 0, 612, 792};
    WriteDevModeFields(kDevModePaper);
    const sys::DeviceMode mode = Mode();
    EXPECT_EQ(mode.paperSize, 0);
    EXPECT_EQ(mode.paperWidth, 2159);
    EXPECT_EQ(mode.paperLength, 2794);
    EXPECT_TRUE(mode.fields & sys::kDeviceModePaperWidth);
}

// On a PostScript printer the page is the description's imageable area of
// the selected paper size (turned for landscape); with the custom size it is
// the custom width and height.
TEST_F(PrinterSetup, APostScriptPageIsTheDescriptionsImageableArea) {
    SetupPrinterRecord(record);
    Handle description = CreatePrinterDescriptionRecord();
    const std::uint16_t label = PoolAddString(description, "Narrow");
    std::int32_t offset = 0;
    const std::uint16_t size = PoolAddRecord(description, sizeof(DescriptionPageSize), &offset);
    auto* entry = reinterpret_cast<DescriptionPageSize*>(DerefHandleAs<std::uint8_t>(description) + offset);
    *entry = DescriptionPageSize{0, {-10, -10, 510, 710}, {0, 0, 500, 700}, 0, 0, label, label, 0, {}};
    auto* setup = reinterpret_cast<DescriptionPageSetup*>(DerefHandleAs<std::uint8_t>(description) +
                                                          GetPrinterDescriptionField(description, kSelectPageSetup, nullptr));
    setup->firstPageSize = size;
    setup->pageSizeCount = 1;
    DescriptionSettingsRecord d = LoadDescriptionSettings();
    d.record = description;
    d.pageSizeCount = 1;
    d.pageSize = 1;
    d.flags = 0;
    StoreDescriptionSettings(d);
    std::int32_t w = 0, h = 0;
    S().jobFlags = kJobPortrait;
    GetPrintPageSize(&w, &h);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 700);
    S().jobFlags = 0;
    GetPrintPageSize(&w, &h);
    EXPECT_EQ(w, 700);
    EXPECT_EQ(h, 500);
    S().descriptionFlags = kDescCustomSize;
    S().paperSizeIndex = 0;
    S().jobFlags = kJobPortrait;
    S().paperWidth = IntToFixed(300);
    S().paperHeight = IntToFixed(400);
    GetPrintPageSize(&w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 400);
    d = LoadDescriptionSettings();
    d.record = kNoHandle;
    StoreDescriptionSettings(d);
    PoolDispose(description);
}

// The device mode keeps whole percents; the settings' scale comes back as
// the driver's, and the driver's scale from the device mode.
TEST_F(PrinterSetup, AScaleWrittenToThePrinterComesBackInWholePercents) {
    SetupPrinterRecord(record);
    S().copies = 1;
    S().jobFlags = kJobPortrait;
    S().scale = FixedDivide(IntToFixed(1000), IntToFixed(333));  // 33.3 %
    SyncPrintSettingsWithPrinter(1);
    EXPECT_EQ(Mode().scale, 33);
    const Fixed whole = FixedDivide(IntToFixed(100), IntToFixed(33));
    EXPECT_EQ(S().driverScale, whole);
    EXPECT_EQ(S().scale, whole);
}

TEST_F(PrinterSetup, CopiesAndOrientationGoToTheDeviceModeAndBack) {
    SetupPrinterRecord(record);
    S().copies = 4;
    S().jobFlags = 0;  // landscape
    SyncPrintSettingsWithPrinter(1);
    EXPECT_EQ(Mode().copies, 4);
    EXPECT_EQ(Mode().orientation, sys::kOrientationLandscape);
    S().copies = 0;
    S().jobFlags = kJobPortrait;
    SyncPrintSettingsWithPrinter(0);
    EXPECT_EQ(S().copies, 4);
    EXPECT_FALSE(S().jobFlags & kJobPortrait) << "the printer's orientation";
}

std::vector<std::uint32_t> gPaneEvents;
void PaneCallback(DialogEventRecord* e) {
    if (e->event == kEventTemplateQuery) {
        reinterpret_cast<TemplateQueryAnswer*>(e->data1)->templateId = 9102;
        e->result = kEventHandled;
        return;
    }
    gPaneEvents.push_back(e->event);
}

TEST_F(PrinterSetup, ThePrintersValuesReachTheDialogAndItsPanes) {
    constexpr std::int32_t kTabs = 31;
    const std::uint32_t dialog = Open();
    ASSERT_EQ(PushCurrentWindow(dialog), 0u);
    ASSERT_EQ(CreateTabControl(kTabs, 0), 0u);
    ASSERT_EQ(AddTabPage(kTabs, PaneCallback, kPositionLast, 9102, 0), 0u);
    ASSERT_EQ(SelectTabPage(kTabs, 0), 0u);
    PopCurrentWindow();
    SetupPrinterRecord(record);
    gPaneEvents.clear();
    Lists().events.clear();
    SetPrintDialogPanes(dialog, kTabs);
    SyncPrintSettingsWithPrinter(0);
    SetPrintDialogPanes(0, 0);
    const auto heard = [](const std::vector<std::uint32_t>& events) {
        return std::count(events.begin(), events.end(), kPrintPanesRefreshEvent);
    };
    std::vector<std::uint32_t> dialogEvents;
    for (const ListsEvent& e : Lists().events) dialogEvents.push_back(e.event);
    EXPECT_EQ(heard(dialogEvents), 1) << "the dialog shows the copies again";
    EXPECT_EQ(heard(gPaneEvents), 1) << "the pane shows the new values";
    SyncPrintSettingsWithPrinter(1);
    EXPECT_EQ(heard(gPaneEvents), 1) << "only the printer's values are announced";
}

TEST_F(PrinterSetup, ThePopupListsThePrintersAndChoosingTheSameOneChangesNothing) {
    ASSERT_EQ(PushCurrentWindow(Open()), 0u);
    std::int32_t popup = 0;
    ASSERT_EQ(CreatePopupMenuControl(&popup, 0, nullptr), 0u);
    SetupPrinterRecord(record);
    FillPrinterPopup(popup);
    std::int32_t rows = 0, selected = -1;
    GetListRowCount(popup, &rows);
    EXPECT_EQ(rows, std::int32_t(sys::EnumeratePrinters().size()));
    GetListSelection(popup, &selected);
    ASSERT_GE(selected, 0);
    char text[256] = {};
    std::int32_t length = 0;
    GetListRowText(popup, selected, sizeof text, text, &length);
    EXPECT_STREQ(text, sys::kFilePrinterName);
    EXPECT_EQ(FindPrinterPopupRow(popup), selected);
    bool changed = true, kindChanged = true;
    SelectPrinterFromPopup(popup, &changed, &kindChanged);
    EXPECT_FALSE(changed);
    EXPECT_FALSE(kindChanged);
    EXPECT_EQ(S().printerRecord, record);
    PopCurrentWindow();
}

TEST_F(PrinterSetup, ThePrintDialogCancelledLeavesThePrinterRecordAsItWas) {
    SetupPrinterRecord(record);
    const std::int32_t size = GetHandleSize(record);
    std::vector<std::uint8_t> before(DerefHandleAs<std::uint8_t>(record), DerefHandleAs<std::uint8_t>(record) + size);
    sys::InjectKeyStroke(sys::kKeyEscape);
    EXPECT_FALSE(RunPrintDialog(PrintSettings(), 1));
    EXPECT_FALSE(S().jobOptions & (kOptionKeepPrinterChanges | kOptionPrintChosen));
    ASSERT_EQ(GetHandleSize(record), size);
    EXPECT_EQ(std::memcmp(DerefHandle(record), before.data(), std::size_t(size)), 0);
    sys::InjectKeyStroke(sys::kKeyReturn);
    EXPECT_TRUE(RunPrintDialog(PrintSettings(), 1));
    EXPECT_TRUE(S().jobOptions & kOptionPrintChosen);
}

TEST_F(PrinterSetup, PrinterPropertiesNeedACurrentPrinterAndCancelChangesNothing) {
    EXPECT_FALSE(ShowPrinterProperties()) << "no current printer record";
    SetupPrinterRecord(record);
    S().copies = 1;
    S().jobFlags = kJobPortrait;
    const sys::DeviceMode before = Mode();
    sys::InjectKeyStroke(sys::kKeyEscape);
    EXPECT_TRUE(ShowPrinterProperties());
    EXPECT_EQ(Mode().orientation, before.orientation);
    EXPECT_EQ(Mode().paperSize, before.paperSize);
}

// The driver's dialog stands over the window that asked for it (the Print
// dialog), not over that window's owner.
sys::WindowHandle gPropertiesOwner = 0;
void NoteOwnerAndCancel(void*) {
    const sys::WindowHandle active = sys::GetActiveWindow();
    if (!active || !sys::IsDialogWindow(active) || gPropertiesOwner) return;
    gPropertiesOwner = sys::GetOwnerWindow(active);
    sys::PostWindowMessage(active, sys::kMessageCommand, sys::MakeLong(sys::kIdCancel, sys::kButtonClicked), 0);
}

TEST_F(PrinterSetup, PrinterPropertiesAreOwnedByTheCurrentWindow) {
    SetupPrinterRecord(record);
    // Another window is active: the one asking is the current window.
    sys::WindowHandle asking = 0, other = 0;
    ASSERT_EQ(PushCurrentWindow(Open()), 0u);
    ASSERT_EQ(GetCurrentWindowHandle(&other), 0u);
    PopCurrentWindow();
    const std::uint32_t dialog = Open();
    ASSERT_EQ(PushCurrentWindow(dialog), 0u);
    ASSERT_EQ(GetCurrentWindowHandle(&asking), 0u);
    sys::ShowWindow(other, sys::kShow);
    sys::SetActiveWindow(other);
    ASSERT_EQ(sys::GetActiveWindow(), other);
    gPropertiesOwner = 0;
    sys::SetIdleHook(NoteOwnerAndCancel, nullptr);
    EXPECT_TRUE(ShowPrinterProperties());
    sys::SetIdleHook(nullptr, nullptr);
    PopCurrentWindow();
    EXPECT_EQ(gPropertiesOwner, asking);
}

}  // namespace
