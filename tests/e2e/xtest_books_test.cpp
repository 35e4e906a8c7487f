// A person makes a book in the real program on an X server of its own
// (Xvfb) with the SDL backend, driven through XTEST: two documents saved,
// File > New > Book by the menu keys, both added with Add Chapter (its
// Open dialog), the buttons' tool tips, a chapter moved up, the master
// chosen by a click in the "M" column, a chapter opened by a double click,
// Synchronize Book answered, and Print Chapters printed to files that
// Ghostscript renders, the first chapter's Print dialog the only one. The
// screens are kept (test output folder e2e_books). Skipped where Xvfb is
// missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/books/book_printing.h"
#include "files/books/books.h"
#include "files/books/chapter_numbering.h"
#include "files/document_saving.h"
#include "model/document_slots.h"
#include "model/page_operations.h"
#include "shell/book_palette.h"
#include "shell/document_window.h"
#include "system/dialogs/file_dialog.h"
#include "system/print/print.h"
#include "shell/frame_window.h"
#include "shell/palette_shortcuts.h"
#include "typography/lists_palette.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/palette.h"
#include "ui/tool_tips.h"
#include "xtest_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Step = XtestStep;

BookRecord* Book() { return OpenBooks().empty() ? nullptr : OpenBooks().front(); }
sys::WindowHandle Palette() { return Book() ? static_cast<sys::WindowHandle>(Book()->window) : 0; }
sys::WindowHandle Item(std::uint32_t id) { return sys::GetDialogItem(Palette(), id); }
std::string RowPages(std::size_t row) {
    return Book() && row < Book()->chapters.size() ? ChapterPagesText(Book()->chapters[row]) : std::string();
}
std::string RowStatus(std::size_t row) {
    return Book() && row < Book()->chapters.size() ? ChapterStatusText(Book()->chapters[row]) : std::string();
}
std::string Path(std::size_t row) {
    return Book() && row < Book()->chapters.size() ? std::string(Book()->chapters[row].path) : std::string();
}

sys::WindowHandle ListsPalette() { return GetFrameworkSystemWindow(GetShortcutWindowId(kShortcutListsPalette)); }
std::vector<std::string> PopupRows() {
    std::vector<std::string> rows;
    if (PushCurrentWindow(GetShortcutWindowId(kShortcutListsPalette)) != kFrameworkOk) return rows;
    std::int32_t count = 0;
    GetListRowCount(kListsPaletteSource, &count);
    for (std::int32_t r = 0; r < count; r++) {
        char text[256] = {};
        GetListRowText(kListsPaletteSource, r, sizeof text, text, nullptr);
        rows.emplace_back(text);
    }
    PopCurrentWindow();
    return rows;
}

// An alert or message box up in front of the palette.
bool AlertUp() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && active != Palette() && sys::IsDialogWindow(active) && !IsFloatingPalette(active);
}

