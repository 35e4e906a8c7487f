// A person saves a page as EPS in the real program on an X server of its
// own (Xvfb) with the SDL backend, through XTEST, by the keyboard only:
// File > Save Page as EPS opens the Save dialog with the export's page
// below it; a scale out of range is refused with the field in focus; the
// page, scale, bleed, spread, format, preview, data and OPI choices are
// made by their keys, and the file written has them and renders in
// Ghostscript. The screens are kept (test output folder
// e2e_save_page_eps). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/item.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/item_services.h"
#include "model/spread.h"
#include "shell/frame_window.h"
#include "shell/save_page_eps.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/dialogs/file_dialog.h"
#include "system/window/window.h"
#include "ui/alert_answers.h"
#include "ui/pending_error.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

using Step = XtestStep;

std::function<bool()> After(int ticks) {
    auto left = std::make_shared<int>(ticks);
    return [left] { return --*left <= 0; };
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

sys::WindowHandle PageWith(std::uint32_t item) {
    for (sys::WindowHandle child : sys::GetChildWindows(sys::GetActiveWindow()))
        if (sys::GetDialogItem(child, item)) return child;
    return 0;
}
std::string PageText(std::uint32_t item) {
    const sys::WindowHandle page = PageWith(item);
    return page ? sys::GetWindowText(sys::GetDialogItem(page, item)) : std::string();
}
sys::WindowHandle PageItem(std::uint32_t item) {
    const sys::WindowHandle page = PageWith(item);
    return page ? sys::GetDialogItem(page, item) : 0;
}
bool Focused(std::uint32_t item) { return PageItem(item) && sys::GetFocusWindow() == PageItem(item); }
int Choice(std::uint32_t popup) { return int(sys::SendWindowMessage(PageItem(popup), sys::kComboGetCurSel)); }
bool Checked(std::uint32_t item) {
    const sys::WindowHandle page = PageWith(item);
    return page && sys::IsDialogButtonChecked(page, item) == sys::kCheckChecked;
}

constexpr std::uint32_t kPage = 1201, kScale = 1203, kBleed = 1205, kSpread = 1206, kSize = 1208, kFormat = 1210,
                        kPreview = 1212, kData = 1214, kOpi = 1216;

// The messages the program shows, read and answered OK (the system's own
// box is not drawn on this display).
std::vector<std::string> gMessages;
std::int16_t RecordMessage(const AlertQuestion& question) {
    gMessages.emplace_back(question.text ? question.text : "");
    return 1;
}

// A black box on the page, 73 points from its left and 91 from its top.
Step BlackBoxStep() {
    return {"a black box on the page",
            [] {
                SpreadRecord* spread = GetSpreadByIndex(1);
                const FixedRect page = GetPageEntry(spread, 0)->rect;
                ItemRecord* item = AllocItemRecord(kItemPlain, true);
                item->kind = kItemPlain;
                item->shape = kShapeRectangle;
                const Fixed l = page.left + IntToFixed(73), t = page.top + IntToFixed(91);
                SetItemBoxRect(item, {t, l, t + IntToFixed(80), l + IntToFixed(100)}, false);
                item->backgroundColor = 1;
                item->backgroundShade = 0x10000;
                item->itemNumber = ++CurrentDocument->settings.itemCounter;
                RelinkItemAfter(item, spread);
                sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, true);
            },
            After(5)};
}

class XtestSavePageEps : public XtestProgramTest {
protected:
    XtestSavePageEps() : XtestProgramTest("e2e_save_page_eps") {}
};

