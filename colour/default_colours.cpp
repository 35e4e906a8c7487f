#include "colour/default_colours.h"

#include <cstring>

#include "colour/colour_callbacks.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "colour/colour_validation.h"
#include "model/document.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "ui/preferences_store.h"

namespace {

constexpr FourCharCode kDefaultListType = kDefaultColorListType;
constexpr std::int16_t kDefaultListId = kDefaultColorListId;

bool IsColorListBlock(Handle handle) {
    return GetHandleSize(handle) >= static_cast<std::int32_t>(sizeof(PoolHeader)) &&
           DerefHandleAs<PoolHeader>(handle)->ownerTag == kColorListTag;
}

}  // namespace

Handle GetColorList(std::int32_t documentIndex) {
    if (documentIndex >= 0) {
        if (DocumentRecord* document = GetDocumentRecord(static_cast<std::int16_t>(documentIndex));
            document && document->self && document->colorList)
            return document->colorList;
    }
    // Without the resource a list of the nine default colours stands in for
    // the rest of the run; it is made only once it can be built.
    static Handle standIn = kNoHandle;
    Handle list = LoadResourceByType(kDefaultListType, kDefaultListId);
    if (list == kNoHandle) {
        if (standIn == kNoHandle) standIn = BuildDefaultColorList();
        return standIn;
    }
    // A list read from the preferences file is checked once like any list
    // from a file; one that cannot be used is replaced by the nine colours.
    static Handle checked = kNoHandle;
    static std::int32_t checkedSize = -1;
    if ((list != checked || GetHandleSize(list) != checkedSize) && IsColorListBlock(list)) {
        checked = list;
        if (!PoolAfterRead(list, kColorListTag, SwapColorListRecord, nullptr) ||
            (ValidateColorList(list, true) & 0xFFFF) != 0)
            std::memcpy(DerefHandle(list), "bad!", 4);
        else
            DerefHandleAs<PoolHeader>(list)->ownerTag = kColorListTag;
    }
    if (!IsColorListBlock(list)) {
        checked = kNoHandle;
        Handle built = BuildDefaultColorList();
        if (built != kNoHandle) {
            std::int32_t size = GetHandleSize(built);
            if (ResizeHandle(list, size)) std::memcpy(DerefHandle(list), DerefHandle(built), size);
            DisposeColorList(built);
        }
    }
    if (list == checked) checkedSize = GetHandleSize(list);
    return list;
}

std::string DefaultColorName(std::int32_t index) {
    return GetIndexedString(7000, static_cast<std::int16_t>(index + 1));
}

namespace {

constexpr std::int16_t kCbBeginEdit = 237, kCbCancelEdit = 238, kCbCommitEdit = 239, kCbEditSource = 240,
                       kCbListName = 283;

// An edit copy's header names its source and carries the edit flag.
ColorListHeader* EditHeader(Handle copy) {
    ColorListHeader* header = GetColorListHeader(copy);
    if (!header) {
        SetColorError(copy ? kColorErrNoHeader : kColorErrNullList);
        return nullptr;
    }
    if (header->sourceList == 0 || header->editFlag != 1) {
        SetColorError(kColorErrNotEditCopy);
        return nullptr;
    }
    return header;
}

bool NoDocumentOpen() { return CurrentColorDocument() == nullptr; }

}  // namespace

bool SaveDefaultColorList() {
    std::int16_t preferences = GetPreferencesFileReference();
    Handle list = GetDefaultColorList();
    if (preferences <= 0 || list == kNoHandle) return false;
    if (GetResourceHomeFile(list) != preferences) {
        Handle copy = kNoHandle;
        if (CopyBytesToNewHandle(DerefHandle(list), &copy, GetHandleSize(list)) != 0) return false;
        std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(preferences);
        if (Handle old = LoadResourceFromCurrentFile(kDefaultColorListType, kDefaultColorListId)) RemoveResource(old);
        AddResource(copy, kDefaultColorListType, kDefaultColorListId, "");
        bool added = GetResourceError() == kResourceOk;
        SetCurrentResourceFile(current);
        if (!added) {
            FreeHandle(copy);
            return false;
        }
        return SavePreferencesFile(copy) == 0;
    }
    return SavePreferencesFile(list) == 0;
}

Handle BeginColorListEdit(Handle list) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return kNoHandle;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbBeginEdit, list, kNoColorId, 0, &result)) return result;
    if (!GetColorListHeader(list)) return SetColorError(kColorErrNoHeader), kNoHandle;
    Handle copy = kNoHandle;
    if (CopyBytesToNewHandle(DerefHandle(list), &copy, GetHandleSize(list)) != 0)
        return SetColorError(kColorErrMemory), kNoHandle;
    ColorListHeader* header = GetColorListHeader(copy);
    header->sourceList = list;
    header->editFlag = 1;
    return copy;
}

Handle CancelColorListEdit(Handle copy) {
    ClearColorError();
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbCancelEdit, copy, kNoColorId, 0, &result)) return result;
    ColorListHeader* header = EditHeader(copy);
    if (!header) return kNoHandle;
    Handle source = header->sourceList;
    DisposeColorList(copy);
    return source;
}

Handle CommitColorListEdit(Handle copy) {
    ClearColorError();
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbCommitEdit, copy, kNoColorId, 0, &result)) return result;
    ColorListHeader* header = EditHeader(copy);
    if (!header) return kNoHandle;
    Handle source = header->sourceList;
    ColorListHeader* sourceHeader = GetColorListHeader(source);
    header->sourceList = sourceHeader ? sourceHeader->sourceList : 0;
    header->editFlag = sourceHeader ? sourceHeader->editFlag : 0;
    std::int32_t size = GetHandleSize(copy);
    if (!ResizeHandle(source, size)) {
        header = GetColorListHeader(copy);
        header->sourceList = source;
        header->editFlag = 1;
        return SetColorError(kColorErrMemory), kNoHandle;
    }
    std::memcpy(DerefHandle(source), DerefHandle(copy), size);
    DisposeColorList(copy);
    if (NoDocumentOpen() && source == GetDefaultColorList()) SaveDefaultColorList();
    return source;
}

Handle GetColorListEditSource(Handle list) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return kNoHandle;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbEditSource, list, kNoColorId, 0, &result)) return result;
    ColorListHeader* header = GetColorListHeader(list);
    return header && header->editFlag == 1 ? header->sourceList : kNoHandle;
}

std::int32_t GetColorListName(Handle list, std::uint32_t ignored, std::int32_t bufferSize, char* buffer) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbListName, list, kNoColorId, 1, &result,
                           {ignored, static_cast<std::uint32_t>(bufferSize), ColorRequestPointer(buffer)}))
        return static_cast<std::int32_t>(result);
    if (buffer && bufferSize > 0) buffer[0] = 0;
    return 1;
}

std::int32_t CountCurrentColors() { return CountColors(0, 0); }

Handle NewDocumentColorList() {
    Handle defaults = GetDefaultColorList();
    if (!defaults || !IsColorListBlock(defaults)) return kNoHandle;
    Handle copy = kNoHandle;
    if (CopyBytesToNewHandle(DerefHandle(defaults), &copy, GetHandleSize(defaults)) != 0) return kNoHandle;
    // The list is used even when preparing had to repair it.
    PrepareLoadedColorList(copy);
    return copy;
}
