// Fixtures of other byte orders and older versions, made by the test writer
// of the stored layouts: an "MM" version-56 document is read and converted,
// the item keys of versions 64 and 65 differ, and versions out of range are
// refused.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "colour/colour_models.h"
#include "colour/colour_tagged.h"
#include "colour/trap_record_copy.h"
#include "document_folder_fixture.h"
#include "tests/callback_subscriber.h"
#include "files/document/document_file.h"
#include "files/document/document_header.h"
#include "files/document/document_reading.h"
#include "files/document/document_tables.h"
#include "files/document_saving.h"
#include "geometry/paths/path_record.h"
#include "files/old_version_records.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/preference_records.h"
#include "model/block_stream.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/memory_purge.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "model/text_pages.h"
#include "platform/byte_order.h"
#include "ui/application_preferences.h"
#include "platform/file_manager.h"
#include "platform/font_name_index.h"
#include "platform/resource_manager.h"
#include "program_documents.h"
#include "record_fields.h"
#include "shell/tool_defaults.h"
#include "stored_layouts.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "typography/exception_list_store.h"
#include "typography/font_lists.h"
#include "typography/kerning_tables.h"

namespace {

using stored::Bytes;
using stored::Layout;

constexpr std::uint32_t Pt(double points) { return static_cast<std::uint32_t>(points * 65536.0); }

class OlderDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = "/tmp/vennar-older-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        setenv("TMPDIR", folder_.c_str(), 1);
        // The byte-order templates and character tables are resources.
        test_resources::OpenProgramResourcesOnce();
        InitDocumentTable();
        ASSERT_EQ(CreateScratchFiles(), 0);
    }
    void TearDown() override {
        CloseTestDocumentsAndFolder(folder_);
    }
    std::int16_t Open(const Bytes& file, const std::string& name, std::int16_t* error) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        // The fuzz target's seeds include these fixtures (see document_file_test).
        if (const char* seeds = std::getenv("VENNAR_WRITE_DOCUMENT_SEEDS"))
            std::ofstream(std::string(seeds) + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        *error = DocumentOpen(path.c_str(), 0, 0, MakeFourCharCode("ZVD\0"));
        return *error == 0 ? CurrentDocumentSlot : -1;
    }
    std::string folder_;
};

Bytes HandleBytes(Handle h);

// One spread of the stored form with one page and no items.
void OldSpread(Layout& l, std::uint16_t version, std::uint32_t pageWidth, std::uint32_t count = 0, bool intel = false) {
    l.Field16(0);
    Bytes pages;
    l.Put16(pages, 1);
    pages.push_back(0);
    pages.push_back(0);
    const std::size_t entry = version >= 64 ? 64 : 60;
    Bytes page(entry, 0);
    l.Set32(page, 0, Pt(36));
    l.Set32(page, 4, Pt(36));
    l.Set32(page, 8, Pt(36) + Pt(792));
    l.Set32(page, 12, Pt(36) + pageWidth);
    l.Set16(page, 24, 3);
    pages.insert(pages.end(), page.begin(), page.end());
    l.Block(pages);
    Bytes guides;
    l.Put16(guides, 0);
    l.Put16(guides, 0);
    l.Block(guides);  // the page's guides
    l.Block();        // its tagged data
    l.Block(guides);  // the spread's own guides
    if (intel) l.Block();  // no library entry
    l.Block();        // the spread's tagged data
    l.Block({0});     // its name
    l.Field32(count);
}

// A version-56 file of the other byte order with one spread; its H&J block as given.
Bytes Version56File(const Bytes& hjs = {}, void (*editHeader)(Layout&, Bytes&) = nullptr) {
    Layout l(true, 2);
    Bytes header(272, 0);
    if (editHeader) editHeader(l, header);
    l.Set16(header, 44, 1);            // document spreads
    l.Set32(header, 46, Pt(792) + Pt(72));   // spread height
    l.Set32(header, 50, Pt(612) + Pt(72));   // spread width
    header[97] = 1;                    // master spreads
    l.Set32(header, 72, Pt(12));       // gutter
    l.Set16(header, 146, 5);           // creator version
    l.Set16(header, 166, 1);           // master pages
    l.Set32(header, 168, Pt(612));     // page width
    l.Set32(header, 172, Pt(792));     // page height
    l.Block({0, 0, 0, 56});  // saved by
    l.Block();               // print record, replaced on this platform
    l.Block({5, 'L', 'a', 's', 'e', 'r'});  // printer description name
    l.Block();               // auxiliary dictionary
    l.Block();               // font list
    l.Block();               // colour table
    l.Block();               // its trapping
    l.Block();               // style sheets
    l.Block(hjs);            // H&Js
    l.Block();               // tool defaults
    l.Block();               // character formats
    l.Block();               // paragraph formats
    l.Block();               // tagged data
    OldSpread(l, 56, Pt(612));
    OldSpread(l, 56, Pt(612));
    return l.File(56, header);
}

TEST_F(OlderDocumentTest, AVersion56FileOfTheOtherByteOrderIsReadAndConverted) {
    std::int16_t error = 0;
    const std::int16_t slot = Open(Version56File(), "old.zvd", &error);
    ASSERT_EQ(error, 0);
    DocumentRecord* d = GetDocumentRecord(slot);
    EXPECT_EQ(d->formatRevision, 63);
    EXPECT_TRUE(d->documentFlags & 0x0200);  // written in the other byte order
    EXPECT_EQ(d->changeFlags, kChangedPrompt);
    EXPECT_EQ(DocumentByteOrder, kByteOrderIntel);
    EXPECT_EQ(d->settings.pageSize[0], static_cast<Fixed>(Pt(612)));
    EXPECT_EQ(d->settings.pageSize[1], static_cast<Fixed>(Pt(792)));
    EXPECT_EQ(d->settings.gutter, static_cast<Fixed>(Pt(12)));
    EXPECT_EQ(d->settings.defaultTabInterval, static_cast<Fixed>(Pt(36)));
    ASSERT_EQ(GetHandleSize(d->spreadList), 8);
    SpreadRecord* master = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[0]);
    ASSERT_EQ(CountSpreadPages(master), 1);
    EXPECT_EQ(GetPageEntry(master, 0)->rect.right, static_cast<Fixed>(Pt(36) + Pt(612)));
    EXPECT_EQ(GetPageEntry(master, 0)->master, 3);
    EXPECT_EQ(GetPageArrayHeader(master)->masterOrdinal, 0xFF);
    // No dashes are stored: the defaults stand, style 4 with its ends
    // stretched to the corners.
    const auto* styles = DerefHandleAs<const DashStyleRecord>(d->dashStyles);
    ASSERT_NE(styles, nullptr);
    int marked = 0;
    for (std::int32_t i = 0; i < GetHandleSize(d->dashStyles) / std::int32_t(sizeof(DashStyleRecord)); ++i) {
        if (styles[i].id == 4) ++marked;
        EXPECT_EQ(styles[i].endcapStyle == kStretchToCornersCap, styles[i].id == 4) << styles[i].id;
    }
    EXPECT_EQ(marked, 1);
}

// An older header kept some output settings itself: they go into the
// print-setup record, and the oldest files print in the one data format.
TEST_F(OlderDocumentTest, AnOlderHeadersOutputSettingsMoveIntoThePrintSetup) {
    std::int16_t error = 0;
    const auto edit = [](Layout& l, Bytes& header) {
        // Bits 2, 8, 9 and 12 set; 10 and 11 clear.
        l.Set16(header, 8, (1u << 2) | (1u << 8) | (1u << 9) | (1u << 12));
        header[40] = 2;
        header[42] = 1;
        l.Set32(header, 76, Pt(9));
    };
    const std::int16_t slot = Open(Version56File({}, edit), "output.zvd", &error);
    ASSERT_EQ(error, 0);
    const Handle setup = GetDocumentRecord(slot)->printSettings;
    ASSERT_NE(setup, kNoHandle);
    ASSERT_GE(GetHandleSize(setup), 32);
    std::uint32_t flags;
    std::int32_t overlap;
    std::memcpy(&flags, DerefHandleAs<std::uint8_t>(setup) + 8, 4);
    std::memcpy(&overlap, DerefHandleAs<std::uint8_t>(setup) + 28, 4);
    const struct {
        int bit;
        bool set;
    } bits[] = {{4, true},   {5, false},  {6, false},  {7, false},  {8, false}, {3, false}, {1, true},
                {2, false},  {13, true},  {14, true},  {9, false},  {10, true}, {22, false}, {23, true},
                {11, true},  {12, false}, {24, true},  {25, false}};
    for (const auto& b : bits) EXPECT_EQ((flags >> b.bit) & 1u, b.set ? 1u : 0u) << "bit " << b.bit;
    EXPECT_EQ(overlap, static_cast<std::int32_t>(Pt(9)));
}

// A 272-byte header keeps what it stored of a field it holds only in part;
// the unstored rest, like the fields it never held, is a new document's.
TEST_F(OlderDocumentTest, AShortHeadersPartlyStoredFieldKeepsItsStoredPart) {
    std::int16_t error = 0;
    // Defaults the user changed beyond the old layout's fields do not reach
    // the converted header: those fields stay 0.
    const bool loaded = GetDefaultDocumentPreferences() != nullptr;
    if (!loaded) ASSERT_TRUE(LoadDefaultDocumentPreferences());
    DocumentPreferences* preferences = GetDefaultDocumentPreferences();
    ASSERT_NE(preferences, nullptr);
    auto* defaultBytes = reinterpret_cast<std::uint8_t*>(preferences);
    const std::uint8_t kept = defaultBytes[400];
    defaultBytes[400] = 0x5A;
    const auto edit = [](Layout& l, Bytes& header) {
        l.Set32(header, 264, 0x11223344);
        l.Set32(header, 268, 0x55667788);
    };
    const std::int16_t slot = Open(Version56File({}, edit), "short-header.zvd", &error);
    ASSERT_EQ(error, 0);
    const DocumentSettings& h = GetDocumentRecord(slot)->settings;
    DocumentSettings defaults;
    GetDefaultDocumentSettings(&defaults);
    EXPECT_EQ(HeaderLong(h, 212), 0x11223344);
    EXPECT_EQ(HeaderLong(h, 216), 0x55667788);
    EXPECT_EQ(HeaderLong(h, 220), HeaderLong(defaults, 220));
    EXPECT_EQ(HeaderLong(h, 224), HeaderLong(defaults, 224));
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&h)[400], 0);
    defaultBytes[400] = kept;
    if (!loaded) ForgetPreferenceRecords();
}

// An older document of the other byte order, its own tables kept: its
// exception table of 16-bit offsets has count and offsets swapped, its words
// translated and is widened, as its twin of this byte order is.
TEST_F(OlderDocumentTest, AnOlderOwnExceptionTableOfTheOtherByteOrderIsTranslatedAndWidened) {
    Layout l(true, 2);
    Bytes header(272, 0);
    l.Set16(header, 44, 1);
    l.Set32(header, 46, Pt(792) + Pt(72));
    l.Set32(header, 50, Pt(612) + Pt(72));
    header[97] = 1;
    l.Set16(header, 146, 5);
    l.Set16(header, 166, 1);
    l.Set32(header, 168, Pt(612));
    l.Set32(header, 172, Pt(792));
    l.Set32(header, 152, 0x13572468);  // a kerning stamp not the program's: the question is asked
    l.Block({0, 0, 0, 57});
    l.Block();
    l.Block({5, 'L', 'a', 's', 'e', 'r'});
    for (int b = 0; b < 10; b++) l.Block();  // dictionary to tagged data, as above
    OldSpread(l, 57, Pt(612));
    OldSpread(l, 57, Pt(612));
    auto table = [](bool big) {
        Bytes t(60, 0);
        (big ? t[3] : t[0]) = 1;
        (big ? t[4 + 2 * 2 + 1] : t[4 + 2 * 2]) = 60;  // seven letters
        Bytes block(52, 0);
        block[2 * 15 + 1] = 52;  // the group of p, big-endian in either order
        t.insert(t.end(), block.begin(), block.end());
        t.insert(t.end(), {'p', 'r', static_cast<std::uint8_t>(big ? 0x8A : 0xE4), 'n', 't', 'e', 'r'});
        if (big) t.insert(t.end(), {0x80, 0, 0, 0x20});
        else t.insert(t.end(), {0x20, 0, 0, 0x80});
        return t;
    };
    for (int b = 0; b < 3; b++) l.Block();  // no kerning of its own
    Bytes entries(14, 0);
    l.Put16(entries, 0x0001);
    l.Put32(entries, 0x0BADF00D);
    l.Put32(entries, 0);
    l.Put32(entries, 0xCAFEBABE);
    l.Block(entries);
    l.Block(table(true));
    l.Block();
    l.Block();  // no frames
    DocumentOpenFlags = 0x18;  // answered: keep the document's own
    std::int16_t error = 0;
    const std::int16_t slot = Open(l.File(57, header), "old-own.zvd", &error);
    DocumentOpenFlags = 0;
    ASSERT_EQ(error, 0);
    ASSERT_TRUE(DocumentUsesOwnTables(slot));
    const Handle exceptions = GetDocumentTable(GetDocumentRecord(slot), kOwnExceptions);
    ASSERT_EQ(GetHandleSize(exceptions), 1400);
    const DocumentExceptionEntry entry = DerefHandleAs<DocumentExceptionEntry>(exceptions)[1];
    EXPECT_EQ(+entry.checksum, 0xCAFEBABEu);
    const Bytes little = table(false);
    Handle twin = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(little.data(), &twin, static_cast<std::int32_t>(little.size())), 0);
    ASSERT_EQ(WidenExceptionOffsets(&twin), 0);
    EXPECT_EQ(HandleBytes(entry.list), HandleBytes(twin));
    FreeHandle(twin);
}

