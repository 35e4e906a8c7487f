// The writer of document files: the exact mirror of the reader, in the
// current format (little-endian, format 65, 4-byte links). It fills a new
// file from block 1; blocks are taken from the file's end in order. Handle
// fields of stored records are written as 1 (present) or 0, so that a
// document saved again gives the same bytes.
#include <cstddef>
#include <cstring>
#include <map>
#include <vector>

#include "files/document/document_file.h"
#include "files/document/document_header.h"
#include "files/document/document_io.h"
#include "files/document/document_tables.h"
#include "model/block_stream.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/memory_purge.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "model/tagged_data.h"
#include "model/text_pages.h"
#include "pictures/ole/ole_objects.h"
#include "platform/file_manager.h"
#include "platform/fixed.h"
#include "text/story.h"
#include "text/text_formats.h"
#include "typography/kerning_tables.h"

namespace {

struct WriterState {
    std::int16_t file = 0;
    std::int32_t blockCount = 0;
    std::int16_t slot = -1;
    DocumentRecord* document = nullptr;
    ItemMask mask{};
    std::map<ItemRef, std::int32_t> chainNumbers;  // continuing text boxes
    WrittenDocument written;
};
WriterState* Writer = nullptr;

std::int16_t AppendBlocks(std::int32_t* outFirst, std::int32_t* inOutCount) {
    const std::int32_t count = *inOutCount > 0 ? *inOutCount : 1;
    const std::int32_t first = Writer->blockCount + 1;
    // The new blocks read as zeros, so the last one's link ends the chain.
    const std::int16_t error = SetDocumentFileLength(Writer->file, (first + count - 1) * kBlockSize);
    if (error) return error;
    Writer->blockCount = first + count - 1;
    *outFirst = first;
    *inOutCount = count == 1 ? 0 : count;
    return 0;
}

std::int16_t Put(const void* bytes, std::int32_t count) { return WriteBlockStream(kDocumentStream, count, bytes); }
std::int16_t PutLong(std::int32_t value) { return Put(&value, 4); }
std::int16_t PutHandle(Handle handle) { return WriteBlockStreamHandle(kDocumentStream, handle); }
std::int16_t PutBytes(const void* bytes, std::int32_t count) { return WriteBlockStreamBytes(kDocumentStream, bytes, count); }

std::int32_t Marker(std::uint32_t value) { return value != 0 ? 1 : 0; }
void SetLong(std::uint8_t* record, std::int32_t at, std::int32_t value) { std::memcpy(record + at, &value, 4); }
std::int32_t GetLong(const std::uint8_t* record, std::int32_t at) {
    std::int32_t value;
    std::memcpy(&value, record + at, 4);
    return value;
}

// A chain of its own on the side stream holding one length-prefixed block.
std::int16_t WriteSideChain(const void* bytes, std::int32_t count, std::int32_t* outFirst) {
    ChainWriteMark mark{};
    std::int16_t error = BeginChainWrite(kDocumentSideStream, &mark, outFirst);
    if (error) return error;
    error = WriteBlockStreamBytes(kDocumentSideStream, bytes, count);
    const std::int16_t end = EndChainWrite(kDocumentSideStream, mark);
    return error ? error : end;
}

std::int16_t WriteHandleChain(Handle data, std::int32_t* outFirst) {
    const std::int32_t size = data == kNoHandle ? 0 : GetHandleSize(data);
    return WriteSideChain(size > 0 ? DerefHandle(data) : nullptr, size > 0 ? size : 0, outFirst);
}

// --- Table sections ----------------------------------------------------------------

std::int16_t WriteProgramVersionList() {
    // The most recent saver comes last; this program is noted once.
    static constexpr std::uint8_t kProgramVersion[4] = {4, 0, 0, 0};
    Handle list = GetDocumentTable(Writer->document, kTableSavedBy);
    std::vector<std::uint8_t> bytes;
    const std::int32_t size = list == kNoHandle ? 0 : GetHandleSize(list);
    if (size > 0) bytes.assign(DerefHandleAs<std::uint8_t>(list), DerefHandleAs<std::uint8_t>(list) + (size & ~3));
    if (bytes.size() < 4 || std::memcmp(bytes.data() + bytes.size() - 4, kProgramVersion, 4) != 0)
        bytes.insert(bytes.end(), kProgramVersion, kProgramVersion + 4);
    return PutBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// Records of size bytes whose handle field at `at` is replaced by a marker.
std::vector<std::uint8_t> MarkedRecords(Handle table, std::int32_t recordSize, std::int32_t at) {
    std::vector<std::uint8_t> bytes;
    const std::int32_t size = table == kNoHandle ? 0 : GetHandleSize(table);
    if (size > 0) bytes.assign(DerefHandleAs<std::uint8_t>(table), DerefHandleAs<std::uint8_t>(table) + size);
    for (std::int32_t r = 0; (r + 1) * recordSize <= size; r++)
        SetLong(bytes.data(), r * recordSize + at, Marker(static_cast<std::uint32_t>(GetLong(bytes.data(), r * recordSize + at))));
    return bytes;
}

std::int16_t WriteStyleSheets() {
    const Handle styles = GetDocumentTable(Writer->document, kTableParaStyles);
    const std::vector<std::uint8_t> records = MarkedRecords(styles, kParaStyleRecordSize, 92);
    std::int16_t error = PutBytes(records.data(), static_cast<std::int32_t>(records.size()));
    const std::int32_t count = static_cast<std::int32_t>(records.size()) / kParaStyleRecordSize;
    for (std::int32_t r = count - 1; r >= 0 && !error; r--) {
        const Handle tabs = static_cast<Handle>(GetLong(DerefHandleAs<std::uint8_t>(styles), r * kParaStyleRecordSize + 92));
        if (tabs != 0) error = PutHandle(tabs);
    }
    if (!error) error = PutHandle(GetDocumentTable(Writer->document, kTableCharStyles));
    return error;
}

std::int16_t WriteToolDefaults() {
    const Handle tools = GetDocumentTable(Writer->document, kTableToolDefaults);
    const std::int32_t size = tools == kNoHandle ? 0 : GetHandleSize(tools);
    std::int32_t count = size >= 4 ? GetLong(DerefHandleAs<std::uint8_t>(tools), 0) : 0;
    if (count < 0 || 4 + count * 8 > size) count = 0;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(4 + count * 8));
    if (count > 0) std::memcpy(bytes.data(), DerefHandle(tools), bytes.size());
    SetLong(bytes.data(), 0, count);
    for (std::int32_t e = 0; e < count; e++) SetLong(bytes.data(), 4 + e * 8 + 4, Marker(static_cast<std::uint32_t>(GetLong(bytes.data(), 4 + e * 8 + 4))));
    std::int16_t error = PutBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    for (std::int32_t e = 0; e < count && !error; e++)
        error = PutHandle(static_cast<Handle>(GetLong(DerefHandleAs<std::uint8_t>(tools), 4 + e * 8 + 4)));
    return error;
}

std::int16_t WriteSharedDataBlocks() {
    const Handle table = GetDocumentTable(Writer->document, kTableSharedData);
    const std::vector<std::uint8_t> entries = MarkedRecords(table, 8, 4);
    std::int16_t error = PutBytes(entries.data(), static_cast<std::int32_t>(entries.size()));
    for (std::int32_t e = static_cast<std::int32_t>(entries.size()) / 8 - 1; e >= 0 && !error; e--)
        error = PutHandle(static_cast<Handle>(GetLong(DerefHandleAs<std::uint8_t>(table), e * 8 + 4)));
    return error;
}

std::int16_t WriteColourList() {
    // The colours the document has; the table of an older file only when
    // the document has no list of its own.
    const Handle own = Writer->document->colorList;
    const bool ownList = own != kNoHandle && GetHandleSize(own) >= 4 && std::memcmp(DerefHandle(own), "CLST", 4) == 0;
    const Handle colours = ownList ? own : GetDocumentTable(Writer->document, kTableColours);
    std::int16_t error = PutHandle(colours);
    const bool current = colours != kNoHandle && GetHandleSize(colours) >= 4 &&
                         std::memcmp(DerefHandle(colours), "CLST", 4) == 0;
    // A table not in the current form is followed by its trapping block.
    if (!error && !current) error = PutBytes(nullptr, 0);
    return error;
}

std::int16_t WriteTableSections() {
    DocumentRecord* d = Writer->document;
    std::int16_t error = WriteProgramVersionList();
    if (!error) error = PutHandle(GetDocumentTable(d, kTablePlatformPrint));
    if (!error) error = PutHandle(GetDocumentTable(d, kTablePrintSetup));
    if (!error) error = PutHandle(GetDocumentTable(d, kTableSecondPrint));
    if (!error) error = PutHandle(GetDocumentTable(d, kTableAuxDictionary));
    if (!error) error = PutHandle(GetDocumentTable(d, kTableFontList1));
    if (!error) error = PutHandle(GetDocumentTable(d, kTableFontList2));
    if (!error) error = WriteColourList();
    if (!error) error = WriteStyleSheets();
    if (!error) error = PutHandle(GetDocumentTable(d, kTableHJs));
    if (!error) error = PutHandle(GetDocumentTable(d, kTableDashes));
    if (!error) error = PutHandle(GetDocumentTable(d, kTableLists));
    if (!error) error = WriteToolDefaults();
    if (!error) error = PutHandle(GetDocumentTable(d, kTableCharFormats));
    if (!error) error = WriteSharedDataBlocks();
    if (!error) error = PutHandle(GetDocumentTable(d, kTableParaFormats));
    if (!error) error = PutHandle(GetDocumentTable(d, kTableTaggedData));
    return error;
}

// --- Stories ---------------------------------------------------------------------

std::int16_t CopyTextPage(std::int32_t page, std::int32_t* outBlock) {
    std::uint8_t data[kTextPageSize] = {};
    std::int16_t error = 0;
    if (Handle cached = LookUpCachedTextPage(Writer->slot, page)) {
        std::memcpy(data, DerefHandleAs<TextPageRecord>(cached)->data, kTextPageSize);
    } else if (page > 0) {
        error = ReadDocumentBlock(Writer->slot, page, data);
    } else {
        error = ReadScratchBlock(-page, data);
    }
    if (error) return error;
    std::int32_t first = 0;
    std::int32_t count = 1;
    error = AppendBlocks(&first, &count);
    if (!error) error = SetDocumentPosition(Writer->file, 1, (first - 1) * kBlockSize);
    if (!error) error = WriteDocumentBytes(Writer->file, kTextPageSize, data);
    PositionedStream = -1;
    *outBlock = first;
    return error;
}

std::int16_t WriteStoryStructure(Handle story, std::int32_t* outFirst) {
    const StoryRecord* s = DerefStory(story);
    WrittenStory written{story, {}};
    for (std::int32_t p = 0; p < s->pageCount; p++) {
        TextPageEntry entry = DerefHandleAs<TextPageEntry>(DerefStory(story)->pageTable)[p];
        const std::int16_t error = CopyTextPage(entry.page, &entry.page);
        if (error) return error;
        written.pages.push_back(entry);
    }
    s = DerefStory(story);
    ChainWriteMark mark{};
    std::int16_t error = BeginChainWrite(kDocumentSideStream, &mark, outFirst);
    if (error) return error;
    const std::int32_t length = s->length;
    error = WriteBlockStream(kDocumentSideStream, 4, &length);
    if (!error)
        error = WriteBlockStreamBytes(kDocumentSideStream, written.pages.data(),
                                      static_cast<std::int32_t>(written.pages.size() * sizeof(TextPageEntry)));
    s = DerefStory(story);
    const Handle charRuns = s->charRuns;
    const std::int32_t charRunCount = s->charRunCount;
    const Handle paraRuns = s->paraRuns;
    const std::int32_t paraRunCount = s->paraRunCount;
    const Handle extra = s->extraData;
    if (!error) error = WriteBlockStreamBytes(kDocumentSideStream, DerefHandle(charRuns), charRunCount * 8);
    if (!error) error = WriteBlockStreamBytes(kDocumentSideStream, DerefHandle(paraRuns), paraRunCount * 8);
    if (!error) {
        const std::int32_t size = extra == kNoHandle ? 0 : GetHandleSize(extra);
        error = size > 0 ? WriteBlockStreamHandle(kDocumentSideStream, extra)
                         : WriteBlockStream(kDocumentSideStream, 4, &size);
    }
    const std::int16_t end = EndChainWrite(kDocumentSideStream, mark);
    if (!error) error = end;
    if (!error) Writer->written.stories.push_back(std::move(written));
    return error;
}

// --- Items ---------------------------------------------------------------------

bool HasOleTaggedData(ItemRecord* item) {
    return item->taggedData != kNoHandle &&
           (HasTaggedData(TaggedItem(item), kTaggedItem, MakeTag("OLE1")) ||
            HasTaggedData(TaggedItem(item), kTaggedItem, MakeTag("OLE2")));
}

std::int16_t WriteRunaround(ItemRecord* item) {
    Writer->mask.key = static_cast<std::uint16_t>(Writer->mask.key + 1);
    return PutHandle(item->runaroundPath);
}

bool RunaroundStored(const ItemRecord* item) {
    return item->runaroundType >= 2 && (item->runaroundPath != 0 || item->runaroundReference != 0);
}

std::int16_t WriteItemRecord(ItemRecord* item) {
    const std::uint8_t kind = item->kind;
    std::uint8_t record[452] = {};
    std::memcpy(record, item, static_cast<std::size_t>(kItemRecordSize[kind]));
    std::memcpy(record + offsetof(ItemRecord, recordLayout), &kItemRecordLayout, 2);
    TextBoxRecord* box = AsTextBox(item);
    PictureBoxRecord* picture = AsPictureBox(item);
    std::int32_t reference = 0;
    std::int16_t error = 0;
    // Chains of the item's own go first, so the head can name them.
    if (box) {
        if (box->previousBox != kNoItem) {
            auto found = Writer->chainNumbers.find(RefOf(box));
            reference = found != Writer->chainNumbers.end() ? found->second : 0;
        } else if (box->content != kNoHandle && DerefStory(box->content) && DerefStory(box->content)->length > 0) {
            error = WriteStoryStructure(box->content, &reference);
        }
        std::int32_t next = 0;
        if (box->nextBox != kNoItem) {
            auto found = Writer->chainNumbers.find(box->nextBox);
            next = found != Writer->chainNumbers.end() ? found->second : 0;
        }
        SetLong(record, 296, next);
        SetLong(record, 304, Marker(box->previousBox));
    } else if (picture || kind == kItemModule) {
        Handle data = item->content;
        bool temporary = false;
        if (data == kNoHandle && item->contentReference != 0) {
            // Data that cannot be read back fails the save, with the
            // read's error, rather than leaving the box empty in the file.
            std::int16_t readError = 0;
            data = ReadItemDiskCopy(item, kItemPictureData, &readError);
            if (data == kNoHandle) return readError != 0 ? readError : kMemoryFull;
            temporary = true;
        }
        if (data != kNoHandle) error = WriteHandleChain(data, &reference);
        if (temporary) FreeHandle(data);
    }
    if (error) return error;
    if (reference != 0 && !(box && box->previousBox != kNoItem))
        Writer->written.references.push_back({RefOf(item), reference});

    SetLong(record, 24, kind == kItemGroup ? Marker(item->content) : 0);
    SetLong(record, 28, 0);
    SetLong(record, 32, Marker(item->taggedData));
    SetLong(record, 96, Marker(item->runaroundPath));
    if (IsOwnPathShape(item->shape)) SetLong(record, 112, Marker(static_cast<std::uint32_t>(item->geometry.path)));
    if (picture) {
        SetLong(record, kPictureRecordAt, Marker(picture->pictureRecord));
        SetLong(record, kClippingPathAt, Marker(picture->clippingPath));
        SetLong(record, kContentTagsAt, Marker(picture->contentTaggedData));
    }
    // The head's scrambling, as the reader will undo it.
    ItemMask& mask = Writer->mask;
    record[42] = static_cast<std::uint8_t>(kind ^ (mask.key & 0xFF));
    for (int n = 0; n < (kind & 15); n++) mask.key = ShiftItemKey(mask.key, mask.version);
    record[43] = static_cast<std::uint8_t>(item->shape ^ (mask.key & 0xFF));
    SetLong(record, 12, reference ^ static_cast<std::int16_t>(mask.key));
    mask.key = static_cast<std::uint16_t>(mask.key + mask.step);
    for (int n = 0; n < (reference & 15); n++) mask.step = ShiftItemKey(mask.step, mask.version);

    error = Put(record, kItemHeadSize);
    // The embedded object's image: a live object's is made now, a block
    // is kept as the bytes it was read as.
    if (!error) {
        const PictureBoxRecord* box = AsPictureBox(item);
        Handle image = box ? StoredItemObjectImage(box) : kNoHandle;
        error = PutHandle(image != kNoHandle ? image : static_cast<Handle>(item->embeddedObject));
        DisposeHandleAndClear(&image);
    }
    if (!error && item->taggedData != kNoHandle) error = PutHandle(item->taggedData);
    if (!error && kItemStoredSize[kind] > 296) error = Put(record + 296, kItemStoredSize[kind] - 296);
    if (error) return error;

    switch (kind) {
    case kItemPlain:
        if (IsOwnPathShape(item->shape)) error = PutHandle(item->geometry.path);
        if (!error && IsLineShape(item->shape) && RunaroundStored(item)) error = WriteRunaround(item);
        break;
    case kItemGroup:
        if (item->content != kNoHandle) {
            const GroupRecord* group = AsGroup(item);
            std::vector<std::uint32_t> numbers;
            for (std::int16_t m = 0; m < CountGroupMembers(group); m++) {
                const ItemRecord* member = GetGroupMember(group, m);
                numbers.push_back(member ? member->itemNumber : 0);
            }
            error = PutBytes(numbers.data(), static_cast<std::int32_t>(numbers.size() * 4));
        }
        break;
    case kItemTextBox:
        if (IsOwnPathShape(item->shape)) error = PutHandle(item->geometry.path);
        if (!error && box->previousBox == kNoItem) {
            const StoryRecord* s = DerefStory(box->content);
            std::uint8_t referenceBytes[kStoryReferenceSize] = {};
            Handle storyTags = kNoHandle;
            if (s) {
                std::memcpy(referenceBytes, reinterpret_cast<const std::uint8_t*>(s) + 204, kStoryReferenceSize);
                storyTags = s->taggedData;
            }
            referenceBytes[0] = referenceBytes[1] = 0;
            SetLong(referenceBytes, 4, Marker(storyTags));
            error = Put(referenceBytes, kStoryReferenceSize);
            if (!error && storyTags != kNoHandle) error = PutHandle(storyTags);
            if (!error && reference == 0) {
                // An empty story keeps only its formats, as pool indexes.
                std::int32_t formats[4] = {0, 0, 0, 0};
                if (s && s->charRunCount > 0) formats[0] = GetCharRuns(box->content)[0].format;
                if (s && s->paraRunCount > 0) formats[2] = GetParaRuns(box->content)[0].format;
                error = Put(formats, 16);
            }
        }
        if (!error && RunaroundStored(item)) error = WriteRunaround(item);
        break;
    case kItemPictureBox:
        if (IsOwnPathShape(item->shape)) error = PutHandle(item->geometry.path);
        if (!error && (picture->pictureRecord != kNoHandle || HasOleTaggedData(item))) error = PutHandle(picture->pictureRecord);
        if (!error && (item->runaroundPath != 0 || item->runaroundReference != 0)) error = WriteRunaround(item);
        if (!error && picture->clippingType >= 2 && (picture->clippingPath != 0 || picture->clippingReference != 0))
            error = PutHandle(picture->clippingPath);
        if (!error && picture->contentTaggedData != kNoHandle) error = PutHandle(picture->contentTaggedData);
        break;
    case kItemModule:
        if (RunaroundStored(item)) error = WriteRunaround(item);
        break;
    default: break;
    }
    return error;
}

// Paths purged to the disk are brought into memory for the write only, so
// that the file holds them as if they had never left.
std::int16_t WriteItem(ItemRecord* item) {
    PictureBoxRecord* picture = AsPictureBox(item);
    struct Path {
        Handle* handle;
        ItemDataKind kind;
        bool stored;
        bool loaded;
    } paths[] = {
        {&item->runaroundPath, kItemRunaroundPath, item->runaroundReference != 0 && (picture || item->runaroundType >= 2), false},
        {picture ? &picture->clippingPath : nullptr, kItemClippingPath,
         picture && picture->clippingReference != 0 && picture->clippingType >= 2, false},
    };
    std::int16_t error = 0;
    for (Path& path : paths) {
        if (error || !path.stored || *path.handle != kNoHandle) continue;
        *path.handle = ReadItemDiskCopy(item, path.kind);
        path.loaded = *path.handle != kNoHandle;
        if (!path.loaded) error = kErrorIO;
    }
    if (!error) error = WriteItemRecord(item);
    for (Path& path : paths)
        if (path.loaded) DisposeHandleAndClear(path.handle);
    return error;
}

std::int16_t WriteSpreadData(SpreadRecord* spread, std::int32_t index) {
    std::int16_t error = Put(&spread->masterItemCounter, 2);
    const std::int32_t pages = CountSpreadPages(spread);
    std::vector<std::uint8_t> array;
    if (spread->pageArray != kNoHandle) {
        const auto* bytes = DerefHandleAs<std::uint8_t>(spread->pageArray);
        array.assign(bytes, bytes + 4 + pages * static_cast<std::int32_t>(sizeof(PageEntry)));
        for (std::int32_t p = 0; p < pages; p++) {
            SetLong(array.data(), 4 + p * 64 + 16, 0);
            SetLong(array.data(), 4 + p * 64 + 20, 0);
        }
        // A master spread without its number and prefix is given them as
        // the reader would, so that the file reads back as it is stored.
        if (index < Writer->document->settings.masterSpreadCount && (array[2] == 0 || array[3] == 0))
            array[2] = array[3] = static_cast<std::uint8_t>(index - 1);
    }
    if (!error) error = PutBytes(array.data(), static_cast<std::int32_t>(array.size()));
    for (std::int32_t p = 0; p < pages && !error; p++) {
        const PageEntry* page = GetPageEntry(spread, p);
        const Handle guides = page->guides;
        const Handle tags = page->taggedData;
        error = PutHandle(guides);
        if (!error) error = PutHandle(tags);
    }
    if (!error) error = PutHandle(spread->spreadGuides);
    // The library entry of a spread: its record, then preview and label.
    const Handle entry = static_cast<Handle>(spread->spareWord);
    if (!error) {
        if (entry != kNoHandle && GetHandleSize(entry) >= 10) {
            std::uint8_t record[10];
            std::memcpy(record, DerefHandle(entry), 10);
            const Handle preview = static_cast<Handle>(GetLong(record, 0));
            const Handle label = static_cast<Handle>(GetLong(record, 4));
            SetLong(record, 0, Marker(preview));
            SetLong(record, 4, Marker(label));
            error = PutBytes(record, 10);
            if (!error) error = PutHandle(preview);
            if (!error) error = PutHandle(label);
        } else {
            error = PutBytes(nullptr, 0);
        }
    }
    if (!error) error = PutHandle(spread->taggedData);
    if (!error) error = PutHandle(spread->content);
    return error;
}

std::int16_t WriteSpreads() {
    DocumentRecord* d = Writer->document;
    const std::int32_t count = GetHandleSize(d->spreadList) / 4;
    // Continuing boxes are numbered across the document for their links.
    std::int32_t number = 1;
    for (std::int32_t s = 0; s < count; s++) {
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[s]);
        for (ItemRecord* item = ItemAt(spread ? spread->next : kNoItem); item; item = ItemAt(item->next)) {
            TextBoxRecord* box = AsTextBox(item);
            if (box && box->previousBox != kNoItem) Writer->chainNumbers[RefOf(box)] = number++;
        }
    }
    std::int16_t error = 0;
    for (std::int32_t s = 0; s < count && !error; s++) {
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[s]);
        if (!spread) return kErrorBadParameter;
        error = WriteSpreadData(spread, s);
        std::vector<ItemRecord*> items;
        for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next)) items.push_back(item);
        for (ItemRecord* group = ItemAt(spread->firstGroup); group; group = ItemAt(group->next)) items.push_back(group);
        if (!error) error = PutLong(MaskItemCount(&Writer->mask, static_cast<std::int32_t>(items.size())));
        for (ItemRecord* item : items) {
            if (error) break;
            error = WriteItem(item);
        }
    }
    return error;
}

