// Documents of formats below 64 that hold items, written by the test writer
// of the stored layouts: their item records, tagged data, stories, old box
// records and picture records are converted while the file is read, and a
// file whose old records do not fit together is refused with 70.
#include <gtest/gtest.h>

#include "ui/alert_answers.h"
#include "ui/pending_error.h"
#include "tests/callback_subscriber.h"
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document_folder_fixture.h"
#include "tests/callback_subscriber.h"
#include "files/document/document_file.h"
#include "files/document/document_header.h"
#include "files/document/document_reading.h"
#include "files/document/document_tables.h"
#include "files/document_saving.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/item.h"
#include "model/memory_purge.h"
#include "model/preference_records.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "model/tagged_data.h"
#include "model/text_records.h"
#include "pictures/metafile_import.h"
#include "pictures/picture_box.h"
#include "platform/resource_manager.h"
#include "stored_layouts.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "text/story.h"
#include "text/text_formats.h"

namespace {

using stored::Bytes;
using stored::Layout;

constexpr std::uint32_t Pt(double points) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(points * 65536.0)); }
std::uint32_t Widen(std::uint16_t key) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(key))); }

class OlderItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = "/tmp/vennar-olditems-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        setenv("TMPDIR", folder_.c_str(), 1);
        test_resources::OpenProgramResourcesOnce();
        InitDocumentTable();
        ASSERT_EQ(CreateScratchFiles(), 0);
        // Picture data of the other platform that does not convert is alerted.
        alerts_.clear();
        SetAlertAnswerHook([](const AlertQuestion& q) -> std::int16_t {
            alerts_.push_back(q.code);
            return kAlertButtonOk;
        });
    }
    void TearDown() override {
        SetAlertAnswerHook(nullptr);
        CloseTestDocumentsAndFolder(folder_);
    }
    static inline std::vector<std::int16_t> alerts_;
    std::int16_t Open(const Bytes& file, const std::string& name, std::int16_t* error) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (const char* seeds = std::getenv("VENNAR_WRITE_DOCUMENT_SEEDS"))
            std::ofstream(std::string(seeds) + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        *error = DocumentOpen(path.c_str(), 0, 0, MakeFourCharCode("ZVD\0"));
        return *error == 0 ? CurrentDocumentSlot : -1;
    }
    std::string folder_;
};

// The item records of a version-60 file as they were stored: a 34-byte
// common part whose item code and 32-bit field at 6 are masked by the
// running key, an optional tagged-data block of 16-bit entry lengths, then
// the kind part or, for picture boxes, a 108-byte old box record.
// Byte `at` of the variant's stored H&J: its own offset, except the high
// words of the spaces and the flush zone (in 16-23, 36-43, 56-63 and 76-79
// of the stored record), which are 0 to keep them within their ranges.
std::uint8_t VariantHJByte(int at) {
    const bool ranged = (at >= 16 && at < 24) || (at >= 36 && at < 44) || (at >= 56 && at < 64) || (at >= 76 && at < 80);
    return ranged && at % 4 >= 2 ? 0 : static_cast<std::uint8_t>(at);
}

struct OldDocument {
    static constexpr std::uint16_t kSeed = 0x2345, kStep = 0x0107;
    explicit OldDocument(int linkWidth = 4, bool big = false, std::uint16_t fileVersion = 60)
        : version(fileVersion), link(linkWidth), mac(big), l(big, linkWidth) {}
    std::uint16_t version;
    int link;
    bool mac;
    Layout l;
    std::uint16_t key = kSeed;
    std::uint16_t creator = 10;
    std::uint32_t charOwner = 0;  // of the first character format
    // The variant type ("VPRa"): 48-byte character formats and one more
    // block before the tool defaults.
    bool variant = false;
    // Where each masked content reference stands, to be filled once the
    // chains after the data chain have their block numbers.
    std::vector<std::pair<std::size_t, std::uint16_t>> references;

    Bytes Header() const {
        // The longer header of later versions keeps the same fields.
        Bytes header((mac && version <= 57) || (!mac && version <= 61) ? 272 : 312, 0);
        l.Set16(header, 6, link == 4 ? 1 : 0);   // the link width
        l.Set16(header, 44, 2);                  // document spreads
        l.Set32(header, 46, Pt(792) + Pt(72));   // spread height
        l.Set32(header, 50, Pt(612) + Pt(72));   // spread width
        header[97] = 1;                          // master spreads
        l.Set32(header, 72, Pt(12));             // gutter
        l.Set16(header, 146, creator);           // creator version
        l.Set16(header, 166, 1);                 // master pages
        l.Set32(header, 168, Pt(612));           // page width
        l.Set32(header, 172, Pt(792));           // page height
        l.Set16(header, 252, kSeed);
        l.Set16(header, 254, kStep);
        return header;
    }
    // Tables of this byte order; the other one's carry no formats unless asked.
    void Tables(bool formats = false) {
        Bytes savedBy;
        l.Put32(savedBy, std::uint32_t{version} << 16);
        l.Block(savedBy);
        l.Block();               // print record
        if (mac) l.Block({5, 'L', 'a', 's', 'e', 'r'});
        else l.Block({'L', 'a', 's', 'e', 'r', 0});
        l.Block();               // auxiliary dictionary
        l.Block();               // font list
        if (version >= 63) l.Block();  // the second font list
        l.Block();               // colours
        l.Block();               // their trapping
        if (variant) {
            // One style sheet of the published layout with the variant's two bytes at 40-41.
            Bytes style(308, 0);
            style[40] = style[41] = 0xEE;
            for (char c : std::string("Normal")) style.push_back(static_cast<std::uint8_t>(c));
            style.insert(style.end(), {0, 0});
            l.Block(style);
        } else {
            l.Block();           // style sheets
        }
        if (variant) {
            // One H&J of 84 fixed bytes: the others' 48 and three unused
            // stretches. Each byte holds its place, but the high words of the
            // spaces and the flush zone are 0 (within their ranges).
            Bytes hj(84, 0xEE);
            for (int i = 0; i < 24; i++) hj[i] = VariantHJByte(i);
            for (int from : {36, 56, 76})
                for (int i = 0; i < 8; i++) hj[from + i] = VariantHJByte(from + i);
            for (char c : std::string("Std")) hj.push_back(static_cast<std::uint8_t>(c));
            hj.push_back(0);
            l.Block(hj);
            l.Block({1, 2, 3});  // skipped
        } else {
            l.Block();           // H&Js
        }
        l.Block();               // tool defaults
        if (mac && !formats) {
            l.Block();
            l.Block();
            l.Block();
            return;
        }
        Bytes character(46, 0);
        l.Set16(character, 0, 1);
        l.Set16(character, 4, Pt(12) >> 16);
        l.Set32(character, 34, charOwner);  // the special-character owner
        if (variant) {
            // Two records, each with the variant's two bytes at 40-41.
            Bytes records;
            for (std::uint8_t r = 0; r < 2; r++) {
                Bytes record(48, 0);
                l.Set16(record, 0, 1);
                l.Set16(record, 2, static_cast<std::uint16_t>(r + 1));  // font
                l.Set32(record, 36, 0x01020304u + r);
                record[40] = record[41] = 0xEE;
                l.Set16(record, 42, static_cast<std::uint16_t>(0x0A0B + r));
                record[44] = static_cast<std::uint8_t>(0x30 + r);
                record[47] = static_cast<std::uint8_t>(0x40 + r);
                records.insert(records.end(), record.begin(), record.end());
            }
            character = records;
        }
        l.Block(character);
        // Two paragraph formats: of the first style and of another.
        Bytes paragraphs(512, 0);
        l.Set16(paragraphs, 0, 1);
        paragraphs[250] = 1;
        l.Set16(paragraphs, 256, 1);
        paragraphs[256 + 250] = 5;
        l.Block(paragraphs);
        l.Block();               // the document's tagged data
    }
    void Spread(std::uint32_t items) {
        l.Field16(0);
        Bytes pages;
        l.Put16(pages, 1);
        pages.push_back(0);
        pages.push_back(0);
        Bytes page(60, 0);
        l.Set32(page, 0, Pt(36));
        l.Set32(page, 4, Pt(36));
        l.Set32(page, 8, Pt(36) + Pt(792));
        l.Set32(page, 12, Pt(36) + Pt(612));
        l.Set16(page, 24, 3);
        pages.insert(pages.end(), page.begin(), page.end());
        l.Block(pages);
        Bytes guides;
        l.Put16(guides, 0);
        l.Put16(guides, 0);
        l.Block(guides);
        l.Block();
        l.Block(guides);
        if (!mac) l.Block();  // no library entry
        l.Block();  // the spread's tagged data
        l.Block({0});
        l.Field32(items);
    }
    // The common part; `reference` is the value its field at 6 holds
    // unmasked (the content chain), or a chain still to be placed.
    void Common(std::uint8_t code, std::uint8_t colour, std::uint16_t flags, bool tagged, std::uint32_t reference = 0,
                bool placeLater = false, std::uint32_t contentField = 0) {
        Bytes c(version >= 63 ? 40 : 34, 0);
        c[0] = static_cast<std::uint8_t>(code ^ (key & 0xFF));
        c[1] = colour;
        l.Set32(c, 2, Pt(0.5));
        l.Set32(c, 6, reference ^ Widen(key));
        l.Set16(c, 10, flags);
        l.Set32(c, 20, contentField);
        l.Set32(c, 24, tagged ? 1 : 0);
        if (placeLater) references.push_back({l.stream.size() + 6, key});
        key = static_cast<std::uint16_t>(key + kStep);
        l.Raw(c);
    }
    // One old tagged-data entry.
    void OldEntry(Bytes& list, const char (&tag)[5], const Bytes& data) const {
        l.Put16(list, static_cast<std::uint16_t>(data.size()));
        l.Put32(list, MakeTag(tag));
        list.insert(list.end(), data.begin(), data.end());
        if (data.size() & 1) list.push_back(0);
    }
    // Fills the placed references with the block numbers of the chains.
    void Place(const std::vector<std::uint32_t>& blocks) {
        for (std::size_t n = 0; n < references.size(); n++)
            l.Set32(l.stream, references[n].first, blocks[n] ^ Widen(references[n].second));
    }
    // The file with further chains (and raw pages) after its data chain,
    // at the block numbers `Next` gave out.
    std::size_t PerBlock() const { return static_cast<std::size_t>(256 - link); }
    std::uint32_t MainBlocks() const { return static_cast<std::uint32_t>((l.stream.size() + PerBlock() - 1) / PerBlock()); }
    void AppendChain(Bytes& file, const Bytes& data) const {
        const std::size_t per = PerBlock();
        const std::size_t blocks = (data.size() + per - 1) / per;
        for (std::size_t b = 0; b < blocks; b++) {
            Bytes block(256, 0);
            const std::size_t count = std::min<std::size_t>(per, data.size() - b * per);
            std::memcpy(block.data(), data.data() + b * per, count);
            const std::uint32_t first = static_cast<std::uint32_t>(file.size() / 256 + 1);
            const std::uint32_t next = b + 1 < blocks ? first + 1 : 0;
            if (link == 4) l.Set32(block, 252, next);
            else l.Set16(block, 254, static_cast<std::uint16_t>(next));
            file.insert(file.end(), block.begin(), block.end());
        }
    }
};