// Older H&Js of the other byte order: their settings swapped, their
// length-prefixed names made NUL-terminated, then widened to current
// records; a name running past the list is refused.
TEST_F(OlderDocumentTest, OlderHJsOfTheOtherByteOrderKeepTheirSettingsAndNames) {
    const Layout big(true, 2);
    // The spaces and the flush zone within their ranges (each optimum
    // between its minimum and maximum), the bytes of each word apart; the
    // carried word.
    const std::uint32_t words[8] = {0x00011234, 0xFFFF9ABC, 0x00021345, 0x00001357,
                                    0x00031456, 0x00002468, 0x00241357, 0x01020304};
    const std::string names[2] = {"Standard", "Caf\x8A Tight"};
    Bytes hjs;
    for (std::uint32_t r = 0; r < 2; r++) {
        Bytes record(48, 0);
        record[0] = static_cast<std::uint8_t>(1 + r);
        record[1] = static_cast<std::uint8_t>(0x40 + r);
        record[2] = 1;
        record[3] = static_cast<std::uint8_t>(r);
        for (int i = 0; i < 4; i++) record[4 + i] = static_cast<std::uint8_t>(6 - i + r);
        big.Set32(record, 8, Pt(18) + r);
        big.Set16(record, 12, static_cast<std::uint16_t>(0x0080 + r));
        for (std::uint32_t i = 0; i < 8; i++) big.Set32(record, 16 + 4 * i, words[i] + r);
        record.push_back(static_cast<std::uint8_t>(names[r].size()));
        record.insert(record.end(), names[r].begin(), names[r].end());
        if (record.size() % 2) record.push_back(0);
        hjs.insert(hjs.end(), record.begin(), record.end());
    }
    std::int16_t error = 0;
    const std::int16_t slot = Open(Version56File(hjs), "old-hjs.zvd", &error);
    ASSERT_EQ(error, 0);
    const Handle table = GetDocumentTable(GetDocumentRecord(slot), kTableHJs);
    ASSERT_EQ(GetHandleSize(table), 2 * 112);
    for (std::uint32_t r = 0; r < 2; r++) {
        SCOPED_TRACE(r);
        const HJRecord& h = DerefHandleAs<HJRecord>(table)[r];
        EXPECT_EQ(+h.workingNumber, 1 + r);
        EXPECT_EQ(+h.autoHyphenate, 1);
        EXPECT_EQ(+h.noCapitals, r);
        EXPECT_EQ(+h.smallestWord, 6 + r);
        EXPECT_EQ(+h.hyphensInRow, 3 + r);
        EXPECT_EQ(static_cast<std::uint32_t>(h.zone), Pt(18) + r);
        EXPECT_EQ(+h.singleWord, 0x0080 + r);
        const Fixed* values = &h.spaceMinimum;
        for (std::uint32_t i = 0; i < 7; i++) EXPECT_EQ(static_cast<std::uint32_t>(values[i]), words[i] + r) << i;
        EXPECT_EQ(+h.carried, words[7] + r);
    }
    EXPECT_EQ(std::string(DerefHandleAs<HJRecord>(table)[1].name), "Caf\xE4 Tight");

    Bytes damaged = hjs;
    const std::size_t second = 48 + ((1 + names[0].size() + 1) & ~std::size_t{1});
    damaged[second + 48] = 40;  // the second name runs past the list
    const Bytes file = Version56File(damaged);
    EXPECT_EQ(Open(file, "old-hjs-damaged.zvd", &error), -1);
    EXPECT_EQ(error, kErrorBadFileFormat);
}

TEST_F(OlderDocumentTest, VersionsOutsideTheirRangeAreRefused) {
    struct Case {
        bool big;
        std::uint16_t version;
        std::int16_t result;
    };
    const Case cases[] = {{false, 57, kErrorCannotOpenVersion}, {true, 55, kErrorCannotOpenVersion},
                          {false, 66, kErrorCannotOpenVersion}};
    for (const Case& c : cases) {
        Layout l(c.big, 2);
        std::int16_t error = 0;
        EXPECT_EQ(Open(l.File(c.version, Bytes(312, 0)), "range.zvd", &error), -1);
        EXPECT_EQ(error, c.result) << c.version;
    }
}

// The prefix alone decides: the second version number caps what is read,
// the format version only has its floor; a book file passes on its mark.
TEST_F(OlderDocumentTest, ThePrefixIsJudgedByItsFloorAndTheSecondVersion) {
    struct Case {
        const char* name;
        bool big;
        std::uint32_t pair;
        const char* type;
        std::uint16_t book;
        std::int16_t result;
        std::uint16_t version;
        bool plain;
    };
    const Case cases[] = {
        {"newer format, readable", false, 66u << 16 | 65, "VPR3", 0, 0, 66, true},
        {"second version too new", false, 65u << 16 | 66, "VPR3", 0, kErrorCannotOpenVersion, 65, true},
        {"flagged pair", false, 0x80008000u | 65u << 16 | 65, "VPRS", 0, 0, 65, false},
        {"II floor", false, 57u << 16 | 57, "VPR3", 0, kErrorCannotOpenVersion, 57, true},
        {"MM floor", true, 56u << 16 | 56, "VPR3", 0, 0, 56, true},
        {"bad format", false, 0xFFFFFFFBu, "VPR3", 0, kErrorBadFileFormat, 0, true},
        {"foreign type", false, 65u << 16 | 65, "VPRX", 0, kErrorCannotOpenVersion, 0, true},
        {"book", false, 0x80008000u | 2u << 16 | 2, "VPR3", 0x4B42, 0, 0x8002, false},
    };
    for (const Case& c : cases) {
        Layout l(c.big, 4);
        Bytes file = l.File(65, Bytes(512, 0), c.type);
        l.Set32(file, 8, c.pair);
        // The mark's two characters as stored ("BK" for 0x4B42).
        file[12] = static_cast<std::uint8_t>(c.book);
        file[13] = static_cast<std::uint8_t>(c.book >> 8);
        const std::string path = folder_ + "/prefix.zvd";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        std::int16_t reference = 0;
        ASSERT_EQ(OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionRead, &reference), kFileOk);
        HeaderSummary summary{};
        bool plain = !c.plain;
        EXPECT_EQ(CheckDocumentHeader(path.c_str(), reference, &summary, &plain), c.result) << c.name;
        if (c.result != kErrorBadFileFormat && std::strcmp(c.type, "VPRX") != 0) {
            EXPECT_EQ(summary.formatVersion, c.version) << c.name;
            EXPECT_EQ(plain, c.plain) << c.name;
        }
        CloseFileReference(reference);
    }
}

// A current header, masked as the stored layout says.
Bytes CurrentHeader(const Layout& l, std::uint16_t seed, std::uint16_t step) {
    Bytes h(512, 0);
    l.Set16(h, 6, 1);                 // 4-byte links
    l.Set16(h, 12, 1);                // columns
    const std::uint16_t documents = 1;
    const std::uint32_t spreadHeight = Pt(864), spreadWidth = Pt(700), pageWidth = Pt(612), pageHeight = Pt(792);
    l.Set32(h, 40, Pt(12));
    h[57] = 1;
    l.Set16(h, 62, step);
    l.Set32(h, 64, 0x10000);
    l.Set32(h, 92, 0x10000);
    l.Set16(h, 108, seed);
    l.Set16(h, 110, 10);
    l.Set16(h, 120, 1);
    l.Set32(h, 192, 0x8000);
    const auto sx = [](std::uint16_t v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(v))); };
    const std::uint16_t masked14 = static_cast<std::uint16_t>(documents ^ seed ^ kHeaderMaskK1);
    l.Set16(h, 14, masked14);
    l.Set32(h, 20, spreadWidth ^ sx(masked14));
    l.Set32(h, 16, spreadHeight ^ sx(static_cast<std::uint16_t>(1 ^ seed)));
    l.Set32(h, 132, pageWidth ^ (0x10000u ^ sx(seed)));
    l.Set32(h, 136, pageHeight ^ sx(seed) ^ kHeaderMaskK2);
    return h;
}

std::uint16_t Shift(std::uint16_t v, int version) {
    const std::uint16_t arithmetic = static_cast<std::uint16_t>(static_cast<std::int16_t>(v) >> 1);
    return version >= 65 ? static_cast<std::uint16_t>(v << 15 | arithmetic) : arithmetic;
}

// Version-65 stream bytes: empty tables, a master spread and a document
// spread with module items of shape 12, keyed as format 65 keys them.
// The document's own tables, as the byte order of the layout stores them:
// a font name index of one name, its tracking record, one kerning table, an
// exception list for language 1 and one bitmap frame. A character of the
// other platform's set stands in two words, which the twin of this byte
// order holds converted.
void OwnTables(Layout& l, bool big, bool damaged) {
    const std::uint8_t accented = big ? 0x8A : 0xE4;  // a with diaeresis
    Handle index = NewNameIndex();
    LookUpNameIndex(index, "Times-Roman", true, nullptr);
    const auto* native = DerefHandleAs<const std::uint8_t>(index);
    Bytes names;
    for (int i = 0; i < 26; i++) {
        std::uint32_t v;
        std::memcpy(&v, native + 4 * i, 4);
        l.Put32(names, v);
    }
    for (int i = 0; i < 27; i++) {
        std::uint16_t v;
        std::memcpy(&v, native + 104 + 2 * i, 2);
        l.Put16(names, v);
    }
    for (std::int32_t at = 158; at < GetHandleSize(index);) {
        const std::string name(reinterpret_cast<const char*>(native + at));
        if (big) names.push_back(static_cast<std::uint8_t>(name.size() + (damaged ? 40 : 0)));
        names.insert(names.end(), name.begin(), name.end());
        if (!big) names.push_back(0);
        at += static_cast<std::int32_t>(name.size()) + 1;
    }
    FreeHandle(index);
    l.Block(names);

    Bytes track = {6, 24, 48, 0, 10, 0, 0xFB, 0};
    for (std::uint32_t v : {0x01020304u, 0x05060708u, 1u, 0x0A0B0C0Du}) l.Put32(track, v);
    l.Block(track);
    Bytes entries;
    l.Put16(entries, 0x0001);
    l.Put32(entries, 0x12345678);
    l.Put32(entries, 0);
    l.Block(entries);
    Bytes pairs;
    for (std::uint16_t v : {0, 0, 2}) l.Put16(pairs, v);
    pairs.insert(pairs.end(), {'A', 'V'});
    l.Put16(pairs, 0xFFB0);
    pairs.insert(pairs.end(), {accented, 'V'});
    l.Put16(pairs, 0x8014);
    l.Block(pairs);

    Bytes exceptions(14, 0);
    l.Put16(exceptions, 0x0003);
    l.Put32(exceptions, 0x0BADF00D);
    l.Put32(exceptions, 0);
    l.Put32(exceptions, 0xCAFEBABE);
    l.Block(exceptions);
    Bytes list(116 + 104, 0);
    l.Set32(list, 0, 1);
    l.Set32(list, 4 * (7 - 4), 116);
    list[116 + 4 * 15 + 3] = 104;  // the group of p, big-endian in either order
    list.insert(list.end(), {'p', 'r', accented, 'n', 't', 'e', 'r'});
    l.Put32(list, 0x80000020);
    l.Block(list);

    Bytes frames;
    for (std::uint16_t v : {2, 1, 5}) l.Put16(frames, v);
    l.Block(frames);
    Bytes elements;
    l.Put16(elements, 0x0205);
    l.Put32(elements, 1);
    l.Put32(elements, 0);
    l.Block(elements);
    l.Block({1, 2, 3, 4, 5, 6, 7, 8});
}

// Style sheets, tab lists (last record first), H&Js, dashes and lists as stored.
struct TableBlocks {
    Bytes paragraphs;
    std::vector<Bytes> tabs;
    Bytes characters, hjs, dashes, lists;
    Bytes printSetup, secondPrint;  // the print settings block and the second print record
    std::vector<Bytes> toolDefaults;  // the directory and its defaults; none when empty
    std::vector<Bytes> sharedData;    // the table, then its tab lists, last first; none when empty
    Bytes colours;                    // the colour block; an old table is followed by its trapping
};

// The items CurrentStream writes: keyed as the format version says, each
// head edited as the test wants.
std::uint16_t gItemKeyVersion = 65;
void (*gEditItemHead)(Bytes& head) = nullptr;
// Tagged data of the items, as the file stores it (none when empty): the
// head then marks it (offset 32) and it follows the embedded object.
Bytes gItemTags;
// The kind and shape of the items CurrentStream writes, and the path block
// of a path item (the stored path in the layout's byte order).
std::uint8_t gItemKind = 5, gItemShape = 12;
Bytes gItemPath;

