// Placing EPS files: by their metafile or TIFF preview (binary EPS files
// made by ImageMagick and epstool), else by the "PostScript Picture"
// placeholder (a text EPS made by Ghostscript); the PostScript small binary
// files keep with their data; the custom colours an interactive placing
// adds; and the failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "colour/builtin_models.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "converted_pixels.h"
#include "pictures/eps_import.h"
#include "pictures/picture_import.h"
#include "platform/resource_manager.h"
#include "referee.h"
#include "tests/program_resources.h"
#include "system/window/input.h"
#include "tests/ui/lists/window_fixture.h"
#include "ui/event_polling.h"
#include "ui/progress.h"

namespace {

bool HaveEpsTools() {
    static const bool have = referee::HaveTools() &&
                             std::system("command -v gs >/dev/null && command -v epstool >/dev/null") == 0;
    return have;
}

void EnsureColourModels() {
    if (ColorModelRegistryExists()) return;
    InitColorModelRegistry();
    RegisterColorModels();
}

std::int16_t Import(const std::string& name, PictureFileInfo* info, std::uint16_t mode) {
    const std::vector<std::uint8_t> bytes = referee::ReadBytes(name);
    MemoryPictureStream stream(bytes.data(), bytes.size());
    *info = PictureFileInfo{};
    info->fileType = kPictureTypeEpsp;
    return ImportEpsFile(stream, info, mode);
}

std::int16_t ImportText(const std::string& text, PictureFileInfo* info, std::uint16_t mode) {
    MemoryPictureStream stream(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    *info = PictureFileInfo{};
    return ImportEpsFile(stream, info, mode);
}

const ConvertedPictureHeader& Header(Handle data) { return *DerefHandleAs<const ConvertedPictureHeader>(data); }

class EpsImport : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureColourModels();
        GetDefaultColorList();
        ModifierWord() = 0;
    }
    void TearDown() override { ModifierWord() = 0; }
};

std::vector<std::uint8_t> Section(const std::vector<std::uint8_t>& file, int offsetAt) {
    std::uint32_t offset = 0, length = 0;
    std::memcpy(&offset, file.data() + offsetAt, 4);
    std::memcpy(&length, file.data() + offsetAt + 4, 4);
    if (std::uint64_t(offset) + length > file.size()) return {};
    return std::vector<std::uint8_t>(file.begin() + offset, file.begin() + offset + length);
}

// A DOS binary EPS of the sections given (an empty one is left out).
std::vector<std::uint8_t> BinaryEps(const std::string& ps, const std::vector<std::uint8_t>& wmf,
                                    const std::vector<std::uint8_t>& tiff) {
    std::vector<std::uint8_t> out(30, 0);
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) out[at + std::size_t(k)] = std::uint8_t(v >> (8 * k));
    };
    put(0, kEpsBinaryMagic);
    put(4, 30);
    put(8, std::uint32_t(ps.size()));
    out.insert(out.end(), ps.begin(), ps.end());
    if (!wmf.empty()) {
        put(12, std::uint32_t(out.size()));
        put(16, std::uint32_t(wmf.size()));
        out.insert(out.end(), wmf.begin(), wmf.end());
    }
    if (!tiff.empty()) {
        put(20, std::uint32_t(out.size()));
        put(24, std::uint32_t(tiff.size()));
        out.insert(out.end(), tiff.begin(), tiff.end());
    }
    out[28] = out[29] = 0xFF;
    return out;
}

