// Documents written and read back: every kind of item, chains, stories of
// several pages, groups, tagged data, masters and tables compare equal by
// contents; a written document saves again to the same bytes; its text
// pages load from the new file after the old one is gone.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/program_resources.h"
#include "colour/colour_entries.h"
#include "document_folder_fixture.h"
#include "geometry/stroke/dash_stripe.h"
#include "files/document/document_check.h"
#include "files/document/document_file.h"
#include "files/document/document_header.h"
#include "files/file_kinds.h"
#include "platform/byte_order.h"
#include "model/preference_records.h"
#include "model/layout_palette_state.h"
#include "files/document/document_reading.h"
#include "shell/default_names.h"
#include "files/document/document_tables.h"
#include "files/document/required_modules.h"
#include "files/document_opening.h"
#include "files/document_saving.h"
#include "files/picture_check.h"
#include "geometry/paths/path_record.h"
#include "model/block_stream.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/memory_purge.h"
#include "model/new_document.h"
#include "model/outline_settings.h"
#include "model/picture_fields.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "model/tagged_data.h"
#include "model/text_pages.h"
#include "pictures/get_picture.h"
#include "pictures/picture_box.h"
#include "pictures/picture_links.h"
#include "platform/file_manager.h"
#include "platform/font_name_index.h"
#include "program_documents.h"
#include "tests/callback_subscriber.h"
#include "ui/event_polling.h"
#include "ui/current_event.h"
#include "model/document_view_hooks.h"
#include "plugins/module_table.h"
#include "text/anchored_items.h"
#include "text/composed_lines.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/style_records.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "typography/document_hyphenation.h"
#include "typography/font_info.h"
#include "typography/font_lists.h"
#include "typography/font_reconcile.h"
#include "typography/hyphenation_methods.h"
#include "pictures/ole/ole_objects.h"
#include "typography/kerning_tables.h"
#include "typography/list_definitions.h"
#include "typography/missing_fonts.h"
#include "ui/pending_error.h"
#include "ui/progress.h"


// Picture box fields are found with offsetof over a record that extends
// ItemRecord; model/item.h fixes their layout.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

constexpr Fixed Pt(double points) { return static_cast<Fixed>(points * 65536.0); }
using Bytes = std::vector<std::uint8_t>;

Bytes HandleBytes(Handle handle) {
    if (handle == kNoHandle || GetHandleSize(handle) <= 0) return {};
    const auto* bytes = DerefHandleAs<std::uint8_t>(handle);
    return Bytes(bytes, bytes + GetHandleSize(handle));
}

// A picture's data, in memory or still in its file (which the box keeps).
Bytes PictureDataBytes(const PictureBoxRecord* picture) {
    if (picture->content != kNoHandle) return HandleBytes(picture->content);
    Handle read = ReadItemDiskCopy(picture, kItemPictureData);
    const Bytes bytes = HandleBytes(read);
    if (read != kNoHandle) FreeHandle(read);
    return bytes;
}

Handle HandleOf(const std::string& text) {
    Handle handle = kNoHandle;
    CopyBytesToNewHandle(text.data(), &handle, static_cast<std::int32_t>(text.size()));
    return handle;
}

std::string Hex(const Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

Bytes RecordBytes(const void* record, std::int32_t from, std::int32_t to) {
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    return Bytes(bytes + from, bytes + to);
}

void Blank(Bytes& bytes, std::int32_t at, std::int32_t count) {
    for (std::int32_t i = 0; i < count && at + i < static_cast<std::int32_t>(bytes.size()); i++) bytes[static_cast<std::size_t>(at + i)] = 0;
}

std::string StoryDump(Handle story) {
    const StoryRecord* s = DerefStory(story);
    if (!s) return "no story";
    std::string text(static_cast<std::size_t>(s->length), '\0');
    ReadStoryText(story, 0, s->length, text.data());
    std::ostringstream out;
    out << "story " << s->length << " '" << text << "' runs";
    for (std::int32_t r = 0; r < s->charRunCount; r++) out << " c" << GetCharRuns(story)[r].format << ":" << GetCharRuns(story)[r].length;
    for (std::int32_t r = 0; r < s->paraRunCount; r++) out << " p" << GetParaRuns(story)[r].format << ":" << GetParaRuns(story)[r].length;
    out << " tags " << Hex(HandleBytes(s->taggedData));
    return out.str();
}

// The document by contents: handles by what they hold, items by number,
// file positions left out.
// A live object as the image it stores; a block as its bytes.
std::string ObjectBytes(ItemRecord* item) {
    PictureBoxRecord* box = AsPictureBox(item);
    if (!box || !IsOleObjectRecord(box->embeddedObject)) return Hex(HandleBytes(static_cast<Handle>(item->embeddedObject)));
    Handle image = StoredItemObjectImage(box);
    std::string out = "object " + Hex(HandleBytes(image));
    DisposeHandleAndClear(&image);
    return out;
}

// A picture of no server as the image a document stores: a compound file
// naming the static picture class.
Handle StaticObjectImage() {
    sys::LockBytes* bytes = nullptr;
    sys::CreateLockBytesOnGlobal(nullptr, false, &bytes);
    sys::Storage* storage = nullptr;
    sys::StgCreateDocfileOnLockBytes(bytes, 0x1012, &storage);
    sys::WriteClassStg(storage, sys::kClsidStaticPicture);
    storage->Release();
    sys::GlobalHandle global = nullptr;
    sys::GetGlobalFromLockBytes(bytes, &global);
    Handle h = GlobalToHandle(global);
    bytes->Release();
    sys::GlobalFree(global);
    return h;
}

std::string Dump(std::int16_t slot) {
    DocumentRecord* d = GetDocumentRecord(slot);
    std::ostringstream out;
    Bytes header = RecordBytes(&d->settings, 0, 488);
    // Whether an H&J hyphenates is noted from the H&Js as they are read.
    header[4] &= 0x7F;
    out << "header " << Hex(header) << "\n";
    for (int t = kTableSavedBy; t <= kTableTaggedData; t++) {
        if (t == kTableSavedBy) continue;  // the saver is noted on each save
        const Handle table = GetDocumentTable(d, static_cast<DocumentTable>(t));
        Bytes bytes = HandleBytes(table);
        if (t == kTableParaStyles)
            for (std::size_t r = 0; r + 244 <= bytes.size(); r += 244) {
                Handle tabs;
                std::memcpy(&tabs, &bytes[r + 92], 4);
                out << "tabs " << Hex(HandleBytes(tabs)) << " ";
                Blank(bytes, static_cast<std::int32_t>(r) + 92, 4);
            }
        if (t == kTableToolDefaults)
            for (std::size_t e = 4; e + 8 <= bytes.size(); e += 8) {
                Handle tool;
                std::memcpy(&tool, &bytes[e + 4], 4);
                out << "tool " << Hex(HandleBytes(tool)) << " ";
                Blank(bytes, static_cast<std::int32_t>(e) + 4, 4);
            }
        if (t == kTableSharedData)
            for (std::size_t e = 0; e + 8 <= bytes.size(); e += 8) {
                Handle stops;
                std::memcpy(&stops, &bytes[e + 4], 4);
                out << "stops " << Hex(HandleBytes(stops)) << " ";
                Blank(bytes, static_cast<std::int32_t>(e) + 4, 4);
            }
        out << "table " << t << " " << Hex(bytes) << "\n";
    }
    const std::int32_t spreads = GetHandleSize(d->spreadList) / 4;
    for (std::int32_t s = 0; s < spreads; s++) {
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[s]);
        // A spread's box is derived from the settings, not stored.
        out << "spread " << s << " " << spread->masterItemCounter << " name " << Hex(HandleBytes(spread->content)) << " data " << Hex(HandleBytes(spread->spreadGuides))
            << " tags " << Hex(HandleBytes(spread->taggedData)) << "\n";
        for (std::int32_t p = 0; p < CountSpreadPages(spread); p++) {
            const PageEntry* page = GetPageEntry(spread, p);
            Bytes entry = RecordBytes(page, 0, 64);
            Blank(entry, 16, 8);
            out << " page " << Hex(entry) << " guides " << Hex(HandleBytes(page->guides)) << " tags "
                << Hex(HandleBytes(page->taggedData)) << "\n";
        }
        std::vector<ItemRecord*> items;
        for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next)) items.push_back(item);
        for (ItemRecord* group = ItemAt(spread->firstGroup); group; group = ItemAt(group->next)) items.push_back(group);
        for (ItemRecord* item : items) {
            Bytes head = RecordBytes(item, 0, 148);
            Blank(head, 12, 4);
            Blank(head, 24, 12);
            Blank(head, 96, 4);
            if (ShapeInMask(item->shape, kOwnPathShapeMask)) Blank(head, 112, 4);
            Bytes tail = RecordBytes(item, 296, kItemStoredSize[item->kind]);
            out << " item " << item->itemNumber << " head " << Hex(head);
            if (TextBoxRecord* box = AsTextBox(item)) {
                Blank(tail, 0, 4);
                Blank(tail, 8, 4);
                const ItemRecord* next = ItemAt(box->nextBox);
                out << " next " << (next ? next->itemNumber : 0) << " continues " << (box->previousBox != kNoItem);
                out << " " << StoryDump(box->content) << " story shared " << (box->previousBox ? 1 : 0);
            }
            if (PictureBoxRecord* picture = AsPictureBox(item)) {
                Blank(tail, offsetof(PictureBoxRecord, pictureRecord) - 296, 4);
                Blank(tail, offsetof(PictureBoxRecord, clippingPath) - 296, 4);
                Blank(tail, offsetof(PictureBoxRecord, contentTaggedData) - 296, 4);
                out << " picture " << Hex(HandleBytes(picture->pictureRecord)) << " data " << Hex(PictureDataBytes(picture))
                    << " clip " << Hex(HandleBytes(picture->clippingPath)) << " ctags "
                    << Hex(HandleBytes(picture->contentTaggedData));
            }
            if (GroupRecord* group = AsGroup(item)) {
                out << " members";
                for (std::int16_t m = 0; m < CountGroupMembers(group); m++) out << " " << GetGroupMember(group, m)->itemNumber;
            }
            if (item->kind == kItemModule) out << " module " << Hex(HandleBytes(item->content));
            if (ShapeInMask(item->shape, kOwnPathShapeMask)) out << " path " << Hex(HandleBytes(item->geometry.path));
            out << " tail " << Hex(tail) << " tags " << Hex(HandleBytes(item->taggedData)) << " runaround "
                << Hex(HandleBytes(item->runaroundPath)) << " ole " << ObjectBytes(item) << "\n";
        }
    }
    return out.str();
}

// Appends a copy of a table's first record under a new name.
void AppendNamedCopy(Handle table, std::int32_t recordSize, std::int32_t nameAt, const char* name) {
    const std::int32_t size = GetHandleSize(table);
    ASSERT_GE(size, recordSize);
    ASSERT_TRUE(ResizeHandle(table, size + recordSize));
    auto* bytes = DerefHandleAs<std::uint8_t>(table);
    std::memcpy(bytes + size, bytes, static_cast<std::size_t>(recordSize));
    std::memset(bytes + size + nameAt, 0, 64);
    std::memcpy(bytes + size + nameAt, name, std::strlen(name));
}

class DocumentFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = "/tmp/vennar-docfile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        setenv("TMPDIR", folder_.c_str(), 1);
        InitDocumentTable();
        ASSERT_EQ(CreateScratchFiles(), 0);
        ASSERT_TRUE(program_documents::OpenProgramResourcesAndFonts());
    }
    void TearDown() override {
        CloseTestDocumentsAndFolder(folder_);
        program_documents::CloseFonts();
    }

    std::int16_t NewDocument() {
        const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
        return program_documents::NewProgramDocument("Untitled", Pt(792), Pt(612), margins, true, 2, Pt(12), true, 2);
    }

    template <typename T>
    T* AddItem(std::uint8_t kind, std::uint8_t shape, std::int32_t spreadIndex = -1) {
        DocumentRecord* d = CurrentDocument;
        if (spreadIndex < 0) spreadIndex = d->settings.masterSpreadCount;
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[spreadIndex]);
        ItemRecord* item = AllocItemRecord(kind, true);
        item->kind = kind;
        item->shape = shape;
        item->geometry.box = {Pt(72 + kind), Pt(72), Pt(300), Pt(300 + shape)};
        item->frameWidth = Pt(1 + kind);
        item->itemNumber = ++d->settings.itemCounter;
        if (kind == kItemGroup) {
            item->spread = RefOf(spread);
            ItemRecord* last = spread;
            if (spread->firstGroup == kNoItem) spread->firstGroup = RefOf(item);
            else {
                for (last = ItemAt(spread->firstGroup); last->next; last = ItemAt(last->next)) {
                }
                last->next = RefOf(item);
            }
        } else {
            RelinkItemAfter(item, spread);
        }
        return static_cast<T*>(item);
    }

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    std::int16_t CreateFile(const std::string& path) {
        DeleteFileByName(0, kRootDirectoryId, path.c_str());
        EXPECT_EQ(CreateEmptyFile(0, kRootDirectoryId, path.c_str(), 0, 0), 0);
        std::int16_t ref = 0;
        EXPECT_EQ(OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionReadWrite, &ref), 0);
        return ref;
    }

    std::int16_t Save(std::int16_t slot, const std::string& path) {
        const std::int16_t ref = CreateFile(path);
        const std::int16_t error = WriteDocumentFile(slot, ref);
        CloseFileReference(ref);
        return error;
    }

    // Opens the file as a new document; the slot, or -1.
    std::int16_t Open(const std::string& path, std::int16_t* error = nullptr) {
        const std::int16_t result = DocumentOpen(path.c_str(), 0, 0, MakeFourCharCode("ZVD\0"));
        if (error) *error = result;
        return result == 0 ? CurrentDocumentSlot : -1;
    }

    static Bytes FileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    // A document with one item of every kind and shape family.
    std::int16_t RichDocument() {
        const std::int16_t slot = NewDocument();
        EXPECT_GE(slot, 0);
        SetCurrentDocument(slot);
        TextBoxRecord* first = AddItem<TextBoxRecord>(kItemTextBox, kShapeRectangle);
        TextBoxRecord* second = AddItem<TextBoxRecord>(kItemTextBox, kShapeOval);
        EXPECT_EQ(CreateBoxStory(first, 0), 0);
        EXPECT_EQ(CreateBoxStory(second, 0), 0);
        std::string text;
        for (int i = 0; i < 90; i++) text += "word" + std::to_string(i) + (i % 30 == 29 ? "\r" : " ");
        EXPECT_EQ(InsertStoryBytes(first->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
        LinkTextBoxes(first, second);
        AddItem<TextBoxRecord>(kItemTextBox, kShapeRoundedRect)->gutter = Pt(3);  // an empty story
        EXPECT_EQ(CreateBoxStory(TextBoxAt(RefOf(CurrentItemOfLast())), 0), 0);
        PictureBoxRecord* picture = AddItem<PictureBoxRecord>(kItemPictureBox, kShapeRectangle);
        picture->content = HandleOf("picture data bytes");
        picture->pictureRecord = HandleOf(std::string(38, 'r') + "C:/pictures/a.tif");
        picture->clippingType = 2;
        // Every clipping setting a value of its own, so that each reads back in its place.
        picture->clipModuleTypeId = MakeTag("Clip");
        picture->clipInnerEdges = 0;
        picture->clipInvert = 1;
        picture->clipSourceIndex = 3;
        picture->clipNoise = Pt(2);
        picture->clipOutsets[0] = Pt(1);
        picture->clipOutsets[1] = -Pt(2);
        picture->clipOutsets[2] = Pt(3);
        picture->clipOutsets[3] = -Pt(4);
        picture->clipSmoothness = Pt(5);
        picture->clipOptions = kOutlineCropped | kOutlineNotRestricted;
        picture->clipModuleTypeIndex = 6;
        picture->clipThreshold = 0x4000;
        picture->pictureTrapCode = 2;
        picture->clippingPath = NewRectPath({Pt(1), Pt(2), Pt(30), Pt(40)});
        picture->runaroundPath = NewRectPath({Pt(3), Pt(4), Pt(50), Pt(60)});
        Handle image = StaticObjectImage();
        EXPECT_TRUE(LoadStoredItemObject(picture, image));
        DisposeHandleAndClear(&image);
        ItemRecord* line = AddItem<ItemRecord>(kItemPlain, kShapeLine);
        line->geometry.ends[0] = {Pt(10), Pt(20)};
        line->geometry.ends[1] = {Pt(110), Pt(220)};
        ItemRecord* pathBox = AddItem<ItemRecord>(kItemPlain, kShapePathBox);
        pathBox->geometry.path = NewRectPath({Pt(5), Pt(6), Pt(70), Pt(80)});
        ItemRecord* module = AddItem<ItemRecord>(kItemModule, kShapeModuleRect);
        module->content = HandleOf("module content");
        EXPECT_EQ(SetTaggedData(TaggedItem(line), kTaggedItem, MakeTag("Test"), HandleOf("tagged!")), kTaggedDone);
        GroupRecord* group = AddItem<GroupRecord>(kItemGroup, kShapeRectangle);
        group->memberCount = 2;
        group->content = AllocateHandle(8);
        DerefHandleAs<ItemRef>(group->content)[0] = RefOf(line);
        DerefHandleAs<ItemRef>(group->content)[1] = RefOf(pathBox);
        line->group = pathBox->group = RefOf(group);
        // A master spread's item and a table of the document's own.
        ItemRecord* masterLine = AddItem<ItemRecord>(kItemPlain, kShapeOrthogonalLine, 0);
        masterLine->frameColor = 5;
        // Composed, as a document is once it is shown.
        ReflowChangedText(0);
        return slot;
    }
    ItemRecord* CurrentItemOfLast() {
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(CurrentDocument->spreadList)[CurrentDocument->settings.masterSpreadCount]);
        return ItemAt(spread->next);
    }

    std::string folder_;
};

TEST_F(DocumentFileTest, EveryKindOfItemReadsBackAsItWasWritten) {
    const std::int16_t slot = RichDocument();
    const std::string before = Dump(slot);
    ASSERT_EQ(Save(slot, Path("a.zvd")), 0);
    std::int16_t error = 0;
    const std::int16_t reread = Open(Path("a.zvd"), &error);
    ASSERT_EQ(error, 0);
    ASSERT_GE(reread, 0);
    EXPECT_NE(reread, slot);
    EXPECT_EQ(Dump(reread), before);
}

// A document saved under another interface language reads with the
// built-in names of this one: its standard H&J is named as the program
// names it, and a name the user gave stays.
TEST_F(DocumentFileTest, BuiltInNamesReadInTheInterfaceLanguage) {
    const std::int16_t slot = RichDocument();
    DocumentRecord* d = GetDocumentRecord(slot);
    AppendNamedCopy(d->hjList, kHjRecordSize, 48, "Narrow");
    char* first = DerefHandleAs<char>(d->hjList) + 48;
    std::memset(first, 0, 64);
    std::memcpy(first, "Estandar", 8);
    ASSERT_EQ(Save(slot, Path("language.zvd")), 0);
    SetDefaultNameTranslator(RelocaliseDocumentDefaultNames);
    const std::int16_t reread = Open(Path("language.zvd"));
    SetDefaultNameTranslator(nullptr);
    ASSERT_GE(reread, 0);
    const Handle hjs = GetDocumentRecord(reread)->hjList;
    ASSERT_GE(GetHandleSize(hjs), 2 * kHjRecordSize);
    EXPECT_STREQ(DerefHandleAs<char>(hjs) + 48, "Standard");
    EXPECT_STREQ(DerefHandleAs<char>(hjs) + kHjRecordSize + 48, "Narrow");
}

