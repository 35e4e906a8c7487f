// A person appends the definitions of a second document with File >
// Append in the real program on an X server of its own (Xvfb), SDL display,
// XTEST input, by the keyboard alone: Include All on the Style Sheets pane,
// OK, the dependency warning, a clash of the H&J "Standard" answered Use
// New, a clash of the paragraph style "Normal" answered Rename, first with
// a used name (message 151), then with a free one; the document is marked
// changed. By the mouse: a tab clicked, a row double-clicked across, the
// arrow moving it back, the dash and stripe samples, Cancel changing
// nothing; the Style Sheets dialog's Cancel giving back what its Append
// installed and leaving the document unmarked. Each stage is kept as a
// picture (test output folder e2e_append).
// Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "files/append/append_dialogs.h"
#include "files/append/append_request.h"
#include "files/document_saving.h"
#include "model/document.h"
#include "model/text_records.h"
#include "shell/frame_window.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/style_records.h"
#include "typography/font_lists.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

std::string gSourcePath;

bool ChooseSource(const char*, FileDialogReply* reply) {
    std::memset(reply, 0, sizeof *reply);
    reply->good = 1;
    std::strncpy(reply->path, gSourcePath.c_str(), sizeof reply->path - 1);
    return true;
}

std::string ActiveTitle() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) ? sys::GetWindowText(active) : std::string();
}

bool HasName(Handle table, std::int32_t size, std::int32_t at, const char* name) {
    for (std::int32_t i = 0; table && i < GetHandleSize(table) / size; i++)
        if (std::strcmp(DerefHandleAs<char>(table) + i * size + at, name) == 0) return true;
    return false;
}

// Whether a font name list holds an entry of that family.
bool HasFamily(Handle names, const char* family) {
    std::int32_t offset = 2;
    for (std::int16_t i = 0; i < GetFontListCount(names); i++) {
        FontNameEntry entry;
        if (ReadFontEntry(names, &entry, &offset) != 0) return false;
        if (std::strcmp(entry.familyName, family) == 0) return true;
    }
    return false;
}

