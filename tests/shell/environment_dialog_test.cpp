// The Environment dialog: its report texts, the build text, the hidden
// gestures (which need Shift and Control), the keyword dialog's hexadecimal
// field and its answers, and the animation's grid.
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "../model/dialog_driver.h"
#include "shell/command_dispatch.h"
#include "shell/environment_dialog.h"
#include "shell/help_commands.h"
#include "shell/startup_tables.h"
#include "system/display/surface.h"
#include "system/machine/machine.h"
#include "system/window/input.h"
#include "ui/current_event.h"
#include "ui/plain_dialogs.h"

namespace {

TEST(EnvironmentTexts, MemoryShowsKilobytesAboveOneKilobyte) {
    const struct {
        std::uint64_t free, total;
        const char* shown;
    } cases[] = {
        {32u << 20, 16u << 20, "32768K (16384K RAM)"},
        {1024, 1025, "1024 (1K RAM)"},
        {1536, 0, "1K (0 RAM)"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatMemoryText(c.free, c.total), c.shown);
}

TEST(EnvironmentTexts, SystemVersionWithItsFamily) {
    EXPECT_EQ(FormatSystemVersionText(4, 0, true), "4.00 (WIN95)");
    EXPECT_EQ(FormatSystemVersionText(3, 51, false), "3.51 (NT)");
    EXPECT_EQ(FormatSystemVersionText(6, 1, false), "6.01 (NT)");
}

TEST(EnvironmentTexts, ProcessorFromTheMachineName) {
    const struct {
        const char* machine;
        std::int16_t name;  // entry of list 497
    } cases[] = {
        {"i386", 2}, {"i486", 3}, {"i586", 4}, {"i686", 4}, {"x86_64", 4},
        {"aarch64", 1}, {"alpha", 1}, {"mips64", 1}, {"", 1},
    };
    for (const auto& c : cases) {
        const sys::ProcessorInfo info = sys::ProcessorInfoOfMachine(c.machine);
        EXPECT_EQ(ProcessorNameIndex(info.architecture, info.type), c.name) << c.machine;
    }
    EXPECT_EQ(ProcessorNameIndex(0, 686), 1) << "an Intel type of no name";
}

TEST(EnvironmentTexts, KernelReleaseGivesMajorAndMinor) {
    const sys::KernelVersion v = sys::KernelVersionOfRelease("6.1.0-18-amd64");
    EXPECT_EQ(v.major, 6u);
    EXPECT_EQ(v.minor, 1u);
    EXPECT_EQ(sys::KernelVersionOfRelease("garbage").major, 0u);
}

TEST(EnvironmentAnimation, GridSpreadsTheLeftOverAndCentres) {
    const struct {
        std::int32_t width, height;
        AnimationGrid grid;
    } cases[] = {
        {200, 96, {3, 1, 66, 96, 1, 0}},
        {127, 96, {1, 1, 64, 96, 31, 0}},
        {128, 300, {2, 3, 64, 100, 0, 0}},
        {40, 50, {1, 1, 64, 96, -12, -23}},  // smaller than a frame: one, cut off
    };
    for (const auto& c : cases) {
        const AnimationGrid g = LayOutAnimationGrid(c.width, c.height);
        EXPECT_EQ(g.columns, c.grid.columns) << c.width;
        EXPECT_EQ(g.rows, c.grid.rows) << c.height;
        EXPECT_EQ(g.cellWidth, c.grid.cellWidth) << c.width;
        EXPECT_EQ(g.cellHeight, c.grid.cellHeight) << c.height;
        EXPECT_EQ(g.left, c.grid.left) << c.width;
        EXPECT_EQ(g.top, c.grid.top) << c.height;
    }
}

TEST(EnvironmentAnimation, RandomNumbersFollowTheLinearCongruence) {
    std::uint32_t seed = 0;
    EXPECT_EQ(NextRandom(&seed, 100), 0);  // seed 12345: upper half 0
    EXPECT_EQ(seed, 12345u);
    EXPECT_EQ(NextRandom(&seed, 100), 89);  // upper half -11300
    EXPECT_EQ(seed, 0xD3DC167Eu);
    EXPECT_EQ(NextRandom(&seed, 100), 55);
    for (int i = 0; i < 50; ++i) {
        const std::int32_t r = NextRandom(&seed, 7);
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 7);
    }
    EXPECT_EQ(NextRandom(&seed, 0), 0);
}

TEST(EnvironmentGestures, NeedShiftAndControl) {
    using G = EnvironmentGesture;
    const struct {
        bool shift, control, alt, caps;
        int area;
        G gesture;
    } cases[] = {
        {true, true, true, false, 1, G::kBuildNumber},
        {true, true, true, true, 2, G::kKeywordDialog},
        {true, true, true, false, 0, G::kNone},
        {true, true, false, true, 0, G::kAnimation},
        {true, true, false, true, 1, G::kAnimation},
        {true, true, false, false, 1, G::kNone},
        {false, true, true, false, 1, G::kNone},
        {true, false, true, false, 2, G::kNone},
        {false, true, false, true, 0, G::kNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyEnvironmentGesture(c.shift, c.control, c.alt, c.caps, c.area), c.gesture)
            << c.shift << c.control << c.alt << c.caps << c.area;
}

class EnvironmentDialogTest : public DialogDriverTest {
protected:
    void SetUp() override {
        DialogDriverTest::SetUp();
        // No print server: the default printer is the file printer.
        setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
        gStep = nullptr;
        sys::SetIdleHook(RunStep, nullptr);
    }
    void TearDown() override {
        for (int key : {sys::kKeyShift, sys::kKeyControl, sys::kKeyMenu})
            if (sys::GetAsyncKeyState(key) & 0x8000) sys::InjectKey(key, false);
        sys::SetKeyToggled(sys::kKeyCapital, false);
        DialogDriverTest::TearDown();
    }
    // Each time a modal loop waits, the step runs once on the active dialog;
    // the dialog is then closed.
    static inline std::function<void(sys::WindowHandle)> gStep;
    static void RunStep(void*) {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        if (!dialog || !sys::IsDialogWindow(dialog) || sys::GetWindowProperty(dialog, "test.busy")) return;
        sys::SetWindowProperty(dialog, "test.busy", 1);
        if (gStep) {
            auto step = std::move(gStep);
            gStep = nullptr;
            step(dialog);
        } else {
            PressButton(dialog, sys::kIdCancel);
        }
        if (sys::IsWindow(dialog)) sys::SetWindowProperty(dialog, "test.busy", 0);
    }
    // A press inside the item, from its left edge by `from` pixels (two
    // presses far apart are not a double click).
    static void PressAt(sys::WindowHandle dialog, std::uint32_t item, std::vector<int> keys, int from = 3) {
        for (int key : keys) sys::InjectKey(key, true);
        const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(dialog, item));
        const sys::Point centre{r.left + from, (r.top + r.bottom) / 2};
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, centre);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, centre);
        for (int key : keys) sys::InjectKey(key, false);
    }
    // Takes the waiting input through the dialog's own loop.
    static void Pump() {
        sys::QueuedMessage m;
        while (sys::PeekWindowMessage(&m, 0, 0, 0, sys::kPeekRemove)) {
            sys::TranslateWindowMessage(m);
            sys::DispatchWindowMessage(m);
        }
    }
};