// Beyond the new document's defaults: a second H&J, added colours, lists, and the shapes the rich document lacks
// (concave and bevelled boxes, a path line, a picture box of its own path).
TEST_F(DocumentFileTest, AddedTablesAndTheOtherShapesReadBackAsWritten) {
    const std::int16_t slot = RichDocument();
    DocumentRecord* d = GetDocumentRecord(slot);
    AppendNamedCopy(d->hjList, kHjRecordSize, 48, "Narrow");
    // A copied paragraph style sheet with a tab list of its own. Its own
    // character attributes are those of the character style sheet it names,
    // as a sheet made in the program holds them: the zeros of the first
    // sheet would name font 0, which no installed font is, and the
    // document would rightly open with a nameless missing font.
    AppendNamedCopy(d->paragraphStyles, kParaStyleBytes, 0, "Tabbed");
    {
        ASSERT_GE(GetHandleSize(d->characterStyles), kCharStyleBytes);
        const CharAttributeSet characters = DerefHandleAs<CharStyleRecord>(d->characterStyles)->attributes;
        const TabStop stops[2] = {{0, 0, 0, Pt(36)}, {2, 0, '.', Pt(144)}};
        Handle tabs = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(stops, &tabs, sizeof stops), 0);
        const std::int32_t last = GetHandleSize(d->paragraphStyles) / kParaStyleBytes - 1;
        ParaStyleRecord* copied = DerefHandleAs<ParaStyleRecord>(d->paragraphStyles) + last;
        copied->tabs = tabs;
        copied->tabCount = 2;
        copied->ownChars = characters;
    }
    const ColorId colour = AddNewColor(d->colorList);
    ASSERT_FALSE(colour & kColorIdEndBit);
    ASSERT_FALSE(AddNewColor(d->colorList) & kColorIdEndBit);
    if (d->listStyles == kNoHandle) d->listStyles = AllocateHandleClear(0);
    for (const char* name : {"Contents", "Figures"}) {
        ListDefinition list{};
        std::strncpy(list.name, name, sizeof list.name - 1);
        list.entries[0] = {1, 0, 1, 0, 1};
        list.entries[1] = {2, 1, 2, 0, 2};
        list.entries[2].style = -1;
        std::uint16_t index = 0;
        ASSERT_TRUE(AddListDefinition(d->listStyles, list, &index)) << name;
    }
    AddItem<TextBoxRecord>(kItemTextBox, kShapeConcaveRect);
    ASSERT_EQ(CreateBoxStory(TextBoxAt(RefOf(CurrentItemOfLast())), 0), 0);
    AddItem<PictureBoxRecord>(kItemPictureBox, kShapeBevelledRect)->content = HandleOf("bevelled picture");
    ItemRecord* pathLine = AddItem<ItemRecord>(kItemPlain, kShapePathLine);
    pathLine->geometry.path = NewRectPath({Pt(7), Pt(8), Pt(90), Pt(95)});
    PictureBoxRecord* pathPicture = AddItem<PictureBoxRecord>(kItemPictureBox, kShapePathBox);
    pathPicture->geometry.path = NewRectPath({Pt(9), Pt(10), Pt(120), Pt(130)});
    pathPicture->content = HandleOf("path picture");
    pathPicture->pictureRecord = HandleOf(std::string(38, 'q') + "C:/pictures/b.tif");
    pathLine->frameColor = static_cast<std::uint16_t>(colour);
    const std::string before = Dump(slot);
    for (const char* name : {"Narrow", "Tabbed", "Contents", "Figures"})
        EXPECT_NE(before.find(Hex(Bytes(name, name + std::strlen(name)))), std::string::npos) << name;
    ASSERT_EQ(Save(slot, Path("tables.zvd")), 0);
    // A seed of the document fuzz target too (see WritesTheFuzzSeedsWhenAsked).
    if (const char* seeds = std::getenv("VENNAR_WRITE_DOCUMENT_SEEDS"))
        std::filesystem::copy_file(Path("tables.zvd"), std::string(seeds) + "/tables.zvd",
                                   std::filesystem::copy_options::overwrite_existing);
    // The fonts are the ones it was written with: no report may come up
    // (caught by the module hook, where the dialog would wait for a user).
    static int reports = 0;
    reports = 0;
    MissingFontsHook* hook = GetMissingFontsHook();
    const auto previous = hook->function;
    hook->function = [](MissingFontsHook*, DocumentRecord*) -> std::int16_t {
        reports++;
        return 0;
    };
    std::int16_t error = 0;
    const std::int16_t reread = Open(Path("tables.zvd"), &error);
    hook->function = previous;
    EXPECT_EQ(reports, 0) << "the missing fonts report came up";
    ASSERT_EQ(error, 0);
    ASSERT_GE(reread, 0);
    EXPECT_EQ(Dump(reread), before);
    ASSERT_EQ(Save(reread, Path("again.zvd")), 0);
    EXPECT_EQ(FileBytes(Path("again.zvd")), FileBytes(Path("tables.zvd"))) << "the reopened document saves the same bytes";
}

// The fuzz target's seeds are documents of this writer: refreshed with
// VENNAR_WRITE_DOCUMENT_SEEDS set to the corpus folder.
TEST_F(DocumentFileTest, WritesTheFuzzSeedsWhenAsked) {
    const char* folder = std::getenv("VENNAR_WRITE_DOCUMENT_SEEDS");
    if (!folder) GTEST_SKIP() << "no seed folder asked for";
    const std::int16_t rich = RichDocument();
    ASSERT_EQ(Save(rich, std::string(folder) + "/rich.zvd"), 0);
    ASSERT_EQ(Save(NewDocument(), std::string(folder) + "/new.zvd"), 0);
}

// A new document, saved and read, saves to the bytes it was read from.
TEST_F(DocumentFileTest, AReopenedDocumentSavesToTheSameBytes) {
    const std::int16_t slot = RichDocument();
    ASSERT_EQ(Save(slot, Path("a.zvd")), 0);
    const std::int16_t reread = Open(Path("a.zvd"));
    ASSERT_GE(reread, 0);
    ASSERT_EQ(Save(reread, Path("b.zvd")), 0);
    const Bytes a = FileBytes(Path("a.zvd"));
    const Bytes b = FileBytes(Path("b.zvd"));
    EXPECT_GT(a.size(), 3u * 256);
    EXPECT_EQ(a.size() % 256, 0u);
    std::size_t differs = 0;
    while (differs < std::min(a.size(), b.size()) && a[differs] == b[differs]) differs++;
    EXPECT_TRUE(a == b) << "first difference at byte " << differs << " of " << a.size() << " and " << b.size()
                        << " (" << int(a[differs]) << " against " << int(b[differs]) << ")";
}

// Items anchored in text keep their alignment and their offset from the
// baseline through a save: a picture box, a line and a text box alike.
TEST_F(DocumentFileTest, AnchoredItemsKeepTheirOffsetsThroughASave) {
    const std::int16_t slot = NewDocument();
    ASSERT_GE(slot, 0);
    SetCurrentDocument(slot);
    TextBoxRecord* box = AddItem<TextBoxRecord>(kItemTextBox, kShapeRectangle);
    ASSERT_EQ(CreateBoxStory(box, 0), 0);
    const std::string text = "Anchored items stand in this text.";
    ASSERT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
    struct Case {
        std::uint8_t kind, shape;
        double offset;
        bool ascent;
    };
    const Case cases[] = {
        {kItemPictureBox, kShapeRectangle, -5, false},
        {kItemPlain, kShapeLine, 7.5, false},
        {kItemTextBox, kShapeRectangle, 3, true},
    };
    std::vector<std::uint32_t> numbers;
    for (const Case& c : cases) {
        ItemRecord* item = AddItem<ItemRecord>(c.kind, c.shape);
        if (c.shape == kShapeLine) {
            item->geometry.ends[0] = {Pt(10), Pt(20)};
            item->geometry.ends[1] = {Pt(10), Pt(60)};
        } else {
            item->geometry.box = {Pt(0), Pt(0), Pt(20), Pt(30)};
        }
        if (c.kind == kItemTextBox) ASSERT_EQ(CreateBoxStory(static_cast<TextBoxRecord*>(item), 0), 0);
        ASSERT_EQ(AnchorItemInText(box, item, 4 + 2 * static_cast<std::int32_t>(numbers.size()), false), 0);
        item->anchorOffset = Pt(c.offset);
        if (c.ascent) item->itemFlags |= kAnchorAscent;
        numbers.push_back(item->itemNumber);
    }
    ASSERT_EQ(Save(slot, Path("anchored.zvd")), 0);
    const std::int16_t reread = Open(Path("anchored.zvd"));
    ASSERT_GE(reread, 0);
    DocumentRecord* d = GetDocumentRecord(reread);
    SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[d->settings.masterSpreadCount]);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        SCOPED_TRACE(i);
        ItemRecord* found = nullptr;
        for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next))
            if (item->itemNumber == numbers[i]) found = item;
        ASSERT_NE(found, nullptr);
        EXPECT_NE(found->anchorId, 0);
        EXPECT_EQ(found->anchorOffset, Pt(cases[i].offset));
        EXPECT_EQ((found->itemFlags & kAnchorAscent) != 0, cases[i].ascent);
    }
}

// An item's stored head from the other byte order: the anchor offset is
// one 32-bit word, turned with its neighbours.
TEST_F(DocumentFileTest, TheAnchorOffsetOfTheOtherByteOrderReadsWhole) {
    ItemRecord item{};
    item.anchorId = 2;
    item.anchorOffset = -Pt(7.5);
    item.cornerRadius = Pt(3);
    std::uint8_t head[148];
    std::memcpy(head, &item, sizeof head);
    ASSERT_EQ(SwapRecordByTemplate(head, 63, sizeof head, kToFileForm), 1);
    const auto word = static_cast<std::uint32_t>(-Pt(7.5));
    const std::uint8_t big[4] = {std::uint8_t(word >> 24), std::uint8_t(word >> 16), std::uint8_t(word >> 8),
                                 std::uint8_t(word)};
    EXPECT_EQ(std::memcmp(head + 132, big, 4), 0) << "stored most significant byte first";
    ASSERT_EQ(SwapRecordByTemplate(head, 63, sizeof head, kFromFileForm), 1);
    ItemRecord read{};
    std::memcpy(&read, head, sizeof head);
    EXPECT_EQ(read.anchorOffset, -Pt(7.5));
    EXPECT_EQ(read.cornerRadius, Pt(3));
}

// A picture box's stored part of the other byte order: every field of its
// clipping settings record (and of the picture fields around it) is turned
// whole, so that a file of either order reads the same record.
TEST_F(DocumentFileTest, APictureBoxPartOfTheOtherByteOrderTurnsEveryFieldWhole) {
    PictureBoxRecord box{};
    struct Field {
        std::size_t at, size;
        std::uint32_t value;
    };
    const Field fields[] = {
        {offsetof(PictureBoxRecord, pictureRecord), 4, 0x01020304},
        {300 + picture_fields::kAngle, 4, 0x05060708},
        {300 + picture_fields::kResolutionV, 4, 0x090A0B0C},
        {300 + picture_fields::kFrame, 2, 0x0D0E},
        {300 + picture_fields::kFrame + 6, 2, 0x0F10},
        {300 + picture_fields::kColor, 2, 0x1112},
        {300 + picture_fields::kShade, 4, 0x13141516},
        {300 + picture_fields::kContrastKind, 1, 0x17},
        {300 + picture_fields::kHalftoneFunction, 1, 0x18},
        {300 + picture_fields::kScreenAngle, 4, 0x191A1B1C},
        {300 + picture_fields::kScreenFrequency, 4, 0x1D1E1F20},
        {offsetof(PictureBoxRecord, contentTaggedData), 4, 0x21222324},
        {offsetof(PictureBoxRecord, clipModuleTypeId), 4, 0x25262728},
        {offsetof(PictureBoxRecord, clippingType), 1, 0x29},
        {offsetof(PictureBoxRecord, clipSourceIndex), 1, 0x2A},
        {offsetof(PictureBoxRecord, clipNoise), 4, 0x2B2C2D2E},
        {offsetof(PictureBoxRecord, clipOutsets) + 12, 4, 0x2F303132},
        {offsetof(PictureBoxRecord, clipSmoothness), 4, 0x33343536},
        {offsetof(PictureBoxRecord, clippingPath), 4, 0x3738393A},
        {offsetof(PictureBoxRecord, clipOptions), 2, 0x3B3C},
        {offsetof(PictureBoxRecord, clipModuleTypeIndex), 2, 0x3D3E},
        {offsetof(PictureBoxRecord, clipThreshold), 4, 0x3F404142},
        {offsetof(PictureBoxRecord, clippingReference), 4, 0x43444546},
        {offsetof(PictureBoxRecord, pictureFlags), 2, 0x4748},
        {offsetof(PictureBoxRecord, pictureTrapCode), 1, 0x05},
    };
    auto* bytes = reinterpret_cast<std::uint8_t*>(&box);
    for (const Field& f : fields) std::memcpy(bytes + f.at, &f.value, f.size);
    std::uint8_t part[124];
    std::memcpy(part, bytes + 296, sizeof part);
    ASSERT_EQ(SwapRecordByTemplate(part, 68, sizeof part, kToFileForm), 1);
    for (const Field& f : fields) {
        SCOPED_TRACE(f.at);
        for (std::size_t i = 0; i < f.size; i++)
            EXPECT_EQ(part[f.at - 296 + i], static_cast<std::uint8_t>(f.value >> (8 * (f.size - 1 - i))))
                << "most significant byte first";
    }
    ASSERT_EQ(SwapRecordByTemplate(part, 68, sizeof part, kFromFileForm), 1);
    EXPECT_EQ(std::memcmp(part, bytes + 296, sizeof part), 0);
}

// The runaround block of an item is one settings record with its flags and
// module index, and the trap codes lie beside the geometry: both read back
// as written, and a file whose records keep the layout of before (the trap
// words where the flags are now, the flags with Outside Edges Only in the
// inner-edges byte) reads the same.
TEST_F(DocumentFileTest, RunaroundSettingsAndTrapCodesReadBackInBothRecordLayouts) {
    const std::int16_t slot = NewDocument();
    ASSERT_GE(slot, 0);
    SetCurrentDocument(slot);
    auto* box = AddItem<PictureBoxRecord>(kItemPictureBox, kShapeRectangle);
    OutlineSettings s = GetRunaroundSettings(box);
    s.moduleTypeId = MakeFourCharCode("Mod1");
    s.type = kOutlineNonWhiteAreas;
    s.innerEdges = 0;
    s.invert = 1;
    s.sourceIndex = 2;
    s.noise = Pt(3);
    s.outset = Pt(4);
    s.left = Pt(5);
    s.bottom = Pt(6);
    s.right = -Pt(7);
    s.smoothness = 0x00023456;  // found again in the file by its smoothness
    s.flags = kOutlineUserEdited | kOutlineNotRestricted;
    s.moduleTypeIndex = 7;
    s.threshold = kFixedOne / 4;
    SetRunaroundSettings(box, s);
    box->trapWord = 2 << 6 | 1;
    box->secondTrapWord = 5;
    const std::uint32_t number = box->itemNumber;
    ASSERT_EQ(Save(slot, Path("a.zvd")), 0);

    const auto find = [&](std::int16_t document) -> ItemRecord* {
        SetCurrentDocument(document);
        SpreadRecord* spread =
            SpreadAt(DerefHandleAs<ItemRef>(CurrentDocument->spreadList)[CurrentDocument->settings.masterSpreadCount]);
        for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next))
            if (item->itemNumber == number) return item;
        return nullptr;
    };
    const auto expectAsWritten = [&](const std::string& path, std::uint16_t moduleIndex) {
        std::int16_t error = 0;
        const std::int16_t reread = Open(path, &error);
        ASSERT_EQ(error, 0) << path;
        const ItemRecord* item = find(reread);
        ASSERT_NE(item, nullptr) << path;
        const OutlineSettings r = GetRunaroundSettings(item);
        EXPECT_EQ(r.moduleTypeId, s.moduleTypeId) << path;
        EXPECT_EQ(r.type, s.type) << path;
        EXPECT_EQ(r.innerEdges, 0) << path;
        EXPECT_EQ(r.invert, 1) << path;
        EXPECT_EQ(r.sourceIndex, 2) << path;
        EXPECT_EQ(r.noise, s.noise) << path;
        EXPECT_FALSE(OutlineEdgesDiffer(r, s)) << path;
        EXPECT_EQ(r.smoothness, s.smoothness) << path;
        EXPECT_EQ(r.flags, s.flags) << path;
        EXPECT_EQ(r.threshold, s.threshold) << path;
        EXPECT_EQ(r.moduleTypeIndex, moduleIndex) << path;
        EXPECT_EQ(item->trapWord, 2 << 6 | 1) << path;
        EXPECT_EQ(item->secondTrapWord, 5) << path;
        EXPECT_EQ(item->recordLayout, 0) << "the mark is the file's only";
    };
    expectAsWritten(Path("a.zvd"), 7);

    // The same record as the program stored it before: no mark.
    Bytes file = FileBytes(Path("a.zvd"));
    const std::uint8_t smoothness[4] = {0x56, 0x34, 0x02, 0x00};
    const auto at = std::search(file.begin(), file.end(), smoothness, smoothness + 4);
    ASSERT_NE(at, file.end());
    // The record's bytes from its smoothness on, in the file: the stream
    // leaves the last bytes of each 256-byte block to its link.
    const std::size_t smoothnessAt = static_cast<std::size_t>(at - file.begin());
    std::size_t linkWidth = 0;
    const auto place = [&](std::ptrdiff_t fromSmoothness) {
        std::size_t p = smoothnessAt;
        for (std::ptrdiff_t n = 0; n < fromSmoothness; ++n)
            if (++p % 256 == 256 - linkWidth) p += linkWidth;
        for (std::ptrdiff_t n = 0; n > fromSmoothness; --n)
            if (p-- % 256 == 0) p -= linkWidth;
        return p;
    };
    const auto word = [&](std::ptrdiff_t fromSmoothness) {
        return static_cast<std::uint16_t>(file[place(fromSmoothness)] | file[place(fromSmoothness + 1)] << 8);
    };
    constexpr std::ptrdiff_t kSmoothness = offsetof(ItemRecord, runaroundWord2);
    for (const std::size_t width : {2u, 4u}) {
        linkWidth = width;
        if (word(offsetof(ItemRecord, recordLayout) - kSmoothness) == kItemRecordLayout &&
            word(offsetof(ItemRecord, runaroundFlags) - kSmoothness) == s.flags)
            break;
        linkWidth = 0;
    }
    ASSERT_NE(linkWidth, 0u) << "the stored record is marked";
    const auto setWord = [&](std::ptrdiff_t fromSmoothness, std::uint16_t value) {
        file[place(fromSmoothness)] = static_cast<std::uint8_t>(value);
        file[place(fromSmoothness + 1)] = static_cast<std::uint8_t>(value >> 8);
    };
    setWord(100 - kSmoothness, 2 << 6 | 1);
    setWord(102 - kSmoothness, 5);
    for (std::ptrdiff_t n = 140; n < 148; n += 2) setWord(n - kSmoothness, 0);
    file[place(69 - kSmoothness)] = kOutlineUserEdited | kOutlineNotRestricted | 0x20;  // 0x20: Outside Edges Only
    std::ofstream(Path("old.zvd"), std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                           static_cast<std::streamsize>(file.size()));
    // The layout of before had no module index.
    expectAsWritten(Path("old.zvd"), 0);
}

TEST_F(DocumentFileTest, TextPagesLoadFromTheNewFileOnceTheOldIsGone) {
    const std::int16_t slot = RichDocument();
    ASSERT_EQ(Save(slot, Path("a.zvd")), 0);
    ResetTextPageCache(false);
    const std::int16_t reread = Open(Path("a.zvd"));
    ASSERT_GE(reread, 0);
    // The story's pages came in while the file was held in memory.
    EXPECT_GT(CountCachedTextPages(), 0);
    const std::string expected = Dump(reread);
    // Saved elsewhere and taken as the document's file, the old one deleted.
    const std::int16_t ref = CreateFile(Path("b.zvd"));
    ASSERT_EQ(WriteDocumentFile(reread, ref), 0);
    ASSERT_EQ(AdoptWrittenDocumentFile(reread, ref), 0);
    std::filesystem::remove(Path("a.zvd"));
    ResetTextPageCache(false);
    EXPECT_EQ(Dump(reread), expected);
}