// The window of that id inside the window, at any depth, on the page shown.
sys::WindowHandle Inside(sys::WindowHandle window, std::uint32_t id) {
    for (sys::WindowHandle child : sys::GetChildWindows(window)) {
        if (!sys::IsWindowVisible(child)) continue;
        if (sys::GetWindowId(child) == id) return child;
        if (sys::WindowHandle found = Inside(child, id)) return found;
    }
    return 0;
}
sys::WindowHandle TabStrip(sys::WindowHandle window) {
    for (sys::WindowHandle child : sys::GetChildWindows(window)) {
        if (sys::GetWindowClassName(child) == sys::kTabControlClass) return child;
        if (sys::WindowHandle found = TabStrip(child)) return found;
    }
    return 0;
}
// The rows of a list of a page, as the page's framework window counts them.
std::int64_t Rows(sys::WindowHandle list) {
    if (!list) return -1;
    const std::uint32_t page = FindWindowIdForSystemWindow(sys::GetParentWindow(list));
    if (page == 0 || PushCurrentWindow(page) != kFrameworkOk) return -1;
    std::int32_t rows = -1;
    GetListRowCount(static_cast<std::int32_t>(sys::GetWindowId(list)), &rows);
    PopCurrentWindow();
    return rows;
}
sys::Point Centre(const sys::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class XtestAppend : public XtestProgramTest {
protected:
    XtestAppend() : XtestProgramTest("e2e_append") {}
    void SetUp() override {
        XtestProgramTest::SetUp();
        // The alerts here are answered by the person's keys.
        sys::SetIdleHook(nullptr, nullptr);
    }
    void TearDown() override {
        SetAppendFileChooser(nullptr);
        if (!gSourcePath.empty()) std::filesystem::remove(gSourcePath);
        XtestProgramTest::TearDown();
    }
};

TEST_F(XtestAppend, ClashesAreAnsweredByKeysAndTheDocumentChanges) {
    gSourcePath = (std::filesystem::temp_directory_path() / "vennar-append-source.zvd").string();
    SetAppendFileChooser(&ChooseSource);
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"the document saved as the source, then its Normal and Standard changed", [] {
                         ASSERT_EQ(WriteDocumentToPath(CurrentDocumentSlot, gSourcePath, false, false), 0);
                         auto* normal = DerefHandleAs<ParaStyleRecord>(CurrentDocument->paragraphStyles);
                         normal->paragraph.leftIndent = 9 << 16;  // 9 points
                         auto* standard = DerefHandleAs<HJRecord>(CurrentDocument->hjList);
                         standard->hyphensInRow = 3;
                         CurrentDocument->changeFlags = 0;
                     },
                     nullptr});
    steps.push_back({"Alt+F", [&] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    // "P" is shared with other entries: it moves to Append, Return chooses.
    steps.push_back({"P and Return for Append", [&] {
                         Key(XK_p);
                         Key(XK_Return);
                     }, [] { return ActiveTitle() == "Append to Document1"; }});
    steps.push_back({"look at the Append dialog", nullptr, [&] {
                         KeepScreen("append.png");
                         return true;
                     }});
    steps.push_back({"Alt+N: Include All", [&] { Key(XK_n, {XK_Alt_L}); }, nullptr});
    steps.push_back({"look at the included style sheets", nullptr, [&] {
                         KeepScreen("included.png");
                         return true;
                     }});
    steps.push_back({"Return: OK, the warning shows", [&] { Key(XK_Return); },
                     [] { return ActiveTitle() != "" && ActiveTitle() != "Append to Document1"; }});
    steps.push_back({"look at the warning", nullptr, [&] {
                         KeepScreen("warning.png");
                         return true;
                     }});
    steps.push_back({"Return: the warning goes, the H&J clashes", [&] { Key(XK_Return); },
                     [] { return ActiveTitle() == "Append Conflict (\"Standard\")"; }});
    steps.push_back({"look at the conflict", nullptr, [&] {
                         KeepScreen("conflict_hj.png");
                         return true;
                     }});
    steps.push_back({"Alt+N: Use New; Normal clashes", [&] { Key(XK_n, {XK_Alt_L}); },
                     [] { return ActiveTitle() == "Append Conflict (\"Normal\")"; }});
    steps.push_back({"Return: Rename", [&] { Key(XK_Return); },
                     [] { return ActiveTitle() == "Rename Paragraph Style Sheet (\"Normal\")"; }});
    steps.push_back({"look at Rename", nullptr, [&] {
                         KeepScreen("rename.png");
                         return true;
                     }});
    steps.push_back({"Return with the used name: message 151", [&] { Key(XK_Return); },
                     [] {
                         const std::string t = ActiveTitle();
                         return t != "" && t.rfind("Rename", 0) != 0;
                     }});
    steps.push_back({"look at the message", nullptr, [&] {
                         KeepScreen("name_in_use.png");
                         return true;
                     }});
    steps.push_back({"Return: back in Rename", [&] { Key(XK_Return); },
                     [] { return ActiveTitle() == "Rename Paragraph Style Sheet (\"Normal\")"; }});
    steps.push_back({"a free name typed over the selected one, Return", [&] {
                         Type("Body");
                         Key(XK_Return);
                     },
                     [] { return ActiveTitle() == "" && GetActiveDocumentWindow() != 0; }});
    steps.push_back({"look at the document", nullptr, [&] {
                         KeepScreen("appended.png");
                         return true;
                     }});
    steps.push_back({"the document holds the result", [] {
                         ASSERT_NE(CurrentDocument, nullptr);
                         EXPECT_NE(CurrentDocument->changeFlags, 0) << "marked changed";
                         EXPECT_TRUE(HasName(CurrentDocument->paragraphStyles, 244, 0, "Body"));
                         EXPECT_TRUE(HasName(CurrentDocument->paragraphStyles, 244, 0, "Normal"));
                         EXPECT_EQ(DerefHandleAs<HJRecord>(CurrentDocument->hjList)->hyphensInRow, 0)
                             << "Use New took the source's H&J";
                     },
                     nullptr});
    Play(steps);
}

// By the mouse: a tab chosen, a row double-clicked across, an arrow that
// moves it back; Cancel leaves the document as it was.
TEST_F(XtestAppend, RowsMoveByDoubleClickAndArrowsAndCancelChangesNothing) {
    gSourcePath = (std::filesystem::temp_directory_path() / "vennar-append-mouse.zvd").string();
    SetAppendFileChooser(&ChooseSource);
    sys::WindowHandle dialog = 0;
    std::int64_t colours = 0;
    Handle hjsBefore = kNoHandle;
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"the document saved as the source", [] {
                         ASSERT_EQ(WriteDocumentToPath(CurrentDocumentSlot, gSourcePath, false, false), 0);
                         CurrentDocument->changeFlags = 0;
                     },
                     nullptr});
    steps.push_back({"Alt+F", [&] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"P and Return for Append", [&] {
                         Key(XK_p);
                         Key(XK_Return);
                     },
                     [&] {
                         dialog = sys::GetActiveWindow();
                         return ActiveTitle() == "Append to Document1";
                     }});
    steps.push_back({"a click on the Colors tab", [&] {
                         sys::Rect tab{};
                         const sys::WindowHandle strip = TabStrip(dialog);
                         ASSERT_NE(strip, 0u);
                         sys::SendWindowMessage(strip, sys::kTabGetItemRect, 1, reinterpret_cast<sys::LParam>(&tab));
                         const sys::Rect at = sys::GetWindowRect(strip);
                         Click({at.left + (tab.left + tab.right) / 2, at.top + (tab.top + tab.bottom) / 2});
                     },
                     [&] {
                         colours = Rows(Inside(dialog, 4));
                         return colours > 0 && Rows(Inside(dialog, 9)) == 0;
                     }});
    steps.push_back({"a double-click on the first colour", [&] {
                         const sys::Rect list = sys::GetWindowRect(Inside(dialog, 4));
                         const sys::Point p{list.left + 40, list.top + 8};
                         Click(p);
                         Click(p);
                     },
                     [&] { return Rows(Inside(dialog, 9)) == 1 && Rows(Inside(dialog, 4)) == colours - 1; }});
    steps.push_back({"look at the moved colour", nullptr, [&] {
                         KeepScreen("colour_included.png");
                         return true;
                     }});
    steps.push_back({"a click on the left arrow moves it back", [&] { Click(Centre(sys::GetWindowRect(Inside(dialog, 7)))); },
                     [&] { return Rows(Inside(dialog, 9)) == 0 && Rows(Inside(dialog, 4)) == colours; }});
    steps.push_back({"a click on the Dashes & Stripes tab", [&] {
                         sys::Rect tab{};
                         const sys::WindowHandle strip = TabStrip(dialog);
                         sys::SendWindowMessage(strip, sys::kTabGetItemRect, 4, reinterpret_cast<sys::LParam>(&tab));
                         const sys::Rect at = sys::GetWindowRect(strip);
                         Click({at.left + (tab.left + tab.right) / 2, at.top + (tab.top + tab.bottom) / 2});
                     },
                     [&] { return Rows(Inside(dialog, 4)) > 0 && Rows(Inside(dialog, 4)) != colours; }});
    steps.push_back({"look at the dash and stripe samples", nullptr, [&] {
                         KeepScreen("dashes.png");
                         return true;
                     }});
    steps.push_back({"Include All by a click, then Cancel", [&] {
                         hjsBefore = CurrentDocument->hjList;
                         Click(Centre(sys::GetWindowRect(Inside(dialog, 5))));
                     },
                     [&] { return Rows(Inside(dialog, 4)) == 0; }});
    steps.push_back({"Cancel", [&] { Click(Centre(sys::GetWindowRect(sys::GetDialogItem(dialog, 2)))); },
                     [] { return ActiveTitle() == "" && GetActiveDocumentWindow() != 0; }});
    steps.push_back({"nothing changed", [&] {
                         EXPECT_EQ(CurrentDocument->changeFlags, 0);
                         EXPECT_EQ(CurrentDocument->hjList, hjsBefore);
                     },
                     nullptr});
    Play(steps);
}