// A line, a text box that starts a chain with a stored story, and a
// rounded picture box with its picture record, data and screen.
struct Fixture {
    OldDocument d;
    Bytes file;
};

// The other platform's twin (version 56) holds the text in its own
// character set: accented letters and curly quotes.
Fixture ThreeItems(bool mac = false, bool pictureRecord = true, const Bytes* pictureData = nullptr,
                   std::uint8_t colorClass = 2, std::uint32_t fileType = MakeFourCharCode("TIFF"),
                   std::uint16_t creator = 10) {
    Fixture f;
    if (mac) f.d = OldDocument(4, true, 56);
    OldDocument& d = f.d;
    d.creator = creator;
    Layout& l = d.l;
    d.Tables(mac);
    d.Spread(0);
    d.Spread(0);
    d.Spread(3);
    // A line of colour 4 whose tagged data holds the older name attachment.
    Bytes tags;
    Bytes name(36, 0);
    l.Set32(name, 0, 77);
    std::memcpy(&name[4], "Rule", 4);
    d.OldEntry(tags, "Vnan", name);
    d.OldEntry(tags, "Vabc", {1, 2, 3});
    d.Common(0, 4, 0x0001 | 2 << 7 | 1 << 10, true);  // trap codes 2 and 1
    l.Block(tags);
    Bytes line(22, 0);
    l.Set32(line, 0, Pt(100));
    l.Set32(line, 4, Pt(100));
    l.Set32(line, 8, Pt(100));
    l.Set32(line, 12, Pt(300));
    l.Set32(line, 16, Pt(2));  // width
    line[21] = 3;              // arrowheads
    l.Raw(line);
    // A rectangular text box, first of its chain, no runaround.
    d.Common(3, 0, 0x0020, false, 0, true);
    Bytes text(92, 0);
    l.Set32(text, 0, Pt(200));
    l.Set32(text, 4, Pt(72));
    l.Set32(text, 8, Pt(400));
    l.Set32(text, 12, Pt(300));
    l.Set32(text, 50, Pt(12));  // gutter
    l.Set32(text, 54, Pt(4));   // first text inset
    text[70] = 2;               // columns
    l.Set32(text, 72, Pt(5));   // text angle
    l.Raw(text);
    l.Raw(Bytes(12, 0));        // the story's reference record
    // A bevelled picture box showing picture data kept in the document.
    d.Common(13, 0, 0x0000, false, 0, true);
    Bytes box(108, 0);
    l.Set32(box, 0, Pt(450));
    l.Set32(box, 4, Pt(72));
    l.Set32(box, 8, Pt(600));
    l.Set32(box, 12, Pt(300));
    l.Set32(box, 34, Pt(9));   // corner radius
    box[38] = 1;               // bevelled corners
    box[39] = colorClass;      // greyscale unless asked
    if (pictureRecord) l.Set32(box, 40, 1);  // a picture record follows
    l.Set32(box, 74, Pt(0.5)); // horizontal scale
    l.Set32(box, 78, Pt(0.25));
    box[92] = 2;               // screen kind
    l.Raw(box);
    Bytes record(32, 0);
    l.Set32(record, 0, fileType);
    l.Set32(record, 6, 1000);
    l.Set32(record, 18, Pt(100));  // the picture's bounds
    l.Set32(record, 22, Pt(200));
    for (char c : std::string("pic.tif")) record.push_back(static_cast<std::uint8_t>(c));
    record.push_back(0);
    if (pictureRecord) l.Block(record);

    // After the data chain: the story, its text page and the picture data.
    const std::uint32_t story = 3 + d.MainBlocks();
    const std::uint32_t page = story + 1, picture = page + 1;
    d.Place({story, picture});
    f.file = l.File(d.version, d.Header());
    Bytes structure;
    l.Put32(structure, 10);
    Bytes pages;
    l.Put32(pages, page);
    l.Put16(pages, 10);
    l.Put32(structure, static_cast<std::uint32_t>(pages.size()));
    structure.insert(structure.end(), pages.begin(), pages.end());
    // One character run over two paragraphs of different styles.
    for (const std::vector<std::pair<std::uint16_t, std::uint32_t>>& list :
         {std::vector<std::pair<std::uint16_t, std::uint32_t>>{{0, 10}}, {{0, 6}, {1, 4}}}) {
        Bytes runs;
        for (const auto& [format, length] : list) {
            l.Put16(runs, format);
            l.Put32(runs, length);
        }
        l.Put32(structure, static_cast<std::uint32_t>(runs.size()));
        structure.insert(structure.end(), runs.begin(), runs.end());
    }
    l.Put32(structure, 0);
    d.AppendChain(f.file, structure);
    Bytes textPage(256, 0);
    std::memcpy(textPage.data(), mac ? "Caf\x8E \xD2Ok\xD3\r" : "Hello\rWorl", 10);
    f.file.insert(f.file.end(), textPage.begin(), textPage.end());
    Bytes data;
    if (pictureData) {
        l.Put32(data, static_cast<std::uint32_t>(pictureData->size()));
        data.insert(data.end(), pictureData->begin(), pictureData->end());
    } else {
        l.Put32(data, 40);
        data.resize(4 + 40, 0xAB);
    }
    d.AppendChain(f.file, data);
    return f;
}

