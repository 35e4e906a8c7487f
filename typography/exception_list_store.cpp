#include "typography/exception_list_store.h"

#include <cstring>

#include "model/document.h"
#include "model/memory_purge.h"
#include "model/preference_records.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "text/font_refresh.h"
#include "text/style_records.h"
#include "typography/font_info.h"
#include "typography/hyphenation_exceptions.h"
#include "typography/hyphenation_word.h"
#include "typography/kerning_tables.h"
#include "ui/preferences_store.h"

ExceptionEditState ExceptionEdit;

namespace {

constexpr FourCharCode kHyphenationType = MakeFourCharCode("HYPH");
constexpr std::int16_t kListBase = 100;
constexpr std::int16_t kChecksumBase = 200;

bool gChecksumsRead = false;
std::uint32_t gChecksums[kExceptionLanguages] = {};

bool HasCurrentDocument() {
    return CurrentDocument != nullptr && CurrentDocumentSlot >= 0 && CurrentDocumentSlot != kClipboardDocumentSlot;
}

std::uint32_t Combine(const std::uint32_t* checksums) {
    std::uint32_t c = 0;
    for (int n = kExceptionLanguages - 1; n >= 0; --n) c = ((c << 1) | (c >> 31)) + checksums[n];
    return c;
}

// The preference lists' checksums, as start-up stored them.
void ReadChecksums() {
    if (gChecksumsRead) return;
    const std::int16_t preferences = GetPreferencesFileReference();
    if (preferences == 0) return;
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(preferences);
    for (int n = 0; n < kExceptionLanguages; ++n) {
        const Handle stored = LoadResourceFromCurrentFile(kHyphenationType, static_cast<std::int16_t>(kChecksumBase + n));
        if (stored != kNoHandle && GetHandleSize(stored) >= 4) std::memcpy(&gChecksums[n], DerefHandle(stored), 4);
    }
    SetCurrentResourceFile(current);
    gChecksumsRead = true;
}

Handle CopyList(Handle list) {
    Handle copy = list;
    return CloneHandleInPlace(&copy) == 0 ? copy : kNoHandle;
}

// Removes HYPH id from the current resource file.
void RemoveFromCurrentFile(std::int16_t id) {
    const bool autoLoad = GetResourceAutoLoad();
    SetResourceAutoLoad(false);
    if (Handle old = LoadResourceFromCurrentFile(kHyphenationType, id); old != kNoHandle) {
        RemoveResource(old);
        FreeHandle(old);
    }
    SetResourceAutoLoad(autoLoad);
}

// Adds a copy of the data as HYPH id of the current resource file.
std::int16_t AddToCurrentFile(std::int16_t id, const void* data, std::int32_t size) {
    Handle h = AllocateHandle(size);
    if (h == kNoHandle) return kMemoryFull;
    std::memcpy(DerefHandle(h), data, static_cast<std::size_t>(size));
    AddResource(h, kHyphenationType, id, "");
    if (GetResourceError() != 0) {
        FreeHandle(h);
        return GetResourceError();
    }
    WriteResourceData(h);
    return GetResourceError();
}

DocumentExceptionEntry* Entries(DocumentRecord* document, bool create) {
    if (document->hyphenationExceptions == kNoHandle && create) {
        document->hyphenationExceptions =
            AllocateHandleClear(kExceptionLanguages * static_cast<std::int32_t>(sizeof(DocumentExceptionEntry)));
        // The table is one of those the document holds: the purge writes its
        // lists out and closing frees them.
        if (document->hyphenationExceptions != kNoHandle) document->cacheFlags |= kDocumentHoldsTables;
    }
    const Handle table = document->hyphenationExceptions;
    if (table == kNoHandle ||
        GetHandleSize(table) < kExceptionLanguages * static_cast<std::int32_t>(sizeof(DocumentExceptionEntry)))
        return nullptr;
    return DerefHandleAs<DocumentExceptionEntry>(table);
}

// Whether any of the document's H&Js hyphenates: a change of the lists
// matters to its text only then.
bool DocumentHyphenates(const DocumentRecord* document) {
    const Handle table = document->hjList;
    const std::int32_t count = table == kNoHandle ? 0 : GetHandleSize(table) / static_cast<std::int32_t>(sizeof(HJRecord));
    for (std::int32_t i = 0; i < count; ++i)
        if (DerefHandleAs<const HJRecord>(table)[i].autoHyphenate != 0) return true;
    return false;
}

void MarkDocumentText(DocumentRecord* document) {
    DocumentRecord* const saved = CurrentDocument;
    const std::int16_t savedSlot = CurrentDocumentSlot;
    CurrentDocument = document;
    CurrentDocumentSlot = GetDocumentSlot(document);
    const std::int16_t spreads = CountViewSpreads();
    for (std::int16_t i = 1; i <= spreads; ++i)
        if (SpreadRecord* spread = GetSpreadByIndex(i)) InvalidateStoriesForFonts(spread, true);
    MarkDocumentModified();
    CurrentDocument = saved;
    CurrentDocumentSlot = savedSlot;
}

std::int16_t Commit(std::int16_t n, Handle working) {
    const std::uint32_t checksum = ComputeExceptionChecksum(DerefHandleAs<const std::uint8_t>(working),
                                                            static_cast<std::size_t>(GetHandleSize(working)));
    if (DocumentKeepsOwnExceptions()) {
        DocumentExceptionEntry* entries = Entries(CurrentDocument, true);
        const Handle copy = CopyList(working);
        if (entries == nullptr || copy == kNoHandle) return kMemoryFull;
        DocumentExceptionEntry& entry = entries[n];
        if (entry.list != kNoHandle) FreeHandle(entry.list);
        entry.list = copy;
        // A copy in the scratch file is replaced when the list is next
        // purged (the edited mark says it is out of date), and freed then.
        entry.flags |= kDocumentExceptionEdited;
        if (entry.checksum != checksum) {
            entry.checksum = checksum;
            ReflowForExceptionChange(false);
        }
        return 0;
    }
    const std::int16_t preferences = GetPreferencesFileReference();
    if (preferences == 0) return kResourceFileNotOpen;
    ReadChecksums();
    const std::int16_t current = GetCurrentResourceFile();
    if (TemporaryResourceFile > 0) {
        SetCurrentResourceFile(TemporaryResourceFile);
        RemoveFromCurrentFile(static_cast<std::int16_t>(kListBase + n));
    }
    SetCurrentResourceFile(preferences);
    RemoveFromCurrentFile(static_cast<std::int16_t>(kListBase + n));
    std::int16_t error = AddToCurrentFile(static_cast<std::int16_t>(kListBase + n), DerefHandle(working),
                                          GetHandleSize(working));
    if (error == 0) {
        const bool autoLoad = GetResourceAutoLoad();
        SetResourceAutoLoad(false);
        SetHyphenationExceptions(n, LoadResourceFromCurrentFile(kHyphenationType, static_cast<std::int16_t>(kListBase + n)));
        SetResourceAutoLoad(autoLoad);
        if (checksum != gChecksums[n]) {
            RemoveFromCurrentFile(static_cast<std::int16_t>(kChecksumBase + n));
            error = AddToCurrentFile(static_cast<std::int16_t>(kChecksumBase + n), &checksum, 4);
            gChecksums[n] = checksum;
        }
    }
    if (error == 0) error = UpdateResourceFile(preferences);
    SetCurrentResourceFile(current);
    return error;
}

}  // namespace