// Compare Items as a definition dialog opens it for two H&Js: the title
// names the kind, the labels show "H&J" as it is written, Return closes.
TEST_F(XtestAppend, CompareItemsNamesBothEntriesAndClosesByReturn) {
    sys::WindowHandle dialog = 0;
    bool shown = false;
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"Compare Items for two H&Js", [&] {
                         Handle a = kNoHandle, b = kNoHandle;
                         const char first[] = "Hyphenation: on;Justified", second[] = "Hyphenation: off;Justified";
                         CopyBytesToNewHandle(first, &a, sizeof first - 1);
                         CopyBytesToNewHandle(second, &b, sizeof second - 1);
                         ShowCompareItemsDialog("Standard", "Tight", a, b, "H&J", "H&Js", "");
                         FreeHandle(a);
                         FreeHandle(b);
                         shown = true;
                     },
                     [&] {
                         dialog = sys::GetActiveWindow();
                         return shown || ActiveTitle() == "Compare H&Js";
                     }});
    int ticks = 0;
    steps.push_back({"a moment", nullptr, [&] { return ++ticks > 20; }});
    steps.push_back({"look at the labels", nullptr, [&] {
                         if (shown) return true;
                         EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(dialog, 4)), "H&J \"Standard\":");
                         EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(dialog, 5)), "H&J \"Tight\":");
                         KeepScreen("compare_items.png");
                         return true;
                     }});
    steps.push_back({"Return", [&] { if (!shown) Key(XK_Return); }, [&] { return shown; }});
    Play(steps);
    EXPECT_TRUE(shown) << "the dialog closed by Return";
}