std::vector<ItemRecord*> ItemsOf(DocumentRecord* d, int spread) {
    std::vector<ItemRecord*> items;
    SpreadRecord* s = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[spread]);
    for (ItemRecord* item = ItemAt(s->next); item; item = ItemAt(item->next)) items.push_back(item);
    return items;
}

// An unclassified picture box of an older file whose metafile stored
// another frame takes the frame of the metafile's own extent.
TEST_F(OlderItemsTest, AnOlderMetafileTakesTheFrameOfItsExtent) {
    Handle placeholder = MakePlaceholderPicture(ShortRect{0, 0, 120, 80}, "a", "b");
    ASSERT_NE(placeholder, kNoHandle);
    auto* head = DerefHandleAs<ConvertedPictureHeader>(placeholder);
    const ShortRect own{head->frameLeft, head->frameTop, head->frameRight, head->frameBottom};
    head->frameRight = 7, head->frameBottom = 7;
    const Bytes data(DerefHandleAs<std::uint8_t>(placeholder), DerefHandleAs<std::uint8_t>(placeholder) + GetHandleSize(placeholder));
    FreeHandle(placeholder);
    Fixture f = ThreeItems(false, true, &data, 0);
    std::int16_t error = 0;
    const std::int16_t slot = Open(f.file, "metafile.zvd", &error);
    ASSERT_EQ(error, 0);
    PictureBoxRecord* picture = AsPictureBox(ItemsOf(GetDocumentRecord(slot), 2)[2]);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->content, kNoHandle);
    const auto* read = DerefHandleAs<const ConvertedPictureHeader>(picture->content);
    EXPECT_EQ((ShortRect{read->frameLeft, read->frameTop, read->frameRight, read->frameBottom}), own);
    EXPECT_EQ(GetPictureFrameField(picture), own);
}

// Converted data of a metafile that is only an 8 x 2 one-bit bitmap
// (StretchDIB, black and white) in a window of 8 by 2.
Bytes OneBitmapMetafile() {
    Bytes v(86, 0);
    auto put16 = [&v](std::size_t at, std::uint16_t x) { std::memcpy(&v[at], &x, 2); };
    auto put32 = [&v](std::size_t at, std::uint32_t x) { std::memcpy(&v[at], &x, 4); };
    put16(12, kPictureKindMetafile);
    put16(8, 8), put16(10, 2);
    put32(46, 0x9AC6CDD7u);
    put16(68, 1), put16(70, 9), put16(72, 0x300);
    auto record = [&](std::uint16_t function, std::size_t paramBytes) {
        const std::size_t at = v.size();
        v.resize(at + 6 + paramBytes, 0);
        put32(at, std::uint32_t((6 + paramBytes) / 2));
        put16(at + 4, function);
        return at + 6;
    };
    const std::size_t ext = record(0x020C, 4);
    put16(ext, 2), put16(ext + 2, 8);
    const std::size_t dib = record(0x0F43, 22 + 40 + 8 + 8);
    put32(dib, 0xCC0020);
    put32(dib + 22, 40), put32(dib + 26, 8), put32(dib + 30, 2), put16(dib + 34, 1), put16(dib + 36, 1);
    v[dib + 66] = v[dib + 67] = v[dib + 68] = 0xFF;
    record(0, 0);
    put32(0, std::uint32_t(v.size()));
    return v;
}

// An unclassified picture box of an older file whose data is a metafile
// takes the class the metafile's contents give (a lone one-bit bitmap is
// line art), unless it is an EPS picture's preview; a box whose class was
// stored keeps it.
TEST_F(OlderItemsTest, AnOlderUnclassifiedMetafileTakesTheClassOfItsContents) {
    const Bytes data = OneBitmapMetafile();
    const struct {
        char type[5];
        std::uint8_t stored, read;
    } cases[] = {{"TIFF", 0, 1}, {"EPSF", 0, 0}, {"EPSP", 0, 0}, {"TIFF", 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.stored));
        Fixture f = ThreeItems(false, true, &data, c.stored, MakeFourCharCode(c.type));
        std::int16_t error = 0;
        const std::int16_t slot = Open(f.file, std::string("class") + c.type + std::to_string(c.stored) + ".zvd", &error);
        ASSERT_EQ(error, 0);
        PictureBoxRecord* picture = AsPictureBox(ItemsOf(GetDocumentRecord(slot), 2)[2]);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->pictureContentType, c.read);
    }
}

TEST_F(OlderItemsTest, AnOlderDocumentOpensWithItsItemsConverted) {
    Fixture f = ThreeItems();
    std::int16_t error = 0;
    const std::int16_t slot = Open(f.file, "items60.zvd", &error);
    ASSERT_EQ(error, 0);
    DocumentRecord* d = GetDocumentRecord(slot);
    const std::vector<ItemRecord*> items = ItemsOf(d, 2);
    ASSERT_EQ(items.size(), 3u);

    // The line: its colour and shade become the line's, its arrowheads
    // and width are kept, and the older name attachment gives its number.
    ItemRecord* line = items[0];
    EXPECT_EQ(line->kind, kItemPlain);
    EXPECT_EQ(line->shape, kShapeLine);
    EXPECT_EQ(line->frameColor, 4);
    EXPECT_EQ(line->backgroundColor, 1);
    EXPECT_EQ(line->frameWidth, static_cast<Fixed>(Pt(2)));
    EXPECT_EQ((line->lineFlags >> 2) & 0x0F, 3);
    EXPECT_EQ(line->geometry.ends[1].h, static_cast<Fixed>(Pt(300)));
    EXPECT_EQ(line->itemNumber, 77u);
    EXPECT_EQ(line->trapWord, 2 | 1 << 3);
    char named[33] = {};
    EXPECT_EQ(ReadTaggedData(TaggedItem(line), kTaggedItem, MakeTag("Vnam"), named, 32), 32);
    EXPECT_STREQ(named, "Rule");
    EXPECT_FALSE(HasTaggedData(TaggedItem(line), kTaggedItem, MakeTag("Vnan")));
    std::uint8_t other[3] = {};
    EXPECT_EQ(ReadTaggedData(TaggedItem(line), kTaggedItem, MakeTag("Vabc"), other, 3), 3);
    EXPECT_EQ(other[2], 3);

    // The text box: its settings where the program keeps them, and its
    // story of older narrow tables, whose text is read from the file.
    TextBoxRecord* box = AsTextBox(items[1]);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->shape, kShapeRectangle);
    EXPECT_EQ(box->geometry.box.bottom, static_cast<Fixed>(Pt(400)));
    EXPECT_EQ(box->gutter, static_cast<Fixed>(Pt(12)));
    EXPECT_EQ(box->textInsets[0], static_cast<Fixed>(Pt(4)));
    EXPECT_EQ(box->columnCount, 2);
    EXPECT_EQ(box->textAngle, static_cast<Fixed>(Pt(5)));
    EXPECT_EQ(box->runaroundType, 0);
    const StoryRecord* story = DerefStory(box->content);
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->length, 10);
    EXPECT_EQ(story->pageCount, 1);
    EXPECT_EQ(DerefHandleAs<TextPageEntry>(story->pageTable)[0].count, 10);
    EXPECT_TRUE(story->flagsWord & kStoryConverted);
    char hello[11] = {};
    EXPECT_EQ(ReadStoryText(box->content, 0, 10, hello), 10);
    EXPECT_STREQ(hello, "Hello\rWorl");
    // The character run is split where the paragraph style changes, each
    // part taking the first character style or none.
    ASSERT_EQ(story->charRunCount, 2);
    const TextRunEntry* runs = DerefHandleAs<TextRunEntry>(story->charRuns);
    EXPECT_EQ(runs[0].length, 6);
    EXPECT_EQ(runs[1].length, 4);
    CharFormatRecord first{}, second{};
    ASSERT_TRUE(GetCharFormatRecord(slot, runs[0].format, &first));
    ASSERT_TRUE(GetCharFormatRecord(slot, runs[1].format, &second));
    EXPECT_EQ(first.styleSheet, 1);
    EXPECT_EQ(second.styleSheet, 0xFFFE);
    EXPECT_EQ(first.useCount, 1);
    EXPECT_EQ(second.useCount, 1);

    // The picture box: bevelled corners from the old box record, its
    // picture record in the current form, its data, scales and screen.
    PictureBoxRecord* picture = AsPictureBox(items[2]);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->shape, kShapeBevelledRect);
    EXPECT_EQ(picture->cornerRadius, static_cast<Fixed>(Pt(9)));
    EXPECT_EQ(picture->geometry.box.top, static_cast<Fixed>(Pt(450)));
    EXPECT_EQ(picture->pictureContentType, 2);
    EXPECT_EQ(GetPictureScale(picture, false), static_cast<Fixed>(Pt(0.5)));
    EXPECT_EQ(GetPictureScale(picture, true), static_cast<Fixed>(Pt(0.25)));
    EXPECT_EQ(GetPictureField(picture, picture_fields::kScreenFrequency), static_cast<Fixed>(Pt(30)));
    EXPECT_EQ(GetPictureField(picture, picture_fields::kScreenAngle), static_cast<Fixed>(Pt(45)));
    EXPECT_EQ(picture->pictureSettings[picture_fields::kHalftoneFlags], 7);
    ASSERT_NE(picture->pictureRecord, kNoHandle);
    EXPECT_STREQ(GetPictureFileRecordPath(picture->pictureRecord), "pic.tif");
    EXPECT_EQ(+GetPictureFileRecordHead(picture->pictureRecord).modificationDate, 1000u + 2082830400u);
    EXPECT_EQ(picture->content, kNoHandle) << "its data stays in the file until it is wanted";
    ASSERT_EQ(LoadPictureData(picture, 0), 0);
    ASSERT_NE(picture->content, kNoHandle);
    EXPECT_EQ(GetHandleSize(picture->content), 40);

    // Saved in the current format, it reads back with the same items.
    const std::string saved = folder_ + "/saved.zvd";
    ASSERT_EQ(WriteDocumentToPath(slot, saved, false, false), 0);
    const std::int16_t again = DocumentOpen(saved.c_str(), 0, 0, MakeFourCharCode("ZVD\0"));
    ASSERT_EQ(again, 0);
    const std::vector<ItemRecord*> reread = ItemsOf(GetDocumentRecord(CurrentDocumentSlot), 2);
    ASSERT_EQ(reread.size(), 3u);
    for (std::size_t n = 0; n < 3; n++) {
        EXPECT_EQ(reread[n]->kind, items[n]->kind);
        EXPECT_EQ(reread[n]->shape, items[n]->shape);
        EXPECT_EQ(reread[n]->trapWord, items[n]->trapWord);
        EXPECT_EQ(std::memcmp(&reread[n]->geometry, &items[n]->geometry, 16), 0);
    }
    char text[11] = {};
    EXPECT_EQ(ReadStoryText(reread[1]->content, 0, 10, text), 10);
    EXPECT_STREQ(text, "Hello\rWorl");
    EXPECT_EQ(DerefStory(reread[1]->content)->charRunCount, 2);
    PictureBoxRecord* kept = AsPictureBox(reread[2]);
    ASSERT_NE(kept->pictureRecord, kNoHandle);
    EXPECT_STREQ(GetPictureFileRecordPath(kept->pictureRecord), "pic.tif");
    EXPECT_EQ(GetPictureField(kept, picture_fields::kScreenFrequency), static_cast<Fixed>(Pt(30)));
}

