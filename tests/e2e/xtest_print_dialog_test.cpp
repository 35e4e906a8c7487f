// A person opens the printer's Properties from the Print dialog of the real
// program on an X server of its own (Xvfb) with the SDL backend, through
// XTEST. Without a window manager no desktop frame tells two dialogs apart:
// the Properties dialog stands over the Print dialog as a window of its
// own, owned by it, moved off its corner, with a frame and a caption of its
// own drawn where they are seen; the keys go to it, and back to the Print
// dialog when it closes. The screens are kept (test output folder
// e2e_print_dialog). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "system/controls/dialog.h"
#include "colour/print_settings.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_services.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "pictures/get_picture.h"
#include "platform/printer_access.h"
#include "system/dialogs/print_dialog.h"
#include "system/menu/menu_tracking.h"
#include "system/print/print.h"
#include "print/plates.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/tab_control.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

using Step = XtestStep;

// The Properties button of the program's Print dialog.
constexpr std::uint32_t kPropertiesButton = 15;

class XtestPrintDialog : public XtestProgramTest {
protected:
    XtestPrintDialog() : XtestProgramTest("e2e_print_dialog") {}
    void SetUp() override {
        XtestProgramTest::SetUp();
        // The dialogs stay up for the person to use: none is answered for them.
        sys::SetIdleHook(nullptr, nullptr);
    }
};

// The pop-up menus shown.
int OpenMenus() {
    int n = 0;
    for (sys::WindowHandle w : sys::GetTopLevelWindows())
        n += sys::IsWindowVisible(w) && sys::GetWindowClassName(w) == sys::kMenuWindowClass;
    return n;
}

sys::WindowHandle ActiveDialog() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) ? active : 0;
}

TEST_F(XtestPrintDialog, PropertiesOpenAsTheirOwnFramedWindowOverThePrintDialog) {
    sys::WindowHandle print = 0, properties = 0;
    sys::Rect printRect{}, propertiesRect{}, client{};
    sys::Point origin{};
    ScreenPixels shown;
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Ctrl+P", [this] { Key(XK_p, {XK_Control_L}); },
                     [&] {
                         print = ActiveDialog();
                         return print && IsActiveDialogTitled("Print");
                     }});
    steps.push_back({"a click on Properties...",
                     [&] {
                         const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(print, kPropertiesButton));
                         Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                     },
                     [&] {
                         properties = ActiveDialog();
                         return properties && properties != print;
                     }});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"the two dialogs", nullptr, [&] {
                         printRect = sys::GetWindowRect(print);
                         propertiesRect = sys::GetWindowRect(properties);
                         client = sys::GetClientRect(properties);
                         origin = sys::ClientToScreen(properties, {0, 0});
                         shown = Look();
                         Keep(shown, "properties_over_print.png");
                         EXPECT_EQ(sys::GetOwnerWindow(properties), print) << "the Print dialog owns it";
                         // Its fields show inside their group boxes: the printer's
                         // name, the paper and the orientation.
                         const std::uint32_t face = shown.At(origin.x + 2, origin.y + 2);
                         for (std::uint32_t id : {sys::kPrintPrinterComboId, sys::kPrintStatusId, sys::kPrintPaperSizeId,
                                                  sys::kPrintPortraitId}) {
                             const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(properties, id));
                             int drawn = 0;
                             for (int y = r.top; y < r.bottom; y++)
                                 for (int x = r.left; x < r.right; x++) drawn += shown.At(x, y) != face;
                             EXPECT_GT(drawn, 20) << "control " << id << " is drawn";
                         }
                         EXPECT_TRUE(sys::IsChildWindow(properties, sys::GetFocusWindow())) << "the keys go to it";
                         return true;
                     }});
    steps.push_back({"Escape closes it", [this] { Key(XK_Escape); }, [&] { return ActiveDialog() == print; }});
    steps.push_back({"back in the Print dialog", nullptr, [&] {
                         KeepScreen("print_after_properties.png");
                         EXPECT_TRUE(sys::IsChildWindow(print, sys::GetFocusWindow())) << "the keys go back to the Print dialog";
                         return true;
                     }});
    steps.push_back({"Escape closes the Print dialog", [this] { Key(XK_Escape); }, [] { return ActiveDialog() == 0; }});
    Play(std::move(steps));
    ASSERT_NE(properties, 0u);
    // Over its owner, centred on it but moved off it: no edge of the one
    // continues an edge of the other.
    EXPECT_TRUE(sys::IntersectRects(printRect, propertiesRect).Width() > 0) << "it stands over the Print dialog";
    const int dx = (propertiesRect.left + propertiesRect.right) / 2 - (printRect.left + printRect.right) / 2;
    const int dy = (propertiesRect.top + propertiesRect.bottom) / 2 - (printRect.top + printRect.bottom) / 2;
    EXPECT_GE(dx, 8) << "moved right of the owner's centre";
    EXPECT_GE(dy, 8) << "and down";
    EXPECT_LE(dx, 60);
    EXPECT_LE(dy, 60);
    for (int edge : {propertiesRect.left - printRect.left, propertiesRect.right - printRect.right,
                     propertiesRect.top - printRect.top, propertiesRect.bottom - printRect.bottom})
        EXPECT_NE(edge, 0) << "no edge in line with the owner's";
    // Its own frame: the outer ring is dark all round, the caption below it
    // in the active caption's colour, the client area inside the face.
    ASSERT_GT(origin.y - propertiesRect.top, 10) << "a caption above the client area";
    int dark = 0, ring = 0;
    for (int x = propertiesRect.left; x < propertiesRect.right; x++)
        for (int y : {propertiesRect.top, propertiesRect.bottom - 1}) {
            ++ring;
            if (shown.At(x, y) == 0x000000) ++dark;
        }
    for (int y = propertiesRect.top; y < propertiesRect.bottom; y++)
        for (int x : {propertiesRect.left, propertiesRect.right - 1}) {
            ++ring;
            if (shown.At(x, y) == 0x000000) ++dark;
        }
    EXPECT_EQ(dark, ring) << "a dark line frames it";
    const std::uint32_t caption = shown.At((propertiesRect.left + propertiesRect.right) / 2 + 40, (propertiesRect.top + origin.y) / 2);
    const std::uint32_t face = shown.At(origin.x + client.Width() / 2, origin.y + 2);
    EXPECT_NE(caption, face) << "the caption differs from the dialog's face";
    const std::uint32_t bgr = sys::GetSystemColor(sys::kColorActiveCaption);
    EXPECT_EQ(caption, ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF)) << "the caption shows it active";
}