// The document's own kerning, tracking, exception and frame tables follow
// the items. residence: the bits of an entry's first byte that say only
// where its data is while the document is open (in use, changed), stored
// clear as the reader leaves them.
std::int16_t WriteLazyEntries(Handle table, std::int32_t entrySize, bool (*stored)(const std::uint8_t*),
                              std::uint8_t residence) {
    const std::vector<std::uint8_t> entries = MarkedRecords(table, entrySize, 2);
    std::vector<std::uint8_t> marked = entries;
    // An entry whose data waits in the scratch file is marked as holding
    // data too: its data follows in the file like that of a loaded one.
    for (std::int32_t e = 0; (e + 1) * entrySize <= static_cast<std::int32_t>(marked.size()); e++) {
        const std::uint8_t* original = DerefHandleAs<std::uint8_t>(table) + e * entrySize;
        if (GetLong(original, 2) == 0 && GetLong(original, 6) != 0) SetLong(marked.data(), e * entrySize + 2, 1);
        SetLong(marked.data(), e * entrySize + 6, 0);
        marked[static_cast<std::size_t>(e * entrySize)] &= static_cast<std::uint8_t>(~residence);
    }
    std::int16_t error = PutBytes(marked.data(), static_cast<std::int32_t>(marked.size()));
    for (std::int32_t e = static_cast<std::int32_t>(entries.size()) / entrySize - 1; e >= 0 && !error; e--) {
        const std::uint8_t* original = DerefHandleAs<std::uint8_t>(table) + e * entrySize;
        if (!stored(original)) continue;
        Handle data = static_cast<Handle>(GetLong(original, 2));
        const std::int32_t scratch = GetLong(original, 6);
        bool temporary = false;
        if (data == kNoHandle && scratch != 0) {
            data = ReadScratchChainCopy(scratch);
            temporary = true;
        }
        error = PutHandle(data);
        if (temporary && data != kNoHandle) FreeHandle(data);
    }
    return error;
}