Bytes CurrentStream(Layout& l, std::uint16_t seed, std::uint16_t step, int items, bool intel = true,
                    const Bytes& paragraphStyles = {}, bool ownTables = false, bool damaged = false,
                    const Bytes& fontList1 = {}, const Bytes& fontList2 = {}, const Bytes& kerningSettings = {},
                    const TableBlocks* tables = nullptr) {
    l.Block();  // saved by
    l.Block();  // print record
    l.Block(tables ? tables->printSetup : Bytes{});
    l.Block(tables ? tables->secondPrint : Bytes{});
    l.Block();  // dictionary
    l.Block(fontList1);
    l.Block(fontList2);
    l.Block(tables ? tables->colours : Bytes{});
    l.Block();                               // colours and their trapping
    if (tables) {
        l.Block(tables->paragraphs);
        for (const Bytes& tabs : tables->tabs) l.Block(tabs);
        l.Block(tables->characters);
        l.Block(tables->hjs);
        l.Block(tables->dashes);
        l.Block(tables->lists);
    } else {
        l.Block(paragraphStyles);
        l.Block();                           // paragraph and character style sheets
        l.Block();                           // H&Js
        l.Block();                           // dashes
        l.Block();                           // lists
    }
    if (tables && !tables->toolDefaults.empty())
        for (const Bytes& block : tables->toolDefaults) l.Block(block);
    else
        l.Block({0, 0, 0, 0});               // no tool defaults
    l.Block();                               // character formats
    if (tables && !tables->sharedData.empty())
        for (const Bytes& block : tables->sharedData) l.Block(block);
    else
        l.Block();                           // no shared data
    l.Block();
    l.Block();                               // paragraph formats, tagged data
    std::uint16_t key = seed;
    for (int spread = 0; spread < 2; spread++) {
        const int count = spread == 1 ? items : 0;
        // The spread, then its masked count.
        Layout scratch = l;
        l.stream.clear();
        OldSpread(l, 65, Pt(612), 0, intel);
        l.stream.resize(l.stream.size() - 4);
        Bytes spreadBytes = l.stream;
        l = scratch;
        l.Raw(spreadBytes);
        l.Field32(static_cast<std::uint32_t>(count) ^ static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(key))));
        key = static_cast<std::uint16_t>(key - (step + 1));
        for (int i = 0; i < count; i++) {
            Bytes head(148, 0);
            const std::uint8_t kind = gItemKind, shape = gItemShape;
            head[42] = static_cast<std::uint8_t>(kind ^ (key & 0xFF));
            for (int n = 0; n < (kind & 15); n++) key = Shift(key, gItemKeyVersion);
            head[43] = static_cast<std::uint8_t>(shape ^ (key & 0xFF));
            l.Set32(head, 12, static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(key))));
            key = static_cast<std::uint16_t>(key + step);
            if (!gItemTags.empty()) l.Set32(head, 32, 1);
            if (gEditItemHead) gEditItemHead(head);
            l.Raw(head);
            l.Block();                // no embedded object
            if (!gItemTags.empty()) l.Block(gItemTags);
            if (kind == 5) l.Raw(Bytes(8, 0));  // the module item's own fields
            if (!gItemPath.empty()) l.Block(gItemPath);
        }
    }
    if (ownTables) OwnTables(l, !intel, damaged);
    else {
        l.Block(kerningSettings);  // the document's own tables
        for (int b = 0; b < 5; b++) l.Block();
    }
    return l.stream;
}

TEST_F(OlderDocumentTest, Versions64And65KeyTheSameStoredItemsDifferently) {
    const std::uint16_t seed = 0x1235, step = 0x0301;
    Layout l(false, 4);
    CurrentStream(l, seed, step, 4);
    const Bytes header = CurrentHeader(l, seed, step);
    std::int16_t error = 0;
    const std::int16_t current = Open(l.File(65, header), "v65.zvd", &error);
    ASSERT_EQ(error, 0);
    DocumentRecord* d = GetDocumentRecord(current);
    EXPECT_EQ(d->settings.pageSize[0], static_cast<Fixed>(Pt(612)));
    EXPECT_EQ(d->settings.documentSpreadCount, 1);
    SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[1]);
    int modules = 0;
    for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next)) {
        EXPECT_EQ(item->kind, kItemModule);
        EXPECT_EQ(item->shape, kShapeModuleRect);
        modules++;
    }
    EXPECT_EQ(modules, 4);
    // The same bytes as format 64: the shifts differ once a key's low bit
    // is shifted out, so the later items come out as something else.
    std::int16_t older = 0;
    const std::int16_t slot64 = Open(l.File(64, header), "v64.zvd", &older);
    if (older == 0) {
        SpreadRecord* other = SpreadAt(DerefHandleAs<ItemRef>(GetDocumentRecord(slot64)->spreadList)[1]);
        bool same = true;
        for (ItemRecord* item = ItemAt(other->next); item; item = ItemAt(item->next))
            same = same && item->kind == kItemModule && item->shape == kShapeModuleRect;
        EXPECT_FALSE(same);
    } else {
        EXPECT_EQ(older, kErrorBadFileFormat);
    }
}

// Format 64 kept an item's arrowheads in the high byte of the frame style
// field: they move into bits 2-5 of byte 60, the field keeps its low byte.
TEST_F(OlderDocumentTest, AVersion64ItemsFrameStyleFieldSplitsIntoArrowheads) {
    gItemKeyVersion = 64;
    gEditItemHead = [](Bytes& head) {
        head[60] = 0x01;
        head[62] = 0x07;
        head[63] = 0x0B;
    };
    Layout l(false, 4);
    CurrentStream(l, 0x1235, 0x0301, 1);
    gItemKeyVersion = 65;
    gEditItemHead = nullptr;
    std::int16_t error = 0;
    const std::int16_t slot = Open(l.File(64, CurrentHeader(l, 0x1235, 0x0301)), "v64-frame.zvd", &error);
    ASSERT_EQ(error, 0);
    SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(GetDocumentRecord(slot)->spreadList)[1]);
    ItemRecord* item = ItemAt(spread->next);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->kind, kItemModule);
    EXPECT_EQ(item->frameStyle, 0x07);
    EXPECT_EQ(item->lineFlags, 0x01 | (0x0B << 2));
}

TEST_F(OlderDocumentTest, HeaderFieldsOutOfTheirRangesAreNormalised) {
    struct Case {
        std::size_t at;
        std::uint32_t stored;
        std::uint32_t read;  // 0: the application's value
    };
    const Case cases[] = {
        {40, Pt(1), Pt(3)},     {40, Pt(300), Pt(288)}, {40, Pt(20), Pt(20)},
        {92, 0x8000, 0},        {92, 0x20000, 0},        {92, 0x18000, 0x18000},
        {192, 0, 0x8000},
    };
    DocumentSettings defaults;
    GetDefaultDocumentSettings(&defaults);
    std::int32_t applicationRatio;
    std::memcpy(&applicationRatio, reinterpret_cast<std::uint8_t*>(&defaults) + 92, 4);
    int n = 0;
    for (const Case& c : cases) {
        Layout l(false, 4);
        CurrentStream(l, 7, 3, 0);
        Bytes header = CurrentHeader(l, 7, 3);
        l.Set32(header, c.at, c.stored);
        std::int16_t error = 0;
        const std::int16_t slot = Open(l.File(65, header), "range" + std::to_string(n++) + ".zvd", &error);
        ASSERT_EQ(error, 0);
        std::int32_t value;
        std::memcpy(&value, reinterpret_cast<std::uint8_t*>(&GetDocumentRecord(slot)->settings) + c.at, 4);
        EXPECT_EQ(value, c.read ? static_cast<std::int32_t>(c.read) : applicationRatio) << c.at << " " << c.stored;
    }
}

std::vector<std::int16_t> gMessages;
void NoteMessage(std::int16_t message) { gMessages.push_back(message); }

// The ligature setting is cleared in every file; only a file of the other
// platform, where it was set, is told about it.
TEST_F(OlderDocumentTest, TheLigatureSettingIsClearedAndToldOnlyForTheOtherPlatform) {
    SetDocumentMessageHandler(NoteMessage);
    gMessages.clear();
    std::int16_t error = 0;
    const std::int16_t old = Open(Version56File({}, [](Layout& l, Bytes& header) { l.Set16(header, 0, 0x4000); }),
                                  "ligatures-mm.zvd", &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(HeaderWord(GetDocumentRecord(old)->settings, 0) & 0xC000, 0);
    EXPECT_EQ(std::count(gMessages.begin(), gMessages.end(), 128), 1);

    gMessages.clear();
    Layout l(false, 4);
    CurrentStream(l, 7, 3, 0);
    Bytes header = CurrentHeader(l, 7, 3);
    l.Set16(header, 0, 0x8000);
    const std::int16_t own = Open(l.File(65, header), "ligatures-ii.zvd", &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(HeaderWord(GetDocumentRecord(own)->settings, 0) & 0xC000, 0);
    EXPECT_EQ(std::count(gMessages.begin(), gMessages.end(), 128), 0);
    SetDocumentMessageHandler(nullptr);
}

TEST_F(OlderDocumentTest, Version64StyleSheetsWidenAndTheVersionIsNotedAs65) {
    Bytes styles(2 * 240, 0);
    for (int r = 0; r < 2; r++)
        for (int i = 0; i < 240; i++)
            styles[static_cast<std::size_t>(r * 240 + i)] =
                static_cast<std::uint8_t>((i >= 88 && i < 92) || (i >= 72 && i < 76) ? 0 : 1 + (i % 200));
    Layout l(false, 4);
    CurrentStream(l, 7, 3, 0, true, styles);
    std::int16_t error = 0;
    const std::int16_t slot = Open(l.File(64, CurrentHeader(l, 7, 3)), "v64styles.zvd", &error);
    ASSERT_EQ(error, 0);
    DocumentRecord* d = GetDocumentRecord(slot);
    EXPECT_EQ(d->formatRevision, 65);
    ASSERT_EQ(GetHandleSize(d->paragraphStyles), 488);
    for (int r = 0; r < 2; r++) {
        const std::uint8_t* record = DerefHandleAs<std::uint8_t>(d->paragraphStyles) + r * 244;
        // Based-on and next style (72-75) are none, so that the check on
        // opening finds nothing to mend.
        EXPECT_EQ(record[71], 1 + 71);
        EXPECT_EQ(record[76] | record[77] | record[78] | record[79], 0);
        EXPECT_EQ(record[80], 1 + 76);
        EXPECT_EQ(record[243], 1 + (239 % 200));
    }
}

// A document state flag tells a document of a format before 65 whose
// version pair carried no flag; the application preference (bit 8 of the
// word at 174) asks for it as a plain pair would give it.
TEST_F(OlderDocumentTest, AnOlderPlainVersionPairIsNotedInTheDocumentState) {
    ASSERT_TRUE(LoadApplicationPreferences());
    std::uint16_t& flags = GetApplicationPreferences()->flags174;
    const std::uint16_t kept = flags;
    const struct {
        std::uint16_t version;
        bool flagged, preference, noted;
    } cases[] = {{64, false, false, true}, {64, true, false, false}, {64, true, true, true}, {65, false, true, false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        flags = static_cast<std::uint16_t>(c.preference ? kept | 0x0100 : kept & ~0x0100);
        Layout l(false, 4);
        CurrentStream(l, 7, 3, 0);
        Bytes file = l.File(c.version, CurrentHeader(l, 7, 3));
        if (c.flagged) l.Set32(file, 8, 0x80008000u | std::uint32_t{c.version} << 16 | c.version);
        std::int16_t error = 0;
        const std::int16_t slot = Open(file, "pair" + std::to_string(n++) + ".zvd", &error);
        ASSERT_EQ(error, 0);
        EXPECT_EQ((GetDocumentRecord(slot)->documentFlags & 0x0020) != 0, c.noted);
    }
    flags = kept;
}

// A document taken off its file (the other platform's) forgets the folder
// it was opened from when the application keeps a template copy's
// temporary folder too (bit 6 of the word at 216); its own folder stays.
TEST_F(OlderDocumentTest, ADocumentTakenOffItsFileForgetsItsFolderWhenThePreferenceSaysSo) {
    ASSERT_TRUE(LoadApplicationPreferences());
    std::uint16_t& flags = GetApplicationPreferences()->flags216;
    const std::uint16_t kept = flags;
    for (const bool preference : {false, true}) {
        SCOPED_TRACE(preference);
        flags = static_cast<std::uint16_t>(preference ? kept | 0x0040 : kept & ~0x0040);
        Layout motorola(true, 4);
        CurrentStream(motorola, 7, 3, 0, false);
        const std::string path = folder_ + "/folder" + std::to_string(preference) + ".zvd";
        const Bytes file = motorola.File(65, CurrentHeader(motorola, 7, 3));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        ASSERT_EQ(DocumentOpen(path.c_str(), 9, 0, MakeFourCharCode("ZVD\0")), 0);
        DocumentRecord* d = CurrentDocument;
        EXPECT_EQ(d->openedFromDirectory, preference ? 0 : 9);
        EXPECT_EQ(d->documentDirectory, 9);
    }
    flags = kept;
}

TEST_F(OlderDocumentTest, TheSameDocumentInEitherByteOrderReadsTheSame) {
    const std::uint16_t seed = 0x1235, step = 0x0301;
    Layout intel(false, 4), motorola(true, 4);
    CurrentStream(intel, seed, step, 3, true);
    CurrentStream(motorola, seed, step, 3, false);
    // The module items' owner hears of each item of the other byte order,
    // to put its content in this one.
    static std::vector<ItemRecord*> swapped;
    swapped.clear();
    test_callbacks::StartHost();
    test_callbacks::Subscribe(168, [](void* record) -> std::uint32_t {
        struct Record {
            CallbackHeader header;
            ItemRecord* item;
        };
        swapped.push_back(static_cast<const Record*>(record)->item);
        return 0;
    });
    std::int16_t error = 0;
    const std::int16_t a = Open(intel.File(65, CurrentHeader(intel, seed, step)), "ii.zvd", &error);
    ASSERT_EQ(error, 0);
    EXPECT_TRUE(swapped.empty());
    const std::int16_t b = Open(motorola.File(65, CurrentHeader(motorola, seed, step)), "mm.zvd", &error);
    ASSERT_EQ(error, 0);
    test_callbacks::StopHost();
    DocumentRecord* ii = GetDocumentRecord(a);
    DocumentRecord* mm = GetDocumentRecord(b);
    EXPECT_EQ(std::memcmp(&ii->settings, &mm->settings, 488), 0);
    EXPECT_FALSE(ii->documentFlags & 0x0200);
    EXPECT_TRUE(mm->documentFlags & 0x0200);
    EXPECT_EQ(mm->changeFlags, kChangedPrompt);
    SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(mm->spreadList)[1]);
    int modules = 0;
    for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next))
        modules += item->kind == kItemModule && item->shape == kShapeModuleRect;
    EXPECT_EQ(modules, 3);
    ASSERT_EQ(swapped.size(), 3u);
    for (ItemRecord* item : swapped) EXPECT_EQ(item->kind, kItemModule);
}