class XtestBooks : public XtestProgramTest {
protected:
    XtestBooks() : XtestProgramTest("e2e_books") {}
    // The middle of a control, on the screen.
    static sys::Point Centre(sys::WindowHandle window) {
        const sys::Rect r = sys::GetWindowRect(window);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // A point of a row of the chapter list: x from the list's left edge.
    static sys::Point InRow(std::int32_t row, int x) {
        return sys::ClientToScreen(Item(kBookList), {x, row * 16 + 8});
    }
    void DoubleClick(sys::Point p) {
        Move(p);
        for (int i = 0; i < 2; i++) {
            XTestFakeButtonEvent(x_, 1, True, CurrentTime);
            XTestFakeButtonEvent(x_, 1, False, CurrentTime);
        }
        XSync(x_, False);
    }
    void KeepPalette(const std::string& name) {
        sys::Rect r = sys::GetWindowRect(Palette());
        r.left -= 20, r.top -= 20, r.right += 60, r.bottom += 40;
        Keep(Look(), name, r);
    }
};

TEST_F(XtestBooks, ANewBookTakesChaptersNumbersThemAndPrintsThem) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    const fs::path folder = root / "manual";
    const fs::path printed = root / "printed";
    fs::create_directories(folder);
    fs::create_directories(printed);
    sys::SetFilePrinterFolder(printed.string());
    const std::string bookPath = (folder / "Manual.zvb").string();
    const std::string intro = (folder / "Intro.zvd").string(), guide = (folder / "Guide.zvd").string();
    fs::file_time_type bookWritten{};
    std::vector<Step> steps = NewDocumentByKeys();
    std::vector<Step> more = {
        {"three pages saved as one chapter, four more as another, the window closed",
         [&] {
             ASSERT_TRUE(InsertPages(1, 2, 0, nullptr));
             ASSERT_EQ(SaveDocumentToPath(intro), 0);
             ASSERT_TRUE(InsertPages(1, 4, 0, nullptr));
             ASSERT_EQ(SaveDocumentToPath(guide), 0);
             CloseDocWindow(GetActiveDocumentWindow(), 0);
         },
         [] { return GetActiveDocumentWindow() == 0; }},
        {"Alt+F", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"N, then B for Book", [this] { Key(XK_n); Key(XK_b); }, [] { return IsActiveDialogTitled("New Book"); }},
        {"the name typed and Create",
         [&] {
             KeepScreen("new_book_dialog.png");
             sys::SetDialogItemText(sys::GetActiveWindow(), sys::kFileNameEditId, bookPath);
             Key(XK_Return);
         },
         [] { return Palette() != 0 && sys::IsWindowVisible(Palette()); }},
        {"the empty palette: Add only", nullptr,
         [&] {
             EXPECT_EQ(sys::GetWindowText(Palette()), "Manual.zvb");
             EXPECT_EQ(fs::file_size(bookPath), std::uintmax_t(kEmptyBookFileSize));
             EXPECT_TRUE(sys::IsWindowEnabled(Item(kBookAddButton)));
             for (std::uint32_t id : {kBookPrintButton, kBookSynchronizeButton, kBookRemoveButton, kBookUpButton,
                                      kBookDownButton})
                 EXPECT_FALSE(sys::IsWindowEnabled(Item(id))) << id;
             const char* tip = GetAttachedToolTip(Item(kBookAddButton));
             EXPECT_STREQ(tip ? tip : "", "Add Chapter");
             const char* master = GetAttachedToolTip(Item(11));
             EXPECT_STREQ(master ? master : "", "Master Chapter");
             KeepPalette("empty_book.png");
             return true;
         }},
        {"Add Chapter clicked", [&] { Click(Centre(Item(kBookAddButton))); },
         [] { return IsActiveDialogTitled("Add New Chapter"); }},
        {"the first document chosen",
         [&] {
             KeepScreen("add_chapter_dialog.png");
             sys::SetDialogItemText(sys::GetActiveWindow(), sys::kFileNameEditId, intro);
             Key(XK_Return);
         },
         [] { return Book() && Book()->chapters.size() == 1; }},
        {"Add Chapter again with nothing selected", [&] { Click(Centre(Item(kBookAddButton))); },
         [] { return IsActiveDialogTitled("Add New Chapter"); }},
        {"the second document chosen",
         [&] {
             sys::SetDialogItemText(sys::GetActiveWindow(), sys::kFileNameEditId, guide);
             Key(XK_Return);
         },
         [] { return Book() && Book()->chapters.size() == 2; }},
        {"two chapters numbered on, the first the master", nullptr,
         [&] {
             EXPECT_EQ(RowPages(0), "1-3");
             EXPECT_EQ(RowPages(1), "4-10");
             EXPECT_EQ(RowStatus(0), "Available");
             EXPECT_EQ(FindMasterChapter(*Book()), 0);
             EXPECT_TRUE(sys::IsWindowEnabled(Item(kBookSynchronizeButton)));
             EXPECT_TRUE(sys::IsWindowEnabled(Item(kBookPrintButton)));
             sys::UpdateWindow(Palette());
             KeepPalette("two_chapters.png");
             return true;
         }},
        {"the second row clicked", [&] { Click(InRow(1, 80)); },
         [] { return sys::IsWindowEnabled(Item(kBookUpButton)); }},
        {"Move Chapter Up", [&] { Click(Centre(Item(kBookUpButton))); }, [&] { return Path(0) == guide; }},
        {"moved: numbered again", nullptr,
         [&] {
             EXPECT_EQ(RowPages(0), "1-7");
             EXPECT_EQ(RowPages(1), "8-10");
             EXPECT_EQ(FindMasterChapter(*Book()), 1);
             sys::UpdateWindow(Palette());
             KeepPalette("moved_up.png");
             return true;
         }},
        {"a click in the M column of the first row", [&] { Click(InRow(0, 6)); },
         [] { return Book() && FindMasterChapter(*Book()) == 0; }},
        {"a double click opens the first chapter", [&] { DoubleClick(InRow(0, 80)); },
         [] { return RowStatus(0) == "Open" && GetActiveDocumentWindow() != 0; }},
        {"its window and the palette", nullptr,
         [&] {
             sys::UpdateWindow(Palette());
             KeepScreen("chapter_open.png");
             return true;
         }},
        {"the chapter's window closed",
         [&] { CloseDocWindow(GetActiveDocumentWindow(), 0); },
         [] { return RowStatus(0) == "Available"; }},
        {"Synchronize Book clicked",
         [&] {
             bookWritten = fs::last_write_time(bookPath);
             Click(Centre(Item(kBookSynchronizeButton)));
         },
         [&] { return AlertUp() || fs::last_write_time(bookPath) != bookWritten; }},
        {"its question answered with OK (where it is asked)",
         [&] {
             KeepScreen("synchronize.png");
             if (AlertUp()) Key(XK_Return);
         },
         [&] { return !AlertUp() && fs::last_write_time(bookPath) != bookWritten; }},
        {"the chapters closed again after it", nullptr,
         [&] {
             EXPECT_EQ(RowStatus(0), "Available");
             EXPECT_EQ(RowStatus(1), "Available");
             return true;
         }},
        {"nothing selected, Print Chapters", [&] {
             sys::SendWindowMessage(Item(kBookList), sys::kListSetSel, 0, -1);
             Click(Centre(Item(kBookPrintButton)));
         },
         [&] { return IsActiveDialogTitled("Print") || !IsBookPrinting(); }},
        {"the first chapter's Print dialog: Return",
         [&] {
             KeepScreen("print_dialog.png");
             if (IsActiveDialogTitled("Print")) Key(XK_Return);
         },
         [&] {
             std::size_t files = 0;
             for (const auto& entry : fs::directory_iterator(printed)) files += entry.path().extension() == ".ps";
             return files == 2 && !IsBookPrinting();
         }},
        {"both chapters printed, no second dialog, none left printing", nullptr,
         [&] {
             EXPECT_EQ(RowStatus(0), "Available");
             EXPECT_EQ(RowStatus(1), "Available");
             EXPECT_EQ(GetActiveDocumentWindow(), sys::WindowHandle(0)) << "chapters opened for printing close again";
             KeepPalette("printed.png");
             return true;
         }},
        {"the first row dragged onto the second",
         [&] {
             Move(InRow(0, 80));
             XTestFakeButtonEvent(x_, 1, True, CurrentTime);
             XSync(x_, False);
             Move(InRow(1, 60));
             Move(InRow(1, 80));
             XTestFakeButtonEvent(x_, 1, False, CurrentTime);
             XSync(x_, False);
         },
         [&] { return Path(1) == guide; }},
        {"dragged: numbered again, the master moved with its row", nullptr,
         [&] {
             EXPECT_EQ(RowPages(0), "1-3");
             EXPECT_EQ(RowPages(1), "4-10");
             EXPECT_EQ(FindMasterChapter(*Book()), 1);
             sys::UpdateWindow(Palette());
             KeepPalette("dragged.png");
             return true;
         }},
        {"View > Show Lists", [&] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 720, 0); },
         [&] { return ListsPalette() != 0 && sys::IsWindowVisible(ListsPalette()); }},
        {"the Lists palette's sources pop-up dropped",
         [&] { Click(Centre(sys::GetDialogItem(ListsPalette(), kListsPaletteSource))); },
         [&] { return PopupRows() == std::vector<std::string>{"Current Document", "Manual.zvb"}; }},
        {"the book is a source", nullptr,
         [&] {
             KeepScreen("lists_sources.png");
             Key(XK_Escape);
             return true;
         }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(steps);
    // One job for each chapter, each one Ghostscript renders without a message.
    std::vector<std::string> titles;
    for (const auto& entry : fs::directory_iterator(printed)) {
        if (entry.path().extension() != ".ps") continue;
        fs::copy_file(entry.path(), fs::path(VENNAR_TEST_OUTPUT_DIR) / "e2e_books" / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
        const std::string text = ReadAll(entry.path());
        const std::size_t at = text.find("%%Title: ");
        if (at != std::string::npos) titles.push_back(text.substr(at + 9, text.find_first_of("\r\n", at) - at - 9));
        const fs::path messages = root / (entry.path().stem().string() + ".txt");
        const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pgmraw -r18 -sOutputFile=" +
                                    (root / "page%02d.pgm").string() + " " + entry.path().string() + " > " +
                                    messages.string() + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << entry.path();
        EXPECT_EQ(ReadAll(messages), "") << entry.path();
    }
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Guide.zvd", "Intro.zvd"}));
}

}  // namespace
}  // namespace e2e