// A picture read from its document file is purged with no copy written and
// comes back from that file, also into a save; a read cut short keeps the
// reference for the next try; once the data is changed its chain joins the
// document's free blocks and the next purge writes a copy of its own.
TEST_F(DocumentFileTest, PurgedPictureDataComesBackFromTheDocumentFile) {
    const std::int16_t slot = RichDocument();
    Bytes data(3000);
    for (std::size_t i = 0; i < data.size(); i++) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    auto findPicture = [] {
        for (std::int32_t i = 0; i < CountSpreadListEntries(); i++)
            for (ItemRecord* item = ItemAt(GetSpreadListEntry(i)->next); item; item = ItemAt(item->next))
                if (PictureBoxRecord* picture = AsPictureBox(item)) return picture;
        return static_cast<PictureBoxRecord*>(nullptr);
    };
    PictureBoxRecord* written = findPicture();
    ASSERT_NE(written, nullptr);
    FreeHandle(written->content);
    ASSERT_EQ(CopyBytesToNewHandle(data.data(), &written->content, static_cast<std::int32_t>(data.size())), 0);
    ASSERT_EQ(Save(slot, Path("a.zvd")), 0);
    const std::int16_t reread = Open(Path("a.zvd"));
    ASSERT_GE(reread, 0);
    PictureBoxRecord* box = findPicture();
    ASSERT_NE(box, nullptr);
    const std::int32_t reference = box->contentReference;
    ASSERT_GT(reference, 0);
    EXPECT_EQ(box->content, kNoHandle) << "read when it is wanted";
    ASSERT_EQ(LoadPictureData(box, 0), 0);
    ASSERT_EQ(HandleBytes(box->content), data);

    const std::int32_t scratchInUse = CountScratchBlocks() - CountFreeScratchBlocks();
    MarkPictureRecentlyUsed(box);
    ClearRecentPictureMark();
    EXPECT_GE(PurgePictureData(1 << 20), static_cast<std::int32_t>(data.size()));
    EXPECT_EQ(box->content, kNoHandle);
    EXPECT_EQ(box->contentReference, reference);
    EXPECT_LT(CountScratchBlocks() - CountFreeScratchBlocks(), scratchInUse + 2)
        << "no copy of the data is written (the clipping path takes a block)";

    // Saved while out of memory: the file gives the bytes.
    ASSERT_EQ(Save(reread, Path("b.zvd")), 0);
    EXPECT_EQ(box->content, kNoHandle);
    ASSERT_GE(Open(Path("b.zvd")), 0);
    ASSERT_NE(findPicture(), nullptr);
    EXPECT_EQ(PictureDataBytes(findPicture()), data);
    SetCurrentDocument(reread);

    // Reads and allocations failing at each point in turn leave the box
    // to read its data next time, and leak nothing.
    for (bool memory : {false, true}) {
        if (box->content != kNoHandle) {
            ClearRecentPictureMark();
            PurgePictureData(1 << 20);
            ASSERT_EQ(box->content, kNoHandle);
        }
        for (int point = 0;; point++) {
            ASSERT_LT(point, 100);
            const std::int32_t handles = CountLiveHandles();
            if (memory) FailAllocationsAfter(point, 1);
            else FailFileTransfersAfter(point, 1, EIO);
            const std::int16_t error = LoadPictureData(box, 0);
            StopFailingAllocations();
            FailFileTransfersAfter(0, 0, 0);
            if (error == 0 && box->content != kNoHandle) break;
            EXPECT_EQ(box->content, kNoHandle) << memory << " " << point;
            EXPECT_EQ(box->contentReference, reference) << memory << " " << point;
            EXPECT_EQ(CountLiveHandles(), handles) << memory << " " << point;
        }
        EXPECT_EQ(HandleBytes(box->content), data) << memory;
    }
    EXPECT_EQ(HandleBytes(box->content), data);
    EXPECT_EQ(box->contentReference, reference) << "what came back still has its copy";

    const DocumentBlockState* blocks = GetDocumentBlockState(reread);
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(GetHandleSize(blocks->freeList), 0);
    // Items going with their document leave the file's chains alone.
    const bool kept = KeepDocumentFileCopies(true);
    EXPECT_EQ(FreeItemDiskCopy(box, kItemPictureData), 0);
    KeepDocumentFileCopies(kept);
    EXPECT_EQ(box->contentReference, reference);
    EXPECT_EQ(GetHandleSize(blocks->freeList), 0);
    ASSERT_EQ(ReloadItemDataForChange(box, kItemPictureData), box->content);
    EXPECT_EQ(box->contentReference, 0);
    const std::int32_t freed = GetHandleSize(blocks->freeList) / 4;
    EXPECT_GE(freed, static_cast<std::int32_t>(data.size()) / kBlockSize);
    for (std::int32_t i = 0; i < freed; i++) {
        const std::int32_t block = DerefHandleAs<std::int32_t>(blocks->freeList)[i];
        EXPECT_TRUE(block > 2 && block <= blocks->blockCount) << block;
    }
    ClearRecentPictureMark();
    PurgePictureData(1 << 20);
    EXPECT_EQ(box->content, kNoHandle);
    EXPECT_LT(box->contentReference, 0);
    ASSERT_EQ(LoadPictureData(box, 0), 0);
    EXPECT_EQ(HandleBytes(box->content), data);
}

// A picture's runaround and clipping paths purged to the scratch file are
// saved from their copies; a copy that cannot be read fails the save.
TEST_F(DocumentFileTest, PurgedPathsAreSavedFromTheirCopies) {
    const std::int16_t slot = RichDocument();
    PictureBoxRecord* picture = nullptr;
    for (ItemRecord* item = ItemAt(GetSpreadListEntry(CurrentDocument->settings.masterSpreadCount)->next); item;
         item = ItemAt(item->next))
        if (!picture) picture = AsPictureBox(item);
    ASSERT_NE(picture, nullptr);
    picture->runaroundType = 3;
    const Bytes clip = HandleBytes(picture->clippingPath);
    const Bytes runaround = HandleBytes(picture->runaroundPath);
    for (ItemDataKind kind : {kItemClippingPath, kItemRunaroundPath}) ASSERT_EQ(PurgeItemData(picture, kind), 0);
    DisposeHandleAndClear(&picture->clippingPath);
    DisposeHandleAndClear(&picture->runaroundPath);
    ASSERT_LT(picture->clippingReference, 0);
    ASSERT_LT(picture->runaroundReference, 0);

    ASSERT_EQ(Save(slot, Path("a.zvd")), 0);
    EXPECT_EQ(picture->clippingPath, kNoHandle) << "the copies brought in for the save go again";
    EXPECT_EQ(picture->runaroundPath, kNoHandle);
    const std::int16_t reread = Open(Path("a.zvd"));
    ASSERT_GE(reread, 0);
    PictureBoxRecord* back = nullptr;
    for (ItemRecord* item = ItemAt(GetSpreadListEntry(CurrentDocument->settings.masterSpreadCount)->next); item;
         item = ItemAt(item->next))
        if (!back) back = AsPictureBox(item);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(HandleBytes(back->clippingPath), clip);
    EXPECT_EQ(HandleBytes(back->runaroundPath), runaround);

    SetCurrentDocument(slot);
    const std::int32_t reference = picture->clippingReference;
    picture->clippingReference = -(CountScratchBlocks() + 50);
    EXPECT_NE(Save(slot, Path("b.zvd")), 0);
    picture->clippingReference = reference;
    EXPECT_EQ(picture->runaroundPath, kNoHandle);
}

TEST_F(DocumentFileTest, BadPrefixesAreRefused) {
    struct Case {
        const char* name;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
        std::int16_t result;
    };
    const Case cases[] = {
        {"first word not zero", 0, {0, 1}, kErrorCannotOpenVersion},
        {"unknown type", 4, {'X', 'P', 'R', '3'}, kErrorCannotOpenVersion},
        {"variant type not accepted", 4, {'V', 'P', 'R', 'a'}, kErrorCannotOpenVersion},
        {"negative version pair", 8, {0xFF, 0xFF, 0xFF, 0xFF}, kErrorBadFileFormat},
        {"II version 57", 8, {65, 0, 57, 0}, kErrorCannotOpenVersion},
        {"second version 66", 8, {66, 0, 65, 0}, kErrorCannotOpenVersion},
    };
    const std::int16_t slot = RichDocument();
    ASSERT_EQ(Save(slot, Path("a.zvd")), 0);
    const Bytes good = FileBytes(Path("a.zvd"));
    for (const Case& c : cases) {
        Bytes bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.at));
        std::ofstream(Path("bad.zvd"), std::ios::binary).write(reinterpret_cast<const char*>(bad.data()),
                                                                 static_cast<std::streamsize>(bad.size()));
        const std::int32_t live = CountLiveItems();
        std::int16_t error = 0;
        EXPECT_EQ(Open(Path("bad.zvd"), &error), -1) << c.name;
        EXPECT_EQ(error, c.result) << c.name;
        EXPECT_EQ(CountLiveItems(), live) << c.name;
    }
}

}  // namespace

namespace {

void PutFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::int32_t OpenDocuments() {
    std::int32_t open = 0;
    for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++)
        if (GetDocumentRecord(slot)->self) open++;
    return open;
}

// Every picture box of a document's spreads, in spread and stacking order.
std::vector<PictureBoxRecord*> PictureBoxes(std::int16_t slot) {
    std::vector<PictureBoxRecord*> boxes;
    DocumentRecord* d = GetDocumentRecord(slot);
    for (std::int32_t i = 0; i < GetHandleSize(d->spreadList) / 4; i++)
        for (ItemRecord* item = ItemAt(SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[i])->next); item; item = ItemAt(item->next))
            if (PictureBoxRecord* picture = AsPictureBox(item)) boxes.push_back(picture);
    return boxes;
}

Bytes Pattern(std::size_t size, int seed) {
    Bytes data(size);
    for (std::size_t i = 0; i < size; i++) data[i] = static_cast<std::uint8_t>(i * (2 * seed + 3) + seed);
    return data;
}

// A document opened reads no picture data: each box's data stays in the
// file until it is wanted. Save As and Save over the same file copy it from
// the old file into the new one, so nothing is lost when the old file goes,
// and the document then reads it from its new file.
TEST_F(DocumentFileTest, PictureDataLeftInTheFileIsCopiedIntoEverySave) {
    const std::int16_t slot = RichDocument();
    for (int n = 0; n < 2; n++) {
        PictureBoxRecord* picture = AddItem<PictureBoxRecord>(kItemPictureBox, kShapeRectangle);
        const Bytes data = Pattern(1500 + 2000 * static_cast<std::size_t>(n), n + 1);
        ASSERT_EQ(CopyBytesToNewHandle(data.data(), &picture->content, static_cast<std::int32_t>(data.size())), 0);
        picture->pictureRecord = HandleOf(std::string(38, 'r') + "C:/pictures/" + std::to_string(n) + ".tif");
    }
    std::vector<Bytes> expected;
    for (PictureBoxRecord* picture : PictureBoxes(slot)) expected.push_back(HandleBytes(picture->content));
    ASSERT_EQ(expected.size(), 3u);
    ASSERT_EQ(Save(slot, Path("a.zvd")), 0);
    const std::int16_t reread = Open(Path("a.zvd"));
    ASSERT_GE(reread, 0);
    auto expectLeftInFile = [&](const char* when) {
        const std::vector<PictureBoxRecord*> boxes = PictureBoxes(reread);
        ASSERT_EQ(boxes.size(), expected.size()) << when;
        for (PictureBoxRecord* picture : boxes) {
            EXPECT_EQ(picture->content, kNoHandle) << when;
            EXPECT_GT(picture->contentReference, 0) << when;
        }
    };
    auto expectBytes = [&](std::int16_t document, const char* when) {
        const std::vector<PictureBoxRecord*> boxes = PictureBoxes(document);
        ASSERT_EQ(boxes.size(), expected.size()) << when;
        for (std::size_t i = 0; i < boxes.size(); i++) {
            EXPECT_EQ(boxes[i]->content, kNoHandle) << when << " " << i;
            ASSERT_EQ(LoadPictureData(boxes[i], 0), 0) << when << " " << i;
            EXPECT_EQ(HandleBytes(boxes[i]->content), expected[i]) << when << " " << i;
        }
    };
    expectLeftInFile("opened");
    // A template is read into a copy that may be deleted while it is open:
    // its pictures come in at once.
    std::filesystem::copy_file(Path("a.zvd"), Path("t.zvd"));
    ASSERT_EQ(DocumentOpen(Path("t.zvd").c_str(), 0, 0, kKindTemplate), 0);
    const std::vector<PictureBoxRecord*> fromTemplate = PictureBoxes(CurrentDocumentSlot);
    ASSERT_EQ(fromTemplate.size(), expected.size());
    for (std::size_t i = 0; i < fromTemplate.size(); i++) EXPECT_EQ(HandleBytes(fromTemplate[i]->content), expected[i]) << i;
    // So are those of a document read again from a copy the program made for it.
    std::filesystem::copy_file(Path("a.zvd"), Path("c.zvd"));
    std::int16_t ref = 0;
    ASSERT_EQ(OpenFileReference(0, kRootDirectoryId, Path("c.zvd").c_str(), kPermissionReadWrite, &ref), 0);
    const std::int16_t copySlot = CreateDocumentWindow("Untitled 2");
    ASSERT_GE(copySlot, 0);
    SetCurrentDocument(copySlot);
    GetDocumentRecord(copySlot)->documentFileRef = static_cast<std::uint16_t>(ref);
    NoteTemporaryDocumentCopy(copySlot, Path("c.zvd"));
    ASSERT_EQ(DocumentOpen(nullptr, 0, 0, MakeFourCharCode("ZVD\0")), 0);
    const std::vector<PictureBoxRecord*> fromCopy = PictureBoxes(copySlot);
    ASSERT_EQ(fromCopy.size(), expected.size());
    for (std::size_t i = 0; i < fromCopy.size(); i++) EXPECT_EQ(HandleBytes(fromCopy[i]->content), expected[i]) << i;
    ForgetTemporaryDocumentCopy(copySlot);

    // Save As: the document takes the new file, and the old one can go.
    ASSERT_EQ(WriteDocumentToPath(reread, Path("b.zvd"), true, false), 0);
    expectLeftInFile("saved as");
    std::filesystem::remove(Path("a.zvd"));
    std::filesystem::copy_file(Path("b.zvd"), Path("saved-as.zvd"));
    // Save over the file the document reads from.
    ASSERT_EQ(WriteDocumentToPath(reread, Path("b.zvd"), true, false), 0);
    expectLeftInFile("saved over");
    std::filesystem::copy_file(Path("b.zvd"), Path("saved-over.zvd"));

    const std::int16_t savedAs = Open(Path("saved-as.zvd"));
    ASSERT_GE(savedAs, 0);
    expectBytes(savedAs, "saved as, reopened");
    const std::int16_t savedOver = Open(Path("saved-over.zvd"));
    ASSERT_GE(savedOver, 0);
    expectBytes(savedOver, "saved over, reopened");
    expectBytes(reread, "read from its new file");
}

// A picture's data chain damaged in the file is refused when the document
// opens, though the data itself is read only later.
TEST_F(DocumentFileTest, ADamagedPictureDataChainIsRefusedOnOpening) {
    const std::int16_t slot = RichDocument();
    PictureBoxRecord* picture = PictureBoxes(slot).front();
    const Bytes data = Pattern(3000, 5);
    FreeHandle(picture->content);
    ASSERT_EQ(CopyBytesToNewHandle(data.data(), &picture->content, static_cast<std::int32_t>(data.size())), 0);
    ASSERT_EQ(Save(slot, Path("a.zvd")), 0);
    const Bytes good = FileBytes(Path("a.zvd"));
    const auto found = std::search(good.begin(), good.end(), data.begin(), data.begin() + 32);
    ASSERT_NE(found, good.end());
    // The chain's first block: the data's length, its first bytes, and the
    // link to the rest at the block's end.
    const std::size_t block = static_cast<std::size_t>(found - good.begin()) - 4;
    ASSERT_EQ(block % kBlockSize, 0u);
    std::int32_t length = 0;
    std::memcpy(&length, good.data() + block, 4);
    ASSERT_EQ(length, 3000);
    const std::int32_t blocks = static_cast<std::int32_t>(good.size() / kBlockSize);
    const struct {
        const char* name;
        std::size_t at;
        std::int32_t value;
    } cases[] = {
        {"length beyond the file", block, 0x7FFFFFF0},
        {"link beyond the file", block + kBlockSize - 4, blocks + 40},
        {"link to a run beyond the file", block + kBlockSize - 4, -(blocks + 40)},
        {"link to a header block", block + kBlockSize - 4, 1},
    };
    for (const auto& c : cases) {
        Bytes bad = good;
        std::memcpy(bad.data() + c.at, &c.value, 4);
        PutFile(Path("bad.zvd"), bad);
        const std::int32_t live = CountLiveItems();
        const std::int32_t open = OpenDocuments();
        std::int16_t error = 0;
        EXPECT_EQ(Open(Path("bad.zvd"), &error), -1) << c.name;
        EXPECT_EQ(error, kErrorBadFileFormat) << c.name;
        EXPECT_EQ(CountLiveItems(), live) << c.name;
        EXPECT_EQ(OpenDocuments(), open) << c.name;
    }
}

TEST_F(DocumentFileTest, AnAutomaticTextBoxBeyondTheMasterPageTableIsRefused) {
    const std::int16_t slot = RichDocument();
    ASSERT_EQ(Save(slot, Path("a.zvd")), 0);
    Bytes bytes = FileBytes(Path("a.zvd"));
    // The master page count (header offset 120) sizes the table of
    // automatic text boxes; the masters' boxes name entries beyond it.
    bytes[20 + 120] = 1;
    bytes[20 + 121] = 0;
    PutFile(Path("bad.zvd"), bytes);
    const std::int32_t live = CountLiveItems();
    const std::int32_t open = OpenDocuments();
    std::int16_t error = 0;
    EXPECT_EQ(Open(Path("bad.zvd"), &error), -1);
    EXPECT_EQ(error, kErrorBadFileFormat);
    EXPECT_EQ(CountLiveItems(), live);
    EXPECT_EQ(OpenDocuments(), open);
    // The table as stored fills the boxes' entries.
    const std::int16_t good = Open(Path("a.zvd"));
    ASSERT_GE(good, 0);
    DocumentRecord* d = GetDocumentRecord(good);
    std::int32_t filled = 0;
    for (std::int32_t i = 0; i < GetHandleSize(d->masterTextBoxes) / 4; i++) {
        const TextBoxRecord* box = TextBoxAt(DerefHandleAs<ItemRef>(d->masterTextBoxes)[i]);
        if (!box) continue;
        filled++;
        EXPECT_TRUE(box->autoTextFlags & 0x0002);
    }
    EXPECT_GT(filled, 0);
}

// A dash record's count reaches into its segments: a count beyond what its
// kind holds, or a kind that is neither, makes the document damaged.
// A dash record that fails the style check (a count beyond what its kind
// holds, segments that do not add up, an unknown kind) opens as it was
// stored and is drawn solid.
TEST_F(DocumentFileTest, DashRecordsThatFailTheStyleCheckOpenAndDrawSolid) {
    struct Case {
        std::uint8_t kind;
        std::int16_t count;
        Fixed firstSegment;
        bool drawnAsStored;
    };
    const Case cases[] = {{kDashKind, 2, 0x999A, true},    {kDashKind, 12, 0x999A, false},
                          {kStripeKind, 43, 0x999A, false}, {kDashKind, -1, 0x999A, false},
                          {7, 2, 0x999A, false},            {kDashKind, 2, 0x7FFF0000, false},
                          {kDashKind, 32767, 0x999A, false}};
    int n = 0;
    for (const Case& c : cases) {
        const std::int16_t slot = RichDocument();
        DocumentRecord* d = GetDocumentRecord(slot);
        const Handle list = test_resources::DefaultDashStyles();
        ASSERT_NE(list, kNoHandle);
        DashStyleRecord& r = DerefHandleAs<DashStyleRecord>(list)[1];
        r.kind = c.kind;
        r.count = c.count;
        r.segments[0] = c.firstSegment;
        ++n;
        std::memset(r.name, 'n', sizeof r.name);  // no end within the record
        const std::vector<std::uint8_t> stored(DerefHandleAs<std::uint8_t>(list),
                                               DerefHandleAs<std::uint8_t>(list) + GetHandleSize(list));
        Handle old = GetDocumentTable(d, kTableDashes);
        SetDocumentTable(d, kTableDashes, list);
        if (old != kNoHandle) FreeHandle(old);
        const std::string name = "dash" + std::to_string(n) + ".zvd";
        ASSERT_EQ(Save(slot, Path(name)), 0);
        std::int16_t error = 0;
        const std::int16_t reread = Open(Path(name), &error);
        ASSERT_EQ(error, 0) << int(c.kind) << " " << c.count;
        ASSERT_GE(reread, 0);
        const Handle read = GetDocumentTable(GetDocumentRecord(reread), kTableDashes);
        ASSERT_EQ(GetHandleSize(read), static_cast<std::int32_t>(stored.size()));
        EXPECT_EQ(std::memcmp(DerefHandle(read), stored.data(), stored.size()), 0) << "kept as stored";
        DashStyleRecord drawn = DerefHandleAs<DashStyleRecord>(read)[1];
        MakeDashStyleDrawable(&drawn);
        EXPECT_EQ(drawn.count, c.drawnAsStored ? c.count : 0) << int(c.kind) << " " << c.count;
        EXPECT_LE(drawn.kind, kStripeKind);
    }
}

void CloseDocumentSlot(std::int16_t slot) {
    DocumentRecord* d = GetDocumentRecord(slot);
    if (!d || !d->self) return;
    const std::int16_t file = static_cast<std::int16_t>(d->documentFileRef);
    DisposeDocument(d);
    if (file) CloseFileReference(file);
    ReleaseDocumentBlockState(slot);
}

