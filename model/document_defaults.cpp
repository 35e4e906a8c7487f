#include "model/document_defaults.h"

#include <cstring>

#include "model/document.h"
#include "model/document_slots.h"
#include "model/print_style_records.h"
#include "model/published_text_records.h"
#include "model/view_state.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "platform/message_parameters.h"
#include "platform/resource_manager.h"

namespace {

DocumentDefaultsHooks Hooks;

constexpr std::int32_t kPrintSettingsSize = static_cast<std::int32_t>(sizeof(PrintStyleSettings));
constexpr std::int32_t kOutputRecordSize = 82;
constexpr std::int16_t kNewDocumentFileVersion = 10;

Handle LoadResource(const char (&type)[5], std::int16_t id) { return LoadResourceByType(MakeFourCharCode(type), id); }

// A private copy of a resource's data: an empty handle when the resource
// holds nothing; kNoHandle when it is missing or memory is out.
Handle CopyOfResource(const char (&type)[5], std::int16_t id) {
    const Handle resource = LoadResource(type, id);
    if (resource == kNoHandle) return kNoHandle;
    const std::int32_t size = GetHandleSize(resource);
    if (size <= 0) return AllocateHandle(0);
    Handle copy = kNoHandle;
    CopyBytesToNewHandle(DerefHandle(resource), &copy, size);
    return copy;
}

// The auxiliary dictionary named by DAUX 2, when DAUX 1 asks for one.
Handle AuxiliaryDictionary() {
    const Handle wanted = LoadResource("DAUX", 1);
    if (GetHandleSize(wanted) < 1 || *DerefHandleAs<const std::uint8_t>(wanted) == 0) return kNoHandle;
    return CopyOfResource("DAUX", 2);
}

// The print settings of the first print style of PJOB 1 marked as the
// default, as a document keeps them (following no style, no style chosen);
// a blank record when PJOB 1 has none.
Handle DefaultPrintSettings() {
    Handle settings = AllocateHandleClear(kPrintSettingsSize);
    if (settings == kNoHandle) return kNoHandle;
    const Handle jobs = LoadResource("PJOB", 1);
    const auto* list = DerefHandleAs<const PrintStyleList>(jobs);
    const std::int32_t count = PrintStyleCount(list, GetHandleSize(jobs));
    for (std::int32_t i = 0; i < count; i++) {
        PrintStyleSettings block = PrintStyleAt(list, i)->settings;
        if ((block.firstWord & kPrintStyleDefault) == 0) continue;
        block.firstWord = static_cast<std::uint16_t>(block.firstWord & ~kPrintStyleDefault);
        block.styleIndex = kNoPrintStyle;
        std::memcpy(DerefHandle(settings), &block, kPrintSettingsSize);
        break;
    }
    return settings;
}

// The default paragraph style sheets with their tab lists, the document's
// own: copies, so that the defaults (which may hold unsaved changes) stay
// as they are. Each record's tab list resource becomes a handle of its own.
Handle DefaultParagraphStyles() {
    const Handle styles = CopyOfResource("STYP", 1);
    if (styles == kNoHandle) return AllocateHandle(0);
    for (std::int32_t i = 0; i < GetHandleSize(styles) / kParaStyleRecordSize; i++) {
        std::uint8_t* record = DerefHandleAs<std::uint8_t>(styles) + i * kParaStyleRecordSize;
        std::int16_t id;
        std::memcpy(&id, record + kStyleTabResource, sizeof id);
        if (id == 0) continue;
        const Handle tabs = CopyOfResource("PTAB", id);
        const std::uint16_t count = static_cast<std::uint16_t>(tabs != kNoHandle ? GetHandleSize(tabs) / 8 : 0);
        record = DerefHandleAs<std::uint8_t>(styles) + i * kParaStyleRecordSize;
        std::memcpy(record + kStyleTabList, &tabs, sizeof tabs);
        std::memcpy(record + kStyleTabCount, &count, sizeof count);
        const std::int16_t none = 0;
        std::memcpy(record + kStyleTabResource, &none, sizeof none);
    }
    return styles;
}

}  // namespace