// An item's tagged data stored by the other platform reads as its twin
// stored here: the list is turned into this byte order before it is judged.
TEST_F(OlderDocumentTest, ItemTaggedDataOfEitherByteOrderReadsTheSame) {
    const std::uint16_t seed = 0x1235, step = 0x0301;
    std::vector<Bytes> lists;
    for (const bool big : {false, true}) {
        Layout layout(big, 4);
        Bytes tags;
        layout.Put32(tags, 4);
        tags.insert(tags.end(), {'Q', 'Z', 'Z', 'Z'});
        layout.Put32(tags, 0);
        tags.insert(tags.end(), {1, 2, 3, 4});
        gItemTags = tags;
        CurrentStream(layout, seed, step, 1, !big);
        gItemTags.clear();
        std::int16_t error = 0;
        const std::int16_t slot = Open(layout.File(65, CurrentHeader(layout, seed, step)), big ? "tmm.zvd" : "tii.zvd", &error);
        ASSERT_EQ(error, 0) << big;
        DocumentRecord* document = GetDocumentRecord(slot);
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(document->spreadList)[1]);
        ItemRecord* item = ItemAt(spread->next);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->taggedData, kNoHandle) << big;
        lists.push_back(HandleBytes(item->taggedData));
    }
    EXPECT_EQ(lists[0], lists[1]);
}

// A path item stored by the other platform reads as its twin stored here:
// the path is turned into this byte order as it is read, judged in it, and
// saved in it.
TEST_F(OlderDocumentTest, APathItemOfEitherByteOrderReadsAndSavesTheSame) {
    const std::uint16_t seed = 0x1235, step = 0x0301;
    Handle path = NewRectPath({Pt(100), Pt(72), Pt(300), Pt(400)});
    ASSERT_NE(path, kNoHandle);
    const Bytes native = HandleBytes(path);
    ASSERT_EQ(SwapPathRecordForWriting(path), 0);
    const Bytes swapped = HandleBytes(path);
    DisposeHandleAndClear(&path);
    ASSERT_NE(native, swapped);
    gItemKind = 0;
    gItemShape = 11;  // a path box
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big);
        Layout layout(big, 4);
        gItemPath = big ? swapped : native;
        CurrentStream(layout, seed, step, 1, !big);
        std::int16_t error = 0;
        const std::int16_t slot = Open(layout.File(65, CurrentHeader(layout, seed, step)), big ? "pmm.zvd" : "pii.zvd", &error);
        ASSERT_EQ(error, 0);
        auto firstItem = [](std::int16_t in) {
            DocumentRecord* document = GetDocumentRecord(in);
            return ItemAt(SpreadAt(DerefHandleAs<ItemRef>(document->spreadList)[1])->next);
        };
        ItemRecord* item = firstItem(slot);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(HandleBytes(item->geometry.path), native);
        const std::string saved = folder_ + (big ? "/pmm-saved.zvd" : "/pii-saved.zvd");
        ASSERT_EQ(WriteDocumentToPath(slot, saved, false, false), 0);
        ASSERT_EQ(DocumentOpen(saved.c_str(), 0, 0, MakeFourCharCode("ZVD\0")), 0);
        ASSERT_NE(firstItem(CurrentDocumentSlot), nullptr);
        EXPECT_EQ(HandleBytes(firstItem(CurrentDocumentSlot)->geometry.path), native);
    }
    // Bounds the file says are kept are worked out from the points again.
    {
        Layout layout(false, 4);
        gItemPath = native;
        PathRecord head;
        std::memcpy(&head, gItemPath.data(), sizeof head);
        head.flags |= kPathBoundsValid;
        head.bounds.top = INT32_MIN;
        std::memcpy(gItemPath.data(), &head, sizeof head);
        CurrentStream(layout, seed, step, 1, true);
        std::int16_t error = 0;
        const std::int16_t slot = Open(layout.File(65, CurrentHeader(layout, seed, step)), "pfar.zvd", &error);
        ASSERT_EQ(error, 0);
        ItemRecord* item = ItemAt(SpreadAt(DerefHandleAs<ItemRef>(GetDocumentRecord(slot)->spreadList)[1])->next);
        ASSERT_NE(item, nullptr);
        FixedRect bounds{};
        GetPathBounds(item->geometry.path, &bounds);
        EXPECT_EQ(bounds, (FixedRect{Pt(100), Pt(72), Pt(300), Pt(400)}));
    }
    // A runaround disk reference stored with an item whose runaround is not
    // kept in the file (a path box's) means nothing once read: it saves.
    {
        Layout layout(false, 4);
        gItemPath = native;
        gEditItemHead = [](Bytes& head) {
            head[68] = 2;  // an item runaround
            Layout(false, 4).Set32(head, 108, 0x1234);
        };
        CurrentStream(layout, seed, step, 1, true);
        gEditItemHead = nullptr;
        std::int16_t error = 0;
        const std::int16_t slot = Open(layout.File(65, CurrentHeader(layout, seed, step)), "pref.zvd", &error);
        ASSERT_EQ(error, 0);
        EXPECT_EQ(WriteDocumentToPath(slot, folder_ + "/pref-saved.zvd", false, false), 0);
    }
    // A stored path whose offsets cannot be walked in that byte order is damage.
    Layout layout(true, 4);
    gItemPath = native;
    gItemPath[3] = 0x40;  // 64 sub-paths, read as big-endian
    CurrentStream(layout, seed, step, 1, false);
    std::int16_t error = 0;
    EXPECT_EQ(Open(layout.File(65, CurrentHeader(layout, seed, step)), "pbad.zvd", &error), -1);
    EXPECT_NE(error, 0);
    gItemKind = 5;
    gItemShape = 12;
    gItemPath.clear();
}

Bytes HandleBytes(Handle h) {
    if (h == kNoHandle || GetHandleSize(h) <= 0) return {};
    const auto* p = DerefHandleAs<const std::uint8_t>(h);
    return Bytes(p, p + GetHandleSize(h));
}

// A document's two font lists as the byte order of the layout stores them:
// one family with a character of the other platform's set in its name.
std::pair<Bytes, Bytes> FontLists(const Layout& l, bool big) {
    auto name = [big](Bytes& to, const std::string& text) {
        if (big) to.push_back(static_cast<std::uint8_t>(text.size()));
        for (char c : text) to.push_back(big && c == '~' ? 0x8A : !big && c == '~' ? 0xE4 : static_cast<std::uint8_t>(c));
        if (!big) to.push_back(0);
    };
    Bytes first;
    l.Put16(first, 1);
    l.Put16(first, 3);
    first.insert(first.end(), {0, 0});  // script code and its pad
    name(first, "Fr~ktur");
    name(first, "Fr~ktur-Regular");
    Bytes second;
    for (int i = 0; i < 3; i++) l.Put32(second, 0);
    l.Put16(second, 3);
    l.Put32(second, 2);
    l.Put32(second, 0);
    second.insert(second.end(), {1, 2, 1, 2});
    name(second, "Fr~ktur-Bold");
    name(second, "");
    name(second, "");
    return {first, second};
}

// The font lists of a document of the other byte order read as their twins
// of this byte order: numbers swapped, names NUL-terminated in this
// platform's characters. A name running past its list refuses the file.
TEST_F(OlderDocumentTest, FontListsOfTheOtherByteOrderReadAsTheirTwins) {
    const std::uint16_t seed = 0x0F0F, step = 0x0102;
    Layout intel(false, 4), motorola(true, 4);
    const auto [ii1, ii2] = FontLists(intel, false);
    const auto [mm1, mm2] = FontLists(motorola, true);
    for (const auto& [mm, ii, second] : {std::tuple{mm1, ii1, false}, std::tuple{mm2, ii2, true}}) {
        Handle h = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(mm.data(), &h, static_cast<std::int32_t>(mm.size())), 0);
        ASSERT_EQ(second ? SwapSecondFontList(h, kFromFileForm) : SwapFirstFontList(65, h, kFromFileForm), 1);
        EXPECT_EQ(HandleBytes(h), ii) << (second ? "second list" : "first list");
        FreeHandle(h);
    }

    CurrentStream(intel, seed, step, 0, true, {}, false, false, ii1, ii2);
    CurrentStream(motorola, seed, step, 0, false, {}, false, false, mm1, mm2);
    std::int16_t error = 0;
    Open(intel.File(65, CurrentHeader(intel, seed, step)), "fonts-ii.zvd", &error);
    ASSERT_EQ(error, 0);
    Open(motorola.File(65, CurrentHeader(motorola, seed, step)), "fonts-mm.zvd", &error);
    EXPECT_EQ(error, 0) << "the other byte order";

    Bytes damaged = mm1;
    damaged[damaged.size() - 16] = 40;  // the PostScript name's length runs past the list
    Handle h = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(damaged.data(), &h, static_cast<std::int32_t>(damaged.size())), 0);
    EXPECT_EQ(SwapFirstFontList(65, h, kFromFileForm), 0);
    EXPECT_EQ(HandleBytes(h), damaged) << "left as it was read";
    FreeHandle(h);
    Layout refused(true, 4);
    CurrentStream(refused, seed, step, 0, false, {}, false, false, damaged, mm2);
    Open(refused.File(65, CurrentHeader(refused, seed, step)), "fonts-bad.zvd", &error);
    EXPECT_NE(error, 0);
}