// Closes every open document, so that a long table of cases does not run
// out of document slots.
void CloseDocuments() {
    for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++) CloseDocumentSlot(slot);
}

// The first item of a kind and shape on the first document spread.
ItemRecord* FirstItemOf(std::int16_t slot, std::uint8_t kind, std::uint8_t shape) {
    DocumentRecord* d = GetDocumentRecord(slot);
    SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[d->settings.masterSpreadCount]);
    for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next))
        if (item->kind == kind && item->shape == shape) return item;
    return nullptr;
}

PageEntry& FirstDocumentPage(DocumentRecord* d) {
    SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[d->settings.masterSpreadCount]);
    return reinterpret_cast<PageEntry*>(DerefHandleAs<PageArrayHeader>(spread->pageArray) + 1)[0];
}

// A path of one rectangle whose first point is moved.
Handle PathWithPoint(FixedPoint point) {
    Handle path = NewRectPath({Pt(5), Pt(6), Pt(70), Pt(80)});
    SubPathPoints(PathSubPath(path, 0))[0] = point;
    return path;
}

void ReplacePath(Handle* field, Handle path) {
    if (*field != kNoHandle) FreeHandle(*field);
    *field = path;
}

// Each value that an item, a box or a page brings is held to its range: a
// value beyond it makes the document damaged (nothing opens), except the
// skews, which are limited as the program limits them everywhere else.
// The first format of a document's pool that is in use.
CharFormatRecord& UsedCharFormat(std::int16_t slot) {
    const Handle pool = GetDocumentRecord(slot)->charFormatPool;
    CharFormatRecord* f = DerefHandleAs<CharFormatRecord>(pool);
    while (f->useCount == 0) ++f;
    return *f;
}
ParaFormatRecord& UsedParaFormat(std::int16_t slot) {
    const Handle pool = GetDocumentRecord(slot)->paraFormatPool;
    ParaFormatRecord* f = DerefHandleAs<ParaFormatRecord>(pool);
    while (f->useCount == 0) ++f;
    return *f;
}

// A Fixed field of the document's print settings (made when it has none).
Fixed& PrintField(std::int16_t slot, std::int32_t at) {
    DocumentRecord* d = GetDocumentRecord(slot);
    if (d->printSettings == kNoHandle || GetHandleSize(d->printSettings) < 372) {
        DisposeHandleAndClear(&d->printSettings);
        d->printSettings = DefaultPrintSetupRecord();
    }
    return *reinterpret_cast<Fixed*>(DerefHandleAs<std::uint8_t>(d->printSettings) + at);
}

// A Fixed of the placement of the document's first rectangular picture box:
// 0 angle, 1 skew, 2 and 3 offsets, 4 and 5 scales.
Fixed& PictureSetting(std::int16_t slot, int index) {
    auto* box = AsPictureBox(FirstItemOf(slot, kItemPictureBox, kShapeRectangle));
    return reinterpret_cast<Fixed*>(box->pictureSettings)[index];
}

// The document's first H&J.
HJRecord& FirstHJ(std::int16_t slot) { return DerefHandleAs<HJRecord>(GetDocumentTable(GetDocumentRecord(slot), kTableHJs))[0]; }

// The stops of the document's last tab list, after adding one of two
// stops at 36 and 72 pt when asked.
TabStop* LastTabStops(std::int16_t slot, bool add = false) {
    DocumentRecord* d = GetDocumentRecord(slot);
    const std::int32_t size = GetHandleSize(d->tabLists);
    if (add) {
        EXPECT_TRUE(ResizeHandle(d->tabLists, size + 8));
        const TabStop stops[] = {{0, 0, 0, Pt(36)}, {2, 0, 0, Pt(72)}};
        Handle list = kNoHandle;
        CopyBytesToNewHandle(stops, &list, sizeof stops);
        const TabListEntry entry{1, 2, list};
        std::memcpy(DerefHandleAs<std::uint8_t>(d->tabLists) + size, &entry, sizeof entry);
        return DerefHandleAs<TabStop>(list);
    }
    TabListEntry entry;
    std::memcpy(&entry, DerefHandleAs<std::uint8_t>(d->tabLists) + size - 8, sizeof entry);
    return DerefHandleAs<TabStop>(entry.stops);
}

// The tab stops of the document's first paragraph style sheet, after
// giving it one stop at 18 pt when asked.
TabStop* StyleTabStops(std::int16_t slot, bool add = false) {
    const Handle styles = GetDocumentTable(GetDocumentRecord(slot), kTableParaStyles);
    Handle tabs = kNoHandle;
    if (add) {
        const TabStop stop{1, 0, 0, Pt(18)};
        CopyBytesToNewHandle(&stop, &tabs, sizeof stop);
        Handle old;
        std::memcpy(&old, DerefHandleAs<std::uint8_t>(styles) + offsetof(ParaStyleRecord, tabs), sizeof old);
        if (old != kNoHandle) FreeHandle(old);
        std::memcpy(DerefHandleAs<std::uint8_t>(styles) + offsetof(ParaStyleRecord, tabs), &tabs, sizeof tabs);
    }
    std::memcpy(&tabs, DerefHandleAs<std::uint8_t>(styles) + offsetof(ParaStyleRecord, tabs), sizeof tabs);
    return DerefHandleAs<TabStop>(tabs);
}

TEST_F(DocumentFileTest, RecordValuesBeyondTheirRangesAreRefusedOrLimited) {
    using Damage = void (*)(std::int16_t slot);
    using Check = bool (*)(std::int16_t slot);
    struct Case {
        const char* name;
        Damage damage;
        std::int16_t result;
        Check check;  // on the document read, when it opens
    };
    constexpr Fixed kFar = 0x7FFF0000;
    const Case cases[] = {
        // Every item.
        {"angle 360", [](std::int16_t s) { FirstItemOf(s, kItemPlain, kShapeLine)->angle = Pt(360); }, 0,
         [](std::int16_t s) { return FirstItemOf(s, kItemPlain, kShapeLine)->angle == Pt(360); }},
        {"angle 361", [](std::int16_t s) { FirstItemOf(s, kItemPlain, kShapeLine)->angle = Pt(361); }, kErrorBadFileFormat, nullptr},
        {"angle -361", [](std::int16_t s) { FirstItemOf(s, kItemPictureBox, kShapeRectangle)->angle = -Pt(361); },
         kErrorBadFileFormat, nullptr},
        {"skew 80", [](std::int16_t s) { FirstItemOf(s, kItemPictureBox, kShapeRectangle)->skew = Pt(80); }, 0,
         [](std::int16_t s) { return FirstItemOf(s, kItemPictureBox, kShapeRectangle)->skew == Pt(75); }},
        {"skew -0x7FFFFFFF", [](std::int16_t s) { FirstItemOf(s, kItemPlain, kShapePathBox)->skew = -0x7FFFFFFF; }, 0,
         [](std::int16_t s) { return FirstItemOf(s, kItemPlain, kShapePathBox)->skew == -Pt(75); }},
        {"frame 865", [](std::int16_t s) { FirstItemOf(s, kItemPlain, kShapeLine)->frameWidth = Pt(865); }, kErrorBadFileFormat, nullptr},
        {"frame -1", [](std::int16_t s) { FirstItemOf(s, kItemModule, kShapeModuleRect)->frameWidth = -1; }, kErrorBadFileFormat, nullptr},
        {"outset 289", [](std::int16_t s) { FirstItemOf(s, kItemPictureBox, kShapeRectangle)->runaroundOutsets[2] = Pt(289); },
         kErrorBadFileFormat, nullptr},
        {"outset -289", [](std::int16_t s) { FirstItemOf(s, kItemTextBox, kShapeRectangle)->runaroundOutsets[1] = -Pt(289); },
         kErrorBadFileFormat, nullptr},
        {"box edge far", [](std::int16_t s) { FirstItemOf(s, kItemPictureBox, kShapeRectangle)->geometry.box.right = kFar; },
         kErrorBadFileFormat, nullptr},
        {"box wider than a spread", [](std::int16_t s) {
             FixedRect& box = FirstItemOf(s, kItemModule, kShapeModuleRect)->geometry.box;
             box.left = -Pt(100);
             box.right = Pt(3400);
         }, kErrorBadFileFormat, nullptr},
        {"line end far", [](std::int16_t s) { FirstItemOf(s, kItemPlain, kShapeLine)->geometry.ends[1].h = -kFar; },
         kErrorBadFileFormat, nullptr},
        // An item past the reach that fits in it is moved into it whole.
        {"box past the left of the reach", [](std::int16_t s) {
             FixedRect& box = FirstItemOf(s, kItemPictureBox, kShapeRectangle)->geometry.box;
             box.left = -Pt(3600);
             box.right = -Pt(3500);
         }, 0, [](std::int16_t s) {
             const FixedRect& box = FirstItemOf(s, kItemPictureBox, kShapeRectangle)->geometry.box;
             return box.left == -Pt(3456) && box.right == -Pt(3356);
         }},
        {"line past the bottom of the reach", [](std::int16_t s) {
             ItemRecord* line = FirstItemOf(s, kItemPlain, kShapeLine);
             line->geometry.ends[0] = {Pt(7000), Pt(10)};
             line->geometry.ends[1] = {Pt(6950), Pt(40)};
         }, 0, [](std::int16_t s) {
             const ItemRecord* line = FirstItemOf(s, kItemPlain, kShapeLine);
             return line->geometry.ends[0].v == Pt(6912) && line->geometry.ends[1].v == Pt(6862) &&
                    line->geometry.ends[0].h == Pt(10);
         }},
        {"path point far", [](std::int16_t s) {
             ReplacePath(&FirstItemOf(s, kItemPlain, kShapePathBox)->geometry.path, PathWithPoint({Pt(5), kFar}));
         }, kErrorBadFileFormat, nullptr},
        {"path count beyond its record", [](std::int16_t s) {
             ItemRecord* item = FirstItemOf(s, kItemPlain, kShapePathBox);
             SubPathRecord* sub = PathSubPath(item->geometry.path, 0);
             sub->pointCount = static_cast<std::int16_t>(sub->pointCount + 40);
         }, kErrorBadFileFormat, nullptr},
        {"corner radius 145", [](std::int16_t s) { FirstItemOf(s, kItemTextBox, kShapeRoundedRect)->cornerRadius = Pt(145); },
         kErrorBadFileFormat, nullptr},
        {"runaround point far", [](std::int16_t s) {
             ReplacePath(&FirstItemOf(s, kItemPictureBox, kShapeRectangle)->runaroundPath, PathWithPoint({kFar, Pt(6)}));
         }, kErrorBadFileFormat, nullptr},
        // Text boxes.
        {"text angle 400", [](std::int16_t s) { AsTextBox(FirstItemOf(s, kItemTextBox, kShapeRectangle))->textAngle = Pt(400); },
         kErrorBadFileFormat, nullptr},
        {"text skew -90", [](std::int16_t s) { AsTextBox(FirstItemOf(s, kItemTextBox, kShapeOval))->textSkew = -Pt(90); }, 0,
         [](std::int16_t s) { return AsTextBox(FirstItemOf(s, kItemTextBox, kShapeOval))->textSkew == -Pt(75); }},
        {"31 columns", [](std::int16_t s) { AsTextBox(FirstItemOf(s, kItemTextBox, kShapeRectangle))->columnCount = 31; },
         kErrorBadFileFormat, nullptr},
        {"gutter 289", [](std::int16_t s) { AsTextBox(FirstItemOf(s, kItemTextBox, kShapeRoundedRect))->gutter = Pt(289); },
         kErrorBadFileFormat, nullptr},
        {"inset -1", [](std::int16_t s) { AsTextBox(FirstItemOf(s, kItemTextBox, kShapeRectangle))->textInsets[3] = -1; },
         kErrorBadFileFormat, nullptr},
        {"inset 289", [](std::int16_t s) { AsTextBox(FirstItemOf(s, kItemTextBox, kShapeOval))->textInsets[0] = Pt(289); },
         kErrorBadFileFormat, nullptr},
        {"text start before the story", [](std::int16_t s) {
             AsTextBox(FirstItemOf(s, kItemTextBox, kShapeRectangle))->firstCharOffset = -2147483540;
         }, 0, [](std::int16_t s) { return AsTextBox(FirstItemOf(s, kItemTextBox, kShapeRectangle))->firstCharOffset == 0; }},
        {"text start past the story", [](std::int16_t s) {
             AsTextBox(FirstItemOf(s, kItemTextBox, kShapeOval))->firstCharOffset = 0x7FFFFFF0;
         }, 0, [](std::int16_t s) {
             const TextBoxRecord* box = AsTextBox(FirstItemOf(s, kItemTextBox, kShapeOval));
             return box->firstCharOffset == DerefStory(box->content)->length;
         }},
        // Picture boxes.
        {"clipping point far", [](std::int16_t s) {
             ReplacePath(&AsPictureBox(FirstItemOf(s, kItemPictureBox, kShapeRectangle))->clippingPath, PathWithPoint({Pt(1), kFar}));
         }, kErrorBadFileFormat, nullptr},
        {"picture scale -2^31", [](std::int16_t s) { PictureSetting(s, 4) = INT32_MIN; }, 0,
         [](std::int16_t s) { return PictureSetting(s, 4) == -10 * kFixedOne; }},
        {"picture scale 1 %", [](std::int16_t s) { PictureSetting(s, 5) = kFixedOne / 100; }, 0,
         [](std::int16_t s) { return PictureSetting(s, 5) == kFixedOne / 10; }},
        {"picture skew -90", [](std::int16_t s) { PictureSetting(s, 1) = -Pt(90); }, 0,
         [](std::int16_t s) { return PictureSetting(s, 1) == -Pt(75); }},
        {"picture angle far", [](std::int16_t s) { PictureSetting(s, 0) = Pt(361); }, kErrorBadFileFormat, nullptr},
        {"picture offset far", [](std::int16_t s) { PictureSetting(s, 3) = kFar; }, kErrorBadFileFormat, nullptr},
        {"picture wider than 32,767 pt", [](std::int16_t s) {
             const Handle record = AsPictureBox(FirstItemOf(s, kItemPictureBox, kShapeRectangle))->pictureRecord;
             const Fixed left = -0x72727272;
             std::memcpy(DerefHandleAs<std::uint8_t>(record) + offsetof(PictureFileRecordHead, boundsLeft), &left, 4);
         }, kErrorBadFileFormat, nullptr},
        // The header's page geometry and the pages of a spread.
        {"page width 3457", [](std::int16_t s) { GetDocumentRecord(s)->settings.pageSize[0] = Pt(3457); }, kErrorBadFileFormat, nullptr},
        {"page height 0", [](std::int16_t s) { GetDocumentRecord(s)->settings.pageSize[1] = 0; }, kErrorBadFileFormat, nullptr},
        {"page offset -1", [](std::int16_t s) { GetDocumentRecord(s)->settings.pageOffset[0] = -1; }, kErrorBadFileFormat, nullptr},
        {"127 columns left of the spine", [](std::int16_t s) { GetDocumentRecord(s)->settings.facing = 127; },
         kErrorBadFileFormat, nullptr},
        {"spread height far", [](std::int16_t s) { GetDocumentRecord(s)->settings.spreadHeight = kFar; }, kErrorBadFileFormat, nullptr},
        {"page rectangle far", [](std::int16_t s) { FirstDocumentPage(GetDocumentRecord(s)).rect.bottom = kFar; },
         kErrorBadFileFormat, nullptr},
        {"page margin -1", [](std::int16_t s) { FirstDocumentPage(GetDocumentRecord(s)).insideMargin = -1; }, kErrorBadFileFormat, nullptr},
        {"page of 31 columns", [](std::int16_t s) { FirstDocumentPage(GetDocumentRecord(s)).columns = 31; }, kErrorBadFileFormat, nullptr},
        // The typographic preferences of the header likewise.
        {"auto leading far", [](std::int16_t s) {
             DocumentSettings& h = GetDocumentRecord(s)->settings;
             h.preferenceFlags |= 0x0010;
             h.autoLeading = 632238899;
         }, 0, [](std::int16_t s) { return GetDocumentRecord(s)->settings.autoLeading == kFixedOne; }},
        {"auto leading increment -100 pt", [](std::int16_t s) {
             DocumentSettings& h = GetDocumentRecord(s)->settings;
             h.preferenceFlags &= ~0x0010;
             h.autoLeading = -Pt(100);
         }, 0, [](std::int16_t s) { return GetDocumentRecord(s)->settings.autoLeading == -Pt(63); }},
        {"baseline grid increment 0", [](std::int16_t s) { GetDocumentRecord(s)->settings.baselineGridIncrement = 0; }, 0,
         [](std::int16_t s) { return GetDocumentRecord(s)->settings.baselineGridIncrement == Pt(1); }},
        {"superscript scale far", [](std::int16_t s) { GetDocumentRecord(s)->settings.superscript[1] = 0x7FFFFFFF; }, 0,
         [](std::int16_t s) { return GetDocumentRecord(s)->settings.superscript[1] == kFixedOne; }},
        {"subscript offset negative", [](std::int16_t s) { GetDocumentRecord(s)->settings.subscript[0] = -Pt(2); }, 0,
         [](std::int16_t s) { return GetDocumentRecord(s)->settings.subscript[0] == 0; }},
        {"small caps scale unset", [](std::int16_t s) { GetDocumentRecord(s)->settings.smallCaps[1] = 0; }, 0,
         [](std::int16_t s) { return GetDocumentRecord(s)->settings.smallCaps[1] == 0; }},
        {"flex space 1000 %", [](std::int16_t s) { GetDocumentRecord(s)->settings.flexSpaceWidth = Pt(10); }, 0,
         [](std::int16_t s) { return GetDocumentRecord(s)->settings.flexSpaceWidth == Pt(4); }},
        {"auto kern above far", [](std::int16_t s) {
             DocumentSettings& h = GetDocumentRecord(s)->settings;
             h.preferenceFlags |= 0x0200;
             h.autoKernAbove = INT32_MIN;
         }, 0, [](std::int16_t s) { return GetDocumentRecord(s)->settings.autoKernAbove == Pt(2); }},
        // Formats in use are held to what a user can set.
        {"type size far", [](std::int16_t s) { UsedCharFormat(s).attributes.size = 0x7FFFFFFF; }, 0,
         [](std::int16_t s) { return UsedCharFormat(s).attributes.size == Pt(720); }},
        {"character scale 0", [](std::int16_t s) { UsedCharFormat(s).attributes.scale = 0; }, 0,
         [](std::int16_t s) { return UsedCharFormat(s).attributes.scale == kFixedOne / 4; }},
        {"baseline shift far", [](std::int16_t s) { UsedCharFormat(s).attributes.baselineShift = INT32_MIN; }, 0,
         [](std::int16_t s) { return UsedCharFormat(s).attributes.baselineShift == -3 * kFixedOne; }},
        {"tracking far", [](std::int16_t s) { UsedCharFormat(s).attributes.track = 0x7FFF0000; }, 0,
         [](std::int16_t s) { return UsedCharFormat(s).attributes.track == Pt(500); }},
        {"kerning far", [](std::int16_t s) { UsedCharFormat(s).attributes.kern = -Pt(501); }, 0,
         [](std::int16_t s) { return UsedCharFormat(s).attributes.kern == -Pt(500); }},
        {"leading far", [](std::int16_t s) { UsedParaFormat(s).attributes.leading = 0x7FFFFFFF; }, 0,
         [](std::int16_t s) { return UsedParaFormat(s).attributes.leading == Pt(1080); }},
        {"drop cap of 255 lines", [](std::int16_t s) {
             UsedParaFormat(s).attributes.dropCapLines = 255;
             UsedParaFormat(s).attributes.dropCapChars = 200;
         }, 0, [](std::int16_t s) {
             return UsedParaFormat(s).attributes.dropCapLines == 16 && UsedParaFormat(s).attributes.dropCapChars == 127;
         }},
        {"rule below far", [](std::int16_t s) {
             UsedParaFormat(s).attributes.flags &= static_cast<std::uint16_t>(~0x0400);
             ParaRule& rule = UsedParaFormat(s).attributes.ruleBelow;
             rule.width = INT32_MIN;
             rule.fromRight = 0x7FFFFFFF;
             rule.offset = -Pt(5000);
         }, 0, [](std::int16_t s) {
             const ParaRule& rule = UsedParaFormat(s).attributes.ruleBelow;
             return rule.width == 0 && rule.fromRight == Pt(3456) && rule.offset == -Pt(432);
         }},
        {"left indent far", [](std::int16_t s) { UsedParaFormat(s).attributes.leftIndent = INT32_MIN; }, 0,
         [](std::int16_t s) { return UsedParaFormat(s).attributes.leftIndent == -Pt(3456); }},
        // H&Js as the Edit H&J dialog sets them: word spaces 0 % to 500 %
        // (kept less 100 %), letter spaces -50 % to 100 %, each optimum
        // within its minimum and maximum; the hyphenation counts and zones.
        {"word space minimum -200 %", [](std::int16_t s) { FirstHJ(s).spaceMinimum = -3 * kFixedOne; }, 0,
         [](std::int16_t s) { return FirstHJ(s).spaceMinimum == -kFixedOne; }},
        {"word spaces far", [](std::int16_t s) {
             FirstHJ(s).spaceMaximum = 0x7FFFFFFF;
             FirstHJ(s).spaceOptimum = 0x7FFF0000;
         }, 0, [](std::int16_t s) { return FirstHJ(s).spaceMaximum == 4 * kFixedOne && FirstHJ(s).spaceOptimum == 4 * kFixedOne; }},
        {"word space maximum below its minimum", [](std::int16_t s) {
             FirstHJ(s).spaceMinimum = kFixedOne / 2;
             FirstHJ(s).spaceOptimum = 0;
             FirstHJ(s).spaceMaximum = -kFixedOne / 4;
         }, 0, [](std::int16_t s) {
             const HJRecord& h = FirstHJ(s);
             return h.spaceMinimum == kFixedOne / 2 && h.spaceOptimum == kFixedOne / 2 && h.spaceMaximum == kFixedOne / 2;
         }},
        {"letter spaces far", [](std::int16_t s) {
             FirstHJ(s).charMinimum = INT32_MIN;
             FirstHJ(s).charOptimum = INT32_MIN;
             FirstHJ(s).charMaximum = 2 * kFixedOne;
         }, 0, [](std::int16_t s) {
             const HJRecord& h = FirstHJ(s);
             return h.charMinimum == -kFixedOne / 2 && h.charOptimum == -kFixedOne / 2 && h.charMaximum == kFixedOne;
         }},
        {"hyphenation counts and zones far", [](std::int16_t s) {
             HJRecord& h = FirstHJ(s);
             h.smallestWord = 0, h.minBefore = 200, h.minAfter = 1, h.hyphensInRow = 255;
             h.zone = -1, h.flushZone = 0x7FFFFFFF;
         }, 0, [](std::int16_t s) {
             const HJRecord& h = FirstHJ(s);
             return h.smallestWord == 3 && h.minBefore == 6 && h.minAfter == 2 && h.hyphensInRow == 7 && h.zone == 0 &&
                    h.flushZone == Pt(3456);
         }},
        // Tab stops from 0 to 3,456 pt, in the document's lists and its style sheets.
        {"tab stops far", [](std::int16_t s) {
             TabStop* stops = LastTabStops(s, true);
             stops[0].position = -Pt(5);
             stops[1].position = 0x7FFF0000;
         }, 0, [](std::int16_t s) {
             const TabStop* stops = LastTabStops(s);
             return stops[0].position == 0 && stops[1].position == Pt(3456) && stops[1].kind == 2;
         }},
        {"style sheet tab far", [](std::int16_t s) { StyleTabStops(s, true)[0].position = INT32_MIN; }, 0,
         [](std::int16_t s) { return StyleTabStops(s)[0].position == 0 && StyleTabStops(s)[0].kind == 1; }},
        // Print settings.
        {"bleed far", [](std::int16_t s) { PrintField(s, 24) = INT32_MIN; }, 0,
         [](std::int16_t s) { return PrintField(s, 24) == 0; }},
        {"print scale 0", [](std::int16_t s) { PrintField(s, 48) = 0; }, 0,
         [](std::int16_t s) { return PrintField(s, 48) == kFixedOne / 4; }},
        {"paper width far", [](std::int16_t s) { PrintField(s, 32) = 0x7FFFFFFF; }, 0,
         [](std::int16_t s) { return PrintField(s, 32) == Pt(16384); }},
        {"incremental leading -2000", [](std::int16_t s) {
             ParaFormatRecord& f = UsedParaFormat(s);
             f.attributes.flags |= kParaIncrementalLeading;
             f.attributes.leading = -Pt(2000);
         }, 0, [](std::int16_t s) { return UsedParaFormat(s).attributes.leading == -Pt(1080); }},
    };
    for (const Case& c : cases) {
        const std::int16_t slot = RichDocument();
        c.damage(slot);
        const std::string name = "values" + std::to_string(&c - cases) + ".zvd";
        ASSERT_EQ(Save(slot, Path(name)), 0) << c.name;
        const std::int32_t open = OpenDocuments();
        std::int16_t error = 0;
        const std::int16_t reread = Open(Path(name), &error);
        EXPECT_EQ(error, c.result) << c.name;
        if (c.result) {
            EXPECT_EQ(reread, -1) << c.name;
            EXPECT_EQ(OpenDocuments(), open) << c.name;
        } else if (reread >= 0 && c.check) {
            EXPECT_TRUE(c.check(reread)) << c.name;
        }
        CloseDocuments();
    }
}

