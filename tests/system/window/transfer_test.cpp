// The clipboard and files dropped from the desktop.
#include "system/clipboard/clipboard.h"
#include "system/dragdrop/dropped_files.h"
#include "system/window/cursor.h"
#include "window_test_support.h"

using namespace sys;

TEST_F(WindowTest, ClipboardKeepsFormatsAndOffersTextBothWays) {
    WindowHandle w = MakeTop();
    uint32_t marker = RegisterClipboardFormat("VPRS 4.0 Clipboard Data");
    EXPECT_GE(marker, kClipboardRegisteredFirst);
    EXPECT_EQ(RegisterClipboardFormat("vprs 4.0 clipboard data"), marker);
    EXPECT_EQ(GetClipboardFormatName(marker), "VPRS 4.0 Clipboard Data");
    ASSERT_TRUE(OpenClipboard(w));
    EXPECT_FALSE(OpenClipboard(w + 2)) << "open for one window at a time";
    ASSERT_TRUE(EmptyClipboard());
    const char text[] = "Caf\xE9 \x80";  // Windows-1252: e acute and the euro sign
    ASSERT_TRUE(SetClipboardData(kClipboardText, text, sizeof text - 1));
    uint8_t one = 1;
    ASSERT_TRUE(SetClipboardData(marker, &one, 1));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardOwner(), w);
    EXPECT_TRUE(IsClipboardFormatAvailable(marker));
    EXPECT_TRUE(IsClipboardFormatAvailable(kClipboardUnicodeText));
    EXPECT_FALSE(IsClipboardFormatAvailable(kClipboardDib));
    ASSERT_TRUE(OpenClipboard(w));
    std::vector<uint8_t> data;
    ASSERT_TRUE(GetClipboardData(kClipboardText, &data));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.data())), std::string(text)) << "NUL-terminated";
    ASSERT_TRUE(GetClipboardData(kClipboardUnicodeText, &data));
    ASSERT_EQ(data.size(), 14u);
    EXPECT_EQ(data[6] | (data[7] << 8), 0xE9);
    EXPECT_EQ(data[10] | (data[11] << 8), 0x20AC);
    EXPECT_EQ(EnumClipboardFormats(0), kClipboardText);
    EXPECT_EQ(EnumClipboardFormats(kClipboardText), marker);
    EXPECT_EQ(EnumClipboardFormats(marker), 0u);
    CloseClipboard();
    EXPECT_EQ(Utf8FromWindows1252("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(Windows1252FromUtf8("\xE2\x82\xAC\xE4\xB8\x80"), "\x80?");
}

namespace {
WindowHandle gNextViewer = 0;
LResult ViewerProc(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    if (m == kMessageDrawClipboard && gNextViewer) SendWindowMessage(gNextViewer, m, wp, lp);
    if (m == kMessageChangeClipboardChain) {
        if (static_cast<WindowHandle>(wp) == gNextViewer)
            gNextViewer = static_cast<WindowHandle>(lp);
        else if (gNextViewer)
            SendWindowMessage(gNextViewer, m, wp, lp);
    }
    return RecordingProc(w, m, wp, lp);
}
}  // namespace

TEST_F(WindowTest, ClipboardViewersHearOfChanges) {
    WindowHandle first = MakeTop("first");
    WindowHandle second = MakeTop("second");
    SetWindowProcedure(second, ViewerProc);
    gNextViewer = 0;
    EXPECT_EQ(SetClipboardViewer(first), 0u);
    gNextViewer = SetClipboardViewer(second);
    EXPECT_EQ(gNextViewer, first);
    Log().clear();
    OpenClipboard(first);
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(Messages(0, {kMessageDrawClipboard}).size(), 2u) << "the second passes it to the first";
    Log().clear();
    NoteExternalClipboardChange();
    EXPECT_EQ(GetClipboardOwner(), 0u);
    EXPECT_TRUE(IsClipboardFormatAvailable(kClipboardText));
    EXPECT_EQ(Messages(0, {kMessageDrawClipboard}).size(), 2u);
    ChangeClipboardChain(first, 0);
    EXPECT_EQ(gNextViewer, 0u);
}

TEST_F(WindowTest, AnotherProgramsCopyLeavesNoneOfOurFormats) {
    WindowHandle top = MakeTop();
    const uint32_t marker = RegisterClipboardFormat("Private Marker");
    ASSERT_TRUE(OpenClipboard(top));
    EmptyClipboard();
    const uint8_t byte = 0;
    SetClipboardData(marker, &byte, 1);
    CloseClipboard();
    ASSERT_TRUE(IsClipboardFormatAvailable(marker));
    NoteExternalClipboardChange();
    EXPECT_FALSE(IsClipboardFormatAvailable(marker));
    EXPECT_TRUE(IsClipboardFormatAvailable(kClipboardText));
}

TEST_F(WindowTest, DroppedFilesGoToTheWindowThatAcceptsThem) {
    WindowHandle top = MakeTop();
    WindowHandle child = MakeChild(top, 10, 10, 40, 40);
    Pump();
    Point inChild = ClientToScreen(child, Point{5, 5});
    EXPECT_FALSE(DeliverDroppedFiles({"/tmp/a.vnd"}, inChild)) << "nobody accepts files yet";
    AcceptDroppedFiles(top, true);
    ASSERT_TRUE(DeliverDroppedFiles({"/tmp/a b.vnd", "/tmp/c.vlb"}, inChild));
    Log().clear();
    Pump();
    std::vector<Logged> drops;
    for (const Logged& l : Log())
        if (l.message == kMessageDropFiles) drops.push_back(l);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].window, top);
    DropHandle d = static_cast<DropHandle>(drops[0].wParam);
    EXPECT_EQ(GetDroppedFileCount(d), 2u);
    EXPECT_EQ(GetDroppedFileName(d, 0), "/tmp/a b.vnd");
    EXPECT_EQ(GetDroppedFileName(d, 2), "");
    Point p;
    EXPECT_TRUE(GetDropPoint(d, &p));
    EXPECT_EQ(p, (Point{15, 15}));
    FinishDrop(d);
    EXPECT_EQ(GetDroppedFileCount(d), 0u);
}