// A document of the other platform stops depending on its file once read:
// its stories take their text pages into the scratch file with their
// characters made this program's, its pictures hold their data, and the
// chain references into the file are gone.
TEST_F(OlderItemsTest, ADocumentOfTheOtherPlatformIsTakenOffItsFile) {
    Fixture f = ThreeItems(true);
    std::int16_t error = 0;
    const std::int16_t slot = Open(f.file, "mm56text.zvd", &error);
    ASSERT_EQ(error, 0);
    const std::vector<ItemRecord*> items = ItemsOf(GetDocumentRecord(slot), 2);
    ASSERT_EQ(items.size(), 3u);
    TextBoxRecord* box = AsTextBox(items[1]);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->contentReference, 0);
    const StoryRecord* story = DerefStory(box->content);
    ASSERT_NE(story, nullptr);
    ASSERT_EQ(story->pageCount, 1);
    EXPECT_LT(DerefHandleAs<TextPageEntry>(story->pageTable)[0].page, 0);  // in the scratch file
    char text[11] = {};
    EXPECT_EQ(ReadStoryText(box->content, 0, 10, text), 10);
    EXPECT_STREQ(text, "Caf\xE9 \x93Ok\x94\r");
    PictureBoxRecord* picture = AsPictureBox(items[2]);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->content, kNoHandle);
    EXPECT_EQ(picture->contentReference, 0);
    EXPECT_EQ(picture->runaroundReference, 0);

    // Its text and picture read the same once the file it came from is gone.
    const std::string saved = folder_ + "/converted.zvd";
    ASSERT_EQ(WriteDocumentToPath(slot, saved, false, false), 0);
    std::filesystem::remove(folder_ + "/mm56text.zvd");
    ASSERT_EQ(DocumentOpen(saved.c_str(), 0, 0, MakeFourCharCode("ZVD\0")), 0);
    const std::vector<ItemRecord*> reread = ItemsOf(GetDocumentRecord(CurrentDocumentSlot), 2);
    ASSERT_EQ(reread.size(), 3u);
    char again[11] = {};
    EXPECT_EQ(ReadStoryText(reread[1]->content, 0, 10, again), 10);
    EXPECT_STREQ(again, "Caf\xE9 \x93Ok\x94\r");
    PictureBoxRecord* kept = AsPictureBox(reread[2]);
    ASSERT_EQ(LoadPictureData(kept, 0), 0);
    ASSERT_NE(kept->content, kNoHandle);
    EXPECT_EQ(GetHandleSize(kept->content), GetHandleSize(picture->content));
    EXPECT_EQ(DerefHandleAs<ConvertedPictureHeader>(kept->content)->kind, kPictureKindMetafile);
}

// The other platform's document whose text must be composed again (a
// later creator's) is composed while it opens, before its items leave the
// file and its characters become this program's: the composition sees
// the other platform's characters, the document afterwards this one's.
TEST_F(OlderItemsTest, TheOtherPlatformsTextIsComposedBeforeItLeavesTheFile) {
    Fixture f = ThreeItems(true, true, nullptr, 2, MakeFourCharCode("TIFF"), 12);
    static std::vector<std::string> composed;
    composed.clear();
    test_callbacks::StartHost();
    test_callbacks::Subscribe(303, [](void* record) -> std::uint32_t {
        struct Record {
            CallbackHeader header;
            TextBoxRecord* box;
            std::uint16_t mode, starting;
        };
        const Record* r = static_cast<const Record*>(record);
        char text[5] = {};
        if (r->starting == 1 && r->box && r->box->content && ReadStoryText(r->box->content, 0, 4, text) == 4)
            composed.emplace_back(text);
        return 0;
    });
    std::int16_t error = 0;
    const std::int16_t slot = Open(f.file, "mm56later.zvd", &error);
    test_callbacks::StopHost();
    ASSERT_EQ(error, 0);
    ASSERT_FALSE(composed.empty());
    EXPECT_EQ(composed.front(), "Caf\x8E");
    TextBoxRecord* box = AsTextBox(ItemsOf(GetDocumentRecord(slot), 2)[1]);
    ASSERT_NE(box, nullptr);
    char text[5] = {};
    EXPECT_EQ(ReadStoryText(box->content, 0, 4, text), 4);
    EXPECT_STREQ(text, "Caf\xE9");
}

