// Print style files: writing the selected styles, reading them back (the
// duplicate test, the other byte order, newer versions, damaged files) and
// the description text of a style.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "colour/print_settings.h"
#include "platform/resource_manager.h"
#include "print/print_records.h"
#include "print/print_styles.h"
#include "tests/program_resources.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value, bool big) {
    bytes[at] = static_cast<std::uint8_t>(big ? value >> 8 : value);
    bytes[at + 1] = static_cast<std::uint8_t>(big ? value : value >> 8);
}

class PrintStyleFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        folder_ = fs::path(VENNAR_TEST_OUTPUT_DIR) / ("print_styles_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The program's own default list: one record, "Default".
        const Handle defaults = LoadResourceByType(MakeFourCharCode("PJOB"), 1);
        ASSERT_NE(defaults, kNoHandle);
        ASSERT_EQ(GetHandleSize(defaults), 444);
        default_ = *GetPrintStyle(defaults, 0);
        list_ = AllocateHandleClear(kPrintStyleListHeaderSize);
        ASSERT_NE(list_, kNoHandle);
    }
    void TearDown() override {
        FreeHandle(list_);
        fs::remove_all(folder_);
    }
    void Add(const std::string& name, bool asDefault = false) {
        PrintStyleRecord record = default_;
        if (!asDefault) {
            record.styleFlags = 0;
            record.settings.firstWord &= static_cast<std::uint16_t>(~kPrintStyleDefault);
        }
        SetPrintStyleName(&record, name);
        ASSERT_TRUE(AppendPrintStyle(list_, record));
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < CountPrintStyles(list_); i++) names.push_back(PrintStyleName(*GetPrintStyle(list_, i)));
        return names;
    }
    std::string Path(const char* name) const { return (folder_ / name).string(); }

    fs::path folder_;
    PrintStyleRecord default_{};
    Handle list_ = kNoHandle;
};

TEST_F(PrintStyleFiles, TheProgramsDefaultListHoldsTheDefaultStyle) {
    EXPECT_EQ(default_.styleFlags, 0x000E);
    EXPECT_EQ(default_.settings.firstWord, 0x0420);
    EXPECT_STREQ(default_.name, "Default");
    EXPECT_STREQ(default_.settings.descriptionName, "Generic B&W");
}

TEST_F(PrintStyleFiles, ExportWritesOnlyTheChosenStylesWithTheirMarksCleared) {
    Add("Default", true);
    for (const char* name : {"A", "B", "C", "D"}) Add(name);
    ASSERT_EQ(WritePrintStyleFile(Path("two.zpj").c_str(), list_, {0, 3}), kFileOk);
    const std::vector<std::uint8_t> file = ReadAll(folder_ / "two.zpj");
    ASSERT_EQ(file.size(), 886u);
    EXPECT_EQ(file[0], 0x49);
    EXPECT_EQ(file[1], 0x49);
    EXPECT_EQ(file[4] | file[5] << 8, 2);
    PrintStyleRecord first;
    std::memcpy(&first, file.data() + 6, sizeof first);
    EXPECT_EQ(first.styleFlags, 0);
    EXPECT_EQ(first.settings.firstWord & kPrintStyleDefault, 0);
    EXPECT_STREQ(first.name, "Default");
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 6 + 440 + 376), "C");
    // The list in memory is unchanged.
    EXPECT_EQ(CountPrintStyles(list_), 5);
    EXPECT_EQ(GetPrintStyle(list_, 0)->styleFlags, 0x000E);
    EXPECT_TRUE(GetPrintStyle(list_, 0)->settings.firstWord & kPrintStyleDefault);

    // An existing file is replaced.
    ASSERT_EQ(WritePrintStyleFile(Path("two.zpj").c_str(), list_, {1}), kFileOk);
    EXPECT_EQ(ReadAll(folder_ / "two.zpj").size(), 446u);
}