// The Style Sheets dialog's Append: an H&J the style sheets bring, taken
// with Use New, is installed at once; the dialog's Cancel (Escape) gives
// the document's own H&J back and leaves the document unmarked.
TEST_F(XtestAppend, TheStyleSheetsDialogsCancelGivesBackTheAppendedHJ) {
    gSourcePath = (std::filesystem::temp_directory_path() / "vennar-append-styles.zvd").string();
    SetAppendFileChooser(&ChooseSource);
    const auto styleSheetsShown = [] { return ActiveTitle().rfind("Style Sheets for ", 0) == 0; };
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"the document saved as the source, then its Standard changed", [] {
                         ASSERT_EQ(WriteDocumentToPath(CurrentDocumentSlot, gSourcePath, false, false), 0);
                         DerefHandleAs<HJRecord>(CurrentDocument->hjList)->hyphensInRow = 3;
                         CurrentDocument->changeFlags = 0;
                     },
                     nullptr});
    steps.push_back({"Edit > Style Sheets",
                     [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 218, 0); }, styleSheetsShown});
    steps.push_back({"Alt+A: Append", [&] { Key(XK_a, {XK_Alt_L}); },
                     [] { return ActiveTitle() == "Append Style Sheets to Document1"; }});
    steps.push_back({"Alt+N: Include All", [&] { Key(XK_n, {XK_Alt_L}); }, nullptr});
    steps.push_back({"Return: OK, the warning shows", [&] { Key(XK_Return); },
                     [] { return ActiveTitle() != "" && ActiveTitle() != "Append Style Sheets to Document1"; }});
    steps.push_back({"Return: the warning goes, the H&J clashes", [&] { Key(XK_Return); },
                     [] { return ActiveTitle() == "Append Conflict (\"Standard\")"; }});
    steps.push_back({"Alt+N: Use New", [&] { Key(XK_n, {XK_Alt_L}); }, styleSheetsShown});
    steps.push_back({"look at the Style Sheets dialog after the Append", nullptr, [&] {
                         KeepScreen("style_sheets_appended.png");
                         return true;
                     }});
    steps.push_back({"the source's H&J installed at once", [] {
                         EXPECT_EQ(DerefHandleAs<HJRecord>(CurrentDocument->hjList)->hyphensInRow, 0);
                     },
                     nullptr});
    steps.push_back({"Escape: Cancel", [&] { Key(XK_Escape); },
                     [] { return ActiveTitle() == "" && GetActiveDocumentWindow() != 0; }});
    steps.push_back({"the document's own H&J is back, the document unmarked", [] {
                         EXPECT_EQ(DerefHandleAs<HJRecord>(CurrentDocument->hjList)->hyphensInRow, 3);
                         EXPECT_EQ(CurrentDocument->changeFlags, 0);
                     },
                     nullptr});
    Play(steps);
}