// A tab list's stop count says how many stops each paragraph of it copies:
// more than its stops hold is damage.
TEST_F(DocumentFileTest, TabListsWhoseStopCountsPassTheirStopsAreRefused) {
    struct Case {
        std::uint16_t stopCount;
        std::int32_t stopBytes;  // 0: no stops block
        std::int16_t result;
    };
    const Case cases[] = {{2, 16, 0}, {0, 0, 0}, {3, 16, kErrorBadFileFormat}, {1, 0, kErrorBadFileFormat}};
    for (const Case& c : cases) {
        const std::int16_t slot = RichDocument();
        DocumentRecord* d = GetDocumentRecord(slot);
        const std::int32_t before = GetHandleSize(d->tabLists);
        ASSERT_TRUE(ResizeHandle(d->tabLists, before + 8));
        TabListEntry entry{1, c.stopCount, c.stopBytes ? AllocateHandleClear(c.stopBytes) : kNoHandle};
        std::memcpy(DerefHandleAs<std::uint8_t>(d->tabLists) + before, &entry, sizeof entry);
        const std::string name = "tabs" + std::to_string(&c - cases) + ".zvd";
        ASSERT_EQ(Save(slot, Path(name)), 0);
        std::int16_t error = 0;
        const std::int16_t reread = Open(Path(name), &error);
        EXPECT_EQ(error, c.result) << c.stopCount << " " << c.stopBytes;
        if (c.result) EXPECT_EQ(reread, -1);
        CloseDocuments();
    }
}

// An own exception table of one language with a word block per length.
Handle ExceptionTable(std::uint32_t letterOffset) {
    Bytes table(116 + 104 + 8, 0);
    table[0] = 1;
    const std::uint32_t block = 116;
    std::memcpy(&table[4], &block, 4);  // words of 5 letters
    table[block + 0] = static_cast<std::uint8_t>(letterOffset >> 24);
    table[block + 1] = static_cast<std::uint8_t>(letterOffset >> 16);
    table[block + 2] = static_cast<std::uint8_t>(letterOffset >> 8);
    table[block + 3] = static_cast<std::uint8_t>(letterOffset);
    Handle handle = kNoHandle;
    CopyBytesToNewHandle(table.data(), &handle, static_cast<std::int32_t>(table.size()));
    return handle;
}

TEST_F(DocumentFileTest, OwnExceptionTablesWhoseOffsetsLeaveThemAreRefused) {
    struct Case {
        std::uint32_t letterOffset;
        std::int16_t result;
    };
    const Case cases[] = {{104, 0}, {0x7FFFFFF0, kErrorBadFileFormat}, {112, kErrorBadFileFormat}};
    for (const Case& c : cases) {
        const std::int16_t slot = RichDocument();
        DocumentRecord* d = GetDocumentRecord(slot);
        Handle entries = AllocateHandleClear(14);
        const Handle words = ExceptionTable(c.letterOffset);
        std::memcpy(DerefHandleAs<std::uint8_t>(entries) + 2, &words, 4);
        SetDocumentTable(d, kOwnExceptions, entries);
        SetDocumentUsesOwnTables(slot, true);
        // A kerning stamp of its own makes the document's tables count.
        const std::uint32_t stamp = 0x1234;
        std::memcpy(reinterpret_cast<std::uint8_t*>(&d->settings) + 116, &stamp, 4);
        const std::string name = "own" + std::to_string(c.letterOffset) + ".zvd";
        ASSERT_EQ(Save(slot, Path(name)), 0);
        FreeHandle(words);
        DocumentOpenFlags = 0x18;  // keep the document's own settings
        std::int16_t error = 0;
        const std::int16_t reread = Open(Path(name), &error);
        DocumentOpenFlags = 0;
        EXPECT_EQ(error, c.result) << c.letterOffset;
        if (c.result == 0) {
            ASSERT_GE(reread, 0);
            const Handle table = GetDocumentTable(GetDocumentRecord(reread), kOwnExceptions);
            EXPECT_EQ(GetHandleSize(table), 1400);
            Handle read = kNoHandle;
            std::memcpy(&read, DerefHandleAs<std::uint8_t>(table) + 2, 4);
            EXPECT_EQ(GetHandleSize(read), 116 + 104 + 8);
        }
    }
}

bool ShiftAndControl(std::int16_t key) { return key == 0x10 || key == 0x11; }

TEST_F(DocumentFileTest, GivingUpTheFileDeletesOnlyATemplateCopyTheProgramMade) {
    const std::int16_t slot = RichDocument();
    // The file says it was opened as a copy of a template.

    reinterpret_cast<std::uint8_t*>(&GetDocumentRecord(slot)->settings)[4] |= 0x40;
    ASSERT_EQ(Save(slot, Path("template.zvd")), 0);
    ASSERT_EQ(Save(slot, Path("copy.zvd")), 0);
    SetModifierKeySource(ShiftAndControl);
    const std::int16_t reread = Open(Path("template.zvd"));
    EXPECT_GE(reread, 0);
    EXPECT_TRUE(std::filesystem::exists(Path("template.zvd")));
    EXPECT_EQ(GetDocumentRecord(reread)->changeFlags, kChangedPrompt);

    // A copy the program made for the document goes when the file is given up.
    std::int16_t ref = 0;
    ASSERT_EQ(OpenFileReference(0, kRootDirectoryId, Path("copy.zvd").c_str(), kPermissionReadWrite, &ref), 0);
    const std::int16_t copySlot = CreateDocumentWindow("Untitled 2");
    ASSERT_GE(copySlot, 0);
    SetCurrentDocument(copySlot);
    GetDocumentRecord(copySlot)->documentFileRef = static_cast<std::uint16_t>(ref);
    NoteTemporaryDocumentCopy(copySlot, Path("copy.zvd"));
    EXPECT_EQ(DocumentOpen(nullptr, 0, 0, MakeFourCharCode("ZVD\0")), 0);
    SetModifierKeySource(nullptr);
    EXPECT_FALSE(std::filesystem::exists(Path("copy.zvd")));
    EXPECT_EQ(GetDocumentRecord(copySlot)->documentFileRef, 0);
    EXPECT_TRUE(GetTemporaryDocumentCopy(copySlot).empty());
}

}  // namespace

namespace {

TEST_F(DocumentFileTest, AFailedWriteReportsItsErrorAndChangesNothing) {
    const std::int16_t slot = RichDocument();
    ASSERT_EQ(Save(slot, Path("a.zvd")), 0);
    const std::int16_t reread = Open(Path("a.zvd"));
    ASSERT_GE(reread, 0);
    const std::string before = Dump(reread);
    bool written = false;
    for (std::int32_t n = 0; n < 5000 && !written; n++) {
        const std::int16_t ref = CreateFile(Path("b.zvd"));
        FailFileTransfersAfter(n, 1, ENOSPC);
        const std::int16_t error = WriteDocumentFile(reread, ref);
        FailFileTransfersAfter(0, 0, 0);
        if (error == 0) {
            written = true;
        } else {
            EXPECT_EQ(error, kErrorDiskFull) << "write " << n;
            EXPECT_NE(AdoptWrittenDocumentFile(reread, ref), 0);
        }
        CloseFileReference(ref);
        EXPECT_EQ(Dump(reread), before) << "write " << n;
    }
    EXPECT_TRUE(written);
}

// Saving over a document's file while allocations fail, first at each
// allocation in turn and then at every multiple of it: the save reports
// that memory ran out and leaves the old file byte for byte and the
// document as it was, with nothing leaked, or it works and the new file
// reads back whole.
TEST_F(DocumentFileTest, SavingOverAFileWhileAllocationsFailKeepsAWholeFile) {
    const std::int16_t slot = RichDocument();
    const std::string path = Path("kept.zvd");
    ASSERT_EQ(WriteDocumentToPath(slot, path, true, false), 0);
    const Bytes old = FileBytes(path);
    TextBoxRecord* box = AsTextBox(FirstItemOf(slot, kItemTextBox, kShapeRectangle));
    ASSERT_NE(box, nullptr);
    const std::string more(3000, 'x');
    ASSERT_EQ(InsertStoryBytes(box->content, 0, more.data(), static_cast<std::int32_t>(more.size())), 0);
    ReflowChangedText(0);
    const std::string before = Dump(slot);
    int failed = 0;
    bool saved = false;
    for (std::int64_t period = 1; period < 20000 && !saved; period++) {
        const std::int32_t handles = CountLiveHandles();
        FailEveryNthAllocation(period);
        const std::int16_t error = WriteDocumentToPath(slot, path, true, false);
        StopFailingAllocations();
        if (error == 0) {
            saved = true;
            break;
        }
        failed++;
        EXPECT_EQ(error, kMemoryFull) << "every " << period << "th allocation failing";
        EXPECT_EQ(FileBytes(path), old) << "every " << period << "th allocation failing";
        EXPECT_EQ(Dump(slot), before) << "every " << period << "th allocation failing";
        EXPECT_EQ(CountLiveHandles(), handles) << "every " << period << "th allocation failing";
    }
    ASSERT_TRUE(saved);
    EXPECT_GT(failed, 1);
    EXPECT_NE(FileBytes(path), old);
    CloseDocuments();
    const std::int16_t reread = Open(path);
    ASSERT_GE(reread, 0);
    EXPECT_EQ(Dump(reread), before);
}

TEST_F(DocumentFileTest, OutOfMemoryWhileReadingLeavesNoDocument) {
    const std::int16_t slot = RichDocument();
    ASSERT_EQ(Save(slot, Path("a.zvd")), 0);
    // Read once whole: the string lists the reading consults stay loaded.
    std::int64_t allocations = GetAllocationCount();
    const std::int16_t whole = Open(Path("a.zvd"));
    ASSERT_GE(whole, 0);
    allocations = GetAllocationCount() - allocations;
    CloseDocumentSlot(whole);
    const std::int32_t live = CountLiveItems();
    const std::int32_t open = OpenDocuments();
    const std::int32_t handles = CountLiveHandles();
    // Every allocation failing from the n-th on, and only the n-th failing
    // (the reading goes on past it): a read that fails leaves nothing behind.
    for (const std::int64_t count : {std::int64_t{-1}, std::int64_t{1}}) {
        int failed = 0;
        for (std::int64_t n = 0; n < allocations; n++) {
            FailAllocationsAfter(n, count);
            std::int16_t error = 0;
            const std::int16_t reread = Open(Path("a.zvd"), &error);
            StopFailingAllocations();
            if (error == 0) {
                EXPECT_GE(reread, 0);
                CloseDocumentSlot(reread);
                if (count < 0) break;
                continue;
            }
            failed++;
            EXPECT_EQ(CountLiveItems(), live) << "allocation " << n << " error " << error;
            EXPECT_EQ(OpenDocuments(), open) << "allocation " << n;
            EXPECT_EQ(CountLiveHandles(), handles) << "allocation " << n << " of " << count;
        }
        EXPECT_GT(failed, 0) << count;
    }
}

}  // namespace

namespace {

std::vector<std::int16_t> Messages;
void NoteMessage(std::int16_t message) { Messages.push_back(message); }

// Kerning and tracking tables of the document's own, composed with: one
// font name and its tracking record.
void GiveOwnTracking(std::int16_t slot) {
    SetDocumentUsesOwnTables(slot, true);
    DocumentKerningTables d = DocumentTables(*GetDocumentRecord(slot));
    d.nameIndex = NewNameIndex();
    LookUpNameIndex(d.nameIndex, "Tester-Roman", true, nullptr);
    d.tracks = AllocateHandleClear(kKernTrackRecordSize);
    DerefHandleAs<KernTrackRecord>(d.tracks)->sizes[0] = 12;
}

TEST_F(DocumentFileTest, CreatorVersionsAndStampsAreReconciledWithTheProgram) {
    struct Case {
        const char* name;
        std::uint16_t creator;
        std::uint32_t kerningStamp;  // 0: the application's
        std::uint16_t openFlags;
        std::uint16_t creatorRead;
        std::vector<std::int16_t> messages;
        bool changed;
        bool ownTablesRead;
    };
    DocumentSettings defaults;
    GetDefaultDocumentSettings(&defaults);
    std::uint32_t application;
    std::memcpy(&application, reinterpret_cast<std::uint8_t*>(&defaults) + 116, 4);
    const Case cases[] = {
        {"current", 10, 0, 0, 10, {}, false, false},
        {"newer program", 12, 0, 0, 10, {90}, true, false},
        {"newer program, alerts off", 12, 0, 0x02, 10, {}, true, false},
        {"old document", 1, 0, 0, 2, {21}, false, false},
        {"own kerning, use the program's", 10, application + 1, 0x08, 10, {}, true, false},
        {"own kerning, keep the document's", 10, application + 1, 0x18, 10, {}, false, true},
    };
    SetDocumentMessageHandler(NoteMessage);
    int n = 0;
    for (const Case& c : cases) {
        const std::int16_t slot = RichDocument();
        DocumentRecord* d = GetDocumentRecord(slot);
        d->settings.documentVersion = c.creator;
        const std::uint32_t stamp = c.kerningStamp ? c.kerningStamp : application;
        std::memcpy(reinterpret_cast<std::uint8_t*>(&d->settings) + 116, &stamp, 4);
        GiveOwnTracking(slot);
        const std::string name = "stamps" + std::to_string(n++) + ".zvd";
        ASSERT_EQ(Save(slot, Path(name)), 0);
        Messages.clear();
        DocumentOpenFlags = c.openFlags;
        std::int16_t error = 0;
        const std::int16_t reread = Open(Path(name), &error);
        DocumentOpenFlags = 0;
        ASSERT_EQ(error, 0) << c.name;
        DocumentRecord* r = GetDocumentRecord(reread);
        EXPECT_EQ(r->settings.documentVersion, c.creatorRead) << c.name;
        EXPECT_EQ(Messages, c.messages) << c.name;
        EXPECT_EQ((r->changeFlags & kChangedNoPrompt) != 0, c.changed) << c.name;
        std::uint32_t readStamp;
        std::memcpy(&readStamp, reinterpret_cast<std::uint8_t*>(&r->settings) + 116, 4);
        EXPECT_EQ(readStamp, c.ownTablesRead ? stamp : application) << c.name;
        EXPECT_EQ(HandleBytes(GetDocumentTable(r, kOwnTracking)).size(), c.ownTablesRead ? 24u : 0u) << c.name;
    }
    SetDocumentMessageHandler(nullptr);
}

TEST_F(DocumentFileTest, AQuietReadRefusesTheOtherByteOrderBeforeReadingAnything) {
    Bytes file(3 * 256, 0);
    file[2] = file[3] = 'M';
    std::memcpy(&file[4], "VPR3", 4);
    file[8] = 0;
    file[9] = 65;
    file[10] = 0;
    file[11] = 65;
    PutFile(Path("mm.zvd"), file);
    QuietDocumentRead = true;
    std::int16_t error = 0;
    EXPECT_EQ(Open(Path("mm.zvd"), &error), -1);
    QuietDocumentRead = false;
    EXPECT_EQ(error, kErrorForeignLibrary);
}

}  // namespace