TEST_F(PrintStyleFiles, ImportAddsNewNamesCaseSensitivelyAsOrdinaryStyles) {
    Add("Default", true);
    Add("Proof");
    Handle other = AllocateHandleClear(kPrintStyleListHeaderSize);
    std::swap(other, list_);
    Add("Default", true);
    Add("default", true);
    Add("Proof");
    Add("Film");
    ASSERT_EQ(WritePrintStyleFile(Path("in.zpj").c_str(), list_, {0, 1, 2, 3}), kFileOk);
    std::swap(other, list_);
    FreeHandle(other);

    std::vector<std::int32_t> added;
    EXPECT_EQ(ReadPrintStyleFile(Path("in.zpj").c_str(), list_, &added), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Default", "Proof", "default", "Film"}));
    EXPECT_EQ(added, (std::vector<std::int32_t>{2, 3}));
    // The exported default comes in deletable and not a default.
    EXPECT_EQ(GetPrintStyle(list_, 2)->styleFlags, 0);
    EXPECT_EQ(GetPrintStyle(list_, 2)->settings.firstWord & kPrintStyleDefault, 0);
    EXPECT_EQ(FindDefaultPrintStyle(list_), 0);
}

TEST_F(PrintStyleFiles, ImportClearsTheMarksAFileBringsItself) {
    // A file written elsewhere with the marks set.
    std::vector<std::uint8_t> file(6 + 440, 0);
    Put16(file, 0, 0x4949, false);
    Put16(file, 4, 1, false);
    PrintStyleRecord record = default_;
    record.styleFlags = kPrintStyleNotDeletable | kPrintStyleNotEditable;
    SetPrintStyleName(&record, "Locked");
    std::memcpy(file.data() + 6, &record, sizeof record);
    WriteAll(folder_ / "marks.zpj", file);
    Add("Default", true);
    ASSERT_EQ(ReadPrintStyleFile(Path("marks.zpj").c_str(), list_, nullptr), 0);
    ASSERT_EQ(CountPrintStyles(list_), 2);
    EXPECT_EQ(GetPrintStyle(list_, 1)->styleFlags, 0);
    EXPECT_EQ(GetPrintStyle(list_, 1)->settings.firstWord & kPrintStyleDefault, 0);
    EXPECT_EQ(FindDefaultPrintStyle(list_), 0);
}

TEST_F(PrintStyleFiles, AnOtherByteOrderFileIsConvertedAndItsBitFieldsMirrored) {
    std::vector<std::uint8_t> file(6 + 440, 0);
    Put16(file, 0, 0x4D4D, true);
    Put16(file, 4, 1, true);
    std::uint8_t* r = file.data() + 6;
    std::vector<std::uint8_t> rec(440, 0);
    // First settings word, fields from the top: the built-in flag (field 4,
    // bit 10 from the top) and the id 3 (field 5, bits 9-6).
    Put16(rec, 4, static_cast<std::uint16_t>(0x0400 | 3 << 6), true);
    Put16(rec, 8, 7, true);                 // style index
    rec[12] = 0x40;                         // job flags' first word: its second field from the top
    Put16(rec, 20, 2, true);                // paper size index
    rec[4 + 48] = 0x00, rec[4 + 49] = 0x02;  // scale 2.0, big-endian Fixed
    rec[4 + 212] = 5;
    std::memcpy(rec.data() + 4 + 213, "Proof", 5);
    rec[4 + 292] = 255;  // a length past the 80-byte field
    std::memset(rec.data() + 4 + 293, 'f', 79);
    rec[376] = 255;  // a name length past the 64-byte field
    std::memset(rec.data() + 377, 'n', 63);
    std::memcpy(r, rec.data(), rec.size());
    WriteAll(folder_ / "mm.zpj", file);

    ASSERT_EQ(ReadPrintStyleFile(Path("mm.zpj").c_str(), list_, nullptr), 0);
    ASSERT_EQ(CountPrintStyles(list_), 1);
    const PrintStyleRecord& got = *GetPrintStyle(list_, 0);
    EXPECT_EQ(got.settings.firstWord, kPrintStyleBuiltInDescription | 3 << kPrintStyleDescriptionIdShift);
    EXPECT_EQ(got.settings.styleIndex, 7);
    EXPECT_EQ(got.settings.jobFlags, kJobSeparations);
    EXPECT_EQ(got.settings.paperSizeIndex, 2);
    EXPECT_EQ(got.settings.scale, 0x20000);
    EXPECT_STREQ(got.settings.descriptionName, "Proof");
    EXPECT_EQ(std::string(got.settings.descriptionFile), std::string(79, 'f'));
    EXPECT_EQ(PrintStyleName(got), std::string(63, 'n'));
}

TEST_F(PrintStyleFiles, ANewerVersionIsRefusedWhole) {
    Add("Default", true);
    Add("A");
    ASSERT_EQ(WritePrintStyleFile(Path("v1.zpj").c_str(), list_, {1}), kFileOk);
    std::vector<std::uint8_t> file = ReadAll(folder_ / "v1.zpj");
    Put16(file, 2, 1, false);
    SetPrintStyleName(GetPrintStyle(list_, 1), "Other");
    WriteAll(folder_ / "v1.zpj", file);
    EXPECT_EQ(ReadPrintStyleFile(Path("v1.zpj").c_str(), list_, nullptr), kErrorNewerPrintStyles);
    EXPECT_EQ(CountPrintStyles(list_), 2);
}

TEST_F(PrintStyleFiles, ADamagedFileKeepsTheStylesReadBeforeTheError) {
    Handle other = AllocateHandleClear(kPrintStyleListHeaderSize);
    std::swap(other, list_);
    for (const char* name : {"A", "B", "C"}) Add(name);
    ASSERT_EQ(WritePrintStyleFile(Path("cut.zpj").c_str(), list_, {0, 1, 2}), kFileOk);
    std::swap(other, list_);
    FreeHandle(other);
    struct Case {
        const char* what;
        std::size_t keep;      // bytes of the file kept
        std::uint16_t count;   // the count field written
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"cut inside the second record", 6 + 440 + 100, 3, {"A"}},
        {"a count past the file", 6 + 3 * 440, 9, {"A", "B", "C"}},
        {"only the header", 6, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> file = ReadAll(folder_ / "cut.zpj");
        file.resize(c.keep);
        Put16(file, 4, c.count, false);
        WriteAll(folder_ / "damaged.zpj", file);
        ResizeHandle(list_, kPrintStyleListHeaderSize);
        DerefHandleAs<PrintStyleList>(list_)->count = 0;
        EXPECT_EQ(ReadPrintStyleFile(Path("damaged.zpj").c_str(), list_, nullptr), kErrorEndOfFile);
        EXPECT_EQ(Names(), c.names);
    }
    EXPECT_NE(ReadPrintStyleFile(Path("missing.zpj").c_str(), list_, nullptr), 0);
}

TEST_F(PrintStyleFiles, MovingARecordShiftsTheOnesBetween) {
    for (const char* name : {"A", "B", "C", "D"}) Add(name);
    MovePrintStyleRecord(list_, 3, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "D", "B", "C"}));
    MovePrintStyleRecord(list_, 1, 3);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C", "D"}));
    RemovePrintStyle(list_, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "C", "D"}));
    EXPECT_EQ(GetHandleSize(list_), 4 + 3 * 440);
}