TEST_F(EnvironmentDialogTest, ReportsTheProgramAndTheSystem) {
    SetProgramVersionText({"4.0", 3});
    std::map<std::uint32_t, std::string> seen;
    std::string caption;
    gStep = [&](sys::WindowHandle dialog) {
        caption = sys::GetWindowText(dialog);
        for (std::uint32_t item : {10u, 11u, 13u, 14u, 15u, 18u, 19u, 22u, 23u, 25u, 26u, 27u, 42u})
            seen[item] = Text(dialog, item);
        const std::filesystem::path out = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "environment";
        std::filesystem::create_directories(out);
        sys::UpdateWindow(dialog);
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, (out / "environment_dialog.png").string()));
        PressButton(dialog, sys::kIdCancel);
    };
    EXPECT_EQ(RunEnvironmentDialog(0), sys::kIdCancel);
    EXPECT_EQ(caption, "ZovakVennar Tessoran (tm) Environment");
    EXPECT_EQ(seen[10], "4.0");
    EXPECT_EQ(seen[11], "3");
    EXPECT_FALSE(seen[13].empty());
    EXPECT_EQ(seen[14].substr(seen[14].size() - 5), " (NT)");
    EXPECT_EQ(seen[15], "-");
    EXPECT_EQ(seen[18], "Yes");
    EXPECT_NE(seen[19].find("K RAM)"), std::string::npos) << seen[19];
    EXPECT_EQ(seen[22], "32 bits per pixel (no palette)");
    EXPECT_EQ(seen[23], "headless");
    EXPECT_EQ(seen[25], "PostScript File,FILE:");
    EXPECT_EQ(seen[26], "VENNAR POSTSCRIPT");
    EXPECT_EQ(seen[27], "");
    EXPECT_EQ(seen[42], "");
}