TEST_F(EpsImport, PreviewsPlaceholderAndKeptPostScript) {
    if (!HaveEpsTools()) GTEST_SKIP() << "ImageMagick, Ghostscript or epstool missing";
    ASSERT_TRUE(referee::MakeSources());
    ASSERT_TRUE(referee::Run(
        "convert src.png -density 72 -units PixelsPerInch src72.png && "
        "convert src72.png -compress None src72.tif && "
        "printf '%%!PS\\n0 0 moveto 37 23 lineto stroke showpage\\n' > road.ps && "
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=eps2write -dDEVICEWIDTHPOINTS=37 -dDEVICEHEIGHTPOINTS=23 "
        "-sOutputFile=plain.eps road.ps && "
        "epstool --quiet --add-tiff-preview --device tiffg3 plain.eps tiffonly.eps && "
        "epstool --quiet --add-metafile-preview plain.eps wmfonly.eps"));
    // Small binary files of ImageMagick's TIFF and epstool's metafile.
    const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 37 23\n%%EndComments\n0 0 moveto 37 23 lineto stroke\n";
    const std::vector<std::uint8_t> tiff = referee::ReadBytes("src72.tif");
    const std::vector<std::uint8_t> wmf = Section(referee::ReadBytes("wmfonly.eps"), 12);
    ASSERT_FALSE(wmf.empty());
    referee::WriteBytes("tiff.eps", BinaryEps(ps, {}, tiff));
    referee::WriteBytes("both.eps", BinaryEps(ps, wmf, tiff));
    PictureFileInfo info;

    // A text EPS: the placeholder; no PostScript kept.
    ASSERT_EQ(Import("plain.eps", &info, kImportReadData | kImportDescribe), kPictureOk);
    EXPECT_STREQ(info.format, "EPS with no preview");
    EXPECT_EQ(info.fileType, kPictureTypeEpsf);
    EXPECT_EQ(info.postScriptKept, 0);
    ASSERT_NE(info.data, kNoHandle);
    EXPECT_EQ(Header(info.data).kind, kPictureKindMetafile);
    EXPECT_EQ(info.horizontalScale, IntToFixed(1));
    EXPECT_EQ(info.boundsRight, IntToFixed(37));
    EXPECT_EQ(info.boundsBottom, IntToFixed(23));
    DisposeHandleAndClear(&info.data);

    // A binary EPS with a TIFF preview: the preview's pixels as ImageMagick
    // reads them, and its PostScript kept behind the data, its length last.
    ASSERT_EQ(Import("tiff.eps", &info, kImportReadData | kImportDescribe), kPictureOk);
    EXPECT_STREQ(info.format, "EPS with TIFF preview");
    EXPECT_EQ(info.fileType, kPictureTypeEpsp);
    ASSERT_NE(info.data, kNoHandle);
    EXPECT_EQ(Header(info.data).kind, kPictureKindBitmap);
    EXPECT_EQ(Header(info.data).frameLeft, 0);
    EXPECT_EQ(ConvertedRgb(info.data), referee::Pixels("src72.png", "rgb"));
    ASSERT_EQ(info.postScriptKept, 1);
    {
        const auto* p = DerefHandleAs<const std::uint8_t>(info.data);
        const std::int32_t size = GetHandleSize(info.data);
        std::uint32_t stored = 0;
        std::memcpy(&stored, p + size - 4, 4);
        ASSERT_EQ(stored, ps.size());
        EXPECT_EQ(std::memcmp(p + size - 4 - ps.size(), ps.data(), ps.size()), 0);
        EXPECT_EQ(Header(info.data).totalSize, std::uint32_t(size));
    }
    DisposeHandleAndClear(&info.data);

    // Both previews: the metafile's wins.
    ASSERT_EQ(Import("both.eps", &info, kImportReadData | kImportDescribe), kPictureOk);
    EXPECT_STREQ(info.format, "EPS with Metafile preview");
    ASSERT_NE(info.data, kNoHandle);
    EXPECT_EQ(Header(info.data).kind, kPictureKindMetafile);
    EXPECT_EQ(info.postScriptKept, 1);
    DisposeHandleAndClear(&info.data);

    // epstool's TIFF preview of Ghostscript's big PostScript: read, and the
    // PostScript, larger than the limit, is printed from the file.
    ASSERT_GT(Section(referee::ReadBytes("tiffonly.eps"), 4).size(), KeptEpsPostScriptLimit());
    ASSERT_EQ(Import("tiffonly.eps", &info, kImportReadData), kPictureOk);
    ASSERT_NE(info.data, kNoHandle);
    EXPECT_EQ(Header(info.data).kind, kPictureKindBitmap);
    EXPECT_EQ(info.postScriptKept, 0);
    DisposeHandleAndClear(&info.data);

    // A description alone reads no preview.
    ASSERT_EQ(Import("both.eps", &info, kImportDescribe), kPictureOk);
    EXPECT_EQ(info.data, kNoHandle);
}

