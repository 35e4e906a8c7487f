// The real program places pictures: an empty picture box shows its cross;
// Get Picture with a file of each format chosen in the Open dialog draws the
// picture pixel for pixel as ImageMagick reads it, also turned; a greeked
// picture is a grey pattern; an unreadable file gives message 110 and leaves
// the box as it was. The screens are kept beside the test output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "shell/document_menus.h"
#include "editing/undo_state.h"
#include "files/document_opening.h"
#include "files/document_saving.h"
#include "editing/current_tool.h"
#include "editing/measurements.h"
#include "model/measurements_requests.h"
#include "shell/command_dispatch.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_list.h"
#include "model/picture_fields.h"
#include "model/page_numbering.h"
#include "model/selection.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "pictures/get_picture.h"
#include "pictures/picture_display.h"
#include "pictures/picture_links.h"
#include "platform/graphics_port.h"
#include "scripted_program.h"
#include "tests/callback_subscriber.h"
#include "ui/application_preferences.h"
#include "shell/command_dispatch.h"
#include "shell/frame_window.h"
#include "shell/style_commands.h"
#include "shell/scroll_bars.h"
#include "shell/view_scrolling.h"
#include "system/controls/control_messages.h"
#include "system/dialogs/file_dialog.h"
#include "system/display/png_writer.h"
#include "system/draw/draw.h"
#include "system/window/messages.h"
#include "ui/alert_answers.h"
#include "ui/file_dialogs.h"
#include "ui/menu_utilities.h"
#include "tests/pictures/scitex_files.h"

namespace e2e {
namespace {

std::string OutputPath(const std::string& name) {
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "picture_boxes";
    fs::create_directories(folder);
    return (folder / name).string();
}

bool HaveImageMagick() { return std::system("command -v convert >/dev/null && command -v tiffcp >/dev/null") == 0; }

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> gAlertTexts;
std::int16_t AnswerAlert(const AlertQuestion& question) {
    gAlertTexts.emplace_back(question.text ? question.text : "");
    return 1;
}

constexpr Fixed Pt(int points) { return IntToFixed(points); }
constexpr int kWidth = 64, kHeight = 40;

class PictureBoxesTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        previous = SetAlertAnswerHook(&AnswerAlert);
        gAlertTexts.clear();
        folder = root / "pictures";
        fs::create_directories(folder);
    }
    void TearDown() override {
        SetAlertAnswerHook(previous);
        ScriptedProgramTest::TearDown();
    }
    bool Make(const std::string& command) {
        return std::system(("cd '" + folder.string() + "' && " + command + " 2>/dev/null").c_str()) == 0;
    }
    // ImageMagick's pixels of a file, RGB top down.
    std::vector<std::uint8_t> Referee(const std::string& name) {
        if (!Make("convert '" + name + "[0]' -depth 8 rgb:'" + name + ".rgb'")) return {};
        return ReadBytes(folder / (name + ".rgb"));
    }
    // A picture box on the first page, the current item.
    void AddPictureBox() {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        ASSERT_NE(item, nullptr);
        item->kind = kItemPictureBox;
        box = AsPictureBox(item);
        box->shape = kShapeRectangle;
        box->geometry.box = {page.top + Pt(72), page.left + Pt(72), page.top + Pt(216), page.left + Pt(288)};
        box->itemNumber = ++CurrentDocument->settings.itemCounter;
        box->clippingType = 1;
        box->runaroundType = 1;
        RelinkItemAfter(box, spread);
        SetCurrentItem(box);
    }
    static void Redraw() {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::UpdateWindow(window);
    }
    // A rectangle of spread drawing (port coordinates while the spread is
    // drawn) in the document window's client pixels.
    static ShortRect ToClient(ShortRect rect) {
        EXPECT_TRUE(UseCurrentDocumentPort());
        SetSpreadOrigin(1);
        sys::DrawPoint corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
        sys::LogicalToDevice(CurrentPort()->dc, corners, 2);
        ResetViewOrigin();
        return ShortRect{static_cast<std::int16_t>(corners[0].x), static_cast<std::int16_t>(corners[0].y),
                         static_cast<std::int16_t>(corners[1].x), static_cast<std::int16_t>(corners[1].y)};
    }
    // The picture's rectangle in the document window's client pixels.
    ShortRect PictureRect() {
        ShortRect rect;
        ComputePictureScreenRect(box, &rect, CurrentDocument->settings.viewScale);
        return ToClient(rect);
    }
    // Get Picture through the menu command and the Open dialog.
    void GetPictureSteps(std::vector<std::function<void()>>& steps, const std::string& name) {
        steps.push_back([] {
            // The File menu opens (and is adjusted for the new box) before Get Picture is chosen.
            sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandGetPicture, 0);
        });
        steps.push_back([this, name] {
            const sys::WindowHandle dialog = sys::GetActiveWindow();
            ASSERT_TRUE(sys::IsDialogWindow(dialog));
            EXPECT_EQ(sys::GetWindowText(dialog), "Get Picture");
            sys::SetDialogItemText(dialog, sys::kFileNameEditId, (folder / name).string());
            sys::InjectKeyStroke(sys::kKeyReturn);
        });
    }
    // The picture page below the Get Picture dialog's file list.
    static sys::WindowHandle PicturePage() {
        sys::WindowHandle page = 0;
        for (sys::WindowHandle child : sys::GetChildWindows(sys::GetActiveWindow()))
            if (sys::GetDialogItem(child, 1092)) page = child;
        return page;
    }
    // Pixels of the dialog's preview area that are exactly the colour given.
    static int PreviewPixelsOf(std::uint32_t colour) {
        const sys::WindowHandle preview = sys::GetDialogItem(PicturePage(), 1077);
        const sys::Rect r = sys::GetClientRect(preview);
        int n = 0;
        for (int y = 0; y < r.bottom; ++y)
            for (int x = 0; x < r.right; ++x) n += (Pixel(preview, x, y) & 0xFFFFFF) == colour;
        return n;
    }
    // Dark pixels of the preview inside its frame: a cross, or nothing.
    static int PreviewDarkPixelsInside() {
        const sys::WindowHandle preview = sys::GetDialogItem(PicturePage(), 1077);
        const sys::Rect r = sys::GetClientRect(preview);
        int n = 0;
        for (int y = 2; y < r.bottom - 2; ++y)
            for (int x = 2; x < r.right - 2; ++x) n += (Pixel(preview, x, y) & 0xFFFFFF) < 0x404040;
        return n;
    }
    static void RedrawPreviewNow() {
        const sys::WindowHandle preview = sys::GetDialogItem(PicturePage(), 1077);
        sys::InvalidateWindowRect(preview, nullptr, true);
        sys::UpdateWindow(preview);
    }
    static void SetPreviewBox(bool on) {
        const sys::WindowHandle box = sys::GetDialogItem(PicturePage(), 1041);
        sys::CheckDialogButton(PicturePage(), 1041, on ? sys::kCheckChecked : sys::kCheckUnchecked);
        sys::SendWindowMessage(PicturePage(), sys::kMessageCommand, 1041, static_cast<sys::LParam>(box));
    }
    AlertAnswerHook previous = nullptr;
    fs::path folder;
    PictureBoxRecord* box = nullptr;
};