TEST_F(EnvironmentDialogTest, AboutWithControlOrAltOpensIt) {
    RegisterHelpCommands();
    for (std::uint16_t modifiers : {kModifierControl, kModifierAlt}) {
        std::string caption;
        gStep = [&](sys::WindowHandle dialog) {
            caption = sys::GetWindowText(dialog);
            PressButton(dialog, sys::kIdCancel);
        };
        const std::uint32_t beeps = sys::GetMessageBeepCount();
        GetCurrentEvent().modifiers = modifiers;
        DispatchMenuCommand(kCommandAbout);
        GetCurrentEvent().modifiers = 0;
        EXPECT_EQ(caption, "ZovakVennar Tessoran (tm) Environment") << modifiers;
        EXPECT_EQ(sys::GetMessageBeepCount(), beeps);
    }
}

// A file's version comes from its version resource or, for a printer
// description, from the description; the date and size follow.
TEST_F(EnvironmentDialogTest, DriverTextsCarryVersionDateAndSize) {
    const std::string ppd = std::string(VENNAR_SOURCE_DIR) + "/tests/system/print/fixtures/office_laser.ppd";
    const std::string size = " " + std::to_string(std::filesystem::file_size(ppd));
    std::string name = std::string(VENNAR_PROGRAM_DIR) + "/Lexopak.so";
    const std::string module = name;
    ASSERT_TRUE(GetFileVersionText(name));
    EXPECT_EQ(name, module + "  v4.0.0.0");
    name = ppd;
    ASSERT_TRUE(GetFileVersionText(name));
    EXPECT_EQ(name, ppd + "  v1.0.0.0");
    name = "/nonexistent/driver.ppd";
    EXPECT_FALSE(GetFileVersionText(name));
    EXPECT_EQ(name, "/nonexistent/driver.ppd");

    const std::string printer = FormatPrinterDriverText(ppd, "Office Laser");
    EXPECT_EQ(printer.rfind("OFFICE_LASER.PPD  v1.0.0.0 ", 0), 0u) << printer;
    EXPECT_EQ(printer.size(), std::string("OFFICE_LASER.PPD  v1.0.0.0 01/01/2000").size() + size.size()) << printer;
    EXPECT_EQ(printer.substr(printer.size() - size.size()), size);
    EXPECT_EQ(FormatPrinterDriverText("", "Vennar PostScript"), "VENNAR POSTSCRIPT");
    EXPECT_EQ(FormatPrinterDriverText("/nonexistent/gone.ppd", "x"), "GONE.PPD") << "a missing file has no version, date or size";
    EXPECT_EQ(FormatPrinterDriverText("", ""), "-");

    const unsigned version[4] = {2, 26, 5, 0};
    const std::string display = FormatDisplayDriverVersionText(ppd, version);
    EXPECT_EQ(display.rfind("office_laser.ppd  v2.26.5.0 ", 0), 0u) << display;
    EXPECT_EQ(FormatDisplayDriverVersionText("", version), "");
    EXPECT_EQ(FormatDisplayDriverVersionText("/nonexistent/libdisplay.so", nullptr), "") << "no version: empty";
}

