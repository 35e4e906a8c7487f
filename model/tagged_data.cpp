#include "model/tagged_data.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "model/document.h"
#include "model/spread.h"
#include "model/text_records.h"

namespace {

constexpr std::int32_t kEntryHeader = 12;
constexpr std::uint32_t kEntryThirdWord = 3;

std::int32_t PaddedSize(std::uint32_t size) { return static_cast<std::int32_t>((size + 1) & ~1u); }

bool SameTag(std::uint32_t a, std::uint32_t b) { return ((a ^ b) & ~kTagFlagBit) == 0; }

std::uint32_t ReadWord(const std::uint8_t* p) {
    std::uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

void WriteWord(std::uint8_t* p, std::uint32_t value) { std::memcpy(p, &value, 4); }

// The offset of the first entry with the tag, -1 when none or when the list
// is malformed before it.
std::int32_t FindEntry(Handle list, std::uint32_t tag) {
    const std::int32_t size = GetHandleSize(list);
    auto* bytes = DerefHandleAs<std::uint8_t>(list);
    if (!bytes) return -1;
    std::int32_t offset = 0;
    while (offset + kEntryHeader <= size) {
        const std::uint32_t length = ReadWord(bytes + offset);
        if (length > static_cast<std::uint32_t>(size - offset - kEntryHeader)) return -1;
        if (SameTag(ReadWord(bytes + offset + 4), tag)) return offset;
        offset += kEntryHeader + PaddedSize(length);
    }
    return -1;
}

// List fields may lie unaligned in the packed document record.
Handle LoadField(void* field) {
    Handle value;
    std::memcpy(&value, field, sizeof value);
    return value;
}

void StoreField(void* field, Handle value) { std::memcpy(field, &value, sizeof value); }

void DisposeField(void* field) {
    Handle handle = LoadField(field);
    if (handle != kNoHandle) FreeHandle(handle);
    StoreField(field, kNoHandle);
}

bool ListWellFormed(Handle list) {
    return IsTaggedDataListWellFormed(DerefHandleAs<std::uint8_t>(list), GetHandleSize(list));
}

}  // namespace

bool IsTaggedDataListWellFormed(const std::uint8_t* bytes, std::int32_t size) {
    if (size < 0 || (size > 0 && !bytes)) return false;
    std::vector<std::uint32_t> tags;
    std::int32_t offset = 0;
    while (offset < size) {
        if (size - offset < kEntryHeader) return false;
        const std::uint32_t length = ReadWord(bytes + offset);
        if (length > static_cast<std::uint32_t>(size - offset - kEntryHeader)) return false;
        const std::int32_t next = offset + kEntryHeader + PaddedSize(length);
        if (next > size) return false;
        // An object's entries have distinct tags; a second entry of a tag
        // could never be reached or replaced.
        const std::uint32_t tag = ReadWord(bytes + offset + 4);
        for (std::uint32_t seen : tags) {
            if (SameTag(seen, tag)) return false;
        }
        tags.push_back(tag);
        offset = next;
    }
    return true;
}

bool GetTaggedDataSlot(TaggedObject object, std::int16_t kind, void** listField, Handle* story) {
    *listField = nullptr;
    if (story) *story = kNoHandle;
    auto* item = reinterpret_cast<ItemRecord*>(object);
    switch (kind) {
        case kTaggedItem:
        case kTaggedItemAlso:
        case kTaggedContent:
        case kTaggedStoryOrItem: {
            if (!item) item = CurrentItem;
            if (!item) return false;
            if (kind == kTaggedItem || kind == kTaggedItemAlso) {
                *listField = &item->taggedData;
                return true;
            }
            if (TextBoxRecord* box = AsTextBox(item)) {
                StoryRecord* record = DerefStory(box->content);
                if (!record) return false;
                if (story) *story = box->content;
                *listField = &record->taggedData;
                return true;
            }
            if (kind == kTaggedContent) {
                PictureBoxRecord* picture = AsPictureBox(item);
                if (!picture) return false;
                *listField = &picture->contentTaggedData;
                return true;
            }
            *listField = &item->taggedData;
            return true;
        }
        case kTaggedPage: {
            if (!CurrentDocument) return false;
            const auto page = static_cast<std::int16_t>(object);
            PageEntry* entry = FindPageEntry(page, false);
            if (!entry) return false;
            *listField = &entry->taggedData;
            return true;
        }
        case kTaggedDocument:
            if (!CurrentDocument || OpenDocumentWindowCount <= 1) return false;
            *listField = reinterpret_cast<std::uint8_t*>(CurrentDocument) + offsetof(DocumentRecord, taggedData);
            return true;
        default:
            return false;
    }
}

bool FindTaggedData(TaggedObject object, std::int16_t kind, std::uint32_t tag, Handle* newHandle, void* buffer,
                    std::int32_t* size) {
    if (newHandle) *newHandle = kNoHandle;
    void* field = nullptr;
    if (!GetTaggedDataSlot(object, kind, &field, nullptr)) return false;
    const Handle list = LoadField(field);
    if (list == kNoHandle) return false;
    const std::int32_t offset = FindEntry(list, tag);
    if (offset < 0) return false;
    const std::uint8_t* entry = DerefHandleAs<std::uint8_t>(list) + offset;
    const auto length = static_cast<std::int32_t>(ReadWord(entry));
    if (newHandle) {
        Handle copy = kNoHandle;
        // The list may move while the copy is allocated: copy from a stable buffer.
        std::vector<std::uint8_t> data(entry + kEntryHeader, entry + kEntryHeader + length);
        // A copy that could not be made is no success: the caller would take
        // a missing handle for the data (the memory error stays set).
        if (CopyBytesToNewHandle(data.data(), &copy, length) != 0 || copy == kNoHandle) return false;
        *newHandle = copy;
    } else if (buffer && size) {
        std::memcpy(buffer, entry + kEntryHeader, static_cast<std::size_t>(*size < length ? *size : length));
    }
    if (size) *size = length;
    return true;
}

Handle GetTaggedData(TaggedObject object, std::int16_t kind, std::uint32_t tag) {
    Handle copy = kNoHandle;
    FindTaggedData(object, kind, tag, &copy, nullptr, nullptr);
    return copy;
}

bool HasTaggedData(TaggedObject object, std::int16_t kind, std::uint32_t tag) {
    return FindTaggedData(object, kind, tag, nullptr, nullptr, nullptr);
}

std::int32_t ReadTaggedData(TaggedObject object, std::int16_t kind, std::uint32_t tag, void* buffer,
                            std::int32_t bufferSize) {
    std::int32_t size = bufferSize < 0 ? 0 : bufferSize;
    if (!FindTaggedData(object, kind, tag, nullptr, buffer, &size)) return -1;
    return size;
}

std::int16_t SetTaggedData(TaggedObject object, std::int16_t kind, std::uint32_t tag, Handle data) {
    void* field = nullptr;
    if (!GetTaggedDataSlot(object, kind, &field, nullptr)) return kTaggedNoObject;
    Handle list = LoadField(field);
    if (list != kNoHandle) {
        // A list that does not hold together is left as it stands.
        if (!ListWellFormed(list)) return kTaggedNothing;
        if (tag == 0) {
            DisposeField(field);
            return kTaggedDone;
        }
        const std::int32_t offset = FindEntry(list, tag);
        if (offset >= 0) {
            auto* bytes = DerefHandleAs<std::uint8_t>(list);
            const std::int32_t total = GetHandleSize(list);
            const std::int32_t entryLength = kEntryHeader + PaddedSize(ReadWord(bytes + offset));
            MoveBytes(bytes + offset + entryLength, bytes + offset, total - offset - entryLength);
            ResizeHandle(list, total - entryLength);
        }
        if (data == kNoHandle) {
            if (GetHandleSize(list) == 0) DisposeField(field);
            return kTaggedDone;
        }
    } else {
        if (data == kNoHandle || tag == 0) return kTaggedNothing;
        list = AllocateHandle(0);
        if (list == kNoHandle) return kTaggedDone;
        StoreField(field, list);
    }
    const std::int32_t dataSize = GetHandleSize(data);
    const std::int32_t oldSize = GetHandleSize(list);
    if (!ResizeHandle(list, oldSize + kEntryHeader + PaddedSize(static_cast<std::uint32_t>(dataSize)))) {
        if (oldSize == 0) DisposeField(field);
        return kTaggedDone;
    }
    std::uint8_t* entry = DerefHandleAs<std::uint8_t>(list) + oldSize;
    WriteWord(entry, static_cast<std::uint32_t>(dataSize));
    WriteWord(entry + 4, tag);
    WriteWord(entry + 8, kEntryThirdWord);
    if (dataSize > 0) std::memcpy(entry + kEntryHeader, DerefHandle(data), static_cast<std::size_t>(dataSize));
    if (dataSize & 1) entry[kEntryHeader + dataSize] = 0;
    return kTaggedDone;
}

std::int16_t ReadTaggedDataBlock(const std::uint8_t* bytes, std::int32_t size, bool olderForm, Handle* out) {
    *out = kNoHandle;
    if (size < 0 || (size > 0 && !bytes)) return -1;
    if (!olderForm) {
        if (!IsTaggedDataListWellFormed(bytes, size)) return -1;
        return CopyBytesToNewHandle(bytes, out, size);
    }
    // Older entries: {16-bit size, 32-bit tag, data padded to even}.
    std::vector<std::uint8_t> converted;
    std::int32_t offset = 0;
    while (offset < size) {
        if (size - offset < 6) return -1;
        std::uint16_t length;
        std::memcpy(&length, bytes + offset, 2);
        const std::int32_t padded = PaddedSize(length);
        if (padded > size - offset - 6) return -1;
        const std::size_t at = converted.size();
        converted.resize(at + kEntryHeader + static_cast<std::size_t>(padded), 0);
        WriteWord(&converted[at], length);
        std::memcpy(&converted[at + 4], bytes + offset + 2, 4);
        WriteWord(&converted[at + 8], kEntryThirdWord);
        std::memcpy(&converted[at + kEntryHeader], bytes + offset + 6, length);
        offset += 6 + padded;
    }
    if (!IsTaggedDataListWellFormed(converted.data(), static_cast<std::int32_t>(converted.size()))) return -1;
    return CopyBytesToNewHandle(converted.data(), out, static_cast<std::int32_t>(converted.size()));
}