namespace {

// Header offset 4 bit 6 marks a document opened as a copy of a template:
// the program's own template type, or any kind registered with the template
// value; a module's own kind is no template.
TEST_F(DocumentFileTest, TemplateKindsOpenAsTemplateCopies) {
    const std::int16_t slot = NewDocument();
    ASSERT_GE(slot, 0);
    const FourCharCode registeredTemplate = MakeFourCharCode("MODT");
    const FourCharCode moduleKind = MakeFourCharCode("MODK");
    ASSERT_GE(AddFileKind(registeredTemplate, kTemplateKindValue, "Module template"), kFixedFileKinds);
    ASSERT_GE(AddFileKind(moduleKind, MakeFourCharCode("Modu"), "Module file"), kFixedFileKinds);
    const struct {
        FourCharCode type;
        bool templateCopy;
    } cases[] = {{kKindDocument, false}, {kKindTemplate, true}, {registeredTemplate, true}, {moduleKind, false}};
    int n = 0;
    for (const auto& c : cases) {
        // A file of its own each time: an open document keeps its file open.
        const std::string path = Path("t" + std::to_string(n++) + ".zvd");
        ASSERT_EQ(Save(slot, path), 0);
        ASSERT_EQ(DocumentOpen(path.c_str(), 0, 0, c.type), 0);
        EXPECT_EQ((HeaderWord(CurrentDocument->settings, 4) & 0x40) != 0, c.templateCopy) << std::hex << c.type;
    }
    ResetFileKinds();
}

// Reading a document refreshes the Document Layout palette only while the
// application preference keeps the palette up to date.
TEST_F(DocumentFileTest, ReadingADocumentRefreshesTheLayoutPaletteWhenItIsKeptUpToDate) {
    const std::int16_t slot = NewDocument();
    ASSERT_GE(slot, 0);
    if (!GetApplicationPreferences()) ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* preferences = GetApplicationPreferences();
    ASSERT_NE(preferences, nullptr);
    const auto kept = preferences->flags24;
    for (const bool shown : {false, true}) {
        preferences->flags24 = static_cast<decltype(kept)>(shown ? kept | kAppFlagsLayoutPaletteShown
                                                                 : kept & ~kAppFlagsLayoutPaletteShown);
        const std::string path = Path(shown ? "p1.zvd" : "p0.zvd");
        ASSERT_EQ(Save(slot, path), 0);
        LayoutPalette.masterRefreshPending = 0;
        ASSERT_GE(Open(path), 0);
        EXPECT_EQ(LayoutPalette.masterRefreshPending, shown ? 1 : 0);
    }
    preferences->flags24 = kept;
}

// Reading the current document again clears its note that the file could
// not be opened, except for a document opened as a template copy.
TEST_F(DocumentFileTest, ReReadingKeepsTheNoFileNoteOnlyForATemplateCopy) {
    const std::int16_t slot = NewDocument();
    ASSERT_GE(slot, 0);
    for (const bool templateCopy : {false, true}) {
        const FourCharCode type = templateCopy ? kKindTemplate : kKindDocument;
        const std::string path = Path(templateCopy ? "r1.zvd" : "r0.zvd");
        ASSERT_EQ(Save(slot, path), 0);
        ASSERT_EQ(DocumentOpen(path.c_str(), 0, 0, type), 0);
        DocumentRecord* document = CurrentDocument;
        document->documentFlags = static_cast<std::uint16_t>(document->documentFlags | kDocumentFlagNoFile);
        ASSERT_EQ(DocumentOpen(nullptr, 0, 0, type), 0);
        EXPECT_EQ((CurrentDocument->documentFlags & kDocumentFlagNoFile) != 0, templateCopy);
    }
}

TEST_F(DocumentFileTest, ReReadingTheCurrentDocumentReplacesWhatItHeld) {
    const std::int16_t slot = RichDocument();
    ASSERT_EQ(Save(slot, Path("a.zvd")), 0);
    const std::int16_t reread = Open(Path("a.zvd"));
    ASSERT_GE(reread, 0);
    const std::string saved = Dump(reread);
    const std::int32_t live = CountLiveItems();
    // A change since the save, then the file read again into the same record.
    SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(GetDocumentRecord(reread)->spreadList)[2]);
    ItemAt(spread->next)->frameWidth = Pt(9);
    SetCurrentDocument(reread);
    ASSERT_EQ(DocumentOpen(nullptr, 0, 0, MakeFourCharCode("ZVD\0")), 0);
    EXPECT_EQ(CurrentDocumentSlot, reread);
    EXPECT_EQ(Dump(reread), saved);
    EXPECT_EQ(CountLiveItems(), live);
}

}  // namespace

namespace {

bool ModuleLoaded(std::uint32_t creator) { return std::memcmp(&creator, "LOAD", 4) == 0; }

TEST_F(DocumentFileTest, RequiredModulesThatAreMissingStopTheOpenOrWarn) {
    struct Case {
        const char* creator;
        std::uint8_t need;
        std::int16_t result;
        std::vector<std::int16_t> messages;
    };
    const Case cases[] = {
        {"MISS", 2, 0, {163}},
        {"MISS", 1, kErrorMissingModule, {}},
        {"LOAD", 1, 0, {}},
    };
    SetModuleCreatorLookup(ModuleLoaded);
    SetDocumentMessageHandler(NoteMessage);
    int n = 0;
    for (const Case& c : cases) {
        const std::int16_t slot = RichDocument();
        Bytes list(12 + 40, 0);
        const std::uint32_t header[3] = {40, MakeTag("VZRZ"), 3};
        std::memcpy(list.data(), header, 12);
        std::uint32_t creator;
        std::memcpy(&creator, c.creator, 4);
        std::memcpy(&list[12], &creator, 4);
        std::memcpy(&list[16], "Charts", 6);
        list[12 + 38] = c.need;
        Handle tags = kNoHandle;
        CopyBytesToNewHandle(list.data(), &tags, static_cast<std::int32_t>(list.size()));
        SetDocumentTable(GetDocumentRecord(slot), kTableTaggedData, tags);
        const std::string name = "modules" + std::to_string(n++) + ".zvd";
        ASSERT_EQ(Save(slot, Path(name)), 0);
        Messages.clear();
        std::int16_t error = 0;
        Open(Path(name), &error);
        EXPECT_EQ(error, c.result) << c.creator << " " << int(c.need);
        EXPECT_EQ(Messages, c.messages) << c.creator;
        if (!c.messages.empty() || c.result) {
            EXPECT_STREQ(GetRequiredModuleMessageName(), "Charts");
            // The message shown names the module.
            const std::string text = GetErrorMessageText(c.result ? c.result : c.messages[0]);
            EXPECT_NE(text.find("the \"Charts\" ZovakVennmod"), std::string::npos) << text;
        }
    }
    SetDocumentMessageHandler(nullptr);
    SetModuleCreatorLookup(nullptr);
}

}  // namespace

namespace {

TEST_F(DocumentFileTest, ModulesNoteAndWithdrawTheirNeedOnTheDocument) {
    const std::int16_t slot = RichDocument();
    SetCurrentDocument(slot);
    std::uint32_t creator;
    std::memcpy(&creator, "ABCD", 4);
    ASSERT_TRUE(AddRequiredModule(creator, 7, 1, "Tables"));
    ASSERT_TRUE(AddRequiredModule(creator, 9, 2, "Tables"));  // the same entry, updated
    Bytes list(40);
    ASSERT_EQ(ReadTaggedData(TaggedObject{0}, kTaggedDocument, MakeTag("VZRZ"), list.data(), 80), 40);
    EXPECT_EQ(list[36], 9);
    EXPECT_EQ(list[38], 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&list[4])), "Tables");
    SetModuleCreatorLookup(nullptr);
    EXPECT_EQ(CheckDocumentRequiredModules(), 0);  // need 2: a warning only
    EXPECT_TRUE(RemoveRequiredModule(creator));
    EXPECT_FALSE(RemoveRequiredModule(creator));
    EXPECT_FALSE(HasTaggedData(TaggedObject{0}, kTaggedDocument, MakeTag("VZRZ")));
}

// A module's item names its kind by the creator code of its module: read,
// it belongs to the loaded module of that code, or to none (-1) when no
// module has it; file documents of this byte order ask no module to swap.
TEST_F(DocumentFileTest, ModuleItemsFindTheirModuleByItsCreatorCode) {
    const std::int16_t slot = NewDocument();
    ASSERT_GE(slot, 0);
    SetCurrentDocument(slot);
    const std::uint32_t unknown = MakeFourCharCode("Abcd");
    for (const std::uint32_t creator : {kHostCreator, unknown, kHostCreator}) {
        ModuleItemRecord* item = AddItem<ModuleItemRecord>(kItemModule, kShapeModuleRect);
        item->moduleItemType = creator;
        item->moduleIndex = 7;
    }
    ASSERT_EQ(Save(slot, Path("modules.zvd")), 0);
    static int swaps;
    swaps = 0;
    test_callbacks::StartHost();
    test_callbacks::Subscribe(168, [](void*) -> std::uint32_t { return ++swaps, 0; });
    std::int16_t error = 0;
    const std::int16_t reread = Open(Path("modules.zvd"), &error);
    ASSERT_EQ(error, 0);
    DocumentRecord* d = GetDocumentRecord(reread);
    SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[d->settings.masterSpreadCount]);
    std::vector<std::pair<std::uint32_t, std::int16_t>> read;
    for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next))
        if (ModuleItemRecord* module = AsModuleItem(item)) read.emplace_back(module->moduleItemType, module->moduleIndex);
    const std::vector<std::pair<std::uint32_t, std::int16_t>> expected = {
        {kHostCreator, 0}, {unknown, -1}, {kHostCreator, 0}};
    EXPECT_EQ(read, expected);
    EXPECT_EQ(swaps, 0);
    test_callbacks::StopHost();
}

}  // namespace

namespace {

// A document read into a record it had before (Revert) counts its free
// formats from what it read, not what the record held.
TEST_F(DocumentFileTest, FreeFormatCountsComeFromTheFormatsRead) {
    const std::int16_t slot = RichDocument();
    ASSERT_EQ(Save(slot, Path("a.zvd")), 0);
    const std::int16_t reread = Open(Path("a.zvd"));
    ASSERT_GE(reread, 0);
    DocumentRecord* document = GetDocumentRecord(reread);
    const auto unused = [](Handle pool, std::int32_t size) {
        std::int32_t count = 0;
        for (std::int32_t i = 0; i < GetHandleSize(pool) / size; i++) {
            std::int32_t uses = 0;
            std::memcpy(&uses, DerefHandleAs<std::uint8_t>(pool) + i * size, 4);
            count += uses == 0;
        }
        return count;
    };
    const std::int32_t freeChar = unused(document->charFormatPool, 64), freePara = unused(document->paraFormatPool, 100);
    EXPECT_EQ(document->charFormatFreeCount, freeChar);
    document->charFormatFreeCount = 7;
    document->paraFormatFreeCount = 5;
    SetCurrentDocument(reread);
    ASSERT_EQ(DocumentOpen(nullptr, 0, 0, MakeFourCharCode("ZVD\0")), 0);
    EXPECT_EQ(document->charFormatFreeCount, freeChar);
    EXPECT_EQ(document->paraFormatFreeCount, freePara);
}

}  // namespace

std::vector<std::int16_t> DamageAlerts;
std::int16_t DamageAnswer = kDamageAnswerAbort;
std::int16_t NoteDamageAlert(std::int16_t alert) {
    DamageAlerts.push_back(alert);
    return DamageAnswer;
}

// The tables are checked as a document opens: minor damage is repaired after
// alert 519 and the document counts as changed (asked about on closing).
// Runs that do not fit their story are refused by the reader before any
// check, so no question is asked for them.
TEST_F(DocumentFileTest, DamageFoundOnOpeningIsRepairedOrLeftAsTheUserAnswers) {
    struct Case {
        const char* name;
        std::int16_t basedOn;        // the paragraph style sheet's based-on reference (one sheet: 2 is out of range)
        std::int32_t lastRunChange;  // added to the last character run's length
        std::int16_t answer;
        std::vector<std::int16_t> alerts;
        std::int16_t error;
        std::uint8_t changeFlags;
    };
    const Case cases[] = {
        {"sound", 0, 0, kDamageAnswerAbort, {}, 0, 0x04},
        {"a style based on one that is not there", 2, 0, kDamageAnswerAbort, {kAlertDocumentNeedsRepair}, 0, kChangedPrompt},
        {"a run past the story", 0, 100000, kDamageAnswerAbort, {}, 70, 0},
    };
    SetDamageQuestion(NoteDamageAlert);
    int n = 0;
    for (const Case& c : cases) {
        const std::int16_t slot = RichDocument();
        DocumentRecord* d = GetDocumentRecord(slot);
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[d->settings.masterSpreadCount]);
        StoryRecord* story = nullptr;
        for (ItemRecord* item = ItemAt(spread->next); item && !story; item = ItemAt(item->next))
            if (item->kind == kItemTextBox && item->content && DerefStory(item->content)->charRunCount > 0 &&
                DerefStory(item->content)->length > 0)
                story = DerefStory(item->content);
        ASSERT_NE(story, nullptr);
        DerefHandleAs<TextRunEntry>(story->charRuns)[story->charRunCount - 1].length += c.lastRunChange;
        std::memcpy(DerefHandleAs<std::uint8_t>(d->paragraphStyles) + kStyleBasedOn, &c.basedOn, 2);
        const std::string name = "damage" + std::to_string(n++) + ".zvd";
        ASSERT_EQ(Save(slot, Path(name)), 0);
        DamageAlerts.clear();
        DamageAnswer = c.answer;
        std::int16_t error = 0;
        const std::int16_t reread = Open(Path(name), &error);
        EXPECT_EQ(DamageAlerts, c.alerts) << c.name << " flags " << std::hex << GetLastDamageFlags();
        EXPECT_EQ(error, c.error) << c.name;
        if (c.error) {
            EXPECT_EQ(reread, -1) << c.name;
            continue;
        }
        ASSERT_GE(reread, 0) << c.name;
        EXPECT_EQ(GetDocumentRecord(reread)->changeFlags, c.changeFlags) << c.name;
        std::int16_t basedOn = -1;
        std::memcpy(&basedOn, DerefHandleAs<std::uint8_t>(GetDocumentRecord(reread)->paragraphStyles) + kStyleBasedOn, 2);
        EXPECT_EQ(basedOn, 0) << c.name << ": repaired";
    }
    SetDamageQuestion(nullptr);
}

namespace {

struct MethodRecordBytes {
    std::uint8_t bytes[44] = {};
};
MethodRecordBytes MethodRecord(const char (&id)[5], std::int16_t language, std::uint16_t version, const char* name,
                               std::uint32_t routine) {
    MethodRecordBytes r;
    std::memcpy(r.bytes, id, 4);
    std::memcpy(r.bytes + 4, &language, 2);
    std::memcpy(r.bytes + 6, &version, 2);
    std::strncpy(reinterpret_cast<char*>(r.bytes + 8), name, 31);
    std::memcpy(r.bytes + 40, &routine, 4);
    return r;
}

}  // namespace

// The hyphenation choices are the document's own: its sets, its flag and its
// method records (ZHYF data) come back when it is opened, and the hyphenator
// reads them from it. A record's routine field is nothing after a reopening.
TEST_F(DocumentFileTest, HyphenationMethodsTravelWithTheDocument) {
    const std::int16_t slot = RichDocument();
    DocumentRecord* d = GetDocumentRecord(slot);
    const std::uint32_t enhanced[4] = {0x9, 0, 0x4, 0};
    SetEnhancedSet(d->settings, enhanced);
    SetExpandedFlag(d->settings, true);
    const MethodRecordBytes record = MethodRecord("7SSZ", 1, 10, "C\xE9sure fran\xE7" "aise am\xE9lior\xE9" "e", 0xDEADBEEF);
    Handle data = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(record.bytes, &data, 44), 0);
    ASSERT_EQ(SetTaggedData(TaggedObject{0}, kTaggedDocument, MakeTag("ZHYF"), data), kTaggedDone);
    FreeHandle(data);
    ASSERT_EQ(Save(slot, Path("methods.zvd")), 0);

    QuietDocumentRead = true;
    const std::int16_t reread = Open(Path("methods.zvd"));
    QuietDocumentRead = false;
    ASSERT_GE(reread, 0);
    DocumentRecord* r = GetDocumentRecord(reread);
    std::uint32_t back[4];
    GetEnhancedSet(r->settings, back);
    EXPECT_EQ(std::memcmp(back, enhanced, sizeof back), 0);
    EXPECT_TRUE(GetExpandedFlag(r->settings));
    ASSERT_NE(r->hyphenationMethods, kNoHandle);
    ASSERT_EQ(GetHandleSize(r->hyphenationMethods), 44);
    MethodRecordBytes expected = record;
    std::memset(expected.bytes + 40, 0, 4);
    EXPECT_EQ(std::memcmp(DerefHandle(r->hyphenationMethods), expected.bytes, 44), 0);

    SetCurrentDocument(reread);
    const DocumentHyphenation seen = GetDocumentHyphenation();
    EXPECT_TRUE(seen.expanded);
    EXPECT_EQ(seen.enhanced[2], 0x4u);
    EXPECT_EQ(seen.methodRecords, r->hyphenationMethods);
    EXPECT_EQ(seen.version, 10);

    // A document saved without records opens without any.
    SetTaggedData(TaggedObject{0}, kTaggedDocument, MakeTag("ZHYF"), kNoHandle);
    ASSERT_EQ(Save(reread, Path("plain.zvd")), 0);
    const std::int16_t plain = Open(Path("plain.zvd"));
    ASSERT_GE(plain, 0);
    EXPECT_EQ(GetDocumentRecord(plain)->hyphenationMethods, kNoHandle);
    EXPECT_EQ(GetDocumentHyphenation().methodRecords, kNoHandle);
}

namespace {

// The font lists of a document: one font under the id given, named as the
// installed font of that number names it, or by the names given.
void SetDocumentFont(DocumentRecord* d, std::int16_t id, std::int16_t installedAs, const char* family = nullptr) {
    FontNameEntry entry;
    FontFaceRecord record;
    ASSERT_TRUE(FindFontEntry(GetInstalledFontNameList(), GetInstalledFontFaceList(), installedAs, &entry, &record));
    if (family) {
        std::snprintf(entry.familyName, sizeof entry.familyName, "%s", family);
        std::snprintf(entry.postScriptName, sizeof entry.postScriptName, "%s-Roman", family);
        for (auto& face : record.faceNames) std::snprintf(face, sizeof face, "%s-Face", family);
    }
    entry.id = record.id = id;
    DisposeHandleAndClear(&d->fontNameTables[0]);
    DisposeHandleAndClear(&d->fontNameTables[1]);
    d->fontNameTables[0] = NewFontNameList();
    d->fontNameTables[1] = NewFontFaceList();
    ASSERT_EQ(AppendFontFaceEntry(d->fontNameTables[0], d->fontNameTables[1], entry, record), 0);
    SetFontListCount(d->fontNameTables[0], 1);
}

std::int16_t CharacterStyleFont(const DocumentRecord* d) {
    std::int16_t font = 0;
    std::memcpy(&font, DerefHandleAs<std::uint8_t>(d->characterStyles) + 84, 2);
    return font;
}

std::vector<std::int16_t> TextFonts(const DocumentRecord* d) {
    std::vector<std::int16_t> fonts;
    for (std::int32_t i = 0; i < GetHandleSize(d->charFormatPool) / 64; i++) {
        const CharFormatRecord& format = DerefHandleAs<CharFormatRecord>(d->charFormatPool)[i];
        if (format.useCount > 0) fonts.push_back(format.attributes.font);
    }
    return fonts;
}

// A document opens with the fonts installed now: a font stored under the
// number it had on another machine takes this machine's number for the
// same face, in the style sheets and in the text.
TEST_F(DocumentFileTest, StoredFontNumbersBecomeTheInstalledNumbersOfTheSameFonts) {
    program_documents::AskedAlerts alerts;
    const std::int16_t slot = RichDocument();
    DocumentRecord* d = GetDocumentRecord(slot);
    const std::int16_t installed = CharacterStyleFont(d);
    ASSERT_GT(installed, 0);
    ASSERT_FALSE(TextFonts(d).empty());
    constexpr std::int16_t kElsewhere = 700;
    ApplyFontIdMap(d, {{installed, kElsewhere}});
    SetDocumentFont(d, kElsewhere, installed);
    ASSERT_EQ(CharacterStyleFont(d), kElsewhere);
    ASSERT_EQ(Save(slot, Path("moved.zvd")), 0);
    const std::int16_t reread = Open(Path("moved.zvd"));
    ASSERT_GE(reread, 0);
    DocumentRecord* r = GetDocumentRecord(reread);
    EXPECT_EQ(CharacterStyleFont(r), installed);
    for (std::int16_t font : TextFonts(r)) EXPECT_EQ(font, installed);
    FontNameEntry entry;
    EXPECT_TRUE(FindFontEntry(r->fontNameTables[0], r->fontNameTables[1], installed, &entry, nullptr));
    EXPECT_TRUE(alerts.ids.empty());
    EXPECT_FALSE(DocumentHasMissingFonts(reread));
}

// The sides of a facing document's pages follow from where they stand, not
// from what the file says.
TEST_F(DocumentFileTest, AFacingDocumentsPagesTakeTheirSidesFromTheirPlaces) {
    const std::int16_t slot = RichDocument();
    DocumentRecord* d = GetDocumentRecord(slot);
    std::vector<std::uint16_t> sides;
    for (std::int32_t s = d->settings.masterSpreadCount; s < GetHandleSize(d->spreadList) / 4; s++) {
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[s]);
        for (std::int32_t p = 0; p < CountSpreadPages(spread); p++) {
            PageEntry* page = GetPageEntry(spread, p);
            sides.push_back(page->pageFlags & kPageSideMask);
            page->pageFlags = static_cast<std::uint16_t>(page->pageFlags ^ 1);
        }
    }
    ASSERT_NE(std::count(sides.begin(), sides.end(), 1), 0) << "a right page";
    ASSERT_EQ(Save(slot, Path("sides.zvd")), 0);
    const std::int16_t reread = Open(Path("sides.zvd"));
    ASSERT_GE(reread, 0);
    DocumentRecord* r = GetDocumentRecord(reread);
    std::vector<std::uint16_t> read;
    for (std::int32_t s = r->settings.masterSpreadCount; s < GetHandleSize(r->spreadList) / 4; s++) {
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(r->spreadList)[s]);
        for (std::int32_t p = 0; p < CountSpreadPages(spread); p++) read.push_back(GetPageEntry(spread, p)->pageFlags & kPageSideMask);
    }
    EXPECT_EQ(read, sides);
}

