// The plates of DCS files at print time: the classification of their plate
// colours, the plate chosen for the separation being printed (a section of
// a single-file DCS 2.0, a plate file of DCS 1.0), where plate files are
// looked for, and the custom colours listed for the separation set-up.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "colour/builtin_models.h"
#include "colour/colour_copy.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "model/item.h"
#include "pictures/eps_plates.h"
#include "pictures/picture_box.h"
#include "platform/file_manager.h"
#include "referee.h"

namespace {

void EnsureColourModels() {
    if (ColorModelRegistryExists()) return;
    InitColorModelRegistry();
    RegisterColorModels();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A record with plate entries of these names (plate files).
void SetPlates(EpsInfoRecord* record, const std::vector<std::string>& names) {
    std::vector<EpsPlateEntry> entries(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::memset(&entries[i], 0, sizeof entries[i]);
        std::strncpy(entries[i].plateName, names[i].c_str(), 255);
    }
    DisposeHandleAndClear(&record->plateEntries);
    if (!entries.empty())
        CopyBytesToNewHandle(entries.data(), &record->plateEntries, std::int32_t(entries.size() * sizeof(EpsPlateEntry)));
}

std::string HandleText(Handle h) {
    const auto* p = DerefHandleAs<const char>(h);
    return p ? std::string(p, std::size_t(GetHandleSize(h))) : std::string();
}

class EpsPlates : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureColourModels();
        list_ = GetDefaultColorList();
        // The process inks a document's list carries.
        for (int i = 0; i < 4; ++i) FindProcessInkColor(list_, kModelCmyk, i, kFindProcessInkCreate);
        saved_ = GetColorPrintState();
        GetColorPrintState().printFlags = 4;  // separations
        GetColorPrintState().outputFlags = 0;
    }
    void TearDown() override {
        GetColorPrintState() = saved_;
        if (box_.pictureRecord != kNoHandle) DisposeHandleAndClear(&box_.pictureRecord);
    }
    // A box linked to `path` (a full path).
    PictureBoxRecord* Box(const std::string& path) {
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeEpsf;
        if (box_.pictureRecord != kNoHandle) DisposeHandleAndClear(&box_.pictureRecord);
        box_.pictureRecord = NewPictureFileRecord(head, path.c_str());
        return &box_;
    }
    // A spot colour of the list (prints on a plate of its own), or one
    // separated into the process inks.
    ColorId Spot(const char* name, bool spot = true) {
        const std::uint32_t found = FindColorByPlateName(name);
        if (found != kNoColorId && !(found & kColorIdEndBit)) return ColorId(found);
        const ColorId id = AddNewColor(list_);
        SetColorName(list_, id, 0, name);
        SetColorAttribute(list_, id, 1, spot ? 1 : 0);
        return id;
    }
    Handle list_ = kNoHandle;
    ColorPrintState saved_;
    PictureBoxRecord box_{};
};

TEST_F(EpsPlates, ClassifiesThePlateColours) {
    const ColorId spot = Spot("Plate Spot");
    ASSERT_EQ(GetColorAttribute(list_, Spot("Plate Build", false), 106), 0u);
    ASSERT_NE(GetColorAttribute(list_, spot, 106), 0u);
    ASSERT_EQ(GetColorAttribute(list_, spot, 107), 0u);
    struct Case {
        std::vector<std::string> plates;
        std::int16_t printing;
        std::int16_t kind;
        std::uint32_t entry;
    } cases[] = {
        {{"Cyan", "No Such Colour"}, kColorCyan, kEpsPlateUnknownColor, 1},
        {{"Cyan", "Plate Build"}, kColorCyan, kEpsPlateNotSeparable, 1},
        {{"Cyan", "Plate Spot"}, kColorYellow, kEpsPlatesMixed, 0},
        {{"Cyan", "Magenta", "Plate Spot"}, kColorMagenta, kEpsPlateFound, 1},
        {{"Cyan", "Magenta"}, kColorYellow, kEpsPlatesProcessOnly, 0},
        {{}, kColorYellow, kEpsPlatesProcessOnly, 0},
    };
    for (const Case& c : cases) {
        EpsInfoRecord record{};
        SetPlates(&record, c.plates);
        GetColorPrintState().plate = c.printing;
        std::int16_t kind = -1;
        std::uint32_t offset = 99;
        ClassifyEpsPlates(record, &kind, kModelCmyk, &offset);
        EXPECT_EQ(kind, c.kind) << c.plates.size() << " plates, kind " << c.kind;
        EXPECT_EQ(offset, c.entry * sizeof(EpsPlateEntry)) << "kind " << c.kind;
        FreeEpsInfoRecord(&record);
    }
}