// File > Print by the keyboard and the mouse: copies typed, each pane
// shown by Control+Tab with one of its settings changed, a picture of each,
// and Print sends the job to the PostScript File printer.
TEST_F(XtestPrintDialog, EveryPaneIsChangedAndTheJobIsPrinted) {
    const std::filesystem::path printed = root / "printed";
    std::filesystem::create_directories(printed);
    sys::SetFilePrinterFolder(printed.string());
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    auto page = [] {
        std::int32_t current = -1;
        std::uint32_t window = 0;
        const sys::WindowHandle dialog = ActiveDialog();
        if (!dialog) return -1;
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        GetCurrentTabPage(11, &current, &window);
        PopCurrentWindow();
        return static_cast<int>(current);
    };
    auto keep = [this, after](std::vector<Step>& steps, const char* name) {
        steps.push_back({"a moment for the paint", nullptr, after(10)});
        steps.push_back({name, nullptr, [this, name] {
                             KeepScreen(name);
                             return true;
                         }});
    };
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Ctrl+P", [this] { Key(XK_p, {XK_Control_L}); }, [] { return IsActiveDialogTitled("Print"); }});
    steps.push_back({"2 copies typed, Tab leaves the field", [this] {
                         Type("2");
                         Key(XK_Tab);
                     },
                     [] { return PrintSettings()->copies == 2; }});
    steps.push_back({"Alt+L: Collate on the Document pane", [this] { Key(XK_l, {XK_Alt_L}); },
                     [] { return (PrintSettings()->jobFlags & kJobCollate) != 0; }});
    keep(steps, "print_document.png");
    steps.push_back({"Control+Tab: Setup", [this] { Key(XK_Tab, {XK_Control_L}); }, [page] { return page() == 1; }});
    steps.push_back({"Alt+A: Landscape... Alt+T: Portrait", [this] { Key(XK_t, {XK_Alt_L}); },
                     [] { return (PrintSettings()->jobFlags & kJobPortrait) != 0; }});
    keep(steps, "print_setup.png");
    steps.push_back({"Control+Tab: Output", [this] { Key(XK_Tab, {XK_Control_L}); }, [page] { return page() == 2; }});
    // The black plate's angle by keys: Tab to the plates list, Down selects
    // its row, Shift+Tab twice reaches the Angle header, Space opens its
    // pop-up, "O" and Return choose "Other...", and the value is typed.
    auto outputItem = [](std::int32_t item) -> sys::WindowHandle {
        const sys::WindowHandle dialog = ActiveDialog();
        if (!dialog) return 0;
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        std::uint32_t pane = 0;
        GetTabPageWindow(11, 2, &pane);
        PopCurrentWindow();
        return sys::GetDialogItem(GetFrameworkSystemWindow(pane), static_cast<std::uint32_t>(item));
    };
    auto focused = [outputItem](std::int32_t item) {
        const sys::WindowHandle control = outputItem(item), focus = sys::GetFocusWindow();
        return control && focus && (focus == control || sys::IsChildWindow(control, focus));
    };
    auto ticks = std::make_shared<int>(0);
    steps.push_back({"Tab to the plates list", nullptr, [this, focused, ticks] {
                         if (focused(13)) return true;
                         if (++*ticks % 5 == 0) Key(XK_Tab);
                         return false;
                     }});
    steps.push_back({"Down: the black plate's row", [this] { Key(XK_Down); }, [outputItem] {
                         const sys::WindowHandle dialog = ActiveDialog();
                         if (!dialog) return false;
                         PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
                         std::uint32_t pane = 0;
                         GetTabPageWindow(11, 2, &pane);
                         PushCurrentWindow(pane);
                         std::int32_t row = -1;
                         GetListSelection(13, &row);
                         PopCurrentWindow();
                         PopCurrentWindow();
                         (void)outputItem;
                         return row == 0;
                     }});
    steps.push_back({"Shift+Tab twice: the Angle header", [this] {
                         Key(XK_Tab, {XK_Shift_L});
                         Key(XK_Tab, {XK_Shift_L});
                     },
                     [focused] { return focused(18); }});
    steps.push_back({"Space, O, Return: Other...", [this] {
                         Key(XK_space);
                         Key(XK_o);
                         Key(XK_Return);
                     },
                     [] { return IsActiveDialogTitled("Other"); }});
    steps.push_back({"30 degrees typed, Return", [this] {
                         Type("30");
                         Key(XK_Return);
                     },
                     [] {
                         if (!IsActiveDialogTitled("Print")) return false;
                         PlateRecord black{};
                         PlateScreenSettings(3, kPlateGetEffective, 0, &black);
                         return black.angleSet == 2 && black.angle == (30 << 16);
                     }});
    keep(steps, "print_output.png");
    steps.push_back({"Control+Tab: Options", [this] { Key(XK_Tab, {XK_Control_L}); }, [page] { return page() == 3; }});
    steps.push_back({"Alt+E: the error handler", [this] { Key(XK_e, {XK_Alt_L}); },
                     [] { return (PrintSettings()->jobFlags & kJobErrorHandler) != 0; }});
    keep(steps, "print_options.png");
    steps.push_back({"Return prints", [this] { Key(XK_Return); }, [printed] {
                         if (ActiveDialog()) return false;
                         for (const auto& entry : std::filesystem::directory_iterator(printed))
                             if (entry.path().extension() == ".ps") return true;
                         return false;
                     }});
    steps.push_back({"the document keeps the settings", nullptr, [] {
                         const auto* block = DerefHandleAs<const std::uint32_t>(CurrentDocument->printSettings);
                         EXPECT_TRUE(block[2] & kJobCollate);
                         EXPECT_TRUE(block[2] & kJobErrorHandler);
                         return true;
                     }});
    Play(std::move(steps));
    sys::SetFilePrinterFolder("");
}