bool DocumentKeepsOwnExceptions() {
    return HasCurrentDocument() && DocumentUsesOwnTables(CurrentDocumentSlot);
}

DocumentExceptionEntry* GetDocumentExceptionEntry(std::int16_t language) {
    if (!HasCurrentDocument() || language < 0 || language >= kExceptionLanguages) return nullptr;
    DocumentExceptionEntry* entries = Entries(CurrentDocument, false);
    return entries == nullptr ? nullptr : &entries[language];
}

std::uint32_t GetDocumentExceptionSignature(std::int16_t slot) {
    DocumentRecord* document = GetDocumentRecord(slot);
    std::uint32_t checksums[kExceptionLanguages] = {};
    if (const DocumentExceptionEntry* entries = document ? Entries(document, false) : nullptr)
        for (int n = 0; n < kExceptionLanguages; ++n) checksums[n] = entries[n].checksum;
    return Combine(checksums);
}

void LockHyphenationExceptions(std::int16_t language) {
    if (DocumentKeepsOwnExceptions()) {
        if (DocumentExceptionEntry* entry = GetDocumentExceptionEntry(language)) entry->flags |= kDocumentExceptionInUse;
        return;
    }
    if (const Handle list = GetHyphenationExceptions(language); list != kNoHandle) MakeHandleUnpurgeable(list);
}