// A document that composes with the application's tables carries a copy
// of them for its fonts (with the exceptions and frames), so that it
// composes the same way where the preferences differ; the copies go again
// once written. Only running out of memory stops the save: a table the
// preferences lack is simply not carried.
template <typename Work>
void AsCurrentDocument(Work work) {
    DocumentRecord* const savedDocument = CurrentDocument;
    const std::int16_t savedSlot = CurrentDocumentSlot;
    CurrentDocument = Writer->document;
    CurrentDocumentSlot = Writer->slot;
    work();
    CurrentDocument = savedDocument;
    CurrentDocumentSlot = savedSlot;
}

std::int16_t WriteOwnTables() {
    DocumentRecord* d = Writer->document;
    const bool carried = !(d->cacheFlags & kDocumentTablesServe);
    std::int16_t error = 0;
    if (carried) AsCurrentDocument([&] { error = CollectDocumentTables() == -108 ? -108 : 0; });
    if (!error) error = PutHandle(GetDocumentTable(d, kOwnKerningHeader));
    if (!error) error = PutHandle(GetDocumentTable(d, kOwnTracking));
    if (!error)
        error = WriteLazyEntries(GetDocumentTable(d, kOwnKerningTable), 10,
                                 [](const std::uint8_t* e) { return (e[0] & 0x04) == 0; }, 0x03);
    if (!error)
        error = WriteLazyEntries(GetDocumentTable(d, kOwnExceptions), 14, [](const std::uint8_t* e) {
            return GetLong(e, 2) != 0 || GetLong(e, 6) != 0;
        }, 0x03);
    if (!error) error = PutHandle(GetDocumentTable(d, kOwnFrameStyles));
    if (!error)
        error = WriteLazyEntries(GetDocumentTable(d, kOwnFrameBitmaps), 10, [](const std::uint8_t*) { return true; },
                                 0);
    if (carried) AsCurrentDocument(ReleaseCollectedTables);
    return error;
}

}  // namespace