// The Preview pane by the keyboard: Control+Shift+Tab from the Document
// pane reaches it; on the Setup pane an imagesetter's custom paper, its
// width and then Landscape are chosen by keys, and the preview shows the
// narrower sheet, then the sheet turned. The white sheet's
// extent in the drawing is read from the screen each time.
TEST_F(XtestPrintDialog, ThePreviewFollowsThePaperAndOrientationChosenByKeys) {
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    auto page = [] {
        std::int32_t current = -1;
        std::uint32_t window = 0;
        const sys::WindowHandle dialog = ActiveDialog();
        if (!dialog) return -1;
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        GetCurrentTabPage(11, &current, &window);
        PopCurrentWindow();
        return static_cast<int>(current);
    };
    // The screen rectangle of the preview's drawing, and the bounds of the
    // white sheet inside it.
    auto drawing = [] {
        sys::Rect r{};
        const sys::WindowHandle dialog = ActiveDialog();
        if (!dialog) return r;
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        std::uint32_t pane = 0;
        GetTabPageWindow(11, 4, &pane);
        PopCurrentWindow();
        if (const sys::WindowHandle control = sys::GetDialogItem(GetFrameworkSystemWindow(pane), 22))
            r = sys::GetWindowRect(control);
        return r;
    };
    auto sheet = [](const ScreenPixels& shown, const sys::Rect& r) {
        sys::Rect w{r.right, r.bottom, r.left, r.top};
        for (int y = r.top + 3; y < r.bottom - 3; ++y)
            for (int x = r.left + 3; x < r.right - 3; ++x)
                if (shown.At(x, y) == 0xFFFFFF)
                    w = {std::min(w.left, x), std::min(w.top, y), std::max(w.right, x + 1), std::max(w.bottom, y + 1)};
        return w;
    };
    std::vector<sys::Rect> sheets;
    auto look = [&](std::vector<Step>& steps, const char* name) {
        steps.push_back({"a moment for the paint", nullptr, after(10)});
        steps.push_back({name, nullptr, [&, name] {
                             const ScreenPixels shown = Look();
                             Keep(shown, name);
                             const sys::Rect r = drawing();
                             EXPECT_GT(r.Width(), 100) << "the drawing is shown";
                             sheets.push_back(sheet(shown, r));
                             return true;
                         }});
    };
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Ctrl+P", [this] { Key(XK_p, {XK_Control_L}); }, [] { return IsActiveDialogTitled("Print"); }});
    steps.push_back({"Control+Tab: Setup", [this] { Key(XK_Tab, {XK_Control_L}); }, [page] { return page() == 1; }});
    steps.push_back({"Alt+T: Portrait", [this] { Key(XK_t, {XK_Alt_L}); },
                     [] { return (PrintSettings()->jobFlags & kJobPortrait) != 0; }});
    steps.push_back({"Control+Shift+Tab twice: Preview", [this] {
                         Key(XK_Tab, {XK_Control_L, XK_Shift_L});
                         Key(XK_Tab, {XK_Control_L, XK_Shift_L});
                     },
                     [page] { return page() == 4; }});
    look(steps, "preview_portrait.png");
    steps.push_back({"Control+Tab twice: Setup", [this] {
                         Key(XK_Tab, {XK_Control_L});
                         Key(XK_Tab, {XK_Control_L});
                     },
                     [page] { return page() == 1; }});
    steps.push_back({"Alt+D and Down twice: the Generic Imagesetter description", [this] {
                         Key(XK_d, {XK_Alt_L});
                         Key(XK_Down);
                         Key(XK_Down);
                     },
                     [] { return std::string(PrintSettings()->descriptionName) == "Generic Imagesetter"; }});
    steps.push_back({"Alt+W: a custom paper 300 points wide", [this] {
                         Key(XK_w, {XK_Alt_L});
                         Type("300pt");
                         Key(XK_Tab);
                     },
                     [] { return PrintSettings()->paperWidth == IntToFixed(300); }});
    // The Letter page is wider than the paper: Left Edge, and the Down key
    // steps over Center and Center Horizontal to Center Vertical.
    steps.push_back({"the page does not fit across: Left Edge", nullptr,
                     [] { return (PrintSettings()->positioning & 7) == 0; }});
    steps.push_back({"Alt+E, Down: Center Vertical", [this] {
                         Key(XK_e, {XK_Alt_L});
                         Key(XK_Down);
                     },
                     [] { return (PrintSettings()->positioning & 7) == 3; }});
    steps.push_back({"F4 drops the positions", [this] { Key(XK_F4); },
                     [] { return OpenMenus() == 1; }});
    steps.push_back({"a moment for the paint", nullptr, after(10)});
    steps.push_back({"the positions, two of them unavailable", nullptr, [this] {
                         Keep(Look(), "setup_positions.png");
                         return true;
                     }});
    // By the mouse: a click on the greyed Center chooses nothing; Left
    // Edge is taken.
    auto entry = [](int before) {
        sys::Rect menu{};
        for (sys::WindowHandle w : sys::GetTopLevelWindows())
            if (sys::IsWindowVisible(w) && sys::GetWindowClassName(w) == sys::kMenuWindowClass) menu = sys::GetWindowRect(w);
        const int h = sys::MenuItemHeight();
        return sys::Point{menu.left + 30, menu.top + 2 + h * before + h / 2};
    };
    steps.push_back({"a click on the greyed Center", [this, entry] { Click(entry(1)); }, after(10)});
    steps.push_back({"Center was not taken", nullptr, [] {
                         EXPECT_EQ(PrintSettings()->positioning & 7, 3u);
                         return true;
                     }});
    steps.push_back({"a click on Left Edge", [this, entry] {
                         if (OpenMenus() == 0) Key(XK_F4);
                     },
                     [] { return OpenMenus() == 1; }});
    steps.push_back({"Left Edge taken", [this, entry] { Click(entry(0)); },
                     [] { return OpenMenus() == 0 && (PrintSettings()->positioning & 7) == 0; }});
    steps.push_back({"Control+Shift+Tab twice: Preview", [this] {
                         Key(XK_Tab, {XK_Control_L, XK_Shift_L});
                         Key(XK_Tab, {XK_Control_L, XK_Shift_L});
                     },
                     [page] { return page() == 4; }});
    look(steps, "preview_next_paper.png");
    steps.push_back({"Control+Tab twice: Setup", [this] {
                         Key(XK_Tab, {XK_Control_L});
                         Key(XK_Tab, {XK_Control_L});
                     },
                     [page] { return page() == 1; }});
    steps.push_back({"Alt+L: Landscape", [this] { Key(XK_l, {XK_Alt_L}); },
                     [] { return (PrintSettings()->jobFlags & kJobPortrait) == 0; }});
    steps.push_back({"Control+Shift+Tab twice: Preview", [this] {
                         Key(XK_Tab, {XK_Control_L, XK_Shift_L});
                         Key(XK_Tab, {XK_Control_L, XK_Shift_L});
                     },
                     [page] { return page() == 4; }});
    look(steps, "preview_landscape.png");
    std::string explanation;
    steps.push_back({"Control+Tab: Document", [this] { Key(XK_Tab, {XK_Control_L}); }, [page] { return page() == 0; }});
    steps.push_back({"Alt+E: Spreads", [this] { Key(XK_e, {XK_Alt_L}); },
                     [] { return (PrintSettings()->jobFlags & kJobSpreads) != 0; }});
    steps.push_back({"Control+Shift+Tab: Preview", [this] { Key(XK_Tab, {XK_Control_L, XK_Shift_L}); },
                     [page] { return page() == 4; }});
    look(steps, "preview_spreads.png");
    steps.push_back({"the explanation", nullptr, [&] {
                         const sys::WindowHandle dialog = ActiveDialog();
                         PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
                         std::uint32_t pane = 0;
                         GetTabPageWindow(11, 4, &pane);
                         PopCurrentWindow();
                         explanation = sys::GetWindowText(sys::GetDialogItem(GetFrameworkSystemWindow(pane), 29));
                         return true;
                     }});
    steps.push_back({"Escape closes the Print dialog", [this] { Key(XK_Escape); }, [] { return ActiveDialog() == 0; }});
    Play(std::move(steps));
    ASSERT_EQ(sheets.size(), 4u);
    EXPECT_EQ(explanation, "Preview of nonfacing-page documents displays an individual page.");
    for (const sys::Rect& r : sheets) EXPECT_GT(r.Width(), 20) << "a white sheet is drawn";
    EXPECT_GT(sheets[0].Height(), sheets[0].Width()) << "portrait: taller than wide";
    EXPECT_NE(sheets[1].Height() * 100 / sheets[1].Width(), sheets[0].Height() * 100 / sheets[0].Width())
        << "another paper, another shape";
    EXPECT_LT(sheets[1].Width(), sheets[0].Width()) << "the narrower paper";
    EXPECT_GT(sheets[2].Width(), sheets[2].Height()) << "landscape: wider than tall";
}