// The source's style sheets bring a colour, a dash style and a font the
// document lacks: the Style Sheets dialog's Append installs them at once,
// its Cancel gives the document's colour list, dashes and font lists back
// as they were and leaves the document unmarked.
TEST_F(XtestAppend, TheStyleSheetsDialogsCancelGivesBackAppendedColoursDashesAndFonts) {
    gSourcePath = (std::filesystem::temp_directory_path() / "vennar-append-brought.zvd").string();
    SetAppendFileChooser(&ChooseSource);
    const auto styleSheetsShown = [] { return ActiveTitle().rfind("Style Sheets for ", 0) == 0; };
    const auto bytes = [](Handle h) {
        return h ? std::string(DerefHandleAs<char>(h), static_cast<std::size_t>(GetHandleSize(h))) : std::string();
    };
    const auto colourNames = [] {
        std::vector<std::string> names;
        const Handle list = GetCurrentColorList();
        for (ColorId id = GetFirstColorId(list, 0); id != kNoColorId; id = GetNextColorId(list, 0, id)) {
            char name[256] = {};
            GetColorName(list, id, 0, sizeof name, name);
            names.emplace_back(name);
        }
        return names;
    };
    std::vector<std::string> coloursBefore;
    std::string dashesBefore, fonts1Before, fonts2Before;
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a style sheet using a new colour, dash style and font saved as the source, then taken out", [&] {
                         DocumentRecord* d = CurrentDocument;
                         coloursBefore = colourNames();
                         dashesBefore = bytes(d->dashStyles);
                         fonts1Before = bytes(d->fontNameTables[0]);
                         fonts2Before = bytes(d->fontNameTables[1]);
                         Handle colours = GetCurrentColorList();
                         const ColorId colour = AddNewColor(colours);
                         ASSERT_NE(colour, kNoColorId);
                         SetColorName(colours, colour, 0, "Lagoon");
                         // A dash style: the first one under a new id and name.
                         ASSERT_NE(d->dashStyles, kNoHandle);
                         const std::int32_t dashSize = GetHandleSize(d->dashStyles);
                         ASSERT_GE(dashSize, 252);
                         ASSERT_TRUE(ResizeHandle(d->dashStyles, dashSize + 252));
                         auto* dashes = DerefHandleAs<std::uint8_t>(d->dashStyles);
                         std::uint16_t dashId = 0;
                         for (std::int32_t at = 0; at < dashSize; at += 252) {
                             std::uint16_t id;
                             std::memcpy(&id, dashes + at + 168, 2);
                             dashId = std::max<std::uint16_t>(dashId, id);
                         }
                         dashId++;
                         std::memcpy(dashes + dashSize, dashes, 252);
                         std::memcpy(dashes + dashSize + 168, &dashId, 2);
                         std::memset(dashes + dashSize + 176, 0, 64);
                         std::strcpy(reinterpret_cast<char*>(dashes + dashSize + 176), "Wavelet");
                         // A font in the document's list.
                         FontNameEntry font;
                         font.id = kFirstMissingFontId;  // a font this system lacks
                         std::strcpy(font.familyName, "Vennar Absent Sans");
                         std::strcpy(font.postScriptName, "VennarAbsentSans");
                         FontFaceRecord faces;
                         faces.faceCodes[0] = 1, faces.faceCodes[1] = 2, faces.faceCodes[2] = 3, faces.faceCodes[3] = 4;
                         std::strcpy(faces.faceNames[0], "VennarAbsentSans-Bold");
                         std::strcpy(faces.faceNames[1], "VennarAbsentSans-Italic");
                         std::strcpy(faces.faceNames[2], "VennarAbsentSans-BoldItalic");
                         ASSERT_EQ(AppendFontFaceEntry(d->fontNameTables[0], d->fontNameTables[1], font, faces), 0);
                         SetFontListCount(d->fontNameTables[0], GetFontListCount(d->fontNameTables[0]) + 1);
                         // "Brought": Normal's copy with its own attributes in them.
                         const std::int32_t paraSize = GetHandleSize(d->paragraphStyles);
                         ASSERT_TRUE(ResizeHandle(d->paragraphStyles, paraSize + 244));
                         auto* para = DerefHandleAs<std::uint8_t>(d->paragraphStyles);
                         std::memcpy(para + paraSize, para, 244);
                         std::uint8_t* brought = para + paraSize;
                         std::memset(brought, 0, 64);
                         std::strcpy(reinterpret_cast<char*>(brought), "Brought");
                         std::memset(brought + 92, 0, sizeof(Handle));  // no tab list of its own
                         std::memset(brought + 90, 0, 2);
                         const std::uint16_t colourWord = static_cast<std::uint16_t>(colour);
                         const std::int16_t fontWord = kFirstMissingFontId;
                         std::memcpy(brought + 140, &dashId, 2);
                         std::memcpy(brought + 142, &colourWord, 2);
                         std::memcpy(brought + 200, &colourWord, 2);
                         std::memcpy(brought + 188, &fontWord, 2);
                         const std::uint16_t number = static_cast<std::uint16_t>(paraSize / 244 + 1);
                         const std::int16_t ownAttributes = -2;
                         std::memcpy(brought + 68, &number, 2);
                         std::memcpy(brought + 84, &ownAttributes, 2);
                         ASSERT_EQ(WriteDocumentToPath(CurrentDocumentSlot, gSourcePath, false, false), 0);
                         // The document as it was.
                         ASSERT_TRUE(ResizeHandle(d->paragraphStyles, paraSize));
                         ASSERT_TRUE(ResizeHandle(d->dashStyles, dashSize));
                         ASSERT_NE(DeleteColor(colours, colour), 0);
                         PurgeDeletedColors(colours);
                         ASSERT_TRUE(ResizeHandle(d->fontNameTables[0], static_cast<std::int32_t>(fonts1Before.size())));
                         std::memcpy(DerefHandle(d->fontNameTables[0]), fonts1Before.data(), fonts1Before.size());
                         ASSERT_TRUE(ResizeHandle(d->fontNameTables[1], static_cast<std::int32_t>(fonts2Before.size())));
                         std::memcpy(DerefHandle(d->fontNameTables[1]), fonts2Before.data(), fonts2Before.size());
                         ASSERT_EQ(colourNames(), coloursBefore);
                         d->changeFlags = 0;
                     },
                     nullptr});
    steps.push_back({"Edit > Style Sheets",
                     [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 218, 0); }, styleSheetsShown});
    steps.push_back({"Alt+A: Append", [&] { Key(XK_a, {XK_Alt_L}); },
                     [] { return ActiveTitle() == "Append Style Sheets to Document1"; }});
    steps.push_back({"Alt+N: Include All", [&] { Key(XK_n, {XK_Alt_L}); }, nullptr});
    steps.push_back({"Return: OK, the warning shows", [&] { Key(XK_Return); },
                     [] { return ActiveTitle() != "" && ActiveTitle() != "Append Style Sheets to Document1"; }});
    steps.push_back({"Return: the warning goes", [&] { Key(XK_Return); }, styleSheetsShown});
    steps.push_back({"the colour, the dash style and the font arrived", [&] {
                         KeepScreen("style_sheets_brought.png");
                         const std::vector<std::string> names = colourNames();
                         EXPECT_NE(std::find(names.begin(), names.end(), "Lagoon"), names.end());
                         EXPECT_TRUE(HasName(CurrentDocument->dashStyles, 252, 176, "Wavelet"));
                         EXPECT_TRUE(HasFamily(CurrentDocument->fontNameTables[0], "Vennar Absent Sans"));
                     },
                     nullptr});
    steps.push_back({"Escape: Cancel", [&] { Key(XK_Escape); },
                     [] { return ActiveTitle() == "" && GetActiveDocumentWindow() != 0; }});
    steps.push_back({"the colours, dashes and font lists are back, the document unmarked", [&] {
                         EXPECT_EQ(colourNames(), coloursBefore);
                         EXPECT_EQ(bytes(CurrentDocument->dashStyles), dashesBefore);
                         EXPECT_EQ(bytes(CurrentDocument->fontNameTables[0]), fonts1Before);
                         EXPECT_EQ(bytes(CurrentDocument->fontNameTables[1]), fonts2Before);
                         EXPECT_FALSE(HasName(CurrentDocument->paragraphStyles, 244, 0, "Brought"));
                         EXPECT_EQ(CurrentDocument->changeFlags, 0);
                     },
                     nullptr});
    Play(steps);
}

}  // namespace
}  // namespace e2e