TEST_F(EpsImport, BrokenFilesAndPreviews) {
    const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n%%Title: T\n%%EndComments\nshowpage\n";
    PictureFileInfo info;
    // Truncated comments: 4, nothing made.
    EXPECT_EQ(ImportText(ps.substr(0, 40), &info, kImportReadData), kPictureUnreadable);
    EXPECT_EQ(info.data, kNoHandle);
    EXPECT_EQ(info.boundsRight, 0);
    EXPECT_EQ(ImportText("%!PS\n%%BoundingBox: 0 0 x 20\n%%EndComments\n", &info, kImportReadData), kPictureUnreadable);
    EXPECT_EQ(info.boundsRight, 0);

    // A binary EPS whose TIFF preview is garbage: 7 and the placeholder.
    std::string bin(30, '\0');
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) bin[at + std::size_t(k)] = char(v >> (8 * k));
    };
    put(0, kEpsBinaryMagic);
    put(4, 30);
    put(8, std::uint32_t(ps.size()));
    put(20, std::uint32_t(30 + ps.size()));
    put(24, 8);
    bin[28] = bin[29] = char(0xFF);
    const std::string corrupt = bin + ps + std::string("II*\0zzzz", 8);
    ASSERT_EQ(ImportText(corrupt, &info, kImportReadData), kPicturePreviewUnreadable);
    ASSERT_NE(info.data, kNoHandle);
    EXPECT_EQ(Header(info.data).kind, kPictureKindMetafile);
    EXPECT_EQ(info.postScriptKept, 0) << "only a sound import keeps its PostScript";
    EXPECT_EQ(GetPictureFileError(), 0);
    DisposeHandleAndClear(&info.data);
}

TEST_F(EpsImport, CustomColoursJoinTheDocument) {
    const Handle list = GetCurrentColorList();
    ASSERT_NE(list, kNoHandle);
    const std::string eps =
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n%%DocumentCustomColors: (Eps Orange) (Eps Kept)\n"
        "%%CMYKCustomColor: 0 0.5 1 0 (Eps Orange)\n%%+ 1 0 0 0 (Eps Unlisted)\n%%+ 0 0 0 1 (Eps Kept)\n"
        "%%EndComments\nshowpage\n";
    // A colour of that name exists already: it is left as it is.
    const ColorId kept = AddNewColor(list);
    SetColorName(list, kept, 0, "Eps Kept");
    const auto find = [](const char* name) {
        const std::uint32_t id = FindColorByPlateName(name);
        return id == kNoColorId || (id & kColorIdEndBit) ? 0u : id;
    };
    ASSERT_NE(find("Eps Kept"), 0u);

    // Control held: none are added.
    PictureFileInfo info;
    ModifierWord() = kModifierControl;
    ASSERT_EQ(ImportText(eps, &info, kImportReadData | kImportInteractive), kPictureOk);
    DisposeHandleAndClear(&info.data);
    EXPECT_EQ(find("Eps Orange"), 0u);
    ModifierWord() = 0;
    // Not interactive: none either.
    ASSERT_EQ(ImportText(eps, &info, kImportReadData), kPictureOk);
    DisposeHandleAndClear(&info.data);
    EXPECT_EQ(find("Eps Orange"), 0u);

    const auto count = [&] {
        int n = 0;
        for (ColorId id = GetFirstColorId(list, 0); !(id & kColorIdEndBit); id = GetNextColorId(list, 0, id)) ++n;
        return n;
    };
    const int before = count();
    // A file cut inside its comments adds nothing.
    EXPECT_EQ(ImportText(eps.substr(0, eps.find("%%EndComments")), &info, kImportReadData | kImportInteractive),
              kPictureUnreadable);
    EXPECT_EQ(info.data, kNoHandle);
    EXPECT_EQ(count(), before);
    ASSERT_EQ(ImportText(eps, &info, kImportReadData | kImportInteractive), kPictureOk);
    DisposeHandleAndClear(&info.data);
    EXPECT_EQ(count(), before + 1) << "only the listed colour the document lacks";
    const std::uint32_t orange = find("Eps Orange");
    ASSERT_NE(orange, 0u);
    FourCharCode model = 0;
    char value[kColorValueSize] = {};
    GetColorValue(list, ColorId(orange), 1, &model, value);
    EXPECT_EQ(model, kModelCmyk);
    std::uint16_t cmyk[4] = {};
    ASSERT_TRUE(DecodeModelValueString(model, value, cmyk));
    EXPECT_EQ(cmyk[0], 0);
    EXPECT_EQ(cmyk[1], 32768);
    EXPECT_EQ(cmyk[2], 65535);
    EXPECT_EQ(cmyk[3], 0);
    EXPECT_EQ(find("Eps Unlisted"), 0u) << "not among DocumentCustomColors";

    // Placing it again adds no second colour of the name.
    ASSERT_EQ(ImportText(eps, &info, kImportReadData | kImportInteractive), kPictureOk);
    DisposeHandleAndClear(&info.data);
    EXPECT_EQ(count(), before + 1);
}