// What a shell command prints.
std::string OutputOf(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
    return text;
}

// File > Print by the keyboard: Alt+N goes to the printer pop-up, the Down
// arrow picks the Raster File printer, and Print writes the page as a numbered
// PNG file that holds what the page shows.
TEST_F(XtestPrintDialog, TheRasterFilePrinterChosenInThePrintDialogWritesThePageAsAPngFile) {
    if (std::system("identify -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    const std::filesystem::path printed = root / "printed";
    std::filesystem::create_directories(printed);
    sys::SetFilePrinterFolder(printed.string());
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    const auto chosenPrinter = [] {
        const Handle record = PrintSettings()->printerRecord;
        char device[kPrinterNameSize] = {}, driver[kPrinterNameSize] = {}, port[kPrinterNameSize] = {};
        if (record != kNoHandle) GetRecordPrinterNames(record, device, driver, port);
        return std::string(device);
    };
    const auto pages = [printed](const std::string& end) {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(printed)) {
            const std::string name = entry.path().filename().string();
            if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
                found.push_back(entry.path());
        }
        return found;
    };
    sys::WindowHandle print = 0;
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"a black box 1 inch from the page's top left corner, 2 x 1 inches", [] {
                         SpreadRecord* spread = GetSpreadByIndex(1);
                         const FixedRect page = GetPageEntry(spread, 0)->rect;
                         ItemRecord* box = AllocItemRecord(kItemPlain, true);
                         box->kind = kItemPlain;
                         box->shape = kShapeRectangle;
                         const Fixed l = page.left + IntToFixed(72), t = page.top + IntToFixed(72);
                         SetItemBoxRect(box, {t, l, t + IntToFixed(72), l + IntToFixed(144)}, false);
                         box->itemNumber = ++CurrentDocument->settings.itemCounter;
                         box->backgroundColor = 1;
                         box->backgroundShade = 0x10000;
                         RelinkItemAfter(box, spread);
                         InvalidateItem(box, 0, false);
                     },
                     nullptr});
    steps.push_back({"Ctrl+P", [this] { Key(XK_p, {XK_Control_L}); },
                     [&] {
                         print = ActiveDialog();
                         return print && IsActiveDialogTitled("Print");
                     }});
    steps.push_back({"Alt+N: the printer pop-up", [this] { Key(XK_n, {XK_Alt_L}); },
                     [&] {
                         const sys::WindowHandle popup = sys::GetDialogItem(print, 14);
                         const sys::WindowHandle focus = sys::GetFocusWindow();
                         return popup && (focus == popup || sys::IsChildWindow(popup, focus));
                     }});
    // The pop-up lists the printers in the order of the printer table.
    steps.push_back({"Down arrows to the Raster File printer",
                     [&] {
                         const int from = FindPrinterIndex(chosenPrinter().c_str());
                         const int to = FindPrinterIndex(sys::kRasterFilePrinterName);
                         ASSERT_GE(from, 0);
                         ASSERT_GT(to, from) << "the PostScript File printer comes first";
                         for (int row = from; row < to; ++row) Key(XK_Down);
                     },
                     [&] { return chosenPrinter() == sys::kRasterFilePrinterName; }});
    steps.push_back({"Tab leaves the pop-up", [this] { Key(XK_Tab); }, after(10)});
    steps.push_back({"the dialog with the Raster File printer", nullptr, [&] {
                         KeepScreen("print_raster_file.png");
                         EXPECT_FALSE(PrintSettings()->printerFlags & kPrinterPostScript) << "it takes no PostScript";
                         return true;
                     }});
    steps.push_back({"Return prints", [this] { Key(XK_Return); },
                     [&] { return ActiveDialog() == 0 && !pages("-1.png").empty(); }});
    steps.push_back({"after the job", nullptr, [] {
                         CurrentDocument->changeFlags = 0;
                         return true;
                     }});
    Play(std::move(steps));
    sys::SetFilePrinterFolder("");
    const std::vector<std::filesystem::path> first = pages("-1.png");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(pages("-2.png").empty()) << "one page";
    EXPECT_TRUE(pages(".part").empty());
    EXPECT_TRUE(pages(".ps").empty()) << "no PostScript job";
    const std::filesystem::path out = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "e2e_print_dialog";
    std::filesystem::copy_file(first[0], out / "raster_file_page.png", std::filesystem::copy_options::overwrite_existing);
    // The page at the printer's resolution, a sound PNG file, deflated.
    const sys::DeviceContext ic = sys::CreatePrinterContext(sys::kRasterFilePrinterName, sys::kRasterFilePrinterDriver,
                                                            sys::kFilePrinterPort, nullptr, true);
    ASSERT_NE(ic, 0u);
    const int dpi = sys::QueryDeviceCaps(ic, sys::kCapsLogPixelsX);
    const int width = sys::QueryDeviceCaps(ic, sys::kCapsPhysicalWidth);
    const int height = sys::QueryDeviceCaps(ic, sys::kCapsPhysicalHeight);
    sys::DeletePrinterContext(ic);
    EXPECT_EQ(OutputOf("identify -regard-warnings -format '%wx%h' '" + first[0].string() + "' 2>&1"),
              std::to_string(width) + "x" + std::to_string(height));
    EXPECT_LT(std::filesystem::file_size(first[0]), std::uintmax_t(width) * std::uintmax_t(height) / 20);
    // The box where the page has it, the paper round it.
    const auto pixel = [&](double xInches, double yInches) {
        return OutputOf("convert '" + first[0].string() + "' -crop 1x1+" + std::to_string(int(xInches * dpi)) + "+" +
                        std::to_string(int(yInches * dpi)) + " -colorspace Gray -format '%[fx:int(255*r)]' info:-");
    };
    EXPECT_EQ(pixel(2.0, 1.5), "0") << "the box's middle";
    EXPECT_EQ(pixel(3.5, 1.5), "255") << "right of it";
    EXPECT_EQ(pixel(2.0, 2.5), "255") << "below it";
}