WrittenDocument& PendingWrittenDocument() {
    static WrittenDocument pending;
    return pending;
}

std::int16_t WriteDocumentFile(std::int16_t documentSlot, std::int16_t fileRef) {
    DocumentRecord* document = GetDocumentRecord(documentSlot);
    if (!document || !document->self || fileRef == 0 || document->spreadList == kNoHandle) return kErrorBadParameter;
    if (document->documentFileRef != 0 && static_cast<std::int16_t>(document->documentFileRef) == fileRef)
        return kErrorBadParameter;  // the document still reads from its own file
    WriterState state;
    state.file = fileRef;
    state.slot = documentSlot;
    state.document = document;
    state.written.slot = documentSlot;
    state.written.fileRef = fileRef;

    BlockStreamState savedStreams[kBlockStreamCount];
    std::memcpy(savedStreams, BlockStreams, sizeof savedStreams);
    const std::int16_t savedFile = CurrentDocumentFile;
    const std::uint16_t savedOrder = DocumentByteOrder;
    const std::int16_t savedWidth = DocumentLinkWidth;
    Writer = &state;
    CurrentDocumentFile = fileRef;
    DocumentByteOrder = kByteOrderIntel;
    DocumentLinkWidth = 4;
    SetDocumentBlockAllocator(AppendBlocks);
    ResetBlockStreams();

    DocumentSettings settings = document->settings;
    const Fixed savedScale = FixedDivide(settings.viewScale, GetScreenPixelsPerPoint());
    state.mask = {HeaderWord(settings, 108), HeaderWord(settings, 62), kCurrentFormatVersion};
    std::uint8_t start[3 * kBlockSize] = {};
    EncodeDocumentPrefix(start);
    std::uint8_t header[kHeaderSize];
    EncodeDocumentHeader(settings, savedScale, header);
    std::memcpy(start + kPrefixSize, header, kHeaderWrittenSize);
    // The file is gathered in memory and goes into the file whole at the end.
    std::int16_t error = SetFileLength(fileRef, 0);
    BeginDocumentFileImage(fileRef);
    if (!error) error = SetDocumentFileLength(fileRef, 3 * kBlockSize);
    if (!error) error = SetDocumentPosition(fileRef, 1, 0);
    if (!error) error = WriteDocumentBytes(fileRef, 3 * kBlockSize, start);
    state.blockCount = 3;
    if (!error) error = SeekBlockStream(kDocumentStream, 3);
    if (!error) error = WriteTableSections();
    if (!error) error = WriteSpreads();
    if (!error) error = WriteOwnTables();
    const std::int16_t put = EndDocumentFileImage(error == 0);
    if (!error) error = put;

    SetDocumentBlockAllocator(nullptr);
    std::memcpy(BlockStreams, savedStreams, sizeof savedStreams);
    PositionedStream = -1;
    CurrentDocumentFile = savedFile;
    DocumentByteOrder = savedOrder;
    DocumentLinkWidth = savedWidth;
    Writer = nullptr;
    BlockStreamError = error;
    if (error) return error;
    PendingWrittenDocument() = std::move(state.written);
    return 0;
}