// A colour-library model that knows the name gives the colour its own model
// and value: asked with operation 101 (name, form 4, out value).
std::int32_t FakeLibraryModel(ColorModelRequest* r) {
    r->handled = 1;
    switch (r->operation) {
        case 100: case 500: r->result = 1; break;
        case 101: {
            const auto* name = static_cast<const char*>(ColorRequestAddress(r->args[0]));
            auto* out = static_cast<char*>(ColorRequestAddress(r->args[2]));
            r->result = 0;
            if (name && out && r->args[1] == 4 && std::strcmp(name, "Eps Library Red") == 0) {
                std::strcpy(out, "NAM=Eps Library Red");
                r->result = 1;
            }
            break;
        }
        default: r->handled = 0; break;
    }
    return r->result;
}

TEST_F(EpsImport, ALibraryThatKnowsTheNameGivesItsValue) {
    const FourCharCode library = MakeFourCharCode("TLib");
    ASSERT_NE(RegisterColorModelHandler(library, FakeLibraryModel), 0);
    const std::uint16_t cmyk[4] = {0, 65535, 65535, 0};
    const Handle list = GetCurrentColorList();
    const auto modelOf = [&](const char* name) {
        const std::uint32_t id = FindColorByPlateName(name);
        FourCharCode model = 0;
        char value[kColorValueSize] = {};
        if (id != kNoColorId && !(id & kColorIdEndBit)) GetColorValue(list, ColorId(id), 1, &model, value);
        return std::make_pair(model, std::string(value));
    };
    ASSERT_TRUE(AddEpsCustomColor("Eps Library Red", cmyk));
    EXPECT_EQ(modelOf("Eps Library Red"), std::make_pair(library, std::string("NAM=Eps Library Red")));
    ASSERT_TRUE(AddEpsCustomColor("Eps Plain Red", cmyk));
    EXPECT_EQ(modelOf("Eps Plain Red").first, kModelCmyk) << "no library knows it";
    // The built-in models come back without the fake library.
    DisposeColorModelRegistry();
    EnsureColourModels();
}

class EpsImportCancel : public HeadlessWindowTest {};

// A key press waiting while the TIFF preview of a silent import is built
// stops it: 10, and nothing is left.
TEST_F(EpsImportCancel, ACancelledTiffPreviewGivesTen) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(referee::MakeSources());
    ASSERT_TRUE(referee::Run("convert src.png -density 72 -units PixelsPerInch -compress None cancel.tif"));
    const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 37 23\n%%EndComments\nshowpage\n";
    referee::WriteBytes("cancel.eps", BinaryEps(ps, {}, referee::ReadBytes("cancel.tif")));
    EnsureColourModels();
    Drain();
    ClearUserInterrupt();
    sys::InjectKey('X', true);
    PictureFileInfo info;
    EXPECT_EQ(Import("cancel.eps", &info, kImportReadData), kPictureCancelled);
    EXPECT_EQ(info.data, kNoHandle);
    EXPECT_EQ(info.postScriptKept, 0);
    ClearUserInterrupt();
    Drain();
}

}  // namespace