TEST_F(PictureBoxesTest, GetPictureDrawsEachFormatAsTheRefereeReadsIt) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick or libtiff-tools missing";
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    ASSERT_TRUE(Make("convert -size " + size + " -seed 3 plasma: -depth 8 -density 72 -units PixelsPerInch src.png"));
    struct Case {
        const char* file;
        const char* make;
    };
    const std::vector<Case> cases = {
        {"p24.bmp", "convert src.png -density 72 -units PixelsPerInch BMP3:p24.bmp"},
        {"p8.bmp", "convert src.png -colors 60 -type Palette -density 72 -units PixelsPerInch BMP3:p8.bmp"},
        {"p.gif", "convert src.png -colors 100 p.gif"},
        {"p.pcx", "convert src.png -density 72 -units PixelsPerInch p.pcx"},
        {"p.tif", "convert src.png -density 72 -units PixelsPerInch -compress None p.tif"},
        {"pb.tif", "convert src.png -density 72 -units PixelsPerInch -endian MSB -compress RLE pb.tif"},
    };
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] {
        // Colour TIFFs shown in 24 bits, as the user would ask to compare.
        GetApplicationPreferences()->colourTiffDepth = 1;
        AddPictureBox();
        Redraw();
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("empty_box.png")));
        // The cross: each row of the content area has dark pixels where both
        // diagonals pass.
        ShortRect c;
        GetBoxContentScreenRect(box, &c, false);
        c = ToClient(c);
        const sys::DrawPoint corners[2] = {{c.left, c.top}, {c.right, c.bottom}};
        const sys::WindowHandle window = GetActiveDocumentWindow();
        const int w = corners[1].x - corners[0].x, h = corners[1].y - corners[0].y;
        ASSERT_GT(h, 20);
        int crossed = 0;
        for (int y = 5; y < h - 5; y += 5) {
            const int x1 = corners[0].x + y * w / h, x2 = corners[1].x - 1 - y * w / h;
            bool first = false, second = false;
            for (int d = -2; d <= 2; ++d) {
                first |= (Pixel(window, x1 + d, corners[0].y + y) & 0xFFFFFF) < 0x404040;
                second |= (Pixel(window, x2 + d, corners[0].y + y) & 0xFFFFFF) < 0x404040;
            }
            crossed += first && second;
        }
        EXPECT_EQ(crossed, (h - 11) / 5 + 1) << "an empty picture box shows its cross";
    });
    for (const Case& c : cases) {
        steps.push_back([this, c] { ASSERT_TRUE(Make(c.make)) << c.make; });
        GetPictureSteps(steps, c.file);
        steps.push_back([this, c] {
            ASSERT_NE(box->content, kNoHandle) << c.file;
            // At its pixel size, as the user would set it to compare: the
            // readers take 72 pixels per inch as a little less (whole
            // dots per inch of 2834 pixels per metre).
            SetPictureField(box, picture_fields::kScaleH, kFixedOne);
            SetPictureField(box, picture_fields::kScaleV, kFixedOne);
            // Away from the selection handle at the box's corner.
            SetPictureField(box, picture_fields::kOffsetH, IntToFixed(20));
            SetPictureField(box, picture_fields::kOffsetV, IntToFixed(20));
            InvalidatePictureCaches(box, 0x1FF);
            Redraw();
            EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath(std::string(c.file) + ".png")));
            const std::vector<std::uint8_t> expected = Referee(c.file);
            ASSERT_EQ(expected.size(), std::size_t(kWidth * kHeight * 3)) << c.file;
            const ShortRect r = PictureRect();
            ASSERT_EQ(r.right - r.left, kWidth) << c.file;
            ASSERT_EQ(r.bottom - r.top, kHeight) << c.file;
            const sys::WindowHandle window = GetActiveDocumentWindow();
            int wrong = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const std::uint32_t p = Pixel(window, r.left + x, r.top + y);
                    const std::uint8_t* e = &expected[static_cast<std::size_t>((y * kWidth + x) * 3)];
                    const std::uint32_t want = std::uint32_t(e[0]) << 16 | std::uint32_t(e[1]) << 8 | e[2];
                    if ((p & 0xFFFFFF) != want && ++wrong < 4)
                        ADD_FAILURE() << c.file << " at " << x << "," << y << ": " << std::hex << p << " not " << want;
                }
            EXPECT_EQ(wrong, 0) << c.file;
            // Turned, each format still shows its colours where the picture's centre is.
            SetPictureField(box, picture_fields::kAngle, IntToFixed(30));
            InvalidatePictureCaches(box, 0x1FF);
            Redraw();
            EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath(std::string(c.file) + "_turned.png")));
            const std::uint32_t centre = Pixel(window, (r.left + r.right) / 2, (r.top + r.bottom) / 2) & 0xFFFFFF;
            const std::uint8_t* e = &expected[static_cast<std::size_t>(((kHeight / 2) * kWidth + kWidth / 2) * 3)];
            const std::uint32_t want = std::uint32_t(e[0]) << 16 | std::uint32_t(e[1]) << 8 | e[2];
            EXPECT_EQ(centre, want) << c.file << ": a turn about the centre keeps the centre pixel";
            SetPictureField(box, picture_fields::kAngle, 0);
            InvalidatePictureCaches(box, 0x1FF);
        });
    }
    // Turned by 30 degrees, the picture still fills a turned rectangle of
    // its own colours, cut to the box.
    steps.push_back([this] {
        SetPictureField(box, picture_fields::kAngle, IntToFixed(30));
        InvalidatePictureCaches(box, 0x1FF);
        Redraw();
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("turned.png")));
        const sys::WindowHandle window = GetActiveDocumentWindow();
        const ShortRect r = PictureRect();
        const std::uint32_t centre = Pixel(window, (r.left + r.right) / 2, (r.top + r.bottom) / 2) & 0xFFFFFF;
        EXPECT_NE(centre, 0xFFFFFFu) << "the turned picture covers its centre";
        // A corner of the upright rectangle lies outside the turned picture.
        EXPECT_EQ(Pixel(window, r.left + 1, r.top + 1) & 0xFFFFFF, 0xFFFFFFu);
        SetPictureField(box, picture_fields::kAngle, 0);
        InvalidatePictureCaches(box, 0x1FF);
    });
    // Greeked: a picture that is not the selected item is a grey pattern.
    steps.push_back([this] {
        box->pictureFlags |= kPictureGreeked;
        SetCurrentItem(nullptr);
        Redraw();
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("greeked.png")));
        const sys::WindowHandle window = GetActiveDocumentWindow();
        const ShortRect r = PictureRect();
        int black = 0, white = 0;
        for (int x = 2; x < 42; ++x) {
            const std::uint32_t p = Pixel(window, r.left + x, r.top + 10) & 0xFFFFFF;
            black += p == 0, white += p == 0xFFFFFF;
        }
        EXPECT_EQ(black, 20);
        EXPECT_EQ(white, 20);
        box->pictureFlags &= static_cast<std::uint16_t>(~kPictureGreeked);
        SetCurrentItem(box);
    });
    RunScript(std::move(steps));
    EXPECT_TRUE(Rec().boxes.empty()) << Rec().boxes.front();
}