void UnlockHyphenationExceptions(std::int16_t language) {
    if (DocumentKeepsOwnExceptions()) {
        if (DocumentExceptionEntry* entry = GetDocumentExceptionEntry(language))
            entry->flags &= static_cast<std::uint8_t>(~kDocumentExceptionInUse);
        return;
    }
    if (const Handle list = GetHyphenationExceptions(language); list != kNoHandle) MakeHandlePurgeable(list);
}

std::int16_t StoreExceptionList(std::int16_t mode) {
    const std::int16_t n = ExceptionEdit.language;
    if (n < 0 || n >= kExceptionLanguages || mode < 1 || mode > 3) return kErrorBadParameter;
    if (mode == 1) {
        if (ExceptionEdit.working == kNoHandle || TemporaryResourceFile <= 0) return kErrorBadParameter;
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(TemporaryResourceFile);
        RemoveFromCurrentFile(static_cast<std::int16_t>(kListBase + n));
        std::int16_t error = AddToCurrentFile(static_cast<std::int16_t>(kListBase + n),
                                              DerefHandle(ExceptionEdit.working), GetHandleSize(ExceptionEdit.working));
        if (error == 0) error = UpdateResourceFile(TemporaryResourceFile);
        SetCurrentResourceFile(current);
        return error;
    }
    if (mode == 2) {
        if (TemporaryResourceFile <= 0) return kErrorBadParameter;
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(TemporaryResourceFile);
        const Handle parked = LoadResourceFromCurrentFile(kHyphenationType, static_cast<std::int16_t>(kListBase + n));
        SetCurrentResourceFile(current);
        const Handle copy = parked == kNoHandle ? kNoHandle : CopyList(parked);
        if (copy == kNoHandle) return parked == kNoHandle ? kErrorBadParameter : kMemoryFull;
        if (ExceptionEdit.working != kNoHandle) FreeHandle(ExceptionEdit.working);
        ExceptionEdit.working = copy;
    }
    if (ExceptionEdit.working == kNoHandle) return kErrorBadParameter;
    // A list the dialog could not have made is not stored.
    if (!IsExceptionListValid(DerefHandleAs<const std::uint8_t>(ExceptionEdit.working),
                              static_cast<std::size_t>(GetHandleSize(ExceptionEdit.working))))
        return kErrorBadParameter;
    return Commit(n, ExceptionEdit.working);
}

std::uint32_t GetExceptionChecksum(std::int16_t language) {
    ReadChecksums();
    return language >= 0 && language < kExceptionLanguages ? gChecksums[language] : 0;
}

std::uint32_t GetCombinedExceptionChecksum() {
    ReadChecksums();
    return Combine(gChecksums);
}

void ReflowForExceptionChange(bool force) {
    if (DocumentKeepsOwnExceptions()) {
        if (force || DocumentHyphenates(CurrentDocument)) {
            MarkDocumentText(CurrentDocument);
            if (force) ComputeDocumentKerningChecksum();
        }
    } else {
        // The documents composed with the shared lists, and new documents
        // through the defaults, remember what they were composed with: the
        // combined exception checksum and the kerning-and-tracking stamp.
        const std::uint32_t stamps[2] = {GetCombinedExceptionChecksum(), GetKerningChecksum()};
        for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; ++slot) {
            if (!IsDocumentSlotInUse(slot)) continue;
            DocumentRecord* document = GetDocumentRecord(slot);
            if (DocumentUsesOwnTables(slot) || (!force && !DocumentHyphenates(document))) continue;
            MarkDocumentText(document);
            std::memcpy(document->settings.signatures, stamps, sizeof stamps);
        }
        if (DocumentPreferences* defaults = GetDefaultDocumentPreferences())
            std::memcpy(defaults->signatures, stamps, sizeof stamps);
    }
    ResetTextFontCache();
}