// The other platform's picture data is in its own picture form: it is not
// taken as this program's, and the box shows a placeholder of the
// picture's size naming its file, or 200 points square and "No Disk File"
// for a picture without a file record.
TEST_F(OlderItemsTest, PictureDataOfTheOtherPlatformShowsAPlaceholder) {
    for (bool withRecord : {true, false}) {
        SCOPED_TRACE(withRecord);
        Fixture f = ThreeItems(true, withRecord);
        std::int16_t error = 0;
        const std::int16_t slot = Open(f.file, withRecord ? "mmpicture.zvd" : "mmnorecord.zvd", &error);
        ASSERT_EQ(error, 0);
        PictureBoxRecord* picture = AsPictureBox(ItemsOf(GetDocumentRecord(slot), 2)[2]);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->pictureRecord != kNoHandle, withRecord);
        ASSERT_NE(picture->content, kNoHandle);
        EXPECT_EQ(picture->contentReference, 0);
        const std::int32_t size = GetHandleSize(picture->content);
        ASSERT_GT(size, 68 + 18);
        const auto* head = DerefHandleAs<const ConvertedPictureHeader>(picture->content);
        EXPECT_EQ(head->kind, kPictureKindMetafile);
        EXPECT_EQ(head->flags & 0x0004, 0x0004);  // a grey picture's
        EXPECT_EQ(head->frameRight - head->frameLeft, 200);
        EXPECT_EQ(head->frameBottom - head->frameTop, withRecord ? 100 : 200);
        const ShortRect frame = GetPictureFrameField(picture);
        EXPECT_EQ(frame.bottom - frame.top, withRecord ? 100 : 200);
        // None of the stored bytes came through as picture data.
        const auto* bytes = DerefHandleAs<const std::uint8_t>(picture->content);
        EXPECT_EQ(std::search_n(bytes, bytes + size, 8, 0xAB), bytes + size);
        const std::string all(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
        EXPECT_NE(all.find("Translation Error."), std::string::npos);
        EXPECT_NE(all.find(withRecord ? "pic.tif" : "No Disk File"), std::string::npos);
    }
    // The data did not convert: the conversion's message, once per picture.
    EXPECT_EQ(alerts_, (std::vector<std::int16_t>{107, 107}));
}

// Picture data of the other platform that is a picture of its own form is
// converted and shown.
TEST_F(OlderItemsTest, PictureDataOfTheOtherPlatformIsConverted) {
    // 60 x 30 points: a painted rectangle.
    const Bytes pict = {0, 0, 0, 0, 0, 0, 0, 30, 0, 60, 0x00, 0x11, 0x02, 0xFF,
                        0x00, 0x31, 0, 5, 0, 5, 0, 25, 0, 55, 0x00, 0xFF};
    Fixture f = ThreeItems(true, false, &pict);
    std::int16_t error = 0;
    const std::int16_t slot = Open(f.file, "mmpict.zvd", &error);
    ASSERT_EQ(error, 0);
    PictureBoxRecord* picture = AsPictureBox(ItemsOf(GetDocumentRecord(slot), 2)[2]);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->content, kNoHandle);
    EXPECT_TRUE(alerts_.empty());
    const auto* head = DerefHandleAs<const ConvertedPictureHeader>(picture->content);
    EXPECT_EQ(head->kind, kPictureKindMetafile);
    EXPECT_EQ(head->frameRight - head->frameLeft, 60);
    EXPECT_EQ(head->frameBottom - head->frameTop, 30);
    const auto* bytes = DerefHandleAs<const std::uint8_t>(picture->content);
    const std::string all(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(GetHandleSize(picture->content)));
    EXPECT_EQ(all.find("Translation Error."), std::string::npos);
}

// Shift and Control held at opening take a document of this platform off
// its file the same way, its characters as they are; a clipping of the
// picture's bounds is made again from the picture's frame.
TEST_F(OlderItemsTest, ShiftAndControlTakeADocumentOffItsFile) {
    Fixture f = ThreeItems();
    std::int16_t error = 0;
    const std::int16_t slot = Open(f.file, "items60.zvd", &error);
    ASSERT_EQ(error, 0);
    PictureBoxRecord* picture = AsPictureBox(ItemsOf(GetDocumentRecord(slot), 2)[2]);
    ASSERT_NE(picture, nullptr);
    const FixedRect frame = GetPictureLocalRect(picture);
    ASSERT_LT(frame.left, frame.right);
    picture->clippingType = 2;  // Picture Bounds, its path left stale
    picture->clippingPath = NewRectPath(FixedRect{0, 0, 0x10000, 0x10000});
    const std::string saved = folder_ + "/stale.zvd";
    ASSERT_EQ(WriteDocumentToPath(slot, saved, false, false), 0);

    SetModifierKeySource([](std::int16_t key) { return key == 0x10 || key == 0x11; });
    error = DocumentOpen(saved.c_str(), 0, 0, MakeFourCharCode("ZVD\0"));
    SetModifierKeySource(nullptr);
    ASSERT_EQ(error, 0);
    const std::vector<ItemRecord*> items = ItemsOf(GetDocumentRecord(CurrentDocumentSlot), 2);
    ASSERT_EQ(items.size(), 3u);
    TextBoxRecord* box = AsTextBox(items[1]);
    EXPECT_EQ(box->contentReference, 0);
    EXPECT_LT(DerefHandleAs<TextPageEntry>(DerefStory(box->content)->pageTable)[0].page, 0);
    char text[11] = {};
    EXPECT_EQ(ReadStoryText(box->content, 0, 10, text), 10);
    EXPECT_STREQ(text, "Hello\rWorl");
    PictureBoxRecord* reread = AsPictureBox(items[2]);
    ASSERT_NE(reread->content, kNoHandle);
    EXPECT_EQ(reread->contentReference, 0);
    EXPECT_EQ(reread->runaroundReference, 0);
    ASSERT_EQ(reread->clippingType, 2);
    ASSERT_NE(reread->clippingPath, kNoHandle);
    const FixedRect bounds = PathData(reread->clippingPath)->bounds;
    EXPECT_EQ(std::memcmp(&bounds, &frame, sizeof frame), 0);
}

// A closed square as an old polygon: its byte size, bounds and points.
Bytes OldSquare(const Layout& l, double top, double left, double side) {
    Bytes polygon;
    l.Put16(polygon, 18 + 5 * 8);
    for (double v : {top, left, top + side, left + side}) l.Put32(polygon, Pt(v));
    const double corners[5][2] = {{top, left}, {top, left + side}, {top + side, left + side}, {top + side, left}, {top, left}};
    for (const auto& corner : corners) {
        l.Put32(polygon, Pt(corner[0]));
        l.Put32(polygon, Pt(corner[1]));
    }
    return polygon;
}

// Text boxes without a stored story, an outline runaround read from its
// old record, and a picture box of its own outline whose runaround is a
// list of polygons.
TEST_F(OlderItemsTest, OlderShapesInsertionFormatsAndRunaroundsAreRead) {
    OldDocument d;
    Layout& l = d.l;
    d.Tables();
    d.Spread(0);
    d.Spread(0);
    d.Spread(2);
    // A text box running around its outline (flags 0), whose old record
    // holds the outsets; its story is empty and starts with paragraph
    // format 1.
    d.Common(3, 0, 0x0000, false);
    Bytes text(92, 0);
    l.Set32(text, 8, Pt(100));
    l.Set32(text, 12, Pt(100));
    l.Set32(text, 30, 1);  // a runaround record follows
    l.Raw(text);
    l.Raw(Bytes(12, 0));   // the story's reference record
    Bytes insertion;
    l.Put16(insertion, 0);
    l.Put32(insertion, 0);
    l.Put16(insertion, 1);
    l.Put32(insertion, 0);
    l.Raw(insertion);
    Bytes outsets;
    for (double v : {1.0, 2.0, 3.0, 4.0}) l.Put32(outsets, Pt(v));
    l.Block(outsets);
    // A picture box of its own outline (code 15) running around a list of
    // polygons (flags 0x60).
    d.Common(15, 0, 0x0060, false);
    l.Raw(Bytes(108, 0));
    l.Block(OldSquare(l, 10, 10, 50));
    Bytes list(16, 0);
    l.Set16(list, 0, 1);
    l.Block(list);
    l.Block(OldSquare(l, 5, 5, 60));
    std::int16_t error = 0;
    const std::int16_t slot = Open(l.File(d.version, d.Header()), "shapes60.zvd", &error);
    ASSERT_EQ(error, 0);
    const std::vector<ItemRecord*> items = ItemsOf(GetDocumentRecord(slot), 2);
    ASSERT_EQ(items.size(), 2u);

    TextBoxRecord* box = AsTextBox(items[0]);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->runaroundType, 1);
    EXPECT_EQ(box->runaroundOutsets[2], static_cast<Fixed>(Pt(3)));
    EXPECT_EQ(box->runaroundPath, kNoHandle);
    const StoryRecord* story = DerefStory(box->content);
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->length, 0);
    EXPECT_EQ(DerefHandleAs<TextRunEntry>(story->paraRuns)[0].format, 1);

    PictureBoxRecord* picture = AsPictureBox(items[1]);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->shape, kShapePathBox);
    ASSERT_NE(picture->geometry.path, kNoHandle);
    EXPECT_GT(GetHandleSize(picture->geometry.path), 44);
    EXPECT_EQ(picture->runaroundType, 5);
    EXPECT_EQ(picture->trapWord, 0);
    ASSERT_NE(picture->runaroundPath, kNoHandle);
    EXPECT_GT(GetHandleSize(picture->runaroundPath), 44);
    EXPECT_EQ(picture->pictureRecord, kNoHandle);
}