// A DOS binary EPS of PostScript and a TIFF preview.
std::vector<std::uint8_t> BinaryEps(const std::string& ps, const std::vector<std::uint8_t>& tiff) {
    std::vector<std::uint8_t> out(30, 0);
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) out[at + std::size_t(k)] = std::uint8_t(v >> (8 * k));
    };
    put(0, 0xC6D3D0C5u);
    put(4, 30);
    put(8, std::uint32_t(ps.size()));
    put(20, std::uint32_t(30 + ps.size()));
    put(24, std::uint32_t(tiff.size()));
    out[28] = out[29] = 0xFF;
    out.insert(out.end(), ps.begin(), ps.end());
    out.insert(out.end(), tiff.begin(), tiff.end());
    return out;
}

// Get Picture of EPS files as a user places them: a binary EPS shows its
// TIFF preview as ImageMagick reads it; a text EPS the grey "PostScript
// Picture" placeholder with its title; and the custom colours the file
// declares join the document's colours and its Color menu.
TEST_F(PictureBoxesTest, GetPictureOfEpsFilesShowsTheirPreviewOrAPlaceholder) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick missing";
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    ASSERT_TRUE(Make("convert -size " + size + " -seed 3 plasma: -depth 8 -density 72 -units PixelsPerInch src.png && "
                     "convert src.png -density 72 -units PixelsPerInch -compress None preview.tif"));
    const std::string bounds = "%%BoundingBox: 0 0 " + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n";
    {
        const std::vector<std::uint8_t> bin =
            BinaryEps("%!PS-Adobe-3.0 EPSF-3.0\n" + bounds + "%%EndComments\n0 0 moveto 64 40 lineto stroke\n",
                      ReadBytes(folder / "preview.tif"));
        std::ofstream(folder / "binary.eps", std::ios::binary).write(reinterpret_cast<const char*>(bin.data()),
                                                                     std::streamsize(bin.size()));
        std::ofstream(folder / "text.eps", std::ios::binary)
            << "%!PS-Adobe-3.0 EPSF-3.0\n" + bounds + "%%Title: Harbour plan\n"
               "%%DocumentCustomColors: (Harbour Blue)\n%%CMYKCustomColor: 1 0.5 0 0 (Harbour Blue)\n"
               "%%EndComments\n0 0 moveto 64 40 lineto stroke\n";
    }
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] {
        // Colour previews shown in 24 bits, as the user would ask to compare.
        GetApplicationPreferences()->colourTiffDepth = 1;
        AddPictureBox();
    });
    GetPictureSteps(steps, "binary.eps");
    steps.push_back([this] {
        ASSERT_NE(box->content, kNoHandle);
        EXPECT_EQ(GetPictureFileRecordHead(box->pictureRecord).fileType, kPictureTypeEpsf);
        EXPECT_NE(GetPictureFileRecordHead(box->pictureRecord).flags & kPictureRecordKeptInDocument, 0)
            << "a small binary EPS keeps its PostScript with the picture";
        SetPictureField(box, picture_fields::kScaleH, kFixedOne);
        SetPictureField(box, picture_fields::kScaleV, kFixedOne);
        SetPictureField(box, picture_fields::kOffsetH, IntToFixed(20));
        SetPictureField(box, picture_fields::kOffsetV, IntToFixed(20));
        InvalidatePictureCaches(box, 0x1FF);
        Redraw();
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("binary_eps.png")));
        const std::vector<std::uint8_t> expected = Referee("src.png");
        ASSERT_EQ(expected.size(), std::size_t(kWidth * kHeight * 3));
        const ShortRect r = PictureRect();
        ASSERT_EQ(r.right - r.left, kWidth);
        ASSERT_EQ(r.bottom - r.top, kHeight);
        const sys::WindowHandle window = GetActiveDocumentWindow();
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::uint8_t* e = &expected[static_cast<std::size_t>((y * kWidth + x) * 3)];
                const std::uint32_t want = std::uint32_t(e[0]) << 16 | std::uint32_t(e[1]) << 8 | e[2];
                wrong += (Pixel(window, r.left + x, r.top + y) & 0xFFFFFF) != want;
            }
        EXPECT_EQ(wrong, 0) << "the TIFF preview shows as ImageMagick reads it";
    });
    std::int32_t colours = 0;
    steps.push_back([&colours] {
        RebuildDocumentMenus();
        colours = ColorMenuEntryCount();
        EXPECT_EQ(FindColorByPlateName("Harbour Blue"), kNoColorId);
    });
    GetPictureSteps(steps, "text.eps");
    steps.push_back([this, &colours] {
        ASSERT_NE(box->content, kNoHandle);
        EXPECT_EQ(GetPictureFileRecordHead(box->pictureRecord).fileType, kPictureTypeEpsf);
        EXPECT_EQ(GetPictureFileRecordHead(box->pictureRecord).flags & kPictureRecordKeptInDocument, 0)
            << "a text EPS prints from its file";
        SetPictureField(box, picture_fields::kOffsetH, 0);
        SetPictureField(box, picture_fields::kOffsetV, 0);
        SetPictureField(box, picture_fields::kScaleH, 2 * kFixedOne);
        SetPictureField(box, picture_fields::kScaleV, 2 * kFixedOne);
        InvalidatePictureCaches(box, 0x1FF);
        Redraw();
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("text_eps_placeholder.png")));
        // The grey box: a pixel between the centre line's labels and the edge.
        const ShortRect r = PictureRect();
        const std::uint32_t p = Pixel(GetActiveDocumentWindow(), r.left + 4, r.top + 4) & 0xFFFFFF;
        EXPECT_NE(p, 0xFFFFFFu) << "the placeholder is grey";
        EXPECT_EQ(p >> 16, p & 0xFF) << "and grey";
        // Its custom colour joined the document and the Color menu.
        const std::uint32_t id = FindColorByPlateName("Harbour Blue");
        ASSERT_NE(id, kNoColorId);
        AdjustMenus(0);
        EXPECT_EQ(ColorMenuEntryCount(), colours + 1);
        bool listed = false;
        for (std::int32_t k = 0; k < ColorMenuEntryCount(); ++k) listed |= ColorMenuIdAt(k) == std::int16_t(id);
        EXPECT_TRUE(listed) << "the Color menu lists the new colour";
    });
    RunScript(std::move(steps));
}