TEST_F(XtestSavePageEps, EveryChoiceByItsKeysAndTheFileHasThem) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    const std::filesystem::path eps = root / "leaflet.eps";
    std::string sizeBefore;
    gMessages.clear();
    const AlertAnswerHook previous = SetAlertAnswerHook(&RecordMessage);
    std::vector<Step> steps = NewDocumentByKeys();
    std::vector<Step> more = {
        BlackBoxStep(),
        {"Alt+F", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"E for Save Page as EPS", [this] { Key(XK_e); }, [] { return IsActiveDialogTitled("Save Page as EPS"); }},
        {"the page is below the list", nullptr,
         [&] {
             if (PageText(kSize).empty()) return false;
             EXPECT_EQ(PageText(kPage), "1");
             EXPECT_EQ(PageText(kScale), "100%");
             sizeBefore = PageText(kSize);
             KeepScreen("save_page_eps_dialog.png");
             return true;
         }},
        {"Alt+P to the page field", [this] { Key(XK_p, {XK_Alt_L}); }, [] { return Focused(kPage); }},
        {"Tab to the scale", [this] { Key(XK_Tab); }, [] { return Focused(kScale); }},
        {"a scale too small, and Return",
         [this] {
             sys::SendWindowMessage(PageItem(kScale), sys::kEditSetSel, 0, -1);
             Type("5");
             Key(XK_Return);
         },
         [] { return !gMessages.empty() && IsActiveDialogTitled("Save Page as EPS"); }},
        {"the refusal names the range, the dialog stays with the scale in focus", nullptr,
         [&] {
             EXPECT_NE(gMessages.front().find("between"), std::string::npos) << gMessages.front();
             EXPECT_FALSE(std::filesystem::exists(root / "Page 1.eps"));
             KeepScreen("save_page_eps_refused.png");
             return Focused(kScale);
         }},
        {"50 for half the size", [this] {
             sys::SendWindowMessage(PageItem(kScale), sys::kEditSetSel, 0, -1);
             Type("50");
         },
         [&] { return PageText(kSize) != sizeBefore && !PageText(kSize).empty(); }},
        {"Alt+B and a bleed", [this] { Key(XK_b, {XK_Alt_L}); }, [] { return Focused(kBleed); }},
        {"9 points", [this] {
             sys::SendWindowMessage(PageItem(kBleed), sys::kEditSetSel, 0, -1);
             Type("9pt");
         },
         After(3)},
        {"Alt+R for the spread", [this] { Key(XK_r, {XK_Alt_L}); }, [] { return Checked(kSpread); }},
        {"Alt+R again for the page alone", [this] { Key(XK_r, {XK_Alt_L}); }, [] { return !Checked(kSpread); }},
        {"Alt+F to the format", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return Focused(kFormat); }},
        {"Down for B&W", [this] { Key(XK_Down); }, [] { return Choice(kFormat) == 1; }},
        {"Up for Color", [this] { Key(XK_Up); }, [] { return Choice(kFormat) == 0; }},
        {"Alt+V to the preview", [this] { Key(XK_v, {XK_Alt_L}); }, [] { return Focused(kPreview); }},
        {"Down for none", [this] { Key(XK_Down); }, [] { return Choice(kPreview) == 1; }},
        {"Up for the TIFF preview", [this] { Key(XK_Up); }, [] { return Choice(kPreview) == 0; }},
        {"Alt+A to the data", [this] { Key(XK_a, {XK_Alt_L}); }, [] { return Focused(kData); }},
        {"Down for Binary", [this] { Key(XK_Down); }, [] { return Choice(kData) == 1; }},
        {"Alt+O to OPI", [this] { Key(XK_o, {XK_Alt_L}); }, [] { return Focused(kOpi); }},
        {"Down for Omit TIFF", [this] { Key(XK_Down); }, [] { return Choice(kOpi) == 1; }},
        {"everything chosen", nullptr,
         [&] {
             KeepScreen("save_page_eps_chosen.png");
             return true;
         }},
        {"Alt+N to the name, a name and Return",
         [&] {
             Key(XK_n, {XK_Alt_L});
             sys::SetDialogItemText(sys::GetActiveWindow(), sys::kFileNameEditId, eps.string());
             Key(XK_Return);
         },
         [&] { return !sys::IsDialogWindow(sys::GetActiveWindow()) && std::filesystem::exists(eps); }},
        {"the choices are kept", nullptr,
         [] {
             const EpsExportChoices& c = SavePageAsEpsChoices();
             EXPECT_EQ(c.scale, 0x8000);
             EXPECT_EQ(c.bleed, IntToFixed(9));
             EXPECT_FALSE(c.spread);
             EXPECT_EQ(c.format, 0);
             EXPECT_EQ(c.preview, 0);
             EXPECT_EQ(c.data, 1);
             EXPECT_EQ(c.opi, 1);
             return true;
         }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
    SetAlertAnswerHook(previous);
    EXPECT_EQ(gMessages.size(), 1u) << "only the refused scale spoke";
    const std::string file = ReadAll(eps);
    ASSERT_GT(file.size(), 30u);
    EXPECT_EQ(file.substr(0, 4), "\xC5\xD0\xD3\xC6") << "with the TIFF preview";
    EXPECT_NE(file.find("\r\n%%DocumentData: Binary\r\n"), std::string::npos);
    EXPECT_NE(file.find("\r\n%%BoundingBox: -5 -5 "), std::string::npos) << "the bleed at half the size";
    const std::filesystem::path log = root / "gs.log";
    const int status = std::system(("gs -q -dSAFER -dNOPAUSE -dBATCH -dEPSCrop -sDEVICE=nullpage " + eps.string() +
                                    " > " + log.string() + " 2>&1").c_str());
    EXPECT_EQ(status, 0) << ReadAll(log);
    EXPECT_TRUE(ReadAll(log).empty()) << ReadAll(log);
}