std::int16_t AdoptWrittenDocumentFile(std::int16_t documentSlot, std::int16_t fileRef) {
    WrittenDocument& pending = PendingWrittenDocument();
    DocumentRecord* document = GetDocumentRecord(documentSlot);
    if (!document || pending.slot != documentSlot || pending.fileRef != fileRef) return kErrorBadParameter;
    for (const WrittenStory& story : pending.stories) {
        StoryRecord* s = DerefStory(story.story);
        if (!s || s->pageCount != static_cast<std::int32_t>(story.pages.size())) continue;
        auto* pages = DerefHandleAs<TextPageEntry>(s->pageTable);
        for (std::int32_t p = 0; p < s->pageCount; p++) {
            const std::int32_t old = pages[p].page;
            DropCachedTextPage(documentSlot, old);
            if (old < 0) FreeScratchBlocks(old, 1);
            pages[p].page = story.pages[static_cast<std::size_t>(p)].page;
        }
    }
    for (const WrittenReference& written : pending.references)
        if (ItemRecord* item = ItemAt(written.item)) {
            // A reference into the old file simply gives way to the new one.
            if (item->contentReference < 0) FreeItemDiskCopy(item, kItemPictureData);
            item->contentReference = written.reference;
        }
    const std::int16_t old = static_cast<std::int16_t>(document->documentFileRef);
    if (old != 0 && old != fileRef) CloseFileReference(old);
    document->documentFileRef = static_cast<std::uint16_t>(fileRef);
    document->documentFlags = static_cast<std::uint16_t>(document->documentFlags & ~kDocumentFlagNoFile);
    if (DocumentBlockState* blocks = GetDocumentBlockState(documentSlot)) {
        DisposeHandleAndClear(&blocks->freeList);
        std::int32_t length = 0;
        GetFileLength(fileRef, &length);
        blocks->blockCount = length / kBlockSize;
        blocks->linkWidth = 4;
    }
    pending = {};
    return 0;
}