// Get Picture of PICT files: photographs made by ImageMagick become
// bitmaps that show its colours, a drawing becomes a metafile that shows
// its shapes.
TEST_F(PictureBoxesTest, GetPicturePlacesPictPictures) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick missing";
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    ASSERT_TRUE(Make("convert -size " + size + " -seed 3 plasma: -depth 8 src.png"));
    ASSERT_TRUE(Make("convert src.png -monochrome p1.pict && convert src.png -colors 60 -type Palette p8.pict && "
                     "convert src.png -type TrueColor p32.pict"));
    // A drawing 80 x 60 points: a red painted oval in a framed rectangle.
    std::vector<std::uint8_t> pict(512, 0);
    auto u16 = [&](int v) {
        pict.push_back(std::uint8_t(v >> 8));
        pict.push_back(std::uint8_t(v));
    };
    for (int v : {0, 0, 0, 60, 80, 0x0011, 0x02FF, 0x0030, 1, 1, 59, 79, 0x001A, 0xFFFF, 0, 0, 0x0051, 10, 10, 50, 70,
                  0x00FF})
        u16(v);
    {
        std::ofstream out(folder / "drawing.pict", std::ios::binary);
        out.write(reinterpret_cast<const char*>(pict.data()), std::streamsize(pict.size()));
    }
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] { AddPictureBox(); });
    for (const char* name : {"p1.pict", "p8.pict", "p32.pict"}) {
        GetPictureSteps(steps, name);
        steps.push_back([this, name] {
            ASSERT_NE(box->content, kNoHandle) << name;
            EXPECT_EQ(DerefHandleAs<ConvertedPictureHeader>(box->content)->kind, kPictureKindBitmap) << name;
            SetPictureField(box, picture_fields::kOffsetH, IntToFixed(20));
            SetPictureField(box, picture_fields::kOffsetV, IntToFixed(20));
            InvalidatePictureCaches(box, 0x1FF);
            Redraw();
            EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath(std::string(name) + ".png")));
            const std::vector<std::uint8_t> expected = Referee(name);
            ASSERT_EQ(expected.size(), std::size_t(kWidth * kHeight * 3)) << name;
            const ShortRect r = PictureRect();
            const std::uint32_t centre = Pixel(GetActiveDocumentWindow(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
            const std::uint8_t* e = &expected[static_cast<std::size_t>(((kHeight / 2) * kWidth + kWidth / 2) * 3)];
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(int(centre >> (16 - 8 * k) & 0xFF), int(e[k]), 40) << name << " component " << k;
        });
    }
    GetPictureSteps(steps, "drawing.pict");
    steps.push_back([this] {
        ASSERT_NE(box->content, kNoHandle);
        EXPECT_EQ(DerefHandleAs<ConvertedPictureHeader>(box->content)->kind, kPictureKindMetafile);
        SetPictureField(box, picture_fields::kOffsetH, IntToFixed(20));
        SetPictureField(box, picture_fields::kOffsetV, IntToFixed(20));
        InvalidatePictureCaches(box, 0x1FF);
        Redraw();
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("drawing.pict.png")));
        const ShortRect r = PictureRect();
        const sys::WindowHandle window = GetActiveDocumentWindow();
        EXPECT_EQ(Pixel(window, (r.left + r.right) / 2, (r.top + r.bottom) / 2) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(Pixel(window, r.left + 5, r.top + 5) & 0xFFFFFF, 0xFFFFFFu);
    });
    RunScript(std::move(steps));
    EXPECT_TRUE(Rec().boxes.empty()) << Rec().boxes.front();
}

// Get Picture of Scitex CT files, known by their name: three planes show
// as RGB, four as inks on the screen.
TEST_F(PictureBoxesTest, GetPicturePlacesScitexCtFiles) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick missing";
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    ASSERT_TRUE(Make("convert -size " + size + " -seed 3 plasma: -depth 8 src.png && convert src.png -depth 8 rgb:src.rgb"));
    const std::vector<std::uint8_t> rgb = ReadBytes(folder / "src.rgb");
    ASSERT_EQ(rgb.size(), std::size_t(kWidth * kHeight * 3));
    // 72 pixels an inch; plane rows of an even width need no pad.
    auto write = [&](const char* name, int planes) {
        scitex_files::CtFile f;
        f.widthUnits = "+.88888889E+00";
        f.heightUnits = "+.55555556E+00";
        f.width = kWidth;
        f.height = kHeight;
        f.separations = std::uint8_t(planes);
        f.mask = planes == 3 ? 7 : 15;
        for (int y = 0; y < kHeight; ++y)
            for (int p = 0; p < planes; ++p)
                for (int x = 0; x < kWidth; ++x) {
                    const std::uint8_t* px = &rgb[std::size_t((y * kWidth + x) * 3)];
                    // Inks are stored as their complement: the light left.
                    f.planes.push_back(p < 3 ? px[p] : 255);
                }
        const std::vector<std::uint8_t> bytes = f.Bytes();
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    write("rgb.sct", 3);
    write("cmyk.sct", 4);
    // A header of no planes, and a file cut inside its rows.
    {
        scitex_files::CtFile f;
        f.separations = 0;
        f.planes = {1, 2};
        const std::vector<std::uint8_t> bytes = f.Bytes();
        std::ofstream(folder / "corrupt.sct", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                      std::streamsize(bytes.size()));
        const std::vector<std::uint8_t> whole = ReadBytes(folder / "cmyk.sct");
        std::ofstream(folder / "cut.sct", std::ios::binary).write(reinterpret_cast<const char*>(whole.data()),
                                                                  std::streamsize(whole.size() / 2));
    }
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] {
        GetApplicationPreferences()->colourTiffDepth = 1;
        AddPictureBox();
    });
    for (const char* name : {"rgb.sct", "cmyk.sct"}) {
        GetPictureSteps(steps, name);
        steps.push_back([this, name, &rgb] {
            ASSERT_NE(box->content, kNoHandle) << name << ": " << (gAlertTexts.empty() ? "" : gAlertTexts.back());
            EXPECT_EQ(GetPictureFileRecordHead(box->pictureRecord).fileType, kPictureTypeScitex) << name;
            SetPictureField(box, picture_fields::kOffsetH, IntToFixed(20));
            SetPictureField(box, picture_fields::kOffsetV, IntToFixed(20));
            InvalidatePictureCaches(box, 0x1FF);
            Redraw();
            EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath(std::string(name) + ".png")));
            const ShortRect r = PictureRect();
            EXPECT_NEAR(r.right - r.left, kWidth, 1) << name;
            EXPECT_NEAR(r.bottom - r.top, kHeight, 1) << name;
            const sys::WindowHandle window = GetActiveDocumentWindow();
            // Points across the picture show the file's colours (the inks'
            // plain conversion back to light gives them again).
            for (const auto [fx, fy] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 1}, std::pair{1, 3}, std::pair{3, 3}}) {
                const int x = kWidth * fx / 4, y = kHeight * fy / 4;
                const std::uint32_t p = Pixel(window, r.left + x, r.top + y);
                const std::uint8_t* e = &rgb[std::size_t((y * kWidth + x) * 3)];
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(int(p >> (16 - 8 * k) & 0xFF), int(e[k]), 24) << name << " at " << x << "," << y;
            }
        });
    }
    // Files that cannot be read are refused with their error, and the box
    // keeps its picture.
    Handle kept = kNoHandle;
    steps.push_back([this, &kept] {
        kept = box->content;
        gAlertTexts.clear();
    });
    for (const char* name : {"corrupt.sct", "cut.sct"}) {
        GetPictureSteps(steps, name);
        steps.push_back([this, name, &kept] {
            ASSERT_EQ(gAlertTexts.size(), 1u) << name;
            EXPECT_NE(gAlertTexts.back().find(std::string(name) == "corrupt.sct" ? "Bad file format." : "end of the file"),
                      std::string::npos)
                << name << ": " << gAlertTexts.back();
            gAlertTexts.clear();
            EXPECT_EQ(box->content, kept) << name;
            EXPECT_NE(std::string(GetPictureFileRecordPath(box->pictureRecord)).find("cmyk.sct"), std::string::npos) << name;
        });
    }
    RunScript(std::move(steps));
    EXPECT_TRUE(Rec().boxes.empty()) << Rec().boxes.front();
}