DocumentDefaultsHooks GetDocumentDefaultsHooks() { return Hooks; }
void SetDocumentDefaultsHooks(const DocumentDefaultsHooks& hooks) { Hooks = hooks; }

std::int16_t LoadDocumentDefaults(DocumentRecord* record) {
    if (!record) return kNilHandle;
    DocumentSettings defaults;
    GetDefaultDocumentSettings(&defaults);
    std::memcpy(&record->settings, &defaults, sizeof defaults);
    DocumentSettings& settings = record->settings;

    record->textPageMap = AllocateHandle(0);
    record->auxiliaryDictionary = AuxiliaryDictionary();
    record->printHandle = AllocateHandle(0);
    record->spareList = AllocateHandle(0);
    record->hyphenationExceptions = kNoHandle;

    // The view starts as the defaults ask: fitted or thumbnails, at the
    // default scale on this screen.
    constexpr std::uint16_t kCarriedViewBits = kViewFitInWindow | kViewThumbnails;
    settings.displayFlags =
        static_cast<std::uint16_t>((settings.displayFlags & ~kCarriedViewBits) | (defaults.displayFlags & kCarriedViewBits));
    settings.optionFlags |= 1;
    settings.viewScale = FixedMultiply(defaults.viewScale, GetScreenPixelsPerPoint());
    record->scrollH = record->scrollHMax = 0;
    record->scrollV = record->scrollVMax = 0;
    record->currentItem = record->editItem = kNoItem;
    record->currentSpread = 1;
    record->changeFlags = 0;
    record->masterView = 0;
    record->masterViewState = 0;
    record->shownMasterPage = 0;
    record->secondFileOpen = 0;
    record->secondFileRef = 0;
    const std::uint32_t now = GetTickCount60();
    record->autoSaveState[0] = record->autoSaveState[1] = now;
    record->autoSaveState[2] = 0;

    record->printSettings = DefaultPrintSettings();
    record->outputRecord = AllocateHandleClear(kOutputRecordSize);
    record->fontNameTables[0] = CopyOfResource("FHDL", 1);
    record->fontNameTables[1] = CopyOfResource("FHDL", 2);
    record->paragraphStyles = DefaultParagraphStyles();
    record->characterStyles = CopyOfResource("STYT", 1);
    record->hjList = CopyOfResource("HJHL", 1);
    if (Hooks.updateHjUseFlag) Hooks.updateHjUseFlag(record);
    record->colorList = Hooks.newColorList ? Hooks.newColorList() : kNoHandle;
    record->dashStyles = CopyOfResource("LNDF", 1);
    record->listStyles = CopyOfResource("LIST", 1);
    if (Hooks.freeToolDefaults) Hooks.freeToolDefaults(record->toolDefaults);
    record->toolDefaults = Hooks.loadToolDefaults ? Hooks.loadToolDefaults(true) : kNoHandle;
    record->charFormatPool = AllocateHandle(0);
    record->tabLists = AllocateHandle(0);
    record->paraFormatPool = AllocateHandle(0);
    record->charFormatFreeCount = record->paraFormatFreeCount = 0;
    record->cacheFlags = 0;
    record->documentFileRef = 0;
    record->windowWord1 = -1;  // no ruler mark drawn yet
    record->documentFlags |= kDocumentFlagNoFile;
    record->spreadList = AllocateHandle(0);
    record->masterTextBoxes = AllocateHandle(0);
    record->formatRevision = 65;
    settings.documentVersion = kNewDocumentFileVersion;
    settings.newPageMaster = 3;
    settings.masterPageCount = 1;
    settings.documentSpreadCount = static_cast<std::int16_t>(-settings.masterSpreadCount);
    record->textHandle = kNoHandle;

    for (Handle needed : {record->textPageMap, record->printHandle, record->spareList, record->printSettings,
                          record->outputRecord, record->charFormatPool, record->tabLists, record->paraFormatPool,
                          record->spreadList, record->masterTextBoxes})
        if (needed == kNoHandle) return kMemoryFull;
    return 0;
}