class PrintStyleDescription : public PrintStyleFiles {
protected:
    void SetUp() override {
        PrintStyleFiles::SetUp();
        if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
        std::memset(DerefHandle(GetPrintSettingsRecord()), 0, kPrintSettingsRecordSize);
    }
};

TEST_F(PrintStyleDescription, NamesTheDescriptionMediaScalingSeparationsAndTiling) {
    Add("Default", true);
    const std::string text = DescribePrintStyle(list_, 0);
    EXPECT_EQ(text.rfind("Printer Description: Generic B&W;   Media: ", 0), 0u) << text;
    EXPECT_NE(text.find(";   Scaling: 100%;   Separations: Off;   Tiling: Off"), std::string::npos) << text;

    PrintStyleRecord* record = GetPrintStyle(list_, 0);
    record->settings.jobFlags |= kJobSeparations | kJobFitInPrintArea | (2u << kJobTilingShift);
    const std::string changed = DescribePrintStyle(list_, 0);
    EXPECT_NE(changed.find("Scaling: Fitted;   Separations: On;   Tiling: Automatic"), std::string::npos) << changed;
    record = GetPrintStyle(list_, 0);
    record->settings.jobFlags = (1u << kJobTilingShift);
    record->settings.scale = 0x20000;  // 50 %
    const std::string halved = DescribePrintStyle(list_, 0);
    EXPECT_NE(halved.find("Scaling: 50%;   Separations: Off;   Tiling: Manual"), std::string::npos) << halved;
    EXPECT_EQ(DescribePrintStyle(list_, -1), "");
}

}  // namespace