// A picture whose data cannot be loaded (its disk copy is gone) shows the
// low-memory notice over its box, through the picture's clip (here the
// whole box, which the picture covers): the notice's black frame on the
// box's edges and its three lines of black text inside, the rest white.
TEST_F(PictureBoxesTest, APictureWhoseDataCannotBeLoadedShowsTheLowMemoryNotice) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(Make("convert -size 300x200 xc:white -density 72 -units PixelsPerInch BMP3:white.bmp"));
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] { AddPictureBox(); });
    GetPictureSteps(steps, "white.bmp");
    steps.push_back([this] {
        ASSERT_NE(box->content, kNoHandle);
        // The data is purged, and its copy cannot be read back.
        const Handle kept = box->content;
        box->content = kNoHandle;
        box->contentReference = 0x7FFF0000;
        InvalidatePictureCaches(box, 0x1FF);
        SetCurrentItem(nullptr);
        Redraw();
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("low_memory_notice.png")));
        ShortRect shape;
        ASSERT_TRUE(UseCurrentDocumentPort());
        SetSpreadOrigin(1);
        GetItemShapeScreenRect(box, &shape, false);
        ResetViewOrigin();
        const ShortRect r = ToClient(shape);
        const sys::WindowHandle window = GetActiveDocumentWindow();
        int black = 0, inside = 0;
        for (int y = r.top + 4; y < r.bottom - 4; ++y)
            for (int x = r.left + 4; x < r.right - 4; ++x, ++inside) black += (Pixel(window, x, y) & 0xFFFFFF) == 0;
        EXPECT_GT(black, inside / 50) << "the text darkens the box";
        EXPECT_LT(black, inside / 4) << "the notice's white leaves the rest";
        EXPECT_EQ(Pixel(window, (r.left + r.right) / 2, r.top) & 0xFFFFFF, 0u) << "the frame's top edge";
        EXPECT_EQ(Pixel(window, r.left, (r.top + r.bottom) / 2) & 0xFFFFFF, 0u) << "the frame's left edge";
        box->contentReference = 0;
        box->content = kept;
        SetCurrentItem(box);
    });
    RunScript(std::move(steps));
}

// The Measurements palette, open on the empty box with the Content tool,
// shows the imported picture's values once Get Picture placed it: each
// field holds what a full rewrite gives.
TEST_F(PictureBoxesTest, TheMeasurementsPaletteShowsAnImportedPicturesValues) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(Make("convert -size 30x20 xc:red -density 36 -units PixelsPerInch BMP3:half.bmp"));
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] {
        AddPictureBox();
        CurrentTool = kToolContent;
        if (!IsMeasurementsPaletteShown()) DispatchMenuCommand(kCommandMeasurements);
        UpdateMeasurements(kMeasureCurrentItem);
        ASSERT_NE(GetMeasurementsPalette().window, 0u);
    });
    GetPictureSteps(steps, "half.bmp");
    steps.push_back([this] {
        ASSERT_NE(box->content, kNoHandle);
        const sys::WindowHandle palette = GetMeasurementsPalette().window;
        std::vector<std::string> shown;
        for (const std::uint32_t id : {15u, 17u, 19u, 21u, 23u, 25u}) {
            shown.push_back(sys::GetDialogItemText(palette, id));
            EXPECT_FALSE(shown.back().empty()) << "field " << id;
        }
        UpdateMeasurements(kMeasureForced + kMeasureCurrentItem);
        std::vector<std::string> fresh;
        for (const std::uint32_t id : {15u, 17u, 19u, 21u, 23u, 25u}) fresh.push_back(sys::GetDialogItemText(palette, id));
        EXPECT_EQ(shown, fresh) << "nothing stale";
        if (CurrentDocument) CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(PictureBoxesTest, AnUnreadablePictureGivesMessage110AndLeavesTheBox) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(Make("convert -size 30x20 xc:red -density 72 -units PixelsPerInch BMP3:good.bmp && "
                     "head -c 300 good.bmp > cut.bmp && printf 'GIF89a\\001' > bad.gif"));
    Handle before = kNoHandle;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] { AddPictureBox(); });
    GetPictureSteps(steps, "good.bmp");
    steps.push_back([this, &before] {
        before = box->content;
        ASSERT_NE(before, kNoHandle);
    });
    GetPictureSteps(steps, "cut.bmp");
    steps.push_back([this, &before] {
        EXPECT_EQ(gAlertTexts, std::vector<std::string>{"Unable to read picture (#102)."});
        EXPECT_EQ(box->content, before) << "the box keeps its picture";
        EXPECT_STREQ(GetPictureFileRecordPath(box->pictureRecord), (folder / "good.bmp").c_str());
        gAlertTexts.clear();
    });
    // A file that is not there is not accepted by the dialog; cancelling it
    // changes nothing.
    GetPictureSteps(steps, "missing.bmp");
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Get Picture");
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([this, &before] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_TRUE(gAlertTexts.empty());
        EXPECT_EQ(box->content, before);
    });
    RunScript(std::move(steps));
}

// A PNG or JPEG file has no reader: it is reported as any unreadable
// picture (#106), and the box stays empty.
TEST_F(PictureBoxesTest, APictureOfAKindWithoutAReaderGivesMessage110) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(Make("convert -size 30x20 xc:red photo.png && convert -size 30x20 xc:red photo.jpg"));
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] { AddPictureBox(); });
    for (const char* name : {"photo.png", "photo.jpg"}) {
        GetPictureSteps(steps, name);
        steps.push_back([this, name] {
            EXPECT_EQ(gAlertTexts, std::vector<std::string>{"Unable to read picture (#106)."}) << name;
            EXPECT_EQ(box->content, kNoHandle);
            gAlertTexts.clear();
        });
    }
    RunScript(std::move(steps));
}

// Style > Negative shows the picture inverted, and Undo and Redo take that
// back and repeat it, on the screen too.
TEST_F(PictureBoxesTest, NegativeInvertsThePictureAndUndoes) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(Make("convert -size 300x200 xc:white -density 72 -units PixelsPerInch BMP3:white.bmp"));
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] { AddPictureBox(); });
    GetPictureSteps(steps, "white.bmp");
    auto middle = [this] {
        Redraw();
        const ShortRect r = PictureRect();
        return Pixel(GetActiveDocumentWindow(), (r.left + r.right) / 2, (r.top + r.bottom) / 2) & 0xFFFFFF;
    };
    steps.push_back([this, middle] {
        ASSERT_NE(box->content, kNoHandle);
        EXPECT_EQ(middle(), 0xFFFFFFu);
        AdjustMenus(0);
        DispatchMenuCommand(kCommandNegative);
        EXPECT_NE(box->pictureFlags & kPictureNegative, 0);
        EXPECT_EQ(middle(), 0u) << "white shown as black";
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("negative.png")));
        EXPECT_EQ(GetUndoMenuText(), "&Undo Item Change\tCtrl+Z");
        AdjustMenus(0);  // as the Edit menu opens
        DispatchMenuCommand(kCommandUndo);
        EXPECT_EQ(box->pictureFlags & kPictureNegative, 0);
        EXPECT_EQ(middle(), 0xFFFFFFu) << "undone";
        AdjustMenus(0);
        DispatchMenuCommand(kCommandUndo);
        EXPECT_NE(box->pictureFlags & kPictureNegative, 0);
        EXPECT_EQ(middle(), 0u) << "redone";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Get Picture's Open dialog showing the folder's pictures of every kind.