// A document the reader finds must be composed again (here: made by a
// newer program) is composed before it is shown: no text box is left
// waiting, and its text has lines.
TEST_F(DocumentFileTest, TextThatMustBeComposedAgainIsComposedWhileOpening) {
    const std::int16_t slot = RichDocument();
    GetDocumentRecord(slot)->settings.documentVersion = 12;
    ASSERT_EQ(Save(slot, Path("newer.zvd")), 0);
    const std::int16_t reread = Open(Path("newer.zvd"));
    ASSERT_GE(reread, 0);
    DocumentRecord* r = GetDocumentRecord(reread);
    SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(r->spreadList)[r->settings.masterSpreadCount]);
    std::int32_t boxes = 0;
    for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next))
        if (TextBoxRecord* box = AsTextBox(item)) {
            boxes++;
            EXPECT_NE(box->recomposeState, kStateCompose) << item->itemNumber;
            EXPECT_NE(box->recomposeState, kStateChainStart) << item->itemNumber;
        }
    EXPECT_GE(boxes, 3);
    EXPECT_EQ(CountPendingReflows(), 0);
}

// Reconciling a document's fonts with the installed ones (as the reader and
// a change of the installed fonts do) reports running out of memory, with
// the document's lists and ids as they were.
TEST_F(DocumentFileTest, ReconcilingFontsReportsRunningOutOfMemory) {
    const std::int16_t slot = RichDocument();
    DocumentRecord* d = GetDocumentRecord(slot);
    const Bytes names = HandleBytes(d->fontNameTables[0]);
    ASSERT_FALSE(names.empty());
    const std::int16_t font = CharacterStyleFont(d);
    FailAllocationsAfter(0, -1);
    const std::int16_t error = ReconcileDocumentFonts(d);
    StopFailingAllocations();
    EXPECT_EQ(error, -108);
    EXPECT_EQ(HandleBytes(d->fontNameTables[0]), names);
    EXPECT_EQ(CharacterStyleFont(d), font);
    EXPECT_EQ(ReconcileDocumentFonts(d), 0);
}

// A font this machine lacks is reported once the document is read (alert
// 529, unless the opener asked for no alerts or no report), keeps its names
// under an id of its own, and leaves the document changed and marked as
// having missing fonts (header offset 4 bit 4), a mark that a later open
// with every font present clears.
TEST_F(DocumentFileTest, MissingFontsAreReportedKeptByNameAndRemembered) {
    struct Case {
        const char* name;
        bool missing;
        std::uint16_t openFlags;
        bool markedBefore;  // saved with header offset 4 bit 4 set
        std::vector<std::int16_t> alerts;
    };
    const Case cases[] = {
        {"every font installed", false, 0, false, {}},
        {"installed, marked by an earlier open", false, 0, true, {}},
        {"a font not installed", true, 0, false, {kAlertMissingFonts}},
        {"no Missing Fonts report asked", true, 0x04, false, {}},
        {"no alerts asked", true, 0x02, false, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        program_documents::AskedAlerts alerts;
        alerts.answer = 2;  // Continue
        const std::int16_t slot = RichDocument();
        DocumentRecord* d = GetDocumentRecord(slot);
        const std::int16_t font = CharacterStyleFont(d);
        if (c.missing) SetDocumentFont(d, font, font, "Vennar Nowhere");
        if (c.markedBefore) SetHeaderWord(d->settings, 4, static_cast<std::uint16_t>(HeaderWord(d->settings, 4) | 0x10));
        const std::string name = "fonts" + std::to_string(n++) + ".zvd";
        ASSERT_EQ(Save(slot, Path(name)), 0);
        DocumentOpenFlags = c.openFlags;
        const std::int16_t reread = Open(Path(name));
        DocumentOpenFlags = 0;
        ASSERT_GE(reread, 0) << c.name;
        DocumentRecord* r = GetDocumentRecord(reread);
        EXPECT_EQ(alerts.ids, c.alerts) << c.name;
        EXPECT_EQ(DocumentHasMissingFonts(reread), c.missing) << c.name;
        EXPECT_EQ((HeaderWord(r->settings, 4) & 0x10) != 0, c.missing) << c.name;
        EXPECT_EQ(r->changeFlags & kChangedNoPrompt, c.missing ? kChangedNoPrompt : 0) << c.name;
        if (c.missing) {
            EXPECT_LT(CharacterStyleFont(r), -1) << c.name;
            FontNameEntry entry;
            ASSERT_TRUE(FindFontEntry(r->fontNameTables[0], r->fontNameTables[1], CharacterStyleFont(r), &entry, nullptr))
                << c.name;
            EXPECT_STREQ(entry.familyName, "Vennar Nowhere") << c.name;
        }
    }
}

}  // namespace

namespace {

// Settings stored with a document that differ from the preferences' are the
// user's choice (alert 518): keeping them reads the document's own tables,
// using the preferences' leaves them unread and takes the preferences'
// stamps. The alert lists only what differs.
TEST_F(DocumentFileTest, ADocumentWhoseSettingsDifferAsksWhetherToKeepThem) {
    std::uint32_t application[3];
    GetApplicationStamps(application);
    struct Case {
        const char* name;
        std::int16_t answer;
        bool ownTablesRead;
    };
    const Case cases[] = {{"keep the document's", 1, true}, {"use the preferences'", 2, false}};
    SetPreferencesQuestion(CheckNonmatchingPrefs);
    int n = 0;
    for (const Case& c : cases) {
        program_documents::AskedAlerts alerts;
        alerts.answer = c.answer;
        const std::int16_t slot = RichDocument();
        DocumentRecord* d = GetDocumentRecord(slot);
        SetHeaderLong(d->settings, 116, static_cast<std::int32_t>(application[1] + 1));
        GiveOwnTracking(slot);
        const std::string name = "ask" + std::to_string(n++) + ".zvd";
        ASSERT_EQ(Save(slot, Path(name)), 0);
        const std::int16_t reread = Open(Path(name));
        ASSERT_GE(reread, 0) << c.name;
        DocumentRecord* r = GetDocumentRecord(reread);
        EXPECT_EQ(alerts.ids, std::vector<std::int16_t>{kAlertNonmatchingPreferences}) << c.name;
        EXPECT_EQ(static_cast<std::uint32_t>(HeaderLong(r->settings, 116)), c.ownTablesRead ? application[1] + 1 : application[1])
            << c.name;
        EXPECT_EQ(HandleBytes(GetDocumentTable(r, kOwnTracking)).size(), c.ownTablesRead ? 24u : 0u) << c.name;
        EXPECT_EQ((r->changeFlags & kChangedNoPrompt) != 0, !c.ownTablesRead) << c.name;
    }
    SetPreferencesQuestion(nullptr);

    SetCurrentDocument(NewDocument());
    DocumentSettings& h = CurrentDocument->settings;
    SetHeaderLong(h, 208, static_cast<std::int32_t>(application[2] + 1));
    EXPECT_EQ(NonmatchingPreferencesList(), "- Frame data does not match.\r\n");
    SetHeaderLong(h, 208, static_cast<std::int32_t>(application[2]));
    SetHeaderLong(h, 112, static_cast<std::int32_t>(application[0] + 1));
    SetHeaderLong(h, 116, static_cast<std::int32_t>(application[1] + 1));
    SetHeaderWord(h, 4, static_cast<std::uint16_t>(HeaderWord(h, 4) & ~0x80));
    EXPECT_EQ(NonmatchingPreferencesList(), "- Kerning/tracking does not match.\r\n")
        << "exceptions count only where the document hyphenates";
    SetHeaderWord(h, 4, static_cast<std::uint16_t>(HeaderWord(h, 4) | 0x80));
    EXPECT_EQ(NonmatchingPreferencesList(),
              "- Kerning/tracking does not match.\r\n- Hyphenation exceptions do not match.\r\n");
}

// A module subscribed to callback 318 answers the question for the user:
// 0 keeps the document's tables, 1 takes the preferences', a larger
// choice hands the question back to the user. The record goes to the
// first eligible subscriber alone, its choice preset to 0.
struct PreferencesChoice {
    static inline std::uint16_t answer = 0;
    static inline std::vector<std::uint16_t> presets;
    static inline std::vector<std::int16_t> targets;
    static std::uint32_t Answer(void* record) {
        auto* r = static_cast<NonmatchingPreferencesRecord*>(record);
        presets.push_back(r->choice);
        targets.push_back(test_callbacks::RunningTarget());
        r->choice = answer;
        return 0;
    }
};

TEST_F(DocumentFileTest, AModuleAnswersWhetherADocumentKeepsItsOwnSettings) {
    std::uint32_t application[3];
    GetApplicationStamps(application);
    struct Case {
        const char* name;
        bool subscribed;
        std::uint16_t choice;
        bool userAsked;
        bool ownTablesRead;
    };
    const Case cases[] = {
        {"module keeps the document's", true, 0, false, true},
        {"module takes the preferences'", true, 1, false, false},
        {"module leaves it to the user", true, 2, true, true},
        {"no module", false, 0, true, true},
    };
    SetPreferencesQuestion(CheckNonmatchingPrefs);
    int n = 0;
    for (const Case& c : cases) {
        test_callbacks::StartHost();
        if (c.subscribed) test_callbacks::Subscribe(kCallbackNonmatchingPreferences, PreferencesChoice::Answer);
        PreferencesChoice::answer = c.choice;
        PreferencesChoice::presets.clear();
        PreferencesChoice::targets.clear();
        program_documents::AskedAlerts alerts;
        alerts.answer = 1;  // the user keeps the document's
        const std::int16_t slot = RichDocument();
        SetHeaderLong(GetDocumentRecord(slot)->settings, 116, static_cast<std::int32_t>(application[1] + 1));
        GiveOwnTracking(slot);
        const std::string name = "module-asked" + std::to_string(n++) + ".zvd";
        ASSERT_EQ(Save(slot, Path(name)), 0);
        const std::int16_t reread = Open(Path(name));
        ASSERT_GE(reread, 0) << c.name;
        DocumentRecord* r = GetDocumentRecord(reread);
        EXPECT_EQ(PreferencesChoice::presets, c.subscribed ? std::vector<std::uint16_t>{0} : std::vector<std::uint16_t>{})
            << c.name;
        if (c.subscribed) { EXPECT_EQ(PreferencesChoice::targets, std::vector<std::int16_t>{kTargetFirstEligible}) << c.name; }
        EXPECT_EQ(alerts.ids, c.userAsked ? std::vector<std::int16_t>{kAlertNonmatchingPreferences} : std::vector<std::int16_t>{})
            << c.name;
        EXPECT_EQ(static_cast<std::uint32_t>(HeaderLong(r->settings, 116)), c.ownTablesRead ? application[1] + 1 : application[1])
            << c.name;
        EXPECT_EQ(HandleBytes(GetDocumentTable(r, kOwnTracking)).size(), c.ownTablesRead ? 24u : 0u) << c.name;
        test_callbacks::StopHost();
    }
    SetPreferencesQuestion(nullptr);
}

}  // namespace

namespace {

// Alt held while a document opens: a document composed by another creator
// version or with other text settings takes the program's (creator version
// 10, header offset 0 bit 2 noted), without the old-document message, and
// counts as changed without asking on closing. A document with the
// program's settings stays as it was.
TEST_F(DocumentFileTest, AltWhileOpeningTakesTheProgramsTextSettings) {
    DocumentSettings defaults;
    GetDefaultDocumentSettings(&defaults);
    struct Case {
        const char* name;
        std::uint16_t creator;
        bool otherSettings;  // header offset 6 bit 4 not the program's
        bool alt;
        std::vector<std::int16_t> messages;
        std::uint16_t creatorRead;
        bool taken;
    };
    const Case cases[] = {
        {"the program's settings", 10, false, true, {}, 10, false},
        {"other settings", 10, true, true, {}, 10, true},
        {"another creator", 5, false, true, {}, 10, true},
        {"an old document", 1, false, true, {}, 10, true},
        {"an old document without Alt", 1, false, false, {21}, 2, false},
    };
    static bool altHeld;
    SetModifierKeySource([](std::int16_t key) { return key == 0x12 && altHeld; });
    SetDocumentMessageHandler(NoteMessage);
    int n = 0;
    for (const Case& c : cases) {
        const std::int16_t slot = RichDocument();
        DocumentRecord* d = GetDocumentRecord(slot);
        d->settings.documentVersion = c.creator;
        if (c.otherSettings) SetHeaderWord(d->settings, 6, static_cast<std::uint16_t>(HeaderWord(d->settings, 6) ^ 0x10));
        SetHeaderWord(d->settings, 0, static_cast<std::uint16_t>(HeaderWord(d->settings, 0) & ~0x04));
        const std::string name = "alt" + std::to_string(n++) + ".zvd";
        ASSERT_EQ(Save(slot, Path(name)), 0);
        Messages.clear();
        altHeld = c.alt;
        const std::int16_t reread = Open(Path(name));
        altHeld = false;
        ASSERT_GE(reread, 0) << c.name;
        const DocumentRecord* r = GetDocumentRecord(reread);
        EXPECT_EQ(Messages, c.messages) << c.name;
        EXPECT_EQ(r->settings.documentVersion, c.creatorRead) << c.name;
        EXPECT_EQ((HeaderWord(r->settings, 0) & 0x04) != 0, c.taken) << c.name;
        EXPECT_EQ(HeaderWord(r->settings, 6) & 0x10, HeaderWord(defaults, 6) & 0x10) << c.name;
        EXPECT_EQ(r->changeFlags, c.taken ? kChangedNoPrompt : 0x04) << c.name;
    }
    SetDocumentMessageHandler(nullptr);
    SetModifierKeySource(nullptr);
}

}  // namespace

namespace {

// A character format that names a special character of a module that is
// not present asks for the text to be composed again: message 88 (unless
// the opener asked for no alerts) and header offset 4 bit 4. The program's
// own special characters, and markers from creator version 10, ask nothing.
TEST_F(DocumentFileTest, SpecialCharactersOfAbsentModulesAskForReflow) {
    struct Case {
        const char* name;
        std::uint32_t owner;
        std::uint16_t openFlags;
        std::vector<std::int16_t> messages;
        bool composeAgain;
    };
    const Case cases[] = {
        {"the program's own", 0x0104, 0, {}, false},
        {"a module's", 0xABCD04, 0, {88}, true},
        {"a module's, no alerts", 0xABCD04, 0x02, {}, true},
        {"a module's marker", 0xABCD44, 0, {}, false},
    };
    SetDocumentMessageHandler(NoteMessage);
    int n = 0;
    for (const Case& c : cases) {
        const std::int16_t slot = RichDocument();
        CharFormatRecord format = DerefHandleAs<CharFormatRecord>(GetDocumentRecord(slot)->charFormatPool)[0];
        format.attributes.specialKind = c.owner;
        bool added = false;
        ASSERT_GE(FindOrAddCharFormat(format, &added), 0);
        ASSERT_TRUE(added);
        const std::string name = "special" + std::to_string(n++) + ".zvd";
        ASSERT_EQ(Save(slot, Path(name)), 0);
        Messages.clear();
        DocumentOpenFlags = c.openFlags;
        const std::int16_t reread = Open(Path(name));
        DocumentOpenFlags = 0;
        ASSERT_GE(reread, 0) << c.name;
        EXPECT_EQ(Messages, c.messages) << c.name;
        EXPECT_EQ((HeaderWord(GetDocumentRecord(reread)->settings, 4) & 0x10) != 0, c.composeAgain) << c.name;
    }
    SetDocumentMessageHandler(nullptr);
}

}  // namespace

namespace {

// Paragraphs whose language no hyphenation method serves here ask for
// message 91 with the language's name (unless the opener asked for no
// alerts or the language has no name); a language the program serves
// through another's patterns is not missing. An old document (creator
// version below 2) gives every paragraph the default language first.
std::vector<std::string> MessageTexts;
void NoteMessageText(std::int16_t message) {
    Messages.push_back(message);
    MessageTexts.push_back(GetErrorMessageText(message));
}

TEST_F(DocumentFileTest, ParagraphsInALanguageWithoutHyphenationAreReported) {
    struct Case {
        const char* name;
        std::int8_t language;
        std::uint16_t creator;
        std::uint16_t openFlags;
        bool aliases;  // the program's language map installed
        std::vector<std::int16_t> messages;
        std::int8_t languageRead;
    };
    const Case cases[] = {
        {"served", 0, 10, 0, true, {}, 0},
        {"no method", 72, 10, 0, true, {91}, 72},
        {"no method, alerts off", 72, 10, 0x02, true, {}, 72},
        {"no method and no name", 30, 10, 0, true, {}, 30},
        {"served through its alias", 14, 10, 0, true, {}, 14},
        {"no alias table", 14, 10, 0, false, {91}, 14},
        {"old document", 72, 1, 0, true, {21}, 0},
    };
    Handle map = LoadResourceByType(MakeFourCharCode("LANG"), 2);
    ASSERT_NE(map, kNoHandle);
    ASSERT_EQ(DerefHandleAs<std::uint8_t>(map)[14], 0) << "Japanese is hyphenated as U.S. English";
    SetDocumentMessageHandler(NoteMessageText);
    int n = 0;
    for (const Case& c : cases) {
        if (c.aliases) SetHyphenationLanguageMap(DerefHandle(map), GetHandleSize(map));
        else SetHyphenationLanguageMap(nullptr, 0);
        const std::int16_t slot = RichDocument();
        DocumentRecord* d = GetDocumentRecord(slot);
        d->settings.documentVersion = c.creator;
        auto* formats = DerefHandleAs<std::uint8_t>(d->paraFormatPool);
        for (std::int32_t at = 0; at + 100 <= GetHandleSize(d->paraFormatPool); at += 100) formats[at + 19] = static_cast<std::uint8_t>(c.language);
        const std::string name = "language" + std::to_string(n++) + ".zvd";
        ASSERT_EQ(Save(slot, Path(name)), 0);
        Messages.clear();
        MessageTexts.clear();
        DocumentOpenFlags = c.openFlags;
        const std::int16_t reread = Open(Path(name));
        DocumentOpenFlags = 0;
        ASSERT_GE(reread, 0) << c.name;
        EXPECT_EQ(Messages, c.messages) << c.name;
        if (!Messages.empty() && Messages[0] == 91) {
            EXPECT_EQ(MessageTexts[0], std::string("This document contains paragraphs or style sheets that require ") +
                                           (c.language == 72 ? "Bulgarian" : "Japanese") + " hyphenation.")
                << c.name; }
        DocumentRecord* r = GetDocumentRecord(reread);
        EXPECT_EQ(static_cast<std::int8_t>(DerefHandleAs<std::uint8_t>(r->paraFormatPool)[19]), c.languageRead) << c.name;
    }
    SetHyphenationLanguageMap(nullptr, 0);
    SetDocumentMessageHandler(nullptr);
}

// A 2 x 2 pixel, 24-bit bitmap of one colour.
void WriteBitmap(const std::string& path, std::uint8_t shade) {
    Bytes bmp(70, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&bmp[at], &v, 4); };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 70);
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, 16);
    for (std::size_t row = 0; row < 2; row++)
        for (std::size_t b = 0; b < 6; b++) bmp[54 + row * 8 + b] = shade;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
}

PictureBoxRecord* FirstPictureBox(std::int16_t slot) {
    DocumentRecord* d = GetDocumentRecord(slot);
    SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[d->settings.masterSpreadCount]);
    for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next))
        if (PictureBoxRecord* box = AsPictureBox(item)) return box;
    return nullptr;
}