TEST_F(EpsPlates, SingleFileDcs2PrintsTheByteRangeOfThePlate) {
    std::string head = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n"
                       "%%PlateFile: (Cyan) EPS #0000 0020\n%%PlateFile: (Magenta) EPS #0000 0030\n"
                       "%%EndComments\ncomposite\n";
    const std::string cyan(20, 'c'), magenta(30, 'm');
    const std::size_t at = head.size();
    // The offsets are written at their place, with the same width.
    const auto setOffset = [&](const char* plate, std::size_t value) {
        const std::size_t p = head.find(plate) + std::strlen(plate) + 6;
        char digits[5];
        std::snprintf(digits, sizeof digits, "%04zu", value);
        head.replace(p, 4, digits);
    };
    setOffset("(Cyan)", at);
    setOffset("(Magenta)", at + 20);
    const std::string file = head + cyan + magenta;
    MemoryPictureStream stream(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    EpsInfoRecord record;
    ASSERT_EQ(ParseEpsHeader(stream, kEpsPrinting, &record), 0);
    ASSERT_EQ(record.postScriptEnd, at) << "the composite stops at the first plate";

    GetColorPrintState().plate = kColorCyan;
    Handle array = kNoHandle;
    std::string name;
    std::int16_t chosen = 0;
    EpsSource source;
    ASSERT_EQ(SelectEpsPlateForSeparation(nullptr, &record, &source, &array, &name, &chosen), 0);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(file.substr(record.postScriptStart, record.postScriptEnd - record.postScriptStart), cyan);
    EXPECT_EQ(HandleText(array), "[]");
    DisposeHandleAndClear(&array);
    FreeEpsInfoRecord(&record);

    // On the yellow plate, which none serves, the composite prints.
    ASSERT_EQ(ParseEpsHeader(stream, kEpsPrinting, &record), 0);
    GetColorPrintState().plate = kColorYellow;
    ASSERT_EQ(SelectEpsPlateForSeparation(nullptr, &record, &source, &array, &name, &chosen), 0);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(record.postScriptStart, 0u);
    EXPECT_EQ(record.postScriptEnd, at);
    DisposeHandleAndClear(&array);
    FreeEpsInfoRecord(&record);
}

TEST_F(EpsPlates, PlateFilesAreFoundOnlyBesideThePicture) {
    const std::string folder = referee::Folder() + "/plates";
    WriteFile(folder + "/picture.eps", "%!PS\n");
    WriteFile(folder + "/c.eps", "cyan plate");
    WriteFile(folder + "/sub/m.eps", "magenta plate");
    WriteFile(referee::Folder() + "/secret.eps", "not a plate");
    PictureBoxRecord* box = Box(folder + "/picture.eps");
    struct Case {
        std::string name;
        std::string found;  // empty: not opened
    } cases[] = {
        {"c.eps", folder + "/c.eps"},
        {"sub/m.eps", folder + "/sub/m.eps"},
        {folder + "/sub/m.eps", folder + "/sub/m.eps"},
        // A folder that no longer exists: the file beside the picture.
        {"/gone/away/c.eps", folder + "/c.eps"},
        {"C:\\Gone\\c.eps", folder + "/c.eps"},
        // Names reaching out of the picture's folder are not followed.
        {"../secret.eps", ""},
        {referee::Folder() + "/secret.eps", ""},
        {"sub/../../secret.eps", ""},
        // Names of folders are not plate files.
        {"", ""},
        {"sub", ""},
    };
    for (const Case& c : cases) {
        std::int16_t file = 0, volume = 0;
        std::int32_t directory = 0;
        std::string path;
        const std::int16_t e = OpenEpsPlateFile(box, c.name.c_str(), &file, &volume, &directory, &path);
        if (c.found.empty()) {
            EXPECT_NE(e, 0) << c.name;
            continue;
        }
        ASSERT_EQ(e, 0) << c.name;
        EXPECT_EQ(path, c.found) << c.name;
        CloseFileReference(file);
    }
}

TEST_F(EpsPlates, Dcs1PrintsThePlateFileOfThePlate) {
    const std::string folder = referee::Folder() + "/dcs1";
    const std::string composite = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%CyanPlate: p.c\n"
                                  "%%MagentaPlate: /old/place/p.m\n%%EndComments\ncomposite\n";
    WriteFile(folder + "/p.eps", composite);
    WriteFile(folder + "/p.c", "cyan plate\n");
    WriteFile(folder + "/p.m", "magenta plate\n");
    PictureBoxRecord* box = Box(folder + "/p.eps");
    GetColorPrintState().plate = kColorMagenta;
    EpsInfoRecord record;
    EpsSource source;
    ASSERT_EQ(ParseEpsHeader(box, kEpsPrinting, &record, &source), 0);
    ASSERT_NE(source.stream, nullptr);
    Handle array = kNoHandle;
    std::string name;
    std::int16_t chosen = 0;
    ASSERT_EQ(SelectEpsPlateForSeparation(box, &record, &source, &array, &name, &chosen), 0);
    EXPECT_EQ(chosen, 1);
    ASSERT_NE(source.stream, nullptr);
    std::string text(record.postScriptEnd - record.postScriptStart, '\0');
    std::int32_t n = std::int32_t(text.size());
    ASSERT_EQ(source.stream->Seek(record.postScriptStart), 0);
    source.stream->Read(text.data(), &n);
    EXPECT_EQ(text, "magenta plate\n");
    DisposeHandleAndClear(&array);
    FreeEpsInfoRecord(&record);

    // A plate file that cannot be found: a file without composite body
    // cannot print (2); one with a body prints its composite.
    std::filesystem::remove(folder + "/p.m");
    WriteFile(folder + "/q.eps", "%!PS\n%%MagentaPlate: q.m\n%%EndComments\n");
    box = Box(folder + "/q.eps");
    ASSERT_EQ(ParseEpsHeader(box, kEpsPrinting, &record), 0);
    EXPECT_EQ(SelectEpsPlateForSeparation(box, &record, &source, &array, &name, &chosen), 2);
    FreeEpsInfoRecord(&record);
    box = Box(folder + "/p.eps");
    ASSERT_EQ(ParseEpsHeader(box, kEpsPrinting, &record), 0);
    EXPECT_EQ(SelectEpsPlateForSeparation(box, &record, &source, &array, &name, &chosen), 0);
    EXPECT_EQ(chosen, 0);
    std::vector<EpsPlateEntry> entries = EpsPlateEntries(record);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[1].error, 0) << "the missing plate is reported in its entry";
    DisposeHandleAndClear(&array);
    FreeEpsInfoRecord(&record);
}