// The other platform's files up to version 56 marked an empty story's
// insertion format with the special-character owner 0x80000000: a text box
// starting an empty story opens with a plain insertion format. Later
// versions keep the owner they stored.
TEST_F(OlderItemsTest, AnOlderEmptyStoryOfTheOtherPlatformLosesItsMarker) {
    struct Case {
        std::uint16_t version;
        std::uint32_t owner;
    };
    for (const Case c : {Case{56, 0}, Case{58, 0x80000000u}}) {
        SCOPED_TRACE(c.version);
        OldDocument d(4, true, c.version);
        d.charOwner = 0x80000000u;
        Layout& l = d.l;
        d.Tables(true);
        d.Spread(0);
        d.Spread(0);
        d.Spread(1);
        d.Common(3, 0, 0x0020, false);  // a text box, first of its chain, no stored story
        Bytes text(92, 0);
        l.Set32(text, 8, Pt(100));
        l.Set32(text, 12, Pt(100));
        l.Raw(text);
        l.Raw(Bytes(12, 0));  // the story's reference record
        Bytes insertion;
        l.Put16(insertion, 0);  // character format 0
        l.Put32(insertion, 0);
        l.Put16(insertion, 0);
        l.Put32(insertion, 0);
        l.Raw(insertion);
        Bytes file = l.File(d.version, d.Header());
        std::int16_t error = 0;
        const std::int16_t slot = Open(file, "mm-empty" + std::to_string(c.version) + ".zvd", &error);
        ASSERT_EQ(error, 0);
        TextBoxRecord* box = AsTextBox(ItemsOf(GetDocumentRecord(slot), 2).at(0));
        ASSERT_NE(box, nullptr);
        const StoryRecord* story = DerefStory(box->content);
        ASSERT_NE(story, nullptr);
        EXPECT_EQ(story->length, 0);
        EXPECT_EQ(story->insertionChar.specialKind, c.owner);
    }
}

// A document of a creator version below 10 kept a picture box's outline
// runaround as polygons; one still marked pending is made again from the
// box's outline, in picture space. Later creators and boxes not marked keep
// the polygons read.
TEST_F(OlderItemsTest, AnOlderOutlineRunaroundIsMadeAgainFromTheBox) {
    struct Case {
        std::uint16_t creator;
        bool pending, rebuilt;
    };
    for (const Case c : {Case{9, true, true}, Case{10, true, false}, Case{9, false, false}}) {
        OldDocument d;
        d.creator = c.creator;
        Layout& l = d.l;
        d.Tables();
        d.Spread(0);
        d.Spread(0);
        d.Spread(1);
        d.Common(12, 0, 0x0060, false);  // a rectangular picture box running around polygons
        Bytes box(108, 0);
        l.Set32(box, 0, Pt(100));
        l.Set32(box, 4, Pt(50));
        l.Set32(box, 8, Pt(300));
        l.Set32(box, 12, Pt(250));
        for (int at : {74, 78, 82, 86}) l.Set32(box, at, Pt(1));  // scales and resolution factors
        if (c.pending) l.Set16(box, 102, 0x2000);
        l.Raw(box);
        Bytes list(16, 0);
        l.Set16(list, 0, 1);
        l.Block(list);
        l.Block(OldSquare(l, 5, 5, 60));
        std::int16_t error = 0;
        const std::int16_t slot = Open(l.File(d.version, d.Header()),
                                     "outline" + std::to_string(c.creator) + (c.pending ? "p" : "") + ".zvd", &error);
        ASSERT_EQ(error, 0) << c.creator;
        PictureBoxRecord* picture = AsPictureBox(ItemsOf(GetDocumentRecord(slot), 2).at(0));
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(picture->runaroundPath, kNoHandle);
        const FixedRect b = PathData(picture->runaroundPath)->bounds;
        SCOPED_TRACE(testing::Message() << "creator " << c.creator << " pending " << c.pending);
        if (c.rebuilt) {
            // The box's inner shape, 1 point inside the stored 200-point
            // box on every side, at the picture's origin: 198 by 198.
            EXPECT_EQ(b.left, 0);
            EXPECT_EQ(b.top, 0);
            EXPECT_EQ(b.right, static_cast<Fixed>(Pt(198)));
            EXPECT_EQ(b.bottom, static_cast<Fixed>(Pt(198)));
            EXPECT_EQ(picture->runaroundBytes[1], 0);
        } else {
            EXPECT_EQ(b.left, static_cast<Fixed>(Pt(5)));
            EXPECT_EQ(b.right, static_cast<Fixed>(Pt(65)));
        }
    }
}

// The variant type opens only when the application preferences accept it
// (bit 6 of their byte 175); it keeps its older H&Js and character formats
// longer: each is read without the variant's own bytes and lands as the
// others do.
TEST_F(OlderItemsTest, OlderRecordsOfTheVariantTypeAreRepacked) {
    ASSERT_TRUE(LoadApplicationPreferences());
    std::uint8_t& accepts = reinterpret_cast<std::uint8_t*>(GetApplicationPreferences())[175];
    const std::uint8_t kept = accepts;
    OldDocument d;
    d.variant = true;
    Layout& l = d.l;
    d.Tables();
    d.Spread(0);
    d.Spread(0);
    d.Spread(0);
    const Bytes file = l.File(d.version, d.Header(), "VPRa");
    std::int16_t error = 0;
    accepts = static_cast<std::uint8_t>(kept & ~0x40);
    EXPECT_EQ(Open(file, "refused60.zvd", &error), -1);
    EXPECT_EQ(error, kErrorCannotOpenVersion);
    accepts = static_cast<std::uint8_t>(kept | 0x40);
    const std::int16_t slot = Open(file, "variant60.zvd", &error);
    accepts = kept;
    ASSERT_EQ(error, 0);
    const Handle styles = GetDocumentTable(GetDocumentRecord(slot), kTableParaStyles);
    ASSERT_EQ(GetHandleSize(styles), 244);
    EXPECT_STREQ(DerefHandleAs<const char>(styles), "Normal");
    // The H&J keeps its settings and its name where the others have them.
    const Handle hjs = GetDocumentTable(GetDocumentRecord(slot), kTableHJs);
    ASSERT_EQ(GetHandleSize(hjs), 112);
    const std::uint8_t* hj = DerefHandleAs<std::uint8_t>(hjs);
    for (int i = 16; i < 24; i++) EXPECT_EQ(hj[i], VariantHJByte(i)) << i;
    for (int piece = 0; piece < 3; piece++)
        for (int i = 0; i < 8; i++) EXPECT_EQ(hj[24 + 8 * piece + i], VariantHJByte(36 + 20 * piece + i)) << piece;
    EXPECT_STREQ(reinterpret_cast<const char*>(hj + 48), "Std");

    const Handle pool = GetDocumentTable(GetDocumentRecord(slot), kTableCharFormats);
    ASSERT_GE(GetHandleSize(pool), 2 * 64);
    for (int r = 0; r < 2; r++) {
        SCOPED_TRACE(r);
        const std::uint8_t* body = DerefHandleAs<std::uint8_t>(pool) + 64 * r + 8;  // the 46-byte record's byte 2
        std::uint16_t font = 0, word = 0;
        std::uint32_t value = 0;
        std::memcpy(&font, body, 2);
        std::memcpy(&value, body + 34, 4);
        std::memcpy(&word, body + 38, 2);
        EXPECT_EQ(font, r + 1);
        EXPECT_EQ(value, 0x01020304u + r);
        EXPECT_EQ(word, 0x0A0B + r);
        EXPECT_EQ(body[40], 0x30 + r);
        EXPECT_EQ(body[43], 0x40 + r);
    }
}