// Kept on opening, the tables a document carries read the same from either
// byte order: numbers swapped, names made NUL-terminated, characters of the
// other platform's set converted, frame bitmaps as stored.
TEST_F(OlderDocumentTest, OwnTablesKeptFromEitherByteOrderReadTheSame) {
    const std::uint16_t seed = 0x0F0F, step = 0x0102;
    Layout intel(false, 4), motorola(true, 4);
    CurrentStream(intel, seed, step, 0, true, {}, true);
    CurrentStream(motorola, seed, step, 0, false, {}, true);
    Bytes ii = CurrentHeader(intel, seed, step), mm = CurrentHeader(motorola, seed, step);
    intel.Set32(ii, kKerningStampOffset, 0x13572468);  // not the program's: the question is asked
    motorola.Set32(mm, kKerningStampOffset, 0x13572468);
    DocumentOpenFlags = 0x18;  // answered: keep the document's own
    std::int16_t error = 0;
    const std::int16_t a = Open(intel.File(65, ii), "own-ii.zvd", &error);
    ASSERT_EQ(error, 0);
    const std::int16_t b = Open(motorola.File(65, mm), "own-mm.zvd", &error);
    DocumentOpenFlags = 0;
    ASSERT_EQ(error, 0) << "the other byte order";
    ASSERT_TRUE(DocumentUsesOwnTables(a));
    ASSERT_TRUE(DocumentUsesOwnTables(b));
    DocumentRecord* da = GetDocumentRecord(a);
    DocumentRecord* db = GetDocumentRecord(b);
    EXPECT_EQ(HeaderLong(db->settings, kKerningStampOffset), 0x13572468);

    const DocumentKerningTables ka = DocumentTables(*da), kb = DocumentTables(*db);
    EXPECT_EQ(HandleBytes(kb.nameIndex), HandleBytes(ka.nameIndex));
    EXPECT_EQ(LookUpNameIndex(kb.nameIndex, "Times-Roman", false, nullptr), 0);
    EXPECT_EQ(HandleBytes(kb.tracks), HandleBytes(ka.tracks));
    ASSERT_EQ(GetHandleSize(kb.tracks), 24);
    const KernTrackRecord track = *DerefHandleAs<KernTrackRecord>(kb.tracks);
    EXPECT_EQ(track.values[2], -5);
    EXPECT_EQ(+track.kernTable, 1u);
    EXPECT_EQ(+track.carried2, 0x0A0B0C0Du);
    ASSERT_EQ(GetHandleSize(kb.entries), 10);
    const Bytes pairs = HandleBytes(DerefHandleAs<KernTableEntry>(kb.entries)->table);
    EXPECT_EQ(pairs, HandleBytes(DerefHandleAs<KernTableEntry>(ka.entries)->table));
    EXPECT_EQ(pairs, (Bytes{0, 0, 0, 0, 2, 0, 'A', 'V', 0xB0, 0xFF, 0xE4, 'V', 0x14, 0x80}));

    const Handle ea = GetDocumentTable(da, kOwnExceptions), eb = GetDocumentTable(db, kOwnExceptions);
    ASSERT_EQ(GetHandleSize(eb), 1400);
    const DocumentExceptionEntry entry = DerefHandleAs<DocumentExceptionEntry>(eb)[1];
    EXPECT_EQ(+entry.checksum, 0xCAFEBABEu);
    EXPECT_EQ(+entry.flags, 0) << "residence bits cleared";
    const Bytes list = HandleBytes(entry.list);
    EXPECT_EQ(list, HandleBytes(DerefHandleAs<DocumentExceptionEntry>(ea)[1].list));
    ASSERT_EQ(list.size(), 116u + 104 + 11);
    EXPECT_EQ(std::string(list.begin() + 220, list.begin() + 227), "pr\xE4nter");
    std::uint32_t bits = 0;
    std::memcpy(&bits, &list[227], 4);
    EXPECT_EQ(bits, 0x80000020u);

    EXPECT_EQ(HandleBytes(GetDocumentTable(db, kOwnFrameStyles)), HandleBytes(GetDocumentTable(da, kOwnFrameStyles)));
    const Handle fa = GetDocumentTable(da, kOwnFrameBitmaps), fb = GetDocumentTable(db, kOwnFrameBitmaps);
    ASSERT_EQ(GetHandleSize(fb), 10);
    EXPECT_EQ(+DerefHandleAs<FrameTableEntry>(fb)->frameId, 0x0205);
    EXPECT_EQ(HandleBytes(DerefHandleAs<FrameTableEntry>(fb)->handle), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(+DerefHandleAs<FrameTableEntry>(fa)->frameId, 0x0205);
}

// Kerning tables of the other byte order that cannot be converted (a name
// running past its block, pairs past theirs) give way to the preferences'
// as damaged ones of this byte order do: the document opens, takes the
// preferences' kerning and its stamp, and keeps its exceptions and frames.
TEST_F(OlderDocumentTest, DamagedOwnKerningOfTheOtherByteOrderGivesWay) {
    std::uint32_t application[3];
    GetApplicationStamps(application);
    for (int damage = 0; damage < 2; damage++) {
        SCOPED_TRACE(damage == 0 ? "a name past its block" : "pairs past their block");
        Layout motorola(true, 4);
        CurrentStream(motorola, 7, 3, 0, false, {}, true, damage == 0);
        if (damage == 1) {
            // The pair count of the one style entry says three pairs where two stand.
            Bytes& s = motorola.stream;
            const Bytes two = {0, 2, 'A', 'V'};
            const auto at = std::search(s.begin(), s.end(), two.begin(), two.end());
            ASSERT_NE(at, s.end());
            at[1] = 3;
        }
        Bytes mm = CurrentHeader(motorola, 7, 3);
        motorola.Set32(mm, kKerningStampOffset, 0x13572468);
        DocumentOpenFlags = 0x18;
        std::int16_t error = 0;
        const std::int16_t slot = Open(motorola.File(65, mm), "damaged" + std::to_string(damage) + ".zvd", &error);
        DocumentOpenFlags = 0;
        ASSERT_EQ(error, 0);
        DocumentRecord* d = GetDocumentRecord(slot);
        EXPECT_TRUE(DocumentUsesOwnTables(slot));
        EXPECT_EQ(static_cast<std::uint32_t>(HeaderLong(d->settings, kKerningStampOffset)), application[1]);
        const Handle exceptions = GetDocumentTable(d, kOwnExceptions);
        ASSERT_EQ(GetHandleSize(exceptions), 1400);
        EXPECT_EQ(+DerefHandleAs<DocumentExceptionEntry>(exceptions)[1].checksum, 0xCAFEBABEu);
    }
}

// A kerning settings block too short for its numbers, with no tracking
// records or kerning tables beside it, is refused in either byte order: the
// document opens with the preferences' kerning.
TEST_F(OlderDocumentTest, AShortKerningSettingsBlockGivesWayInEitherByteOrder) {
    std::uint32_t application[3];
    GetApplicationStamps(application);
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "the other byte order" : "this byte order");
        Layout l(big, 4);
        CurrentStream(l, 7, 3, 0, !big, {}, false, false, {}, {}, Bytes(10, 0x41));
        Bytes header = CurrentHeader(l, 7, 3);
        l.Set32(header, kKerningStampOffset, 0x13572468);
        DocumentOpenFlags = 0x18;
        std::int16_t error = 0;
        const std::int16_t slot = Open(l.File(65, header), big ? "short-mm.zvd" : "short-ii.zvd", &error);
        DocumentOpenFlags = 0;
        ASSERT_EQ(error, 0);
        EXPECT_EQ(static_cast<std::uint32_t>(HeaderLong(GetDocumentRecord(slot)->settings, kKerningStampOffset)),
                  application[1]);
    }
}

// An older exception table of the other byte order, its count and block
// offsets made native, has its words translated; widened, it equals its
// twin of this byte order. Groups that leave the table change nothing.
TEST_F(OlderDocumentTest, OlderExceptionWordsOfTheOtherByteOrderAreTranslated) {
    auto table = [](bool big) {
        Bytes t(60, 0);
        t[0] = 1;
        t[4 + 2 * 2] = 60;  // seven letters
        Bytes block(52, 0);
        block[2 * 15 + 1] = 52;  // the group of p
        t.insert(t.end(), block.begin(), block.end());
        t.insert(t.end(), {'p', 'r', static_cast<std::uint8_t>(big ? 0x8A : 0xE4), 'n', 't', 'e', 'r'});
        if (big) t.insert(t.end(), {0x80, 0, 0, 0x20});
        else t.insert(t.end(), {0x20, 0, 0, 0x80});
        return t;
    };
    Handle mm = kNoHandle, ii = kNoHandle;
    const Bytes big = table(true), little = table(false);
    ASSERT_EQ(CopyBytesToNewHandle(big.data(), &mm, static_cast<std::int32_t>(big.size())), 0);
    ASSERT_EQ(CopyBytesToNewHandle(little.data(), &ii, static_cast<std::int32_t>(little.size())), 0);
    ASSERT_EQ(TranslateExceptionText(mm), 0);
    ASSERT_EQ(WidenExceptionOffsets(&mm), 0);
    ASSERT_EQ(WidenExceptionOffsets(&ii), 0);
    EXPECT_EQ(HandleBytes(mm), HandleBytes(ii));
    FreeHandle(mm);
    FreeHandle(ii);

    struct Case {
        const char* what;
        void (*damage)(Bytes&);
    } cases[] = {
        {"a group past the end", [](Bytes& t) { t[60 + 2 * 15 + 1] = 200; }},
        {"a group inside the letter offsets", [](Bytes& t) { t[60 + 2 * 15 + 1] = 10; }},
        {"a last entry never marked", [](Bytes& t) { t[t.size() - 4] = 0; }},
    };
    for (const Case& c : cases) {
        Bytes damaged = table(true);
        c.damage(damaged);
        Handle h = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(damaged.data(), &h, static_cast<std::int32_t>(damaged.size())), 0);
        EXPECT_EQ(TranslateExceptionText(h), -1) << c.what;
        EXPECT_EQ(HandleBytes(h), damaged) << c.what;
        FreeHandle(h);
    }
}

}  // namespace

namespace {

// A file of this byte order older than version 63 carries no frame data of
// its own: its frame stamp becomes the program's before the stamps are
// compared, so it asks nothing about frames.
TEST_F(OlderDocumentTest, AnOlderFilesFrameStampIsTheProgramsAndAsksNothing) {
    std::uint32_t application[3];
    GetApplicationStamps(application);
    Layout l(false, 2);
    Bytes header(272, 0);
    l.Set16(header, 44, 1);                  // document spreads
    l.Set32(header, 46, Pt(792) + Pt(72));   // spread height
    l.Set32(header, 50, Pt(612) + Pt(72));   // spread width
    header[97] = 1;                          // master spreads
    l.Set32(header, 72, Pt(12));             // gutter
    l.Set16(header, 146, 10);                // creator version
    l.Set32(header, 148, application[0]);    // exception stamp
    l.Set32(header, 152, application[1]);    // kerning stamp
    l.Set32(header, 248, application[2] + 1);  // frame stamp
    l.Set16(header, 166, 1);                 // master pages
    l.Set32(header, 168, Pt(612));           // page width
    l.Set32(header, 172, Pt(792));           // page height
    l.Block({0, 0, 0, 60});  // saved by
    l.Block();               // print record, replaced on this platform
    l.Block({'L', 'a', 's', 'e', 'r', 0});  // printer description name
    l.Block();               // auxiliary dictionary
    l.Block();               // font list
    l.Block();               // colour table
    l.Block();               // its trapping
    l.Block();               // style sheets
    l.Block();               // H&Js
    l.Block();               // tool defaults
    l.Block();               // character formats
    l.Block();               // paragraph formats
    l.Block();               // tagged data
    OldSpread(l, 60, Pt(612), 0, true);
    OldSpread(l, 60, Pt(612), 0, true);
    SetPreferencesQuestion(CheckNonmatchingPrefs);
    program_documents::AskedAlerts alerts;
    std::int16_t error = 0;
    const std::int16_t slot = Open(l.File(60, header), "frames.zvd", &error);
    SetPreferencesQuestion(nullptr);
    ASSERT_EQ(error, 0);
    EXPECT_TRUE(alerts.ids.empty());
    EXPECT_EQ(static_cast<std::uint32_t>(HeaderLong(GetDocumentRecord(slot)->settings, 208)), application[2]);
}

}  // namespace

namespace {

// Two records of each table in the layout's byte order; the second
// paragraph style sheet has a tab list of two stops.
TableBlocks StyleTables(const Layout& l, bool big) {
    const std::vector<fields::RecordMap> maps = fields::CurrentRecords();
    const auto map = [&](std::int16_t id) {
        return *std::find_if(maps.begin(), maps.end(), [id](const fields::RecordMap& m) { return m.templateId == id; });
    };
    TableBlocks t;
    const auto two = [&](std::int16_t id, Bytes& into, const char* first, const char* second) {
        for (int r = 0; r < 2; r++) {
            Bytes record = fields::Record(l, big, map(id), r, r == 0 ? first : second);
            if (id == 47 || id == 61) {
                if (id == 47) l.Set32(record, 92, static_cast<std::uint32_t>(r));  // tab lists: none, then one
                l.Set16(record, 72, 0);  // based on none
                l.Set16(record, 74, 0);  // next style none
                // The second sheet's keyboard equivalent (command F1, command
                // keypad 1) as each platform keeps it.
                const std::uint16_t key = r == 0 ? 0 : big ? (id == 47 ? 0x7A10 : 0x5331) : (id == 47 ? 0x70 : 0x61);
                const std::uint16_t modifiers = r == 0 ? 0 : big ? 0x100 : (id == 47 ? 0x3B00 : 0x4F00) | 0x100 | 8;
                l.Set16(record, 64, key);
                l.Set16(record, 66, modifiers);
            }
            if (id == 54) {
                record[170] = r == 0 ? 0 : 1;  // a dash, then a stripe
                l.Set16(record, 172, r == 0 ? 4 : 3);  // counts the reader holds to each kind's limit
            }
            into.insert(into.end(), record.begin(), record.end());
        }
    };
    two(47, t.paragraphs, "Normal", "Caf\xE4 Head");
    two(61, t.characters, "Normal", "Caf\xE4 Emphasis");
    two(48, t.hjs, "Standard", "Caf\xE4 Tight");
    two(54, t.dashes, "Dotted", "Caf\xE4 Rail");
    two(55, t.lists, "Contents", "Caf\xE4 Figures");
    Bytes stops;
    for (int r = 0; r < 2; r++) {
        const Bytes stop = fields::Record(l, big, map(62), r, "");
        stops.insert(stops.end(), stop.begin(), stop.end());
    }
    t.tabs.push_back(stops);
    return t;
}

}  // namespace