TEST_F(EpsPlates, CustomColoursOnTheirOwnPlatesAreListed) {
    const ColorId spot = Spot("Eps Spot (1)");
    Spot("Plate Build", false);
    const std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n"
                            "%%DocumentCustomColors: (Eps Spot \\(1\\)) (Not In Document) (Plate Build)\n%%EndComments\nx\n";
    MemoryPictureStream stream(reinterpret_cast<const std::uint8_t*>(eps.data()), eps.size());
    EpsInfoRecord record;
    ASSERT_EQ(ParseEpsHeader(stream, kEpsPrinting, &record), 0);
    GetColorPrintState().plate = std::int16_t(spot);
    Handle array = kNoHandle;
    std::string name;
    std::int16_t chosen = 0;
    EpsSource source;
    ASSERT_EQ(SelectEpsPlateForSeparation(nullptr, &record, &source, &array, &name, &chosen), 0);
    EXPECT_EQ(HandleText(array), "[(Eps Spot \\(1\\))]");
    EXPECT_EQ(name, "(Eps Spot \\(1\\))");
    DisposeHandleAndClear(&array);
    // Spot colours printed as process colours are not listed.
    GetColorPrintState().outputFlags = 0x8000;
    ASSERT_EQ(SelectEpsPlateForSeparation(nullptr, &record, &source, &array, &name, &chosen), 0);
    EXPECT_EQ(HandleText(array), "[]");
    DisposeHandleAndClear(&array);
    FreeEpsInfoRecord(&record);
}

}  // namespace