// The exceptions serving a document ask for its text to be composed again
// only when they are not those it was composed with: its stamp, compared
// when its H&Js hyphenate with exceptions and the program's lists serve it.
TEST_F(OlderItemsTest, TheExceptionStateAsksForAReflowWhenTheServingExceptionsDiffer) {
    Fixture f = ThreeItems();
    std::int16_t error = 0;
    const std::int16_t slot = Open(f.file, "exceptions60.zvd", &error);
    ASSERT_EQ(error, 0);
    DocumentRecord* d = GetDocumentRecord(slot);
    std::uint32_t application[3];
    GetApplicationStamps(application);
    struct Case {
        bool withExceptions, stampDiffers, ownTables, reflow;
    };
    for (const Case c : {Case{true, true, false, true}, Case{true, false, false, false}, Case{false, true, false, false},
                         Case{true, true, true, false}}) {
        SetHeaderWord(d->settings, 4, static_cast<std::uint16_t>(c.withExceptions ? HeaderWord(d->settings, 4) | 0x80
                                                                                 : HeaderWord(d->settings, 4) & ~0x80));
        SetHeaderLong(d->settings, 112, static_cast<std::int32_t>(application[0] + (c.stampDiffers ? 1 : 0)));
        d->cacheFlags = static_cast<std::uint16_t>(c.ownTables ? d->cacheFlags | kDocumentTablesServe
                                                               : d->cacheFlags & ~kDocumentTablesServe);
        EXPECT_EQ(CheckHyphenationExceptionsState(0), c.reflow)
            << c.withExceptions << c.stampDiffers << c.ownTables;
    }
}

// With 2-byte links a story's page entries are two signed 16-bit values,
// widened like the other older tables.
TEST_F(OlderItemsTest, TwoByteLinkPageEntriesAreWidened) {
    OldDocument d(2);
    Layout& l = d.l;
    d.Tables();
    d.Spread(0);
    d.Spread(0);
    d.Spread(1);
    d.Common(3, 0, 0x0020, false, 0, true);
    l.Raw(Bytes(92, 0));
    l.Raw(Bytes(12, 0));
    const std::uint32_t story = 3 + d.MainBlocks();
    d.Place({story});
    Bytes file = l.File(d.version, d.Header());
    Bytes structure;
    l.Put32(structure, 252);
    l.Put32(structure, 4);
    structure.insert(structure.end(), {0x05, 0x00, 0xFC, 0x00});
    Bytes run;
    l.Put16(run, 0);
    l.Put32(run, 252);
    for (int k = 0; k < 2; k++) {
        l.Put32(structure, 6);
        structure.insert(structure.end(), run.begin(), run.end());
    }
    l.Put32(structure, 0);
    d.AppendChain(file, structure);
    std::int16_t error = 0;
    const std::int16_t slot = Open(file, "links2.zvd", &error);
    ASSERT_EQ(error, 0);
    const std::vector<ItemRecord*> items = ItemsOf(GetDocumentRecord(slot), 2);
    ASSERT_EQ(items.size(), 1u);
    const StoryRecord* s = DerefStory(items[0]->content);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->pageCount, 1);
    EXPECT_EQ(DerefHandleAs<TextPageEntry>(s->pageTable)[0].page, 5);
    EXPECT_EQ(DerefHandleAs<TextPageEntry>(s->pageTable)[0].count, 252);
}

// A version-56 file of the other byte order: its common parts, old box
// record, kind parts and picture record are swapped by their templates
// before they are converted.
TEST_F(OlderItemsTest, AnOlderFileOfTheOtherByteOrderReadsItsItems) {
    OldDocument d(2, true, 56);
    Layout& l = d.l;
    d.Tables();
    d.Spread(0);
    d.Spread(0);
    d.Spread(2);
    d.Common(1, 3, 0x0000, false);  // an orthogonal line of colour 3
    Bytes line(22, 0);
    l.Set32(line, 0, Pt(10));
    l.Set32(line, 4, Pt(20));
    l.Set32(line, 8, Pt(10));
    l.Set32(line, 12, Pt(220));
    l.Set32(line, 16, Pt(0.5));
    l.Raw(line);
    d.Common(12, 0, 0x0000, false, 0, true);  // a picture box with data
    Bytes box(108, 0);
    l.Set32(box, 0, Pt(100));
    l.Set32(box, 4, Pt(50));
    l.Set32(box, 8, Pt(300));
    l.Set32(box, 12, Pt(250));
    l.Set32(box, 16, Pt(1));   // frame width
    l.Set32(box, 34, Pt(6));   // corner radius
    l.Set32(box, 40, 1);       // a picture record follows
    l.Set16(box, 44, 1);       // the picture frame
    l.Set16(box, 50, 99);
    l.Set32(box, 74, Pt(0.75));
    box[92] = 3;               // screen kind
    l.Raw(box);
    Bytes record(32, 0);
    l.Set32(record, 0, MakeFourCharCode("EPSF"));
    l.Set32(record, 6, 5000);
    l.Set32(record, 18, Pt(99));   // the picture's bounds
    l.Set32(record, 22, Pt(120));
    for (char c : std::string("art.eps")) record.push_back(static_cast<std::uint8_t>(c));
    record.push_back(0);
    l.Block(record);
    const std::uint32_t data = 3 + d.MainBlocks();
    d.Place({data});
    Bytes file = l.File(d.version, d.Header());
    Bytes content;
    l.Put32(content, 8);
    content.resize(12, 0x5A);
    d.AppendChain(file, content);

    std::int16_t error = 0;
    const std::int16_t slot = Open(file, "mm56items.zvd", &error);
    ASSERT_EQ(error, 0);
    const std::vector<ItemRecord*> items = ItemsOf(GetDocumentRecord(slot), 2);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->kind, kItemPlain);
    EXPECT_EQ(items[0]->shape, kShapeOrthogonalLine);
    EXPECT_EQ(items[0]->frameColor, 3);
    EXPECT_EQ(items[0]->frameWidth, static_cast<Fixed>(Pt(0.5)));
    EXPECT_EQ(items[0]->geometry.ends[1].h, static_cast<Fixed>(Pt(220)));
    PictureBoxRecord* picture = AsPictureBox(items[1]);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->shape, kShapeRectangle);
    EXPECT_EQ(picture->geometry.box.right, static_cast<Fixed>(Pt(250)));
    EXPECT_EQ(picture->cornerRadius, static_cast<Fixed>(Pt(6)));
    EXPECT_EQ(picture->frameWidth, static_cast<Fixed>(Pt(1)));
    EXPECT_EQ(GetPictureScale(picture, false), static_cast<Fixed>(Pt(0.75)));
    EXPECT_EQ(GetPictureField(picture, picture_fields::kScreenFrequency), static_cast<Fixed>(Pt(20)));
    ASSERT_NE(picture->pictureRecord, kNoHandle);
    const PictureFileRecordHead head = GetPictureFileRecordHead(picture->pictureRecord);
    EXPECT_EQ(+head.fileType, MakeFourCharCode("EPSF"));
    EXPECT_EQ(+head.modificationDate, 5000u);  // counted from the same epoch
    EXPECT_STREQ(GetPictureFileRecordPath(picture->pictureRecord), "art.eps");
    // Its data, in that platform's picture form, gives way to a
    // placeholder of the picture's bounds.
    ASSERT_NE(picture->content, kNoHandle);
    EXPECT_EQ(DerefHandleAs<ConvertedPictureHeader>(picture->content)->kind, kPictureKindMetafile);
    EXPECT_EQ(GetPictureFrameField(picture).right, 120);
    EXPECT_EQ(GetPictureFrameField(picture).bottom, 99);
    EXPECT_EQ(picture->contentReference, 0);
}