void OpenPictureFolderSteps(std::vector<std::function<void()>>& steps, const fs::path& folder) {
    steps.push_back([] {
        // The File menu opens (and is adjusted for the new box) before Get Picture is chosen.
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandGetPicture, 0);
    });
    steps.push_back([folder] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        sys::SetDialogItemText(dialog, sys::kFileNameEditId, folder.string());
        sys::InjectKeyStroke(sys::kKeyReturn);  // into the folder
    });
    steps.push_back([] {
        // The dialog starts on the pop-up's last type, which lists every kind of picture.
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        const sys::WindowHandle types = sys::GetDialogItem(dialog, sys::kFileTypeComboId);
        const auto count = sys::SendWindowMessage(types, sys::kComboGetCount, 0, 0);
        ASSERT_GT(count, 1);
        EXPECT_EQ(sys::SendWindowMessage(types, sys::kComboGetCurSel, 0, 0), count - 1);
    });
}

// Selects a file in the dialog's list as a click would.
void SelectListedFile(const std::string& name) {
    const sys::WindowHandle dialog = sys::GetActiveWindow();
    ASSERT_TRUE(sys::IsDialogWindow(dialog));
    const sys::WindowHandle list = sys::GetDialogItem(dialog, sys::kFileListId);
    const auto index = sys::SendWindowMessage(list, sys::kListFindString, static_cast<sys::WParam>(-1),
                                              reinterpret_cast<sys::LParam>(name.c_str()));
    ASSERT_GE(index, 0) << "the dialog shows the folder's pictures";
    sys::SendWindowMessage(list, sys::kListSetCurSel, static_cast<sys::WParam>(index), 0);
    sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(sys::kFileListId, sys::kListSelChange),
                           static_cast<sys::LParam>(list));
}

// The Open dialog of Get Picture describes the file selected in its list
// and shows a preview of it; OK then places that file.
TEST_F(PictureBoxesTest, TheOpenDialogDescribesTheSelectedPicture) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(Make("convert -size 90x30 xc:red \\( -size 90x30 xc:blue \\) -append -density 72 -units PixelsPerInch "
                     "-type TrueColor BMP3:panel.bmp"));
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] { AddPictureBox(); });
    OpenPictureFolderSteps(steps, folder);
    steps.push_back([] { SelectListedFile("panel.bmp"); });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        const sys::WindowHandle page = PicturePage();
        ASSERT_NE(page, 0u) << "the picture page below the file list";
        {
            // The dialog opens centred over the program's window.
            const sys::Rect d = sys::GetWindowRect(dialog), f = sys::GetWindowRect(GetFrameWindow());
            if (d.Width() < f.Width() && d.Height() < f.Height()) {
                EXPECT_LE(std::abs((d.left + d.right) - (f.left + f.right)), 2);
                EXPECT_LE(std::abs((d.top + d.bottom) - (f.top + f.bottom)), 2);
            }
        }
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(page, 1092)), "panel.bmp");
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(page, 1093)), "Windows DIB");
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(page, 1094)), "16K");  // 90 x 60 x 3 bytes
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(page, 1097)), "True Color");
        const std::string dimensions = sys::GetWindowText(sys::GetDialogItem(page, 1096));
        EXPECT_NE(dimensions.find(" \xD7 "), std::string::npos) << dimensions;
        sys::UpdateWindow(dialog);
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("get_picture_dialog.png")));
        // The preview: the picture's red and blue halves in the preview area.
        EXPECT_GT(PreviewPixelsOf(0xFF0000), 200);
        EXPECT_GT(PreviewPixelsOf(0x0000FF), 200);
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        ASSERT_NE(box->content, kNoHandle);
        EXPECT_EQ(GetPictureFrameField(box).right, 90);
    });
    RunScript(std::move(steps));
}