// The same dialog by the mouse: a click on Spread, the Format list opened
// by its arrow and DCS chosen from it, the preview turned off, a click on
// Save. The DCS export writes the composite and a file per plate.
TEST_F(XtestSavePageEps, EveryChoiceByTheMouse) {
    const std::filesystem::path eps = root / "plates.eps";
    gMessages.clear();
    const AlertAnswerHook previous = SetAlertAnswerHook(&RecordMessage);
    const auto centre = [](sys::WindowHandle w) {
        const sys::Rect r = sys::GetWindowRect(w);
        return sys::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // A row of a popup list, opened by a click on its arrow.
    const auto row = [](std::uint32_t popup, int index) {
        const sys::WindowHandle combo = PageItem(popup);
        const sys::Rect r = sys::GetWindowRect(combo);
        const int height = int(sys::SendWindowMessage(combo, sys::kComboGetItemHeight, 0, 0));
        const int top = int(sys::SendWindowMessage(combo, sys::kComboGetTopIndex, 0, 0));
        return sys::Point{r.left + 12, r.bottom + 2 + height * (index - top) + height / 2};
    };
    const auto arrow = [](std::uint32_t popup) {
        const sys::Rect r = sys::GetWindowRect(PageItem(popup));
        return sys::Point{r.right - 6, (r.top + r.bottom) / 2};
    };
    std::vector<Step> steps = NewDocumentByKeys();
    std::vector<Step> more = {
        BlackBoxStep(),
        {"Alt+F", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"E for Save Page as EPS", [this] { Key(XK_e); }, [] { return IsActiveDialogTitled("Save Page as EPS"); }},
        {"the page is there", nullptr, [] { return !PageText(kSize).empty(); }},
        {"a click on Spread", [&] { Click(centre(PageItem(kSpread))); }, [] { return Checked(kSpread); }},
        {"the Format list by its arrow", [&] { Click(arrow(kFormat)); }, After(10)},
        {"the list open", [this] { KeepScreen("save_page_eps_format_list.png"); }, After(2)},
        {"a click on DCS", [&] { Click(row(kFormat, 2)); }, [] { return Choice(kFormat) == 2; }},
        {"the Preview list by its arrow", [&] { Click(arrow(kPreview)); }, After(10)},
        {"a click on no preview", [&] { Click(row(kPreview, 1)); }, [] { return Choice(kPreview) == 1; }},
        {"a click in the bleed field", [&] { Click(centre(PageItem(kBleed))); }, [] { return Focused(kBleed); }},
        {"a bleed", [this] {
             sys::SendWindowMessage(PageItem(kBleed), sys::kEditSetSel, 0, -1);
             Type("4pt");
         },
         [] { return PageText(kBleed) == "4pt"; }},
        {"chosen by the mouse", [this] { KeepScreen("save_page_eps_by_mouse.png"); }, After(1)},
        {"a name and a click on Save",
         [&] {
             sys::SetDialogItemText(sys::GetActiveWindow(), sys::kFileNameEditId, eps.string());
             Click(centre(sys::GetDialogItem(sys::GetActiveWindow(), 1)));
         },
         [&] { return !sys::IsDialogWindow(sys::GetActiveWindow()) && std::filesystem::exists(eps); }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
    SetAlertAnswerHook(previous);
    EXPECT_TRUE(gMessages.empty()) << gMessages.front();
    const EpsExportChoices& c = SavePageAsEpsChoices();
    EXPECT_TRUE(c.spread);
    EXPECT_EQ(c.format, 2);
    EXPECT_EQ(c.preview, 1);
    EXPECT_EQ(c.bleed, IntToFixed(4));
    const std::string file = ReadAll(eps);
    EXPECT_EQ(file.substr(0, 23), "%!PS-Adobe-2.0 EPSF-1.2") << "no preview";
    EXPECT_NE(file.find("\r\n%%BlackPlate: plates_K.eps\r\n"), std::string::npos) << file.substr(0, 1200);
    EXPECT_TRUE(std::filesystem::exists(root / "plates_K.eps"));
}

}  // namespace
}  // namespace e2e