TEST_F(EnvironmentDialogTest, ColourDepthTexts) {
    EXPECT_EQ(FormatColorDepthText(false, 0, 4), "16 colors (no palette)");
    EXPECT_EQ(FormatColorDepthText(false, 0, 24), "24 bits per pixel (no palette)");
    EXPECT_EQ(FormatColorDepthText(true, 256, 8), "256 colors (palette)");
}

TEST_F(EnvironmentDialogTest, BuildTextOfTheProgramsRecordAndOfAnyRecord) {
    Handle own = LoadResourceByType(MakeFourCharCode("BNUM"), 1);
    ASSERT_NE(own, kNoHandle);
    std::string text;
    FormatBuildNumber(own, text);
    EXPECT_EQ(text, "_040000PE094ZVP");
    ReleaseResourceHandle(own);

    const std::uint8_t bytes[14] = {0x12, 0, 0x56, 0x34, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x89, 0x07};
    Handle record = AllocateHandle(14);
    std::memcpy(DerefHandle(record), bytes, 14);
    FormatBuildNumber(record, text);
    EXPECT_EQ(text, "_123456ABCD789EFGH");
    EXPECT_EQ(GetHandleState(record) & 0x80, 0) << "the record is left unlocked as it was";
    ResizeHandle(record, 13);
    FormatBuildNumber(record, text);
    EXPECT_EQ(text, "");
    FreeHandle(record);
}

TEST_F(EnvironmentDialogTest, BuildNumberNeedsShiftControlAndAltOverTheFirstArea) {
    std::string withoutShift, withAll;
    gStep = [&](sys::WindowHandle dialog) {
        PressAt(dialog, kEnvironmentBuildArea, {sys::kKeyControl, sys::kKeyMenu});
        Pump();
        withoutShift = Text(dialog, kEnvironmentDescription);
        PressAt(dialog, kEnvironmentBuildArea, {sys::kKeyShift, sys::kKeyControl, sys::kKeyMenu}, 40);
        Pump();
        withAll = Text(dialog, kEnvironmentDescription);
        PressButton(dialog, sys::kIdCancel);
    };
    RunEnvironmentDialog(0);
    EXPECT_EQ(withoutShift, "");
    EXPECT_EQ(withAll, "_040000PE094ZVP");
}

TEST_F(EnvironmentDialogTest, TheSecondAreaOpensTheKeywordDialog) {
    std::string openedCaption;
    gStep = [&](sys::WindowHandle environment) {
        gStep = [&](sys::WindowHandle keyword) {
            openedCaption = sys::GetWindowText(keyword);
            PressButton(keyword, sys::kIdCancel);
        };
        PressAt(environment, kEnvironmentKeywordArea, {sys::kKeyShift, sys::kKeyControl, sys::kKeyMenu});
        Pump();
        PressButton(environment, sys::kIdCancel);
    };
    RunEnvironmentDialog(0);
    EXPECT_EQ(openedCaption, "Keyword");
}