// The print settings and the second print record stored by the other
// platform read as their twins stored by this one: every number swapped, the
// description's name and file name NUL-terminated in this platform's
// characters.
TEST_F(OlderDocumentTest, PrintRecordsFromEitherByteOrderReadTheSame) {
    const std::vector<fields::RecordMap> maps = fields::CurrentRecords();
    const auto map = [&](std::int16_t id) {
        return *std::find_if(maps.begin(), maps.end(), [id](const fields::RecordMap& m) { return m.templateId == id; });
    };
    Layout intel(false, 4), motorola(true, 4);
    TableBlocks ti, tm;
    ti.printSetup = fields::Record(intel, false, map(72), 1, "Caf\xE4 Setter");
    tm.printSetup = fields::Record(motorola, true, map(72), 1, "Caf\xE4 Setter");
    // Lengths and the scale within what reading lets through unchanged.
    const std::pair<std::size_t, std::uint32_t> lengths[] = {{24, Pt(9)},  {28, Pt(18)}, {32, Pt(612)}, {36, Pt(792)},
                                                             {40, Pt(3)},  {44, Pt(4)},  {48, 0x10000}};
    for (const auto& [at, value] : lengths) {
        intel.Set32(ti.printSetup, at, value);
        motorola.Set32(tm.printSetup, at, value);
    }
    ti.secondPrint = fields::Record(intel, false, map(73), 1, "");
    tm.secondPrint = fields::Record(motorola, true, map(73), 1, "");
    CurrentStream(intel, 7, 3, 0, true, {}, false, false, {}, {}, {}, &ti);
    CurrentStream(motorola, 7, 3, 0, false, {}, false, false, {}, {}, {}, &tm);
    std::int16_t error = 0;
    const std::int16_t a = Open(intel.File(65, CurrentHeader(intel, 7, 3)), "ii.zvd", &error);
    ASSERT_EQ(error, 0);
    const std::int16_t b = Open(motorola.File(65, CurrentHeader(motorola, 7, 3)), "mm.zvd", &error);
    ASSERT_EQ(error, 0);
    const DocumentRecord* ii = GetDocumentRecord(a);
    const DocumentRecord* mm = GetDocumentRecord(b);
    EXPECT_EQ(HandleBytes(mm->printSettings), ti.printSetup);
    EXPECT_EQ(HandleBytes(mm->printSettings), HandleBytes(ii->printSettings));
    EXPECT_EQ(HandleBytes(mm->outputRecord), ti.secondPrint);
    EXPECT_EQ(HandleBytes(mm->outputRecord), HandleBytes(ii->outputRecord));
}

// Style sheets with their tab lists, H&Js, dashes and lists stored by the
// other platform read as their twins stored by this one: numbers swapped,
// names made NUL-terminated in this platform's characters, keyboard
// equivalents made this platform's keys.
TEST_F(OlderDocumentTest, StyleTablesFromEitherByteOrderReadTheSame) {
    Layout intel(false, 4), motorola(true, 4);
    const TableBlocks ti = StyleTables(intel, false), tm = StyleTables(motorola, true);
    CurrentStream(intel, 7, 3, 0, true, {}, false, false, {}, {}, {}, &ti);
    CurrentStream(motorola, 7, 3, 0, false, {}, false, false, {}, {}, {}, &tm);
    std::int16_t error = 0;
    const std::int16_t a = Open(intel.File(65, CurrentHeader(intel, 7, 3)), "tables-ii.zvd", &error);
    ASSERT_EQ(error, 0);
    const std::int16_t b = Open(motorola.File(65, CurrentHeader(motorola, 7, 3)), "tables-mm.zvd", &error);
    ASSERT_EQ(error, 0) << "the other byte order";
    DocumentRecord* da = GetDocumentRecord(a);
    DocumentRecord* db = GetDocumentRecord(b);

    // The tab list handles differ; what they hold does not.
    Bytes pa = HandleBytes(GetDocumentTable(da, kTableParaStyles)), pb = HandleBytes(GetDocumentTable(db, kTableParaStyles));
    ASSERT_EQ(pb.size(), 2u * 244);
    Handle tabs[2];
    for (Bytes* p : {&pa, &pb}) {
        std::memcpy(&tabs[p == &pb], &(*p)[244 + 92], 4);
        std::memset(&(*p)[244 + 92], 0, 4);
        EXPECT_EQ(intel.Get32(*p, 92), 0u) << "the first sheet has no tabs";
    }
    EXPECT_EQ(pb, pa);
    ASSERT_NE(tabs[1], kNoHandle);
    EXPECT_EQ(HandleBytes(tabs[1]), HandleBytes(tabs[0]));
    EXPECT_EQ(HandleBytes(tabs[1]), ti.tabs[0]);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&pb[244])), "Caf\xE4 Head");

    const Bytes ca = HandleBytes(GetDocumentTable(da, kTableCharStyles)), cb = HandleBytes(GetDocumentTable(db, kTableCharStyles));
    ASSERT_EQ(cb.size(), 2u * 140);
    EXPECT_EQ(cb, ca);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&cb[140])), "Caf\xE4 Emphasis");
    EXPECT_EQ(cb[140 + 71] & 0x20, 0x20) << "marked a character style";

    for (const auto& [table, size, name, stored] :
         {std::tuple{kTableHJs, 112, "Caf\xE4 Tight", &ti.hjs}, std::tuple{kTableDashes, 252, "Caf\xE4 Rail", &ti.dashes},
          std::tuple{kTableLists, 324, "Caf\xE4 Figures", &ti.lists}}) {
        const Bytes ta = HandleBytes(GetDocumentTable(da, table)), tb = HandleBytes(GetDocumentTable(db, table));
        SCOPED_TRACE(name);
        ASSERT_EQ(tb.size(), 2u * static_cast<std::size_t>(size));
        EXPECT_EQ(tb, ta);
        // The second record comes through as this platform stored it.
        EXPECT_TRUE(std::equal(tb.begin() + size, tb.end(), stored->begin() + size));
    }
}

// A table whose size is not a whole number of its records is refused with
// the reader's error, and the file is left as it was.
TEST_F(OlderDocumentTest, StyleTablesOfAWrongSizeAreRefused) {
    for (int damaged = 0; damaged < 5; damaged++) {
        Layout motorola(true, 4);
        TableBlocks t = StyleTables(motorola, true);
        Bytes* tables[] = {&t.paragraphs, &t.characters, &t.hjs, &t.dashes, &t.lists};
        const char* what[] = {"paragraph styles", "character styles", "H&Js", "dashes", "lists"};
        SCOPED_TRACE(what[damaged]);
        tables[damaged]->pop_back();
        CurrentStream(motorola, 7, 3, 0, false, {}, false, false, {}, {}, {}, &t);
        const Bytes file = motorola.File(65, CurrentHeader(motorola, 7, 3));
        const std::string name = "short" + std::to_string(damaged) + ".zvd";
        std::int16_t error = 0;
        EXPECT_EQ(Open(file, name, &error), -1);
        EXPECT_EQ(error, kErrorBadFileFormat);
        std::ifstream in(folder_ + "/" + name, std::ios::binary);
        const Bytes after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(after, file);
    }
}

namespace {

// The style sheets and format pools of a file before version 64 as the
// layout's byte order stores them: two style sheet records of the published
// layout (the second with a keyboard equivalent of the other platform and
// the given sequence word), two character and two paragraph formats.
struct OlderTables {
    Bytes styles, characters, paragraphs, colours, tools, fonts, faces;
    Bytes trapping;          // the colours' trapping block; none: stray bytes no colour links to
    std::uint8_t shade = 0;  // the first record's shade byte as stored
};

OlderTables OlderStyleTables(const Layout& l, bool big, std::uint16_t sequence) {
    const std::vector<fields::RecordMap> maps = fields::OlderRecords();
    const auto map = [&](std::int16_t id) {
        return *std::find_if(maps.begin(), maps.end(), [id](const fields::RecordMap& m) { return m.templateId == id; });
    };
    OlderTables t;
    for (int r = 0; r < 2; r++) {
        Bytes record = fields::Record(l, big, map(7), r, r == 0 ? "Normal" : "Caf\xE4 Head");
        l.Set16(record, 0, static_cast<std::uint16_t>(0x0100 + r + 1));  // the sheet's number
        l.Set16(record, 288, r == 1 ? 0x7A10 : 0);                        // F1 ...
        l.Set16(record, 290, r == 1 ? 0x0100 : 0);                        // ... with command
        l.Set16(record, 292, 0);                                          // based on none
        l.Set16(record, 298, sequence == 0 ? static_cast<std::uint16_t>(r + 1) : sequence);
        if (r == 0) t.shade = record[15];
        t.styles.insert(t.styles.end(), record.begin(), record.end());
        const Bytes character = fields::Record(l, big, map(10), r, "");
        t.characters.insert(t.characters.end(), character.begin(), character.end());
        const Bytes paragraph = fields::Record(l, big, map(11), r, "");
        t.paragraphs.insert(t.paragraphs.end(), paragraph.begin(), paragraph.end());
    }
    return t;
}

// A file of a version before 64 with those tables and two empty spreads.
Bytes OlderTablesFile(const Layout& l0, bool big, std::uint16_t version, const OlderTables& t) {
    Layout l = l0;
    std::uint32_t stamps[3];
    GetApplicationStamps(stamps);
    const bool longHeader = big ? version >= 58 : version >= 62;
    Bytes header(longHeader ? 312 : 272, 0);
    l.Set16(header, 44, 1);                  // document spreads
    l.Set32(header, 46, Pt(792) + Pt(72));   // spread height
    l.Set32(header, 50, Pt(612) + Pt(72));   // spread width
    header[97] = 1;                          // master spreads
    l.Set32(header, 72, Pt(12));             // gutter
    l.Set16(header, 146, 10);                // creator version
    l.Set32(header, 148, stamps[0]);
    l.Set32(header, 152, stamps[1]);
    l.Set16(header, 166, 1);                 // master pages
    l.Set32(header, 168, Pt(612));           // page width
    l.Set32(header, 172, Pt(792));           // page height
    if (longHeader) {
        // The longer header's own fields, each with a value of its own.
        const std::vector<fields::RecordMap> maps = fields::OlderRecords();
        const auto& tail = *std::find_if(maps.begin(), maps.end(), [](const fields::RecordMap& m) { return m.templateId == 4; });
        const Bytes fieldsOnly = fields::Record(l, big, tail, 0, "");
        std::copy(fieldsOnly.begin() + 264, fieldsOnly.end(), header.begin() + 264);
    }
    l.Block({0, 0, 0, static_cast<std::uint8_t>(version)});  // saved by
    l.Block();                                                // print record
    if (big) l.Block({5, 'L', 'a', 's', 'e', 'r'});
    else l.Block({'L', 'a', 's', 'e', 'r', 0});
    l.Block();  // auxiliary dictionary
    l.Block(t.fonts);
    if (version >= 63) l.Block(t.faces);
    l.Block(t.colours);
    // The colours' trapping: the sections after it must be read from
    // where it ends.
    l.Block(t.trapping.empty() ? Bytes(38, 0xA5) : t.trapping);
    l.Block(t.styles);
    l.Block();  // H&Js
    l.Block(t.tools);
    l.Block(t.characters);
    l.Block(t.paragraphs);
    l.Block();  // tagged data
    OldSpread(l, version, Pt(612), 0, !big);
    OldSpread(l, version, Pt(612), 0, !big);
    for (int b = 0; b < 6; b++) l.Block();  // no tables of its own
    return l.File(version, header);
}

// Style sheets and format pools of versions before 64 read the same from a
// file of the other byte order as from its twin of this one: numbers
// swapped, names NUL-terminated in this platform's characters, keyboard
// equivalents made this platform's keys (in either byte order), and the
// stale fields of the older versions mended alike.
TEST_F(OlderDocumentTest, OlderStyleTablesFromEitherByteOrderReadTheSame) {
    const struct {
        std::uint16_t mm, ii;
        std::uint16_t sequence;  // as stored; 0 for the record's own number
        bool older;              // the shade moves and the value at 32 goes
    } pairs[] = {{56, 59, 0x7777, true}, {60, 62, 0, false}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.mm);
        Layout intel(false, 2), motorola(true, 2);
        const OlderTables ti = OlderStyleTables(intel, false, pair.sequence);
        const OlderTables tm = OlderStyleTables(motorola, true, pair.sequence);
        std::int16_t error = 0;
        const std::int16_t a = Open(OlderTablesFile(intel, false, pair.ii, ti), "older-ii" + std::to_string(pair.ii) + ".zvd", &error);
        ASSERT_EQ(error, 0);
        const std::int16_t b = Open(OlderTablesFile(motorola, true, pair.mm, tm), "older-mm" + std::to_string(pair.mm) + ".zvd", &error);
        ASSERT_EQ(error, 0) << "the other byte order";
        DocumentRecord* da = GetDocumentRecord(a);
        DocumentRecord* db = GetDocumentRecord(b);
        EXPECT_EQ(std::memcmp(&da->settings, &db->settings, 488), 0);

        Bytes pa = HandleBytes(GetDocumentTable(da, kTableParaStyles)), pb = HandleBytes(GetDocumentTable(db, kTableParaStyles));
        ASSERT_EQ(pb.size(), 2u * 244);
        ASSERT_EQ(pa.size(), pb.size());
        for (int r = 0; r < 2; r++) {
            Handle ta, tb;
            std::memcpy(&ta, &pa[r * 244 + 92], 4);
            std::memcpy(&tb, &pb[r * 244 + 92], 4);
            EXPECT_EQ(HandleBytes(ta), HandleBytes(tb)) << "the tab list of sheet " << r;
            std::memset(&pa[r * 244 + 92], 0, 4);
            std::memset(&pb[r * 244 + 92], 0, 4);
        }
        EXPECT_EQ(pb, pa);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&pb[244])), "Caf\xE4 Head");
        EXPECT_EQ(intel.Get16(pb, 244 + 64), 0x70) << "F1";
        EXPECT_EQ(intel.Get16(pb, 244 + 66), 0x3B00 | 0x100 | 8) << "with Ctrl";
        EXPECT_EQ(intel.Get16(pb, 244 + 74), 2) << "the sequence word";

        const Bytes ca = HandleBytes(GetDocumentTable(da, kTableCharStyles)), cb = HandleBytes(GetDocumentTable(db, kTableCharStyles));
        ASSERT_EQ(cb.size(), 140u);
        EXPECT_EQ(cb, ca);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(cb.data())), "Normal");
        const std::uint16_t shadeWord = intel.Get16(cb, 84 + 14);
        const std::uint8_t stored = ti.shade;
        EXPECT_EQ(shadeWord, pair.older ? (stored & 7) << 2 : (stored & 3) | (stored >> 5) << 2) << "the shade bits";
        EXPECT_EQ(intel.Get32(cb, 84 + 32) == 0, pair.older) << "the value at 32 of the older record";

        for (const auto& [table, size] : {std::pair{kTableCharFormats, 64u}, std::pair{kTableParaFormats, 100u}}) {
            const Bytes fa = HandleBytes(GetDocumentTable(da, table)), fb = HandleBytes(GetDocumentTable(db, table));
            ASSERT_EQ(fb.size(), 2u * size);
            EXPECT_EQ(fb, fa) << size;
        }
        // The first character format's bytes 14 and 15 as stored: byte 14
        // is kept, and the older files keep only the low three bits of 15,
        // moved to the top of the byte.
        const Bytes formats = HandleBytes(GetDocumentTable(da, kTableCharFormats));
        EXPECT_EQ(formats[8 + 12], ti.characters[14]);
        EXPECT_EQ(formats[8 + 13], pair.older ? (ti.characters[15] & 7) << 5 : ti.characters[15]) << "the older byte 15";
    }
}