TEST_F(WindowTest, CursorsShowCountAndClassCursor) {
    WindowClass c;
    c.name = "WithCursor";
    c.procedure = RecordingProc;
    c.cursor = LoadStandardCursor(kCursorIBeam);
    ASSERT_NE(c.cursor, 0u);
    ASSERT_NE(RegisterWindowClass(c), 0);
    WindowHandle w = CreateWindowWithClass(0, "WithCursor", "", kStyleOverlapped | kStyleVisible, 0, 0, 50, 50, 0, 0, 0, nullptr);
    Pump();
    SetCursorShape(LoadStandardCursor(kCursorArrow));
    InjectMouseMove(ClientToScreen(w, Point{10, 10}));
    Pump();
    EXPECT_EQ(GetCursorShape(), LoadStandardCursor(kCursorIBeam));
    EXPECT_EQ(LoadStandardCursor(kCursorIBeam), c.cursor) << "standard cursors are shared";
    EXPECT_EQ(LoadStandardCursor(1), 0u);
    uint8_t andMask[2 * 2] = {0x3F, 0xFF, 0xFF, 0xFF};
    uint8_t xorMask[2 * 2] = {0x40, 0x00, 0x00, 0x00};
    CursorHandle made = CreateCursorFromMasks(Point{1, 1}, 2, 2, andMask, xorMask);
    ASSERT_NE(made, 0u);
    const CursorImage* image = GetCursorImage(made);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels[0], 0xFF000000u) << "AND 0, XOR 0: black";
    EXPECT_EQ(image->pixels[1], 0xFFFFFFFFu) << "AND 0, XOR 1: white";
    EXPECT_EQ(image->pixels[2], 0u) << "AND 1, XOR 0: transparent";
    EXPECT_EQ(ShowCursorCount(false), -1);
    EXPECT_FALSE(IsCursorShown());
    EXPECT_EQ(ShowCursorCount(true), 0);
    EXPECT_TRUE(IsCursorShown());
    EXPECT_TRUE(DestroyCursorShape(made));
    EXPECT_FALSE(DestroyCursorShape(LoadStandardCursor(kCursorArrow)));
}