// Escape while the dialog previews a file stops the preview, says so below
// it and leaves the dialog open; selecting the file again reads it. A
// bitmap the preview read whole is placed as read, without reading the file
// again (the file changed after the preview does not show); a TIFF preview
// is a reduced reading, and the file is read again when placed.
TEST_F(PictureBoxesTest, TheDialogsPreviewStopsOnEscapeAndACompleteOneIsPlacedAsRead) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(Make("convert -size 90x60 xc:red -type TrueColor BMP3:whole.bmp && "
                     "convert -size 30x20 xc:red -depth 8 -compress None reduced.tif"));
    auto interruptedShown = [] {
        const sys::WindowHandle note = sys::GetDialogItem(PicturePage(), 500);
        return note != 0 && sys::IsWindowVisible(note);
    };
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] { AddPictureBox(); });
    OpenPictureFolderSteps(steps, folder);
    steps.push_back([&] {
        EXPECT_FALSE(interruptedShown());
        // The key waits in the queue while the selection is handled.
        sys::PostWindowMessage(0, sys::kMessageKeyDown, sys::kKeyEscape, 0);
        SelectListedFile("whole.bmp");
    });
    steps.push_back([&] {
        ASSERT_TRUE(sys::IsDialogWindow(sys::GetActiveWindow())) << "the dialog stays open";
        EXPECT_TRUE(interruptedShown());
        // The page ends 7 pixels below the preview, with the note over it.
        const sys::Rect page = sys::GetWindowRect(PicturePage());
        const sys::Rect preview = sys::GetWindowRect(sys::GetDialogItem(PicturePage(), 1077));
        const sys::Rect note = sys::GetWindowRect(sys::GetDialogItem(PicturePage(), 500));
        EXPECT_EQ(page.bottom, preview.bottom + 7);
        EXPECT_TRUE(note.left >= preview.left && note.right <= preview.right && note.top >= preview.top &&
                    note.bottom <= preview.bottom);
        sys::UpdateWindow(sys::GetActiveWindow());
        EXPECT_TRUE(sys::SaveWindowAsPng(sys::GetActiveWindow(), OutputPath("preview_interrupted.png")));
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(PicturePage(), 1092)), "whole.bmp");
        EXPECT_EQ(PreviewPixelsOf(0xFF0000), 0) << "no preview was read";
        SelectListedFile("whole.bmp");
    });
    steps.push_back([&] {
        EXPECT_FALSE(interruptedShown());
        EXPECT_GT(PreviewPixelsOf(0xFF0000), 200);
        // The preview follows its check box at once, either way.
        SetPreviewBox(false);
        RedrawPreviewNow();
        EXPECT_EQ(PreviewPixelsOf(0xFF0000), 0) << "no preview beside a cleared Preview box";
        SetPreviewBox(true);
        RedrawPreviewNow();
        EXPECT_GT(PreviewPixelsOf(0xFF0000), 200) << "the selected file's preview with the box set again";
        ASSERT_TRUE(Make("convert -size 40x40 xc:blue -type TrueColor BMP3:whole.bmp"));
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([this] {
        ASSERT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        ASSERT_NE(box->content, kNoHandle);
        EXPECT_EQ(GetPictureFrameField(box).right, 90) << "the picture the preview read";
    });
    OpenPictureFolderSteps(steps, folder);
    steps.push_back([] { SelectListedFile("reduced.tif"); });
    steps.push_back([&] {
        EXPECT_GT(PreviewPixelsOf(0xFF0000), 50);
        ASSERT_TRUE(Make("convert -size 40x25 xc:blue -depth 8 -compress None reduced.tif"));
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([this] {
        ASSERT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(GetPictureFrameField(box).right, 40) << "the file as it is when placed";
    });
    RunScript(std::move(steps));
}

// Two files whose names differ only in case are two files: selecting one
// after the other describes the second.
TEST_F(PictureBoxesTest, NamesThatDifferInCaseAreDescribedEach) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(Make("convert -size 90x60 xc:red -type TrueColor BMP3:Twin.bmp && "
                     "convert -size 200x100 xc:blue -type TrueColor BMP3:twin.bmp"));
    std::string first;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] { AddPictureBox(); });
    OpenPictureFolderSteps(steps, folder);
    // The list's own search ignores case: the entry is found by its text.
    auto select = [](const std::string& name) {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        const sys::WindowHandle list = sys::GetDialogItem(dialog, sys::kFileListId);
        const auto count = sys::SendWindowMessage(list, sys::kListGetCount, 0, 0);
        for (std::intptr_t i = 0; i < count; ++i) {
            char text[260] = {};
            sys::SendWindowMessage(list, sys::kListGetText, static_cast<sys::WParam>(i), reinterpret_cast<sys::LParam>(text));
            if (name != text) continue;
            sys::SendWindowMessage(list, sys::kListSetCurSel, static_cast<sys::WParam>(i), 0);
            sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(sys::kFileListId, sys::kListSelChange),
                                   static_cast<sys::LParam>(list));
            return;
        }
        ADD_FAILURE() << name << " is not listed";
    };
    steps.push_back([&] { select("Twin.bmp"); });
    steps.push_back([&] {
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(PicturePage(), 1092)), "Twin.bmp");
        first = sys::GetWindowText(sys::GetDialogItem(PicturePage(), 1096));
        select("twin.bmp");
    });
    steps.push_back([&] {
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(PicturePage(), 1092)), "twin.bmp");
        EXPECT_NE(sys::GetWindowText(sys::GetDialogItem(PicturePage(), 1096)), first) << "the other file's size";
        EXPECT_GT(PreviewPixelsOf(0x0000FF), 200);
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    RunScript(std::move(steps));
}

std::vector<std::uint32_t> gPictureDialogMessages;

// The Preview check box is left as the user left it in the last dialog,
// and a module hears the picture page's messages.
TEST_F(PictureBoxesTest, ThePreviewChoiceOutlivesTheDialogAndModulesHearThePage) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(Make("convert -size 60x40 xc:red -type TrueColor BMP3:choice.bmp && printf 'GIF89a\\001' > bad.gif"));
    auto checked = [] {
        return sys::IsDialogButtonChecked(PicturePage(), 1041) == sys::kCheckChecked;
    };
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] {
        AddPictureBox();
        GetApplicationPreferences()->getPictureFlags = 0;
        gPictureDialogMessages.clear();
        test_callbacks::Subscribe(350, [](void* record) -> std::uint32_t {
            struct Record {
                std::uint32_t callback, result;
                sys::WindowHandle window;
                std::uint32_t message;
            };
            gPictureDialogMessages.push_back(static_cast<Record*>(record)->message);
            return 0;
        });
    });
    OpenPictureFolderSteps(steps, folder);
    steps.push_back([&] {
        EXPECT_TRUE(checked());
        EXPECT_NE(std::find(gPictureDialogMessages.begin(), gPictureDialogMessages.end(), sys::kMessageInitDialog),
                  gPictureDialogMessages.end());
        EXPECT_TRUE(IsGetPictureDialogRunning());
        // Nothing read yet: an empty frame. Pictures not to be shown: a cross.
        RedrawPreviewNow();
        EXPECT_EQ(PreviewDarkPixelsInside(), 0) << "an empty preview before a file is read";
        GetApplicationPreferences()->getPictureFlags = kGetPictureNoPictureShown;
        RedrawPreviewNow();
        EXPECT_GT(PreviewDarkPixelsInside(), 40) << "the cross of a preview that shows no pictures";
        GetApplicationPreferences()->getPictureFlags = 0;
        SetPreviewBox(false);
        SelectListedFile("choice.bmp");
    });
    steps.push_back([&] {
        EXPECT_EQ(PreviewPixelsOf(0xFF0000), 0) << "no preview while the box is off";
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(PicturePage(), 1092)), "choice.bmp");
        // Without a preview a file that cannot be described still takes
        // the last one's description away.
        SelectListedFile("bad.gif");
    });
    steps.push_back([&] {
        EXPECT_NE(sys::GetWindowText(sys::GetDialogItem(PicturePage(), 1092)), "choice.bmp");
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(PicturePage(), 1096)), "");
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] {
        ASSERT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_FALSE(IsGetPictureDialogRunning());
        EXPECT_EQ(GetApplicationPreferences()->getPictureFlags & kGetPictureNoPreview, kGetPictureNoPreview);
    });
    OpenPictureFolderSteps(steps, folder);
    steps.push_back([&] {
        EXPECT_FALSE(checked()) << "the next dialog opens as the last was left";
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] { GetApplicationPreferences()->getPictureFlags = 0; });
    RunScript(std::move(steps));
}