TEST_F(EnvironmentDialogTest, KeywordFieldTakesHexadecimalDigitsOnlyAndNothingIsChanged) {
    std::string typed;
    bool noteShown = true;
    gStep = [&](sys::WindowHandle dialog) {
        noteShown = sys::IsWindowVisible(sys::GetDialogItem(dialog, kKeywordModifiedNote));
        const sys::WindowHandle field = sys::GetDialogItem(dialog, kKeywordField);
        for (char c : std::string("1fG z:A9"))
            sys::SendWindowMessage(field, sys::kMessageChar, static_cast<unsigned char>(c), 0);
        typed = Text(dialog, kKeywordField);
        sys::SetDialogItemText(dialog, kKeywordValueField, "1");
        const std::filesystem::path out = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "environment";
        std::filesystem::create_directories(out);
        sys::UpdateWindow(dialog);
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, (out / "keyword_dialog.png").string()));
        PressOk(dialog);
    };
    const std::uint16_t before = GetApplicationPreferences()->flags224;
    RunModalDialog(0, 0, KeywordDialogProc, kKeywordTemplate, 0);
    EXPECT_EQ(typed, "1fA9");
    EXPECT_FALSE(noteShown) << "no keyword has changed the preferences yet";
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "Value not changed.");
    EXPECT_EQ(GetApplicationPreferences()->flags224, before);
}

TEST_F(EnvironmentDialogTest, ModifiedNoteShowsOnceAKeywordChangedThePreferences) {
    GetApplicationPreferences()->flags224 |= 0x80;
    bool noteShown = false;
    gStep = [&](sys::WindowHandle dialog) {
        noteShown = sys::IsWindowVisible(sys::GetDialogItem(dialog, kKeywordModifiedNote));
        PressButton(dialog, sys::kIdCancel);
    };
    RunModalDialog(0, 0, KeywordDialogProc, kKeywordTemplate, 0);
    EXPECT_TRUE(noteShown);
    EXPECT_TRUE(gAlerts.empty()) << "Cancel tells nothing";
}

TEST_F(EnvironmentDialogTest, AnimationEndsWhenTheButtonIsReleased) {
    bool stillOpen = false;
    gStep = [&](sys::WindowHandle dialog) {
        sys::SetKeyToggled(sys::kKeyCapital, true);
        PressAt(dialog, 110, {sys::kKeyShift, sys::kKeyControl});
        Pump();
        stillOpen = sys::IsWindow(dialog);
        PressButton(dialog, sys::kIdCancel);
    };
    RunEnvironmentDialog(0);
    EXPECT_TRUE(stillOpen);
}

TEST_F(EnvironmentDialogTest, FileBitmapsComeFromTheProgramAlone) {
    sys::DeviceContext screen = sys::NewScreenInformationContext();
    sys::DeviceContext memory = sys::NewMemoryContext(screen);
    sys::DrawObject target = sys::NewCompatibleBitmap(screen, 500, 300);
    sys::DrawObject old = sys::SelectDrawingObject(memory, target);
    EXPECT_EQ(DrawFileBitmapResource(memory, 0, 0, 149, 2, 0, sys::kRopSourceCopy), 1) << "the splash picture";
    EXPECT_EQ(DrawFileBitmapResource(memory, 0, 0, 3999, MakeFourCharCode("XZZY"), 0, sys::kRopSourceCopy), 0);
    sys::SelectDrawingObject(memory, old);
    sys::DeleteDrawingObject(target);
    sys::DeleteContext(memory);
    sys::DeleteContext(screen);
}