// File > Print of a page holding a TIFF and an EPS placed from their files:
// the page and the Print dialog as the person sees them, and the job the
// PostScript File printer wrote rendered by Ghostscript (kept as
// printed_page.png): each picture's ink where its box stands on the paper.
TEST_F(XtestPrintDialog, APageWithPicturesIsPrintedToAFile) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    const std::filesystem::path printed = root / "printed", art = root / "art";
    std::filesystem::create_directories(printed);
    std::filesystem::create_directories(art);
    sys::SetFilePrinterFolder(printed.string());
    // A black TIFF of 100 x 80 points (400 x 320 pixels at 288 dpi) and an
    // EPS of the same size that fills its left half.
    const std::filesystem::path tiff = art / "black.tif", eps = art / "left.eps";
    ASSERT_EQ(std::system(("convert -size 400x320 xc:black -colorspace Gray -depth 8 -density 288 -units PixelsPerInch "
                           "-compress None '" + tiff.string() + "'").c_str()),
              0);
    std::ofstream(eps, std::ios::binary) << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 80\n%%EndComments\n"
                                            "0 setgray 0 0 50 80 rectfill\n%%EOF\n";
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    // A box 100 x 80 points, its inside `left` points from the page's left
    // edge and `top` from its top, showing the file.
    auto place = [](const std::filesystem::path& file, int left, int top) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        ASSERT_NE(item, nullptr);
        item->kind = kItemPictureBox;
        item->shape = kShapeRectangle;
        const Fixed l = page.left + IntToFixed(1 + left), t = page.top + IntToFixed(1 + top);
        SetItemBoxRect(item, {t, l, t + IntToFixed(80), l + IntToFixed(100)}, false);
        item->flags |= 0x0001;  // no background
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        SetCurrentItem(item);
        EXPECT_EQ(GetPictureCommand(file.c_str()), 0);
        SetCurrentItem(nullptr);
    };
    std::filesystem::path job;
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"a TIFF and an EPS placed",
                     [&] {
                         place(tiff, 72, 90);
                         place(eps, 250, 90);
                     },
                     after(10)});
    steps.push_back({"the page", [this] { KeepScreen("pictures_page.png"); }, nullptr});
    steps.push_back({"Alt+F", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    // Append... and Print... share the letter: the second P reaches Print.
    steps.push_back({"P: Append... highlighted", [this] { Key(XK_p); }, after(5)});
    steps.push_back({"P: Print... highlighted", [this] { Key(XK_p); }, after(5)});
    steps.push_back({"Return: Print...", [this] { Key(XK_Return); }, [] { return IsActiveDialogTitled("Print"); }});
    steps.push_back({"a moment for the paint", nullptr, after(10)});
    steps.push_back({"the Print dialog", [this] { KeepScreen("pictures_print.png"); }, nullptr});
    // The EPS names no data form: the job asks whether to go on, and
    // Return answers OK.
    bool cautioned = false;
    steps.push_back({"Return prints; Return answers the caution", [this] { Key(XK_Return); }, [&] {
                         if (ActiveDialog() && !IsActiveDialogTitled("Print") && !cautioned) {
                             cautioned = true;
                             KeepScreen("pictures_caution.png");
                             Key(XK_Return);
                         }
                         if (ActiveDialog()) return false;
                         for (const auto& entry : std::filesystem::directory_iterator(printed))
                             if (entry.path().extension() == ".ps") job = entry.path();
                         return !job.empty();
                     }});
    steps.push_back({"a moment for the job to end", nullptr, after(20)});
    Play(std::move(steps));
    sys::SetFilePrinterFolder("");
    ASSERT_FALSE(job.empty());
    // The paper at 72 dpi, its size the job's own.
    const std::filesystem::path pgm = root / "printed.pgm", log = root / "gs.log";
    const std::string gs = "gs -q -dSAFER -dNOPAUSE -dBATCH -dGraphicsAlphaBits=1 -sDEVICE=pgmraw -r72 -sOutputFile=";
    ASSERT_EQ(std::system((gs + pgm.string() + " '" + job.string() + "' > " + log.string() + " 2>&1").c_str()), 0)
        << ReadAll(log);
    EXPECT_EQ(ReadAll(log), "");
    std::system(("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pnggray -r72 -sOutputFile='" +
                 (std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "e2e_print_dialog" / "printed_page.png").string() +
                 "' '" + job.string() + "' > /dev/null 2>&1")
                    .c_str());
    std::string data = ReadAll(pgm);
    int width = 0, height = 0, max = 0, consumed = 0;
    if (data.compare(0, 4, "P5\n#") == 0) data.erase(3, data.find('\n', 3) - 2);
    ASSERT_EQ(std::sscanf(data.c_str(), "P5 %d %d %d%n", &width, &height, &max, &consumed), 3);
    ASSERT_GT(width, 400);
    ASSERT_GT(height, 200);
    const std::string pixels = data.substr(std::size_t(consumed) + 1);
    ASSERT_GE(pixels.size(), std::size_t(width) * std::size_t(height));
    // Dark pixels in a rectangle of the paper (from its top left).
    auto inked = [&](int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += std::uint8_t(pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]) < 128;
        return n;
    };
    // A point of margin kept from each edge.
    EXPECT_GT(inked(73, 91, 171, 169), 98 * 78 * 95 / 100) << "the TIFF, black over its box";
    EXPECT_GT(inked(251, 91, 299, 169), 48 * 78 * 95 / 100) << "the EPS's left half";
    EXPECT_EQ(inked(302, 91, 349, 169), 0) << "the EPS's right half is empty";
    EXPECT_EQ(inked(0, 0, width, 85), 0) << "nothing above the pictures";
    EXPECT_EQ(inked(0, 175, width, height), 0) << "nothing below them";
}

}  // namespace
}  // namespace e2e