// Items that carry no number of their own are numbered as they are read;
// a group finds its members by the numbers their name attachments give.
TEST_F(OlderItemsTest, OlderItemsAreNumberedAndGroupsFindTheirMembers) {
    OldDocument d;
    Layout& l = d.l;
    d.Tables();
    d.Spread(0);
    d.Spread(0);
    d.Spread(4);
    for (std::uint32_t number : {5u, 6u}) {
        Bytes name(36, 0);
        l.Set32(name, 0, number);
        Bytes tags;
        d.OldEntry(tags, "Vnan", name);
        d.Common(0, 1, 0, true);
        l.Block(tags);
        l.Raw(Bytes(22, 0));
    }
    d.Common(0, 1, 0, false);  // a line of no number
    l.Raw(Bytes(22, 0));
    d.Common(11, 0, 0, false, 0, false, 1);  // the group, its member list stored
    Bytes group(30, 0);
    l.Set16(group, 26, 2);
    l.Raw(group);
    Bytes members;
    l.Put32(members, 5);
    l.Put32(members, 6);
    l.Block(members);
    std::int16_t error = 0;
    const std::int16_t slot = Open(l.File(d.version, d.Header()), "group60.zvd", &error);
    ASSERT_EQ(error, 0);
    DocumentRecord* document = GetDocumentRecord(slot);
    const std::vector<ItemRecord*> items = ItemsOf(document, 2);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->itemNumber, 5u);
    EXPECT_EQ(items[1]->itemNumber, 6u);
    EXPECT_NE(items[2]->itemNumber, 0u);
    EXPECT_NE(items[2]->itemNumber, 5u);
    EXPECT_NE(items[2]->itemNumber, 6u);
    GroupRecord* g = AsGroup(ItemAt(SpreadAt(DerefHandleAs<ItemRef>(document->spreadList)[2])->firstGroup));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->memberCount, 2);
    EXPECT_EQ(DerefHandleAs<ItemRef>(g->content)[1], RefOf(items[1]));
    EXPECT_EQ(items[0]->group, RefOf(g));
    EXPECT_EQ(items[2]->group, kNoItem);
    EXPECT_EQ(document->settings.itemCounter, 6u);  // new items are numbered above them
}

// A chain of two older text boxes: the continuing box holds its chain
// number where the first holds its story, and the two share the story.
TEST_F(OlderItemsTest, OlderTextChainsAreLinked) {
    OldDocument d;
    Layout& l = d.l;
    d.Tables();
    d.Spread(0);
    d.Spread(0);
    d.Spread(2);
    d.Common(3, 0, 0x0020, false);
    Bytes first(92, 0);
    l.Set32(first, 34, 7);  // the next box's chain number
    l.Raw(first);
    l.Raw(Bytes(12, 0));
    l.Raw(Bytes(12, 0));    // insertion formats
    d.Common(3, 0, 0x0020, false, 7);
    Bytes next(92, 0);
    l.Set32(next, 42, 1);   // a box before it
    l.Raw(next);
    std::int16_t error = 0;
    const std::int16_t slot = Open(l.File(d.version, d.Header()), "chain60.zvd", &error);
    ASSERT_EQ(error, 0);
    const std::vector<ItemRecord*> items = ItemsOf(GetDocumentRecord(slot), 2);
    ASSERT_EQ(items.size(), 2u);
    TextBoxRecord* a = AsTextBox(items[0]);
    TextBoxRecord* b = AsTextBox(items[1]);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->nextBox, RefOf(b));
    EXPECT_EQ(b->previousBox, RefOf(a));
    EXPECT_NE(a->content, kNoHandle);
    EXPECT_EQ(b->content, a->content);
}

// Version 63 stores the item class, sub-code and corner radius in a
// 40-byte common part and every kind part directly.
TEST_F(OlderItemsTest, Version63ItemsTakeTheirClassFromTheCommonPart) {
    OldDocument d(4, false, 63);
    Layout& l = d.l;
    d.Tables();
    d.Spread(0);
    d.Spread(0);
    d.Spread(2);
    // A text box of its own outline: class 3, sub-code 5.
    d.Common(3, 0, 0x0020, false);
    l.stream[l.stream.size() - 6] = 3;
    l.stream[l.stream.size() - 5] = 5;
    l.Raw(Bytes(92, 0));
    l.Block(OldSquare(l, 0, 0, 80));  // its outline, before its story
    l.Raw(Bytes(12, 0));
    l.Raw(Bytes(12, 0));  // insertion formats
    // A rounded picture box: class 5, sub-code 3, corners from bits 9-10.
    d.Common(13, 0, 0x0000, false);
    l.stream[l.stream.size() - 6] = 5;
    l.stream[l.stream.size() - 5] = 3;
    l.Set32(l.stream, l.stream.size() - 4, Pt(7));  // corner radius
    l.Set16(l.stream, l.stream.size() - 8, 2 << 9);  // concave corners
    Bytes box(108, 0);
    l.Set32(box, 8, Pt(50));
    l.Set32(box, 12, Pt(50));
    l.Raw(box);
    std::int16_t error = 0;
    const std::int16_t slot = Open(l.File(d.version, d.Header()), "items63.zvd", &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(GetDocumentRecord(slot)->formatRevision, 63);
    const std::vector<ItemRecord*> items = ItemsOf(GetDocumentRecord(slot), 2);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->kind, kItemTextBox);
    EXPECT_EQ(items[0]->shape, kShapePathBox);
    ASSERT_NE(items[0]->geometry.path, kNoHandle);
    EXPECT_GT(GetHandleSize(items[0]->geometry.path), 44);
    EXPECT_EQ(items[1]->kind, kItemPictureBox);
    EXPECT_EQ(items[1]->shape, kShapeConcaveRect);
    EXPECT_EQ(items[1]->cornerRadius, static_cast<Fixed>(Pt(7)));
    EXPECT_EQ(items[1]->geometry.box.right, static_cast<Fixed>(Pt(50)));
}

// Each way an older item can fail to fit the file is refused with 70; the
// file is left as it was.
TEST_F(OlderItemsTest, OlderItemsThatDoNotFitTheirFileAreRefused) {
    struct Spoil {
        const char* what;
        std::uint8_t code;  // the item's stored code
        Bytes tags;         // its old tagged-data block, if any
        Bytes after;        // what follows as its kind part and data
    };
    Layout l(false, 4);
    Bytes polygon;          // a polygon whose size field disagrees with its block
    l.Put32(polygon, 26);
    l.Put16(polygon, 30);
    polygon.resize(4 + 26, 0);
    Bytes polygonBox(108, 0);
    polygonBox.insert(polygonBox.end(), polygon.begin(), polygon.end());
    Bytes farBox(108, 0);   // a polygon whose points lie far past the pasteboard
    const Bytes far = OldSquare(l, -10000, 10, 50);
    l.Put32(farBox, static_cast<std::uint32_t>(far.size()));
    farBox.insert(farBox.end(), far.begin(), far.end());
    const std::vector<Spoil> spoils = {
        {"an item code past the table", 17, {}, Bytes(22, 0)},
        {"a polygon point far", 15, {}, farBox},
        {"tagged data longer than its block", 0, {9, 0, 'c', 'b', 'a', 'V', 1, 0}, Bytes(22, 0)},
        {"a polygon of the wrong size", 15, {}, polygonBox},
    };
    int n = 0;
    for (const Spoil& spoil : spoils) {
        OldDocument d;
        d.Tables();
        d.Spread(0);
        d.Spread(1);
        d.Common(spoil.code, 0, 0, !spoil.tags.empty());
        if (!spoil.tags.empty()) d.l.Block(spoil.tags);
        d.l.Raw(spoil.after);
        const Bytes file = d.l.File(d.version, d.Header());
        const std::string name = "bad" + std::to_string(n++) + ".zvd";
        std::int16_t error = 0;
        EXPECT_EQ(Open(file, name, &error), -1) << spoil.what;
        EXPECT_EQ(error, kErrorBadFileFormat) << spoil.what;
        std::ifstream in(folder_ + "/" + name, std::ios::binary);
        const Bytes kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(kept, file) << spoil.what;
    }
}

}  // namespace