// The animation's ninety frames are packed bitmap files of 64 by 96
// pixels; the one after the last is missing, which starts the frames again.
TEST_F(EnvironmentDialogTest, TheAnimationFramesAreThereAndDrawAtTheirOwnSize) {
    sys::DeviceContext screen = sys::NewScreenInformationContext();
    sys::DeviceContext memory = sys::NewMemoryContext(screen);
    sys::DrawObject target = sys::NewCompatibleBitmap(screen, 80, 100);
    sys::DrawObject old = sys::SelectDrawingObject(memory, target);
    const FourCharCode frames = MakeFourCharCode("XZZY");
    int drawn = 0;
    for (std::int16_t id = 4000; id <= 4089; ++id) drawn += DrawFileBitmapResource(memory, 0, 0, id, frames, 0, sys::kRopSourceCopy);
    EXPECT_EQ(drawn, 90);
    EXPECT_EQ(DrawFileBitmapResource(memory, 0, 0, 4090, frames, 0, sys::kRopSourceCopy), 0);
    sys::FillRectWithBrush(memory, {0, 0, 80, 100}, sys::GetStockDrawingObject(sys::kStockWhiteBrush));
    ASSERT_EQ(DrawFileBitmapResource(memory, 0, 0, 4000, frames, 0, sys::kRopSourceCopy), 1);
    EXPECT_EQ(sys::GetPixelColor(memory, 0, 0) & 0xFFFFFF, 0u) << "black around the ball";
    EXPECT_EQ(sys::GetPixelColor(memory, 10, 86) & 0xFFFFFF, 0x5A5A5Au) << "the floor, top-down";
    EXPECT_EQ(sys::GetPixelColor(memory, 63, 95) & 0xFFFFFF, 0u) << "the last pixel";
    EXPECT_EQ(sys::GetPixelColor(memory, 64, 95) & 0xFFFFFF, 0xFFFFFFu) << "nothing beyond the frame";
    sys::SelectDrawingObject(memory, old);
    sys::DeleteDrawingObject(target);
    sys::DeleteContext(memory);
    sys::DeleteContext(screen);
}

// A bitmap file of 2 by 2 pixels at 8 bits (two colours), with its parts
// changed by the case; a damaged one draws nothing and reads nothing beyond
// its data.
TEST_F(EnvironmentDialogTest, DamagedBitmapFilesAreRefused) {
    auto file = [](std::uint32_t headerSize, std::uint32_t colorsUsed, std::int32_t height, std::size_t cut) {
        std::vector<std::uint8_t> bytes(14, 0);
        bytes[0] = 'B';
        bytes[1] = 'M';
        sys::BitmapInfoHeader header;
        header.size = headerSize;
        header.width = 2;
        header.height = height;
        header.bitCount = 8;
        header.clrUsed = colorsUsed;
        bytes.resize(14 + sizeof header);
        std::memcpy(bytes.data() + 14, &header, sizeof header);
        for (std::uint8_t c : {0, 0, 0, 0, 255, 255, 255, 0}) bytes.push_back(c);  // black, white
        for (std::uint8_t p : {1, 0, 0, 0, 0, 1, 0, 0}) bytes.push_back(p);        // two rows of four bytes
        bytes.resize(bytes.size() - cut);
        return bytes;
    };
    const struct {
        const char* name;
        std::vector<std::uint8_t> data;
        int drawn;
    } cases[] = {
        {"sound", file(40, 2, 2, 0), 1},
        {"header larger than the data", file(0x7FFFFFF0u, 2, 2, 0), 0},
        {"colour table beyond the data", file(40, 0x40000000u, 2, 0), 0},
        {"rows beyond the data", file(40, 2, 1000, 0), 0},
        {"last row cut", file(40, 2, 2, 3), 0},
        {"only the file header", std::vector<std::uint8_t>(14, 0), 0},
    };
    sys::DeviceContext screen = sys::NewScreenInformationContext();
    sys::DeviceContext memory = sys::NewMemoryContext(screen);
    sys::DrawObject target = sys::NewCompatibleBitmap(screen, 4, 4);
    sys::DrawObject old = sys::SelectDrawingObject(memory, target);
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> copy(c.data);  // exact size: a read past it is caught by the sanitizers
        EXPECT_EQ(DrawFileBitmapData(memory, 0, 0, copy.data(), copy.size(), true, 0, sys::kRopSourceCopy), c.drawn)
            << c.name;
    }
    EXPECT_EQ(sys::GetPixelColor(memory, 0, 1) & 0xFFFFFF, 0xFFFFFFu) << "the sound file's white pixel, bottom-up";
    sys::SelectDrawingObject(memory, old);
    sys::DeleteDrawingObject(target);
    sys::DeleteContext(memory);
    sys::DeleteContext(screen);
}

}  // namespace