// A placed picture is saved with its document and draws again, pixel for
// pixel, when the document is opened in a later run.
TEST_F(PictureBoxesTest, APlacedPictureComesBackWithItsDocument) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(Make("convert -size 64x40 -seed 5 plasma: -depth 8 -density 72 -units PixelsPerInch BMP3:kept.bmp"));
    const fs::path document = folder / "pictures.ZVD";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] { AddPictureBox(); });
    GetPictureSteps(steps, "kept.bmp");
    steps.push_back([this, document] {
        ASSERT_NE(box->content, kNoHandle);
        SetPictureField(box, picture_fields::kScaleH, kFixedOne);
        SetPictureField(box, picture_fields::kScaleV, kFixedOne);
        SetPictureField(box, picture_fields::kOffsetH, IntToFixed(20));
        SetPictureField(box, picture_fields::kOffsetV, IntToFixed(20));
        ASSERT_EQ(SaveDocumentToPath(document.string()), 0);
    });
    RunScript(std::move(steps));
    ASSERT_TRUE(fs::exists(document));

    const std::vector<std::uint8_t> expected = Referee("kept.bmp");
    ASSERT_EQ(expected.size(), std::size_t(kWidth * kHeight * 3));
    std::vector<std::function<void()>> again;
    again.push_back([this, document] {
        FileDialogReply reply{};
        ASSERT_TRUE(FillFileDialogReply(&reply, document.c_str(), nullptr));
        ASSERT_EQ(OpenDocumentWindow(reply, 2), 0);
        RenumberPages();
        box = nullptr;
        for (ItemRecord* item = ItemAt(GetSpreadByIndex(1)->next); item; item = ItemAt(item->next))
            if (AsPictureBox(item)) box = AsPictureBox(item);
        ASSERT_NE(box, nullptr);
        SetCurrentItem(nullptr);
        Redraw();
    });
    again.push_back([this, &expected] {
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(LoadPictureData(box, 0), 0);
        ASSERT_NE(box->content, kNoHandle);
        EXPECT_STREQ(GetPictureFileRecordPath(box->pictureRecord), (folder / "kept.bmp").c_str());
        EXPECT_EQ(GetPictureLinkStatus(box, false), kLinkOk);
        Redraw();
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("reopened.png")));
        const ShortRect r = PictureRect();
        ASSERT_EQ(r.right - r.left, kWidth);
        const sys::WindowHandle window = GetActiveDocumentWindow();
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::uint8_t* e = &expected[static_cast<std::size_t>((y * kWidth + x) * 3)];
                const std::uint32_t want = std::uint32_t(e[0]) << 16 | std::uint32_t(e[1]) << 8 | e[2];
                wrong += (Pixel(window, r.left + x, r.top + y) & 0xFFFFFF) != want;
            }
        EXPECT_EQ(wrong, 0);
    });
    RunScript(std::move(again));
}

void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, std::uint16_t(v));
    Put16(b, std::uint16_t(v >> 16));
}

// A placeable metafile of 72 units per inch, 60 by 40: a red rectangle
// with no outline over its whole extent.
std::vector<std::uint8_t> RedRectangleMetafile() {
    std::vector<std::uint8_t> body;
    auto record = [&body](std::uint16_t function, const std::vector<std::uint16_t>& params) {
        Put32(body, std::uint32_t(3 + params.size()));
        Put16(body, function);
        for (std::uint16_t p : params) Put16(body, p);
    };
    record(0x020B, {0, 0});            // SetWindowOrg
    record(0x020C, {40, 60});          // SetWindowExt
    record(0x02FC, {0, 0x00FF, 0, 0}); // CreateBrushIndirect: solid, red
    record(0x012D, {0});               // SelectObject
    record(0x02FA, {5, 0, 0, 0, 0});  // CreatePenIndirect: no outline
    record(0x012D, {1});              // SelectObject
    record(0x041B, {41, 61, 0, 0});   // Rectangle: bottom, right, top, left
    Put32(body, 3);
    Put16(body, 0);
    std::vector<std::uint8_t> out;
    Put32(out, 0x9AC6CDD7);
    Put16(out, 0);
    Put16(out, 0), Put16(out, 0), Put16(out, 60), Put16(out, 40);
    Put16(out, 72);
    Put32(out, 0);
    Put16(out, 0);
    Put16(out, 1), Put16(out, 9), Put16(out, 0x300);
    // The size in words counts the placeable header's 11 too, as the reader
    // takes them off again.
    Put32(out, std::uint32_t(11 + 9 + body.size() / 2));
    Put16(out, 2);
    Put32(out, 8);
    Put16(out, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A Windows metafile chosen by its extension is played into the box.
TEST_F(PictureBoxesTest, AMetafileIsDrawnFromItsRecords) {
    {
        const std::vector<std::uint8_t> bytes = RedRectangleMetafile();
        std::ofstream out(folder / "red.wmf", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] { AddPictureBox(); });
    GetPictureSteps(steps, "red.wmf");
    steps.push_back([this] {
        ASSERT_NE(box->content, kNoHandle);
        EXPECT_EQ(DerefHandleAs<ConvertedPictureHeader>(box->content)->kind, kPictureKindMetafile);
        SetPictureField(box, picture_fields::kOffsetH, IntToFixed(20));
        SetPictureField(box, picture_fields::kOffsetV, IntToFixed(20));
        InvalidatePictureCaches(box, 0x1FF);
        Redraw();
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("red.wmf.png")));
        const ShortRect r = PictureRect();
        ASSERT_GT(r.right - r.left, 10);
        const sys::WindowHandle window = GetActiveDocumentWindow();
        int red = 0, all = 0;
        for (int y = r.top + 2; y < r.bottom - 2; ++y)
            for (int x = r.left + 2; x < r.right - 2; ++x, ++all) red += (Pixel(window, x, y) & 0xFFFFFF) == 0xFF0000;
        EXPECT_EQ(red, all) << "the rectangle fills the picture";
        EXPECT_EQ(Pixel(window, r.right + 3, r.top + 5) & 0xFFFFFF, 0xFFFFFFu) << "and nothing beside it";
    });
    RunScript(std::move(steps));
}

}  // namespace

// A live thumb drag moves the view by copying pixels: a picture whose preview
// was never finished is drawn again when the drag ends.
TEST_F(PictureBoxesTest, ALiveThumbDragDrawsUnfinishedPreviewsAgainAtItsEnd) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(Make("convert -size 64x40 -seed 5 plasma: -depth 8 -density 72 -units PixelsPerInch BMP3:live.bmp"));
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] { AddPictureBox(); });
    GetPictureSteps(steps, "live.bmp");
    steps.push_back([this] {
        ASSERT_NE(box->content, kNoHandle);
        Redraw();
        ASSERT_TRUE(HasScreenPreview(box));
        ApplicationPreferences* prefs = GetApplicationPreferences();
        ASSERT_NE(prefs, nullptr);
        const std::uint16_t kept26 = prefs->flags26, kept28 = prefs->flags28;
        prefs->flags26 |= 0x0001;  // Live Scroll
        prefs->flags28 |= 0x0020;  // Speed Scroll
        // The box is scrolled out of the view, then the thumb brings it back.
        const std::int32_t start = CurrentDocument->scrollV;
        ScrollViewTo(CurrentDocument->scrollH, start + 1500);
        const sys::WindowHandle window = GetActiveDocumentWindow();
        const sys::LParam bar = static_cast<sys::LParam>(GetDocumentScrollBar(window, true));
        const std::int32_t target = start >> GetDocumentViewState(CurrentDocument).verticalScrollShift;
        sys::SendWindowMessage(window, sys::kMessageVScroll, sys::kScrollThumbTrack | (target << 16), bar);
        ASSERT_EQ(CurrentDocument->scrollV, target << GetDocumentViewState(CurrentDocument).verticalScrollShift);
        // As if the picture had been drawn only quickly while the view moved.
        DisposeScreenPreview(box);
        sys::SendWindowMessage(window, sys::kMessageVScroll, sys::kScrollThumbPosition | (target << 16), bar);
        sys::SendWindowMessage(window, sys::kMessageVScroll, sys::kScrollEnd, bar);
        EXPECT_TRUE(HasScreenPreview(box)) << "the picture was drawn again when the drag ended";
        prefs->flags26 = kept26;
        prefs->flags28 = kept28;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace e2e