// An old colour table (version 4) of two colours as the layout stores it;
// the second colour's name holds a character of the other platform's set.
Bytes OldColourTable(const Layout& l, bool big) {
    Bytes t(34, 0);
    t[0] = 4;
    t[1] = 2;
    l.Set32(t, 2, 1u << 9 | 1u << 10);  // ids 9 and 10
    const std::string names[2] = {"Sky", "Caf\xE4 Red"};
    for (std::uint8_t r = 0; r < 2; r++) {
        Bytes c(50, 0);
        c[0] = static_cast<std::uint8_t>(9 + r);
        for (int w = 0; w < 3; w++) l.Set16(c, 2 + 2 * w, static_cast<std::uint16_t>(0x1234 * (w + 1) + 0x0F0F * r));
        c[35] = 1;  // RGB
        l.Set16(c, 48, 0xFFFF);
        if (big) c.push_back(static_cast<std::uint8_t>(names[r].size()));
        for (const char ch : names[r]) c.push_back(big && ch == '\xE4' ? 0x8A : static_cast<std::uint8_t>(ch));
        if (!big) c.push_back(0);
        if (c.size() % 2) c.push_back(0);
        t.insert(t.end(), c.begin(), c.end());
    }
    return t;
}

// An old colour table becomes the document's colours, read the same from a
// file of the other byte order (its numbers swapped by the template of its
// version, its names NUL-terminated in this platform's characters) as from
// its twin of this one. A colour running past the table refuses the file.
TEST_F(OlderDocumentTest, OldColourTablesFromEitherByteOrderReadTheSame) {
    InitColorModelRegistry();  // as at start-up: colours are made through their models
    const std::uint16_t pairs[][2] = {{60, 62}, {62, 62}};
    for (const auto& [mm, ii] : pairs) {
        SCOPED_TRACE(mm);
        Layout intel(false, 2), motorola(true, 2);
        OlderTables ti, tm;
        ti.colours = OldColourTable(intel, false);
        tm.colours = OldColourTable(motorola, true);
        std::int16_t error = 0;
        const std::int16_t a = Open(OlderTablesFile(intel, false, ii, ti), "colours-ii" + std::to_string(mm) + ".zvd", &error);
        ASSERT_EQ(error, 0);
        const std::int16_t b = Open(OlderTablesFile(motorola, true, mm, tm), "colours-mm" + std::to_string(mm) + ".zvd", &error);
        ASSERT_EQ(error, 0) << "the other byte order";
        const Handle la = GetDocumentRecord(a)->colorList, lb = GetDocumentRecord(b)->colorList;
        for (const ColorId id : {ColorId{9}, ColorId{10}}) {
            ColorInfoRecord ia{}, ib{};
            ASSERT_TRUE(FillColorInfo(la, id, &ia)) << id;
            ASSERT_TRUE(FillColorInfo(lb, id, &ib)) << id;
            EXPECT_EQ(std::memcmp(&ia, &ib, sizeof ia), 0) << id;
            EXPECT_EQ(+ib.rgb[1], 0x1234 * 2 + 0x0F0F * (id - 9)) << id;
        }
        ColorInfoRecord red{};
        ASSERT_TRUE(FillColorInfo(lb, 10, &red));
        EXPECT_STREQ(red.name, "Caf\xE4 Red");
        EXPECT_EQ(HandleBytes(lb), HandleBytes(la));
    }

    Layout motorola(true, 2);
    OlderTables damaged;
    damaged.colours = OldColourTable(motorola, true);
    damaged.colours[34 + 50] = 200;  // the first name runs past the table
    const Bytes file = OlderTablesFile(motorola, true, 60, damaged);
    std::int16_t error = 0;
    EXPECT_EQ(Open(file, "colours-damaged.zvd", &error), -1);
    EXPECT_EQ(error, kErrorBadFileFormat);
}

// An older document's trap settings travel in the trapping block after its
// old colour table: each colour links to the first of its 10-byte trap
// entries, and each entry to the next. They open as the colour list's trap
// records, read the same from either byte order.
TEST_F(OlderDocumentTest, AnOldColourTablesTrappingBecomesTheListsTrapRecords) {
    InitColorModelRegistry();
    struct Twin {
        std::uint16_t version;
        bool big;
    };
    for (const auto& [version, big] : {Twin{60, true}, Twin{62, false}}) {
        SCOPED_TRACE(big ? "other byte order" : "this byte order");
        Layout l(big, 2);
        OlderTables t;
        t.colours = OldColourTable(l, big);
        // Sky (9) links to entries 0 and 1, Café Red (10) to entry 2; the
        // last entry is no colour's.
        l.Set16(t.colours, 34 + 48, 0);
        const std::size_t second = 34 + 50 + ((3 + 2) & ~1);
        ASSERT_EQ(t.colours[second], 10);
        l.Set16(t.colours, second + 48, 2);
        struct Entry {
            std::uint16_t flags;
            std::int32_t value;
            std::uint8_t background;
            std::int16_t next;
        };
        for (const Entry e : {Entry{0, Pt(0.5), 10, 1}, Entry{2, Pt(3), 255, -1}, Entry{0, -0x10000, 9, -1},
                              Entry{0, Pt(2), 10, -1}}) {
            Bytes entry(10, 0);
            l.Set16(entry, 0, e.flags);
            l.Set32(entry, 2, static_cast<std::uint32_t>(e.value));
            entry[6] = e.background;
            entry[7] = 0x5A;
            l.Set16(entry, 8, static_cast<std::uint16_t>(e.next));
            t.trapping.insert(t.trapping.end(), entry.begin(), entry.end());
        }
        std::int16_t error = 0;
        const std::int16_t slot =
            Open(OlderTablesFile(l, big, version, t), "trapping" + std::to_string(version) + ".zvd", &error);
        ASSERT_EQ(error, 0);
        const Handle list = GetDocumentRecord(slot)->colorList;
        struct Expected {
            ColorId object, background;
            std::int32_t value;
        };
        for (const Expected e : {Expected{9, 10, Pt(0.5)}, Expected{9, kTrapIndeterminate, 0x6FFFFFFF},
                                 Expected{10, 9, -0x10000}}) {
            const std::uint16_t record = FindTrapRecord(list, e.object, e.background);
            ASSERT_NE(record, 0) << e.object << " on " << e.background;
            TrapSpecData data{};
            ASSERT_EQ(GetTaggedRecordData(list, record, sizeof data, &data), 14);
            EXPECT_EQ(+data.value, e.value) << e.object << " on " << e.background;
            EXPECT_EQ(+data.flags, 1u);
            EXPECT_EQ(+data.third, kTrapIndeterminate);
        }
        EXPECT_EQ(FindTrapRecord(list, 10, 10), 0) << "an entry no colour links to";
    }
}

// A document's tool defaults as the layout stores them: the directory (a
// count, then each tool's number and kind) and one block per tool holding
// its default, made from the native bytes given. The other byte order's
// blocks are the native ones taken to its form by the record templates.
std::vector<Bytes> ToolDefaultBlocks(const Layout& l, bool big, const std::vector<std::pair<std::uint16_t, std::int16_t>>& tools,
                                     const std::vector<Bytes>& defaults) {
    std::vector<Bytes> blocks(1);
    l.Put32(blocks[0], static_cast<std::uint32_t>(tools.size()));
    for (const auto& [tool, kind] : tools) {
        l.Put16(blocks[0], tool);
        l.Put16(blocks[0], static_cast<std::uint16_t>(kind));
        l.Put32(blocks[0], 0x12345678);  // a handle of the other program: meaningless here
    }
    for (std::size_t t = 0; t < tools.size(); t++) {
        Bytes block = defaults[t];
        const std::int16_t kind = tools[t].second;
        if (big && kind == -1) {
            SwapRecordByTemplate(block.data(), kSwapAll32, 12, kToFileForm);
        } else if (big && kind != 2) {
            // A picture box's part by the layout its head is marked with.
            const std::uint16_t layout = static_cast<std::uint16_t>(block[144] | block[145] << 8);
            SwapRecordByTemplate(block.data(), 63, 148, kToFileForm);
            const std::int16_t part = kind == 3 ? 64 : kind == 4 ? (layout >= 2 ? 68 : 65) : 66;
            if (kind != 0) SwapRecordByTemplate(block.data() + 148, part, static_cast<std::int32_t>(block.size() - 148), kToFileForm);
        }
        blocks.push_back(block);
    }
    return blocks;
}

// The tool defaults a document of the other byte order carries read as their
// twin of this byte order: the directory's numbers swapped and each default
// converted by its kind (the Zoom tool's values, an item's head and its
// kind's own part). At version 64 an item default's frame style word gives
// its high bits to the arrowheads.
TEST_F(OlderDocumentTest, ToolDefaultsFromEitherByteOrderReadTheSame) {
    const std::vector<std::pair<std::uint16_t, std::int16_t>> tools = {
        {3, -1}, {12, 0}, {4, 3}, {7, 4}, {40, 5}, {9, 2}};
    const std::int32_t sizes[] = {12, 148, 148 + 68, 148 + 124, 148 + 8, 148 + 12};
    std::vector<Bytes> defaults;
    for (std::size_t t = 0; t < tools.size(); t++) {
        Bytes d(static_cast<std::size_t>(sizes[t]));
        for (std::size_t i = 0; i < d.size(); i++) d[i] = static_cast<std::uint8_t>(i * 7 + t * 31 + 1);
        defaults.push_back(d);
    }
    for (const std::uint16_t version : {65, 64}) {
        SCOPED_TRACE(version);
        Layout intel(false, 4), motorola(true, 4);
        TableBlocks ti, tm;
        ti.toolDefaults = ToolDefaultBlocks(intel, false, tools, defaults);
        tm.toolDefaults = ToolDefaultBlocks(motorola, true, tools, defaults);
        CurrentStream(intel, 7, 3, 0, true, {}, false, false, {}, {}, {}, &ti);
        CurrentStream(motorola, 7, 3, 0, false, {}, false, false, {}, {}, {}, &tm);
        std::int16_t error = 0;
        const std::string suffix = std::to_string(version) + ".zvd";
        const std::int16_t a = Open(intel.File(version, CurrentHeader(intel, 7, 3)), "tools-ii" + suffix, &error);
        ASSERT_EQ(error, 0);
        const std::int16_t b = Open(motorola.File(version, CurrentHeader(motorola, 7, 3)), "tools-mm" + suffix, &error);
        ASSERT_EQ(error, 0) << "the other byte order";
        for (const std::int16_t slot : {a, b}) {
            SCOPED_TRACE(slot == a ? "this byte order" : "the other byte order");
            const Handle directory = GetDocumentTable(GetDocumentRecord(slot), kTableToolDefaults);
            ASSERT_EQ(CountToolDefaultEntries(directory), static_cast<std::int32_t>(tools.size()));
            const auto* entries = reinterpret_cast<const ToolDefaultsEntry*>(DerefHandleAs<std::uint8_t>(directory) + 4);
            for (std::size_t t = 0; t < tools.size(); t++) {
                EXPECT_EQ(+entries[t].tool, tools[t].first) << t;
                EXPECT_EQ(+entries[t].kind, static_cast<std::uint16_t>(tools[t].second)) << t;
                Bytes expected = defaults[t];
                if (slot == b && version == 64 && tools[t].second >= 0 && tools[t].second != 2) {
                    const std::uint16_t style = static_cast<std::uint16_t>(expected[62] | expected[63] << 8);
                    expected[60] = static_cast<std::uint8_t>((expected[60] & ~0x3C) | ((style >> 8) & 0x0F) << 2);
                    expected[62] = static_cast<std::uint8_t>(style);
                    expected[63] = (style & 0x80) ? 0xFF : 0;
                }
                EXPECT_EQ(HandleBytes(static_cast<Handle>(entries[t].handle)), expected) << "the default of tool " << tools[t].first;
            }
        }
    }
}