// Opened from the Open command (mode 2), a document whose picture file was
// changed since it was placed updates it when its auto picture import is
// on, asks first (alert 513) when it is on with verification, and leaves it
// when it is off or the open asks for no check (mode 0).
TEST_F(DocumentFileTest, AnOpenedDocumentsChangedPicturesAreUpdatedOrAskedAboutAsItsSettingSays) {
    struct Case {
        const char* name;
        std::uint16_t setting;
        std::int16_t mode;
        std::vector<std::int16_t> alerts;
        std::int16_t statusAfter;
    };
    const Case cases[] = {
        {"off", 0, 2, {}, kLinkModified},
        {"on, opened without the check", kAutoPictureImportOn, 0, {}, kLinkModified},
        {"on", kAutoPictureImportOn, 2, {}, kLinkOk},
        {"on with verification", kAutoPictureImportVerify, 2, {kAlertUpdatePictures}, kLinkModified},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string picture = Path("picture" + std::to_string(n) + ".bmp");
        const std::string name = "pictures" + std::to_string(n++) + ".zvd";
        WriteBitmap(picture, 0x20);
        const std::int16_t slot = NewDocument();
        SetCurrentDocument(slot);
        PictureBoxRecord* box = AddItem<PictureBoxRecord>(kItemPictureBox, kShapeRectangle);
        SetCurrentItem(box);
        ASSERT_EQ(GetPictureCommand(picture.c_str()), 0) << c.name;
        SetCurrentItem(nullptr);
        ASSERT_EQ(GetPictureLinkStatus(box, false), kLinkOk) << c.name;
        DocumentSettings& h = GetDocumentRecord(slot)->settings;
        SetHeaderWord(h, 0, static_cast<std::uint16_t>((HeaderWord(h, 0) & ~kAutoPictureImportMask) | c.setting));
        ASSERT_EQ(Save(slot, Path(name)), 0);
        WriteBitmap(picture, 0xC0);
        const std::uint32_t later = GetFileModificationDate(picture.c_str()) + 600;
        ASSERT_EQ(SetFileDates(0, 0, picture.c_str(), nullptr, nullptr, &later), kFileOk);

        program_documents::AskedAlerts alerts;
        alerts.answer = 2;
        FileDialogReply reply{};
        reply.good = 1;
        reply.fileType = MakeFourCharCode("ZVD\0");
        std::int16_t volume = 0;
        reply.folder = RegisterPath(folder_, -1, &volume, false);
        std::snprintf(reply.path, sizeof reply.path, "%s", Path(name).c_str());
        DocumentOpenOptions = kOpenOptionNoAlert;
        ASSERT_EQ(OpenDocumentWindow(reply, c.mode), 0) << c.name;
        DocumentOpenOptions = 0;
        EXPECT_EQ(alerts.ids, c.alerts) << c.name;
        PictureBoxRecord* reread = FirstPictureBox(CurrentDocumentSlot);
        ASSERT_NE(reread, nullptr) << c.name;
        EXPECT_EQ(GetPictureLinkStatus(reread, false), c.statusAfter) << c.name;
    }
}

bool ControlHeld(std::int16_t key) { return key == 0x11; }

// Shift and Control held while a document opens: its pictures are read
// again from their files first, and their paths are then made from the
// pictures as read, not from the ones the document stored.
TEST_F(DocumentFileTest, ShiftControlMakesThePathsOfThePicturesReadAgain) {
    const std::string picture = Path("grown.bmp");
    WriteBitmap(picture, 0x20);
    const std::int16_t slot = NewDocument();
    SetCurrentDocument(slot);
    PictureBoxRecord* box = AddItem<PictureBoxRecord>(kItemPictureBox, kShapeRectangle);
    SetCurrentItem(box);
    ASSERT_EQ(GetPictureCommand(picture.c_str()), 0);
    SetCurrentItem(nullptr);
    box->clippingType = 2;
    box->clippingPath = NewRectPath(GetPictureLocalRect(box));
    const FixedRect stored = GetPictureLocalRect(box);
    ASSERT_EQ(Save(slot, Path("grown.zvd")), 0);
    // The file now holds a picture twice as wide.
    {
        Bytes bmp(54 + 2 * 12, 0);
        auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&bmp[at], &v, 4); };
        bmp[0] = 'B', bmp[1] = 'M';
        put32(2, static_cast<std::uint32_t>(bmp.size()));
        put32(10, 54), put32(14, 40), put32(18, 4), put32(22, 2);
        bmp[26] = 1, bmp[28] = 24;
        put32(34, 24);
        std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    }
    const std::uint32_t later = GetFileModificationDate(picture.c_str()) + 600;
    ASSERT_EQ(SetFileDates(0, 0, picture.c_str(), nullptr, nullptr, &later), kFileOk);
    SetModifierKeySource(ShiftAndControl);
    const std::int16_t reread = Open(Path("grown.zvd"));
    SetModifierKeySource(nullptr);
    ASSERT_GE(reread, 0);
    SetCurrentDocument(reread);
    PictureBoxRecord* read = FirstPictureBox(reread);
    ASSERT_NE(read, nullptr);
    const FixedRect now = GetPictureLocalRect(read);
    ASSERT_GT(now.right - now.left, stored.right - stored.left) << "the picture was read again";
    ASSERT_NE(read->clippingPath, kNoHandle);
    UpdatePathBounds(read->clippingPath);
    EXPECT_EQ(PathData(read->clippingPath)->bounds.right, now.right) << "the path follows the picture read";
}

// Control held while a document opens reads its pictures again from their
// files whatever its auto picture import says, and leaves the document
// changed; without it a changed file stays Modified.
TEST_F(DocumentFileTest, ControlWhileOpeningReadsThePicturesAgain) {
    for (const bool control : {false, true}) {
        SCOPED_TRACE(control ? "Control" : "no key");
        const std::string picture = Path(control ? "control1.bmp" : "control0.bmp");
        const std::string name = control ? "control1.zvd" : "control0.zvd";
        WriteBitmap(picture, 0x20);
        const std::int16_t slot = NewDocument();
        SetCurrentDocument(slot);
        PictureBoxRecord* box = AddItem<PictureBoxRecord>(kItemPictureBox, kShapeRectangle);
        SetCurrentItem(box);
        ASSERT_EQ(GetPictureCommand(picture.c_str()), 0);
        SetCurrentItem(nullptr);
        DocumentSettings& h = GetDocumentRecord(slot)->settings;
        SetHeaderWord(h, 0, static_cast<std::uint16_t>(HeaderWord(h, 0) & ~kAutoPictureImportMask));
        ASSERT_EQ(Save(slot, Path(name)), 0);
        WriteBitmap(picture, 0xC0);
        const std::uint32_t later = GetFileModificationDate(picture.c_str()) + 600;
        ASSERT_EQ(SetFileDates(0, 0, picture.c_str(), nullptr, nullptr, &later), kFileOk);
        if (control) SetModifierKeySource(ControlHeld);
        const std::int16_t reread = Open(Path(name));
        SetModifierKeySource(nullptr);
        ASSERT_GE(reread, 0);
        SetCurrentDocument(reread);
        PictureBoxRecord* read = FirstPictureBox(reread);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(GetPictureLinkStatus(read, false), control ? kLinkOk : kLinkModified);
        if (control) { EXPECT_EQ(GetDocumentRecord(reread)->changeFlags, kChangedPrompt); }
    }
}

}  // namespace

namespace {

// The trapping settings of a document: taken from its "Vtp1" tagged data
// when it carries one (which then goes), from the defaults when it never had
// any (offset 244 bit 3 clear), else kept; taking them counts as a change.
TEST_F(DocumentFileTest, TrappingSettingsComeFromTheirTaggedDataOrTheDefaults) {
    DocumentSettings defaults;
    GetDefaultDocumentSettings(&defaults);
    struct Case {
        const char* name;
        bool tagged;
        std::uint16_t flags244;
        std::int32_t overprint, knockout, amount, indeterminate;
        std::uint16_t flagsRead;
        bool changed;
    };
    const Case cases[] = {
        {"settled", false, 0x0009, 0x1111, 0x2222, 0x3333, 0x4444, 0x0009, false},
        {"never set", false, 0x0010, HeaderLong(defaults, 228), 0, HeaderLong(defaults, 236), HeaderLong(defaults, 240),
         static_cast<std::uint16_t>((HeaderWord(defaults, 244) & 0x07) | 0x08), true},
        {"tagged", true, 0x0019, 0x8000, 0, 0x10000, 0x20000, 0x000F, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::int16_t slot = RichDocument();
        DocumentSettings& h = GetDocumentRecord(slot)->settings;
        SetHeaderLong(h, 228, 0x1111);
        SetHeaderLong(h, 232, 0x2222);
        SetHeaderLong(h, 236, 0x3333);
        SetHeaderLong(h, 240, 0x4444);
        SetHeaderWord(h, 244, c.flags244);
        if (c.tagged) {
            Bytes record(24, 0);
            const std::int32_t values[] = {0x8000, 0x10000};
            std::memcpy(&record[0], values, 8);
            const std::int32_t indeterminate = 0x20000;
            std::memcpy(&record[16], &indeterminate, 4);
            record[8] = 0x02;   // absolute
            record[22] = 0x09;  // ignore white, process trapping
            Handle data = kNoHandle;
            CopyBytesToNewHandle(record.data(), &data, 24);
            ASSERT_EQ(SetTaggedData(TaggedObject{0}, kTaggedDocument, MakeTag("Vtp1"), data), kTaggedDone);
        }
        const std::string name = "trap" + std::to_string(n++) + ".zvd";
        ASSERT_EQ(Save(slot, Path(name)), 0);
        const std::int16_t reread = Open(Path(name));
        ASSERT_GE(reread, 0) << c.name;
        const DocumentRecord* r = GetDocumentRecord(reread);
        EXPECT_EQ(HeaderLong(r->settings, 228), c.overprint) << c.name;
        EXPECT_EQ(HeaderLong(r->settings, 232), c.knockout) << c.name;
        EXPECT_EQ(HeaderLong(r->settings, 236), c.amount) << c.name;
        EXPECT_EQ(HeaderLong(r->settings, 240), c.indeterminate) << c.name;
        EXPECT_EQ(HeaderWord(r->settings, 244), c.flagsRead) << c.name;
        EXPECT_FALSE(HasTaggedData(TaggedObject{0}, kTaggedDocument, MakeTag("Vtp1"))) << c.name;
        EXPECT_EQ((r->changeFlags & kChangedNoPrompt) != 0, c.changed) << c.name;
    }
}

}  // namespace

namespace {

std::vector<std::int32_t> ShownPercents;
bool BarShownAtTheEnd = false;
void NoteProgress(const ProgressDisplay& display) {
    if (display.shown) ShownPercents.push_back(display.percent);
    BarShownAtTheEnd = display.shown;
}

// The progress bar shows while a document's items are read and goes when
// the read ends, whether it succeeded or not.
TEST_F(DocumentFileTest, TheProgressBarShowsWhileItemsAreReadAndGoesAtTheEnd) {
    const std::int16_t slot = RichDocument();
    ASSERT_EQ(Save(slot, Path("progress.zvd")), 0);
    Bytes bytes = FileBytes(Path("progress.zvd"));
    SetProgressPaintProc(NoteProgress);
    ShownPercents.clear();
    ASSERT_GE(Open(Path("progress.zvd")), 0);
    // It is painted at most once a second: a short read shows where it began.
    ASSERT_FALSE(ShownPercents.empty());
    EXPECT_LT(ShownPercents.front(), 100);
    EXPECT_TRUE(std::is_sorted(ShownPercents.begin(), ShownPercents.end()));
    EXPECT_FALSE(BarShownAtTheEnd);
    EXPECT_FALSE(IsProgressShown());
    // A file cut short in its items fails; the bar goes all the same. (The
    // tables the document carries come after its items.)
    bytes.resize(bytes.size() / 512 * 256);
    PutFile(Path("short.zvd"), bytes);
    ShownPercents.clear();
    std::int16_t error = 0;
    EXPECT_LT(Open(Path("short.zvd"), &error), 0);
    EXPECT_NE(error, 0);
    EXPECT_FALSE(IsProgressShown());
    SetProgressPaintProc(nullptr);
}

}  // namespace

// A document's lines are not stored: whatever recompose state a box was
// written with (one that presumes lines, or a value no version writes), the
// boxes read are composed when they are first shown, as they were before.
// The boxes that continue a chain share the first box's story; each is read
// with a line table of its own (of 128 bytes) for the lines composed into it.
TEST_F(DocumentFileTest, ContinuingBoxesOfAChainAreReadWithALineTable) {
    const std::int16_t slot = RichDocument();
    ASSERT_EQ(Save(slot, Path("chain.zvd")), 0);
    const std::int16_t reread = Open(Path("chain.zvd"));
    ASSERT_GE(reread, 0);
    DocumentRecord* d = GetDocumentRecord(reread);
    SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[d->settings.masterSpreadCount]);
    int continuing = 0;
    for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next)) {
        TextBoxRecord* box = AsTextBox(item);
        if (!box || box->previousBox == kNoItem) continue;
        ++continuing;
        ASSERT_NE(box->lineTable, kNoHandle);
        EXPECT_GE(GetHandleSize(box->lineTable), 128);
    }
    EXPECT_EQ(continuing, 1);
}

// An opened document takes the view its header asks for: the fitting
// scale (bit 7 of offset 2), the window's own (bit 9, thumbnails) or the
// scale it was saved at, zoomed without the Alt key's effect; then the
// view goes to the first page.
struct ViewCalls {
    static inline std::vector<Fixed> zooms;
    static inline std::vector<std::int16_t> pages;
    static inline bool altSeen = false;
};
TEST_F(DocumentFileTest, AnOpenedDocumentTakesTheViewItsHeaderAsksFor) {
    const DocumentViewHooks saved = GetDocumentViewHooks();
    DocumentViewHooks hooks = saved;
    hooks.zoomView = [](Fixed scale, std::int16_t, const ShortRect*) {
        ViewCalls::zooms.push_back(scale);
        ViewCalls::altSeen = ViewCalls::altSeen || (GetCurrentEvent().modifiers & kModifierAlt);
    };
    hooks.scrollToPage = [](std::int16_t page) {
        ViewCalls::pages.push_back(page);
        return true;
    };
    const struct {
        std::uint16_t bits;
        Fixed expected;
    } cases[] = {{0x0080, kZoomFitInWindow}, {0x0200, kZoomThumbnails}, {0x0280, kZoomFitInWindow}, {0, Pt(2)}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const std::int16_t slot = NewDocument();
        ASSERT_GE(slot, 0);
        GetDocumentRecord(slot)->settings.displayFlags |= c.bits;
        GetDocumentRecord(slot)->settings.viewScale = Pt(2);
        const std::string name = Path("view" + std::to_string(n++) + ".zvd");
        ASSERT_EQ(Save(slot, name), 0);
        ViewCalls::zooms.clear();
        ViewCalls::pages.clear();
        ViewCalls::altSeen = false;
        SetDocumentViewHooks(hooks);
        GetCurrentEvent().modifiers |= kModifierAlt;
        const std::int16_t reread = Open(name);
        SetDocumentViewHooks(saved);
        EXPECT_TRUE(GetCurrentEvent().modifiers & kModifierAlt) << "the event keeps its keys";
        GetCurrentEvent().modifiers &= static_cast<std::uint16_t>(~kModifierAlt);
        ASSERT_GE(reread, 0);
        EXPECT_EQ(ViewCalls::zooms, std::vector<Fixed>{c.expected});
        EXPECT_FALSE(ViewCalls::altSeen);
        EXPECT_EQ(ViewCalls::pages, std::vector<std::int16_t>{-1});
    }
}

// A stored page format whose widest spread passes the largest spread width
// is set up again as it opens, which brings the spread within it; a format
// within the limits is left as stored.
TEST_F(DocumentFileTest, AStoredPageFormatBeyondTheWidestSpreadIsSetUpAgain) {
    for (const bool tooWide : {false, true}) {
        SCOPED_TRACE(tooWide);
        const std::int16_t slot = NewDocument();
        ASSERT_GE(slot, 0);
        DocumentSettings& stored = GetDocumentRecord(slot)->settings;
        const Fixed offset = tooWide ? Pt(1200) : stored.pageOffset[0];
        stored.pageOffset[0] = offset;
        ASSERT_EQ(Save(slot, Path(tooWide ? "wide.zvd" : "within.zvd")), 0);
        const std::int16_t reread = Open(Path(tooWide ? "wide.zvd" : "within.zvd"));
        ASSERT_GE(reread, 0);
        const DocumentSettings& read = GetDocumentRecord(reread)->settings;
        const std::int64_t widest = 2LL * read.pageSize[0] + 2LL * read.pageOffset[0];
        EXPECT_LE(widest, kMaxSpreadWidth);
        if (!tooWide) EXPECT_EQ(read.pageOffset[0], offset);
        EXPECT_EQ(read.pageOffset[0] != offset, tooWide);
    }
}

TEST_F(DocumentFileTest, BoxesReadWithAStateThatPresumesLinesAreComposedWhenShown) {
    const auto chainOf = [](std::int16_t slot) {
        DocumentRecord* d = GetDocumentRecord(slot);
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[d->settings.masterSpreadCount]);
        std::vector<TextBoxRecord*> chain;
        for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next))
            if (TextBoxRecord* box = AsTextBox(item); box && box->previousBox == kNoItem && box->nextBox != kNoItem)
                for (TextBoxRecord* b = box; b; b = TextBoxAt(b->nextBox)) chain.push_back(b);
        return chain;
    };
    const auto layout = [](const std::vector<TextBoxRecord*>& chain) {
        std::vector<std::vector<std::int32_t>> starts;
        for (TextBoxRecord* box : chain) {
            starts.push_back({box->firstCharOffset});
            for (std::int32_t i = 0; i < box->lineCount; i++) starts.back().push_back(GetBoxLines(box)[i].start);
        }
        return starts;
    };
    for (const std::uint8_t planted : {kStateMayShift, std::uint8_t{0x55}}) {
        const std::int16_t slot = RichDocument();
        const std::vector<TextBoxRecord*> written = chainOf(slot);
        ASSERT_EQ(written.size(), 2u);
        const auto composed = layout(written);
        ASSERT_GT(written[1]->firstCharOffset, 0);
        for (TextBoxRecord* box : written) box->recomposeState = planted;
        const std::string name = "planted" + std::to_string(planted) + ".zvd";
        ASSERT_EQ(Save(slot, Path(name)), 0);
        const std::int16_t reread = Open(Path(name));
        ASSERT_GE(reread, 0);
        const std::vector<TextBoxRecord*> chain = chainOf(reread);
        ASSERT_EQ(chain.size(), 2u);
        // What drawing a box does before it draws its lines.
        for (TextBoxRecord* box : chain)
            if (box->recomposeState != kStateComposed || !(box->compositionFlags & kLinesValid))
                ComposeTextChain(box, 0, kNoChangeEnd, false, false);
        for (TextBoxRecord* box : chain) {
            EXPECT_EQ(box->recomposeState, kStateComposed) << int(planted);
            EXPECT_TRUE(box->compositionFlags & kLinesValid) << int(planted);
            EXPECT_NE(GetBoxLines(box), nullptr) << int(planted);
        }
        EXPECT_EQ(layout(chain), composed) << int(planted);
    }
}

namespace {

// A block that gives no object (damaged, or of a class nothing here makes)
// leaves the box its picture and goes back into the file unchanged.
TEST_F(DocumentFileTest, AnObjectBlockThatGivesNoObjectIsKeptAsItWasRead) {
    const std::int16_t slot = RichDocument();
    PictureBoxRecord* written = nullptr;
    for (std::int32_t i = 0; i < CountSpreadListEntries() && !written; i++)
        for (ItemRecord* item = ItemAt(GetSpreadListEntry(i)->next); item && !written; item = ItemAt(item->next))
            written = AsPictureBox(item);
    ASSERT_NE(written, nullptr);
    DisposeOleObject(written);
    const std::string block = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 but truncated";
    written->embeddedObject = HandleOf(block);
    ASSERT_EQ(Save(slot, Path("kept.zvd")), 0);
    const std::int16_t reread = Open(Path("kept.zvd"));
    ASSERT_GE(reread, 0);
    PictureBoxRecord* box = nullptr;
    for (std::int32_t i = 0; i < CountSpreadListEntries() && !box; i++)
        for (ItemRecord* item = ItemAt(GetSpreadListEntry(i)->next); item && !box; item = ItemAt(item->next))
            box = AsPictureBox(item);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(IsOleObjectRecord(box->embeddedObject)) << "no object";
    EXPECT_EQ(HandleBytes(static_cast<Handle>(box->embeddedObject)), Bytes(block.begin(), block.end()));
    EXPECT_NE(box->pictureRecord, kNoHandle) << "the box keeps its picture";
}

}  // namespace