// The tool settings record of an older document as the layout stores it:
// two line blocks, the text box block, four picture box blocks and the
// Zoom values, each value its own.
Bytes OldToolSettings(const Layout& l) {
    Bytes r(442, 0);
    const auto runaround = [&](std::size_t at, std::uint8_t kind) {
        r[at] = kind;
        for (int v = 0; v < 5; v++) l.Set32(r, at + 2 + 4 * v, Pt(1 + v) + static_cast<std::uint32_t>(at));
    };
    const auto frame = [&](std::size_t at) {
        l.Set32(r, at, Pt(2) + static_cast<std::uint32_t>(at));
        l.Set32(r, at + 4, 0x8000 + static_cast<std::uint32_t>(at));
        r[at + 8] = 2;
        r[at + 9] = 0x80;
    };
    for (std::size_t line : {0u, 34u}) {
        r[line] = 0x05;
        r[line + 1] = 3;
        l.Set32(r, line + 2, Pt(3) + static_cast<std::uint32_t>(line));
        r[line + 6] = 2;
        l.Set32(r, line + 8, 0x4000 + static_cast<std::uint32_t>(line));
        runaround(line + 12, 0);
    }
    l.Set32(r, 68, Pt(15));
    r[68 + 4] = 3;  // columns
    r[68 + 5] = 1;
    l.Set32(r, 68 + 8, Pt(9));
    for (int v = 0; v < 6; v++) l.Set32(r, 68 + 12 + 4 * v, Pt(1) + static_cast<std::uint32_t>(v));
    r[68 + 36] = 2;
    l.Set32(r, 68 + 38, 0x2000);
    frame(68 + 42);
    runaround(68 + 52, 2);
    for (std::size_t box : {142u, 214u, 286u, 358u}) {
        for (int v = 0; v < 6; v++) l.Set32(r, box + 2 + 4 * v, Pt(1 + v) + static_cast<std::uint32_t>(box));
        r[box + 27] = 2;
        l.Set32(r, box + 28, 0x1000 + static_cast<std::uint32_t>(box));
        l.Set32(r, box + 32, Pt(1) + static_cast<std::uint32_t>(box));
        l.Set32(r, box + 36, Pt(1) + 2 * static_cast<std::uint32_t>(box));
        frame(box + 40);
        runaround(box + 50, 3);
    }
    l.Set32(r, 430, Pt(800));
    l.Set32(r, 434, Pt(25));
    l.Set32(r, 438, Pt(50));
    return r;
}

// The tool settings of an older document become its tool defaults the same
// from a file of the other byte order as from its twin of this one.
TEST_F(OlderDocumentTest, OlderToolSettingsFromEitherByteOrderReadTheSame) {
    Layout intel(false, 2), motorola(true, 2);
    OlderTables ti, tm;
    ti.tools = OldToolSettings(intel);
    tm.tools = OldToolSettings(motorola);
    std::int16_t error = 0;
    const std::int16_t a = Open(OlderTablesFile(intel, false, 62, ti), "tools-ii62.zvd", &error);
    ASSERT_EQ(error, 0);
    const Handle da = GetDocumentTable(GetDocumentRecord(a), kTableToolDefaults);
    std::vector<Bytes> ia;
    for (std::int32_t e = 0; e < CountToolDefaultEntries(da); e++)
        ia.push_back(HandleBytes(static_cast<Handle>(reinterpret_cast<const ToolDefaultsEntry*>(DerefHandleAs<std::uint8_t>(da) + 4)[e].handle)));
    const std::int16_t b = Open(OlderTablesFile(motorola, true, 60, tm), "tools-mm60.zvd", &error);
    ASSERT_EQ(error, 0) << "the other byte order";
    const Handle db = GetDocumentTable(GetDocumentRecord(b), kTableToolDefaults);
    ASSERT_GT(CountToolDefaultEntries(da), 0);
    ASSERT_EQ(CountToolDefaultEntries(db), CountToolDefaultEntries(da));
    const auto* eb = reinterpret_cast<const ToolDefaultsEntry*>(DerefHandleAs<std::uint8_t>(db) + 4);
    bool zoom = false;
    for (std::int32_t e = 0; e < CountToolDefaultEntries(db); e++) {
        const Bytes converted = HandleBytes(static_cast<Handle>(eb[e].handle));
        EXPECT_EQ(converted, ia[static_cast<std::size_t>(e)]) << "tool " << eb[e].tool;
        if (eb[e].tool != 3) continue;
        zoom = true;
        ASSERT_EQ(converted.size(), 12u);
        EXPECT_EQ(intel.Get32(converted, 0), Pt(800));
        EXPECT_EQ(intel.Get32(converted, 4), Pt(25));
        EXPECT_EQ(intel.Get32(converted, 8), Pt(50));
    }
    EXPECT_TRUE(zoom) << "the Zoom tool's values are taken";
}

// The font lists of an older document as the layout stores them: two
// fonts without script codes (names length-prefixed in the other
// platform's characters for big-endian files), their face records pointing
// at them in the list as stored, and a character format in use for each.
void OldFontLists(const Layout& l, bool big, OlderTables* t) {
    auto name = [big](Bytes& to, const std::string& text) {
        if (big) to.push_back(static_cast<std::uint8_t>(text.size()));
        for (char c : text) to.push_back(big && c == '~' ? 0x8A : !big && c == '~' ? 0xE4 : static_cast<std::uint8_t>(c));
        if (!big) to.push_back(0);
    };
    const std::pair<std::uint16_t, std::string> fonts[2] = {{3, "Fr~ktur"}, {4, "Gothic Old"}};
    l.Put16(t->fonts, 2);
    for (int i = 0; i < 4; i++) l.Put32(t->faces, 0);
    t->faces.resize(12);
    for (const auto& [number, family] : fonts) {
        const std::uint32_t link = static_cast<std::uint32_t>(t->fonts.size());
        l.Put16(t->fonts, number);
        name(t->fonts, family);
        name(t->fonts, family + "-Roman");
        l.Put16(t->faces, number);
        l.Put32(t->faces, link);
        l.Put32(t->faces, 0);
        t->faces.insert(t->faces.end(), {1, 2, 1, 2});
        name(t->faces, family + "-Bold");
        name(t->faces, "");
        name(t->faces, "");
        Bytes format(46, 0);
        l.Set16(format, 0, 1);        // in use
        l.Set16(format, 2, number);   // its font
        l.Set32(format, 6, Pt(12));   // size
        t->characters.insert(t->characters.end(), format.begin(), format.end());
    }
}

// The font lists of older documents are read into the current form in
// either byte order: a script code after each font's number, and at version
// 63 the face records pointing at their fonts in the widened list, so that
// the document's fonts keep their names.
TEST_F(OlderDocumentTest, OlderFontListsTakeScriptCodesInEitherByteOrder) {
    for (const std::uint16_t version : {63, 60}) {
        SCOPED_TRACE(version);
        std::vector<Bytes> lists;
        for (const bool big : {false, true}) {
            SCOPED_TRACE(big ? "the other byte order" : "this byte order");
            Layout l(big, 2);
            OlderTables t;
            OldFontLists(l, big, &t);
            std::int16_t error = 0;
            const std::string file = std::string(big ? "fonts-mm" : "fonts-ii") + std::to_string(version) + ".zvd";
            const std::int16_t slot = Open(OlderTablesFile(l, big, version, t), file, &error);
            ASSERT_EQ(error, 0);
            const Handle names = GetDocumentRecord(slot)->fontNameTables[0];
            const Handle faces = GetDocumentRecord(slot)->fontNameTables[1];
            EXPECT_EQ(GetFontListCount(names), 2);
            for (const auto& [number, family] : {std::pair{3, "Fr\xE4ktur"}, std::pair{4, "Gothic Old"}}) {
                FontNameEntry entry;
                FontFaceRecord record;
                ASSERT_TRUE(FindFontEntry(names, faces, static_cast<std::int16_t>(number), &entry, &record)) << number;
                EXPECT_STREQ(entry.familyName, family);
                EXPECT_EQ(std::string(entry.postScriptName), family + std::string("-Roman"));
                if (version == 63) {
                    EXPECT_EQ(std::string(record.faceNames[0]), family + std::string("-Bold"));
                }
            }
            lists.push_back(HandleBytes(names));
            lists.push_back(HandleBytes(faces));
        }
        EXPECT_EQ(lists[2], lists[0]);
        EXPECT_EQ(lists[3], lists[1]);
    }
}

// The document's shared data blocks stored by the other platform read as
// their twin stored by this one: each entry's two words swapped, its tab
// stops converted.
TEST_F(OlderDocumentTest, SharedDataFromEitherByteOrderReadTheSame) {
    const std::vector<fields::RecordMap> maps = fields::CurrentRecords();
    const auto& stop = *std::find_if(maps.begin(), maps.end(), [](const fields::RecordMap& m) { return m.templateId == 62; });
    const auto blocks = [&](const Layout& l, bool big) {
        std::vector<Bytes> b(1);
        for (std::uint16_t e = 0; e < 2; e++) {
            l.Put16(b[0], static_cast<std::uint16_t>(0x0102 + e));
            l.Put16(b[0], 1);  // the stop count: the one stop of its block
            l.Put32(b[0], 0);
        }
        for (int e = 1; e >= 0; e--) b.push_back(fields::Record(l, big, stop, e, ""));
        return b;
    };
    Layout intel(false, 4), motorola(true, 4);
    TableBlocks ti, tm;
    ti.sharedData = blocks(intel, false);
    tm.sharedData = blocks(motorola, true);
    CurrentStream(intel, 7, 3, 0, true, {}, false, false, {}, {}, {}, &ti);
    CurrentStream(motorola, 7, 3, 0, false, {}, false, false, {}, {}, {}, &tm);
    std::int16_t error = 0;
    const std::int16_t a = Open(intel.File(65, CurrentHeader(intel, 7, 3)), "shared-ii.zvd", &error);
    ASSERT_EQ(error, 0);
    const std::int16_t b = Open(motorola.File(65, CurrentHeader(motorola, 7, 3)), "shared-mm.zvd", &error);
    ASSERT_EQ(error, 0) << "the other byte order";
    Bytes ta = HandleBytes(GetDocumentTable(GetDocumentRecord(a), kTableSharedData));
    Bytes tb = HandleBytes(GetDocumentTable(GetDocumentRecord(b), kTableSharedData));
    ASSERT_EQ(tb.size(), 16u);
    for (std::size_t e = 0; e < 2; e++) {
        Handle ha, hb;
        std::memcpy(&ha, &ta[e * 8 + 4], 4);
        std::memcpy(&hb, &tb[e * 8 + 4], 4);
        EXPECT_EQ(HandleBytes(hb), HandleBytes(ha)) << e;
        EXPECT_EQ(HandleBytes(hb), ti.sharedData[2 - e]) << e;
        std::memset(&ta[e * 8 + 4], 0, 4);
        std::memset(&tb[e * 8 + 4], 0, 4);
    }
    EXPECT_EQ(tb, ta);
    EXPECT_EQ(intel.Get16(tb, 8), 0x0103);
    EXPECT_EQ(intel.Get16(tb, 10), 1);
}

// An old colour table in a current document (its header has two more
// bytes) is kept as stored; one of the other byte order is first made this
// byte order's form, so that it keeps what its twin keeps.
TEST_F(OlderDocumentTest, AnOldColourTableInACurrentDocumentKeepsItsTwinsForm) {
    const auto table = [](const Layout& l, bool big) {
        Bytes t = OldColourTable(l, big);
        t.insert(t.begin() + 2, {0, 0});
        l.Set16(t, 2, 2);  // the header's word
        return t;
    };
    Layout intel(false, 4), motorola(true, 4);
    TableBlocks ti, tm;
    ti.colours = table(intel, false);
    tm.colours = table(motorola, true);
    CurrentStream(intel, 7, 3, 0, true, {}, false, false, {}, {}, {}, &ti);
    CurrentStream(motorola, 7, 3, 0, false, {}, false, false, {}, {}, {}, &tm);
    std::int16_t error = 0;
    const std::int16_t a = Open(intel.File(65, CurrentHeader(intel, 7, 3)), "oldcolours-ii.zvd", &error);
    ASSERT_EQ(error, 0);
    const std::int16_t b = Open(motorola.File(65, CurrentHeader(motorola, 7, 3)), "oldcolours-mm.zvd", &error);
    ASSERT_EQ(error, 0) << "the other byte order";
    const Bytes kept = HandleBytes(GetDocumentTable(GetDocumentRecord(a), kTableColours));
    EXPECT_EQ(kept, ti.colours);
    EXPECT_EQ(HandleBytes(GetDocumentTable(GetDocumentRecord(b), kTableColours)), kept);
}

}  // namespace
