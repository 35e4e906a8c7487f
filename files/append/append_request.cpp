#include "files/append/append_request.h"

#include <cstring>
#include <memory>

#include "callbacks/callback_registry.h"
#include "colour/colour_list.h"
#include "colour/default_colours.h"
#include "files/append/append_source.h"
#include "files/document/document_header.h"
#include "files/document/document_reading.h"
#include "files/open_dialog_version.h"
#include "files/text/get_text.h"
#include "files/text/text_filters.h"
#include "ui/plain_dialogs.h"
#include "ui/program_frame.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "platform/file_manager.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "plugins/include/vennar_plugin.h"
#include "text/style_records.h"
#include "typography/default_para_styles.h"
#include "typography/font_reconcile.h"
#include "typography/list_definitions.h"
#include "typography/style_tables.h"
#include "ui/application_preferences.h"
#include "ui/file_type_lists.h"
#include "ui/filter_registry.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kStartupStrings = 500;
constexpr std::int16_t kInterfaceLists = 600;
constexpr std::int16_t kAllAppendSourcesIndex = 6;
constexpr std::int16_t kAppendSourceTypes = 641;
constexpr std::int16_t kDashesName = 231;
constexpr std::int16_t kListsName = 232;

constexpr std::int16_t kMessageNothingOfKind = 103;
constexpr std::int16_t kMessageNothingToAppend = 160;
constexpr std::int16_t kMessageCannotAppend = 170;

constexpr std::int32_t kHJSize = 112;
constexpr std::int32_t kParaSize = 244;
constexpr std::int32_t kCharSize = 140;
constexpr std::int32_t kDashSize = 252;
constexpr std::int32_t kListSize = 324;

AppendFileChooser Chooser = nullptr;
AppendDialogRunner DialogRunner = nullptr;

bool HasDocument() { return AppendDocumentOpen(); }

Handle Duplicate(Handle h) {
    if (h == kNoHandle) return kNoHandle;
    Handle copy = kNoHandle;
    if (CopyBytesToNewHandle(DerefHandle(h), &copy, GetHandleSize(h)) != 0) return kNoHandle;
    return copy;
}

// A default table of the resource chain as a handle the set owns.
Handle DefaultTable(const char* type, std::int16_t id) {
    FourCharCode code;
    std::memcpy(&code, type, 4);
    return Duplicate(LoadResourceByType(code, id));
}

std::int16_t Title(AppendKind kind) {
    switch (kind) {
    case kAppendStyleSheets: return 213;
    case kAppendColours: return 212;
    case kAppendHJs: return 214;
    case kAppendLists: return 216;
    case kAppendDashes: return 215;
    default: return 211;
    }
}

std::uint32_t ModuleMask(AppendKind kind) {
    switch (kind) {
    case kAppendStyleSheets: return 0x02;
    case kAppendColours: return 0x04;
    case kAppendHJs: return 0x08;
    case kAppendLists: return 0x10;
    case kAppendDashes: return 0x20;
    default: return 0x36;
    }
}

bool DefaultChooser(const char* title, FileDialogReply* reply) {
    const std::string allTypes = GetIndexedString(kInterfaceLists, kAllAppendSourcesIndex);
    sys::DialogTemplate page;
    const bool havePage = ReadDialogTemplate(kOpenDialogTemplate, &page);
    const std::unique_ptr<FileTypeList> types = BuildAppendSourceList();
    return RunOpenFileDialog(GetFrameWindow(), 0, title, types.get(),
                             havePage ? &OpenFileDialogHook : nullptr, havePage ? &page : nullptr, reply,
                             allTypes.c_str(), nullptr) &&
           reply->good;
}

// After each module of the round: the one that took the file ends it;
// otherwise the file is set back to its start for the next module, or for
// the text filter or the document reader after the round.
std::uint32_t AppendQueryCompletion(ModuleRecord*, std::uint16_t, void* record, std::uint32_t answer) {
    const auto* query = static_cast<const AppendSourceQuery*>(record);
    if (query->taken && query->answerCallback != 0) return kPluginEndDispatch;
    SetFilePosition(query->fileReference, 1, 0);
    return answer;
}

bool WholeRecords(Handle h, std::int32_t size) { return h == kNoHandle || GetHandleSize(h) % size == 0; }

// Tables a module hands over are taken only when each is what its kind
// stores: whole records, and a colour list that is one.
bool ModuleTablesSound(const AppendSourceAnswer& a) {
    return WholeRecords(a.paraStyles, kParaSize) && WholeRecords(a.charStyles, kCharSize) &&
           WholeRecords(a.hjs, kHJSize) && WholeRecords(a.lists, kListSize) && WholeRecords(a.dashes, kDashSize) &&
           (a.colours == kNoHandle || GetColorListHeader(a.colours) != nullptr);
}

void FreeAnswer(AppendSourceAnswer& a) {
    // The record is packed: its handles are read and cleared by value.
    for (Handle h : {a.paraStyles, a.charStyles, a.hjs, a.lists, a.dashes, a.fontList1, a.fontList2})
        if (h) FreeHandle(h);
    a.paraStyles = a.charStyles = a.hjs = a.lists = a.dashes = a.fontList1 = a.fontList2 = kNoHandle;
    if (a.colours) DisposeColorList(a.colours), a.colours = kNoHandle;
}

// Callback 98 to the modules that want it; the first to take the file
// names the callback that hands its tables over. 0 when none took it or
// its answer failed, 1 with the tables in the set, or 70 for tables that
// are not what they say.
std::int16_t AskModules(std::int16_t reference, FourCharCode type, std::uint32_t mask, AppendTableSet* set) {
    if (IsCallbackSubscribed(kCallbackAppendSource) <= 0) return 0;
    AppendSourceQuery query{};
    query.callbackId = kCallbackAppendSource;
    query.kindMask = mask;
    query.fileType = type;
    query.fileReference = reference;
    query.moduleIndex = static_cast<std::int16_t>(0xFFFE);
    DispatchModuleCallback(kTargetSubscribersOnly, kCallbackAppendSource, &query, nullptr, &AppendQueryCompletion);
    if (!query.taken || query.answerCallback == 0) return 0;
    AppendSourceAnswer answer{};
    answer.callbackId = query.answerCallback;
    answer.kindMask = mask;
    answer.fileType = type;
    answer.fileReference = reference;
    const std::int16_t target = query.moduleIndex >= 0 ? query.moduleIndex : kTargetFirstEligible;
    // A module that fails its answer has not answered: what it gave goes.
    if (DispatchModuleCallback(target, static_cast<std::int32_t>(query.answerCallback), &answer) != 0) {
        FreeAnswer(answer);
        return 0;
    }
    if (!ModuleTablesSound(answer)) {
        FreeAnswer(answer);
        return kErrorBadFileFormat;
    }
    set->paraStyles = answer.paraStyles;
    set->charStyles = answer.charStyles;
    set->colours = answer.colours;
    set->hjs = answer.hjs;
    set->lists = answer.lists;
    set->dashes = answer.dashes;
    set->fontList1 = answer.fontList1;
    set->fontList2 = answer.fontList2;
    return 1;
}

// The filter module entry of the append source list for a file type, with
// a module that is loaded, fine and of the older interface (the kind whose
// filters are reached through their entries): its module index, or -1.
// (A type of the program's own, such as "ZVD", stays the program's.)
std::int16_t FilterModuleFor(FourCharCode type) {
    const std::unique_ptr<FileTypeList> offered = BuildAppendSourceList();
    for (std::int32_t i = 0; i < offered->Count(); ++i) {
        const FileTypeFilterEntry* e = offered->At(i);
        if (!e || e->mainType != type) continue;
        if (e->moduleIndex < 0) return -1;
        const ModuleRecord* module = GetModuleRecord(e->moduleIndex);
        if (module && module->order != 0 && module->status == 0 && module->kind == kModuleKindOlder)
            return e->moduleIndex;
        return -1;
    }
    return -1;
}

// The text filter of the file's type asked for the file's style sheets
// only, with the Get Text options the preferences hold. 0 when no filter
// answered, 1 with the two tables in the set, or 70 for tables that are
// not whole records.
std::int16_t AskTextFilter(std::int16_t reference, FourCharCode type, AppendTableSet* set) {
    const std::int16_t module = FilterModuleFor(type);
    if (module < 0) return 0;
    SetFilePosition(reference, 1, 0);  // a module asked before may have read it
    const std::uint16_t options = GetApplicationPreferences() ? GetApplicationPreferences()->flags26 : 0;
    CharAttributeSet charBlock{};
    ParaAttributeSet paraBlock{};
    TextImportCall call{};
    call.flags = kTextFlagStyleSheetsOnly | kTextFlagValue | kTextFlagUseValue | kTextFlagUseQuotes |
                 ((options & kPrefsConvertQuotes) ? kTextFlagQuotesValue : 0) | kTextFlagNoProgress |
                 kTextFlagNoMissingFonts;
    call.fileType = type;
    call.fileReference = reference;
    call.buffer = SharedTextBuffer();
    call.charAttributes = &charBlock;
    call.paraAttributes = &paraBlock;
    call.paraStyle = call.charStyle = -1;
    const std::uint32_t answer = DispatchModuleCallback(module, kCallbackTextBeginImport, &call);
    // The record is packed: its handles are read by value.
    const Handle paras = call.paraStyleTable, chars = call.charStyleTable;
    if (answer != 0 || !WholeRecords(paras, kParaSize) || !WholeRecords(chars, kCharSize)) {
        if (paras) FreeHandle(paras);
        if (chars) FreeHandle(chars);
        return answer != 0 ? 0 : kErrorBadFileFormat;
    }
    set->paraStyles = paras;
    set->charStyles = chars;
    return 1;
}

// The source's font numbers made the program's: its lists and style
// sheets go through the document font matching for styles only.
std::int16_t MatchSourceFonts(AppendTableSet* source) {
    if (source->fontList1 == kNoHandle) return 0;
    std::unique_ptr<DocumentRecord> scratch(new DocumentRecord{});
    scratch->fontNameTables[0] = source->fontList1;
    scratch->fontNameTables[1] = source->fontList2;
    scratch->paragraphStyles = source->paraStyles;
    scratch->characterStyles = source->charStyles;
    const std::int16_t error = MapDocumentFonts(scratch.get(), true);
    source->fontList1 = scratch->fontNameTables[0];
    source->fontList2 = scratch->fontNameTables[1];
    source->paraStyles = scratch->paragraphStyles;
    source->charStyles = scratch->characterStyles;
    return error;
}

}  // namespace

std::unique_ptr<FileTypeList> BuildAppendSourceList() {
    auto list = std::make_unique<FileTypeList>();
    const auto take = [&](const FileTypeList* from, bool modulesOnly) {
        for (std::int32_t i = 0; from && i < from->Count(); ++i) {
            const FileTypeFilterEntry* e = from->At(i);
            if (!e || (modulesOnly && e->moduleIndex < 0) || FindFileTypeInList(list.get(), e->mainType)) continue;
            list->Add(e->name, e->mainType, e->moduleIndex, e->creator, e->flags);
            if (const auto* suffixes = from->FindSuffixes(e->mainType))
                for (const std::string& suffix : *suffixes) AddFileTypeSuffix(list.get(), e->mainType, suffix.c_str());
        }
    };
    take(GetFileTypeList(kAppendSourceTypes), false);
    take(&OpenableFileTypeList(), true);
    return list;
}

bool AppendDocumentOpen() {
    return CurrentDocumentSlot >= 0 && CurrentDocumentSlot != kClipboardDocumentSlot && CurrentDocument != nullptr;
}

void SetAppendFileChooser(AppendFileChooser chooser) { Chooser = chooser; }
void SetAppendDialogRunner(AppendDialogRunner runner) { DialogRunner = runner; }

std::int16_t FillAppendTargets(AppendTableSet* set) {
    const bool document = HasDocument();
    DocumentRecord* d = CurrentDocument;
    const auto fill = [&](Handle* slot, Handle fromDocument, const char* type, std::int16_t id) {
        if (*slot != kNoHandle) return;
        *slot = document ? Duplicate(fromDocument) : DefaultTable(type, id);
    };
    fill(&set->fontList1, document ? d->fontNameTables[0] : kNoHandle, "FHDL", 1);
    fill(&set->fontList2, document ? d->fontNameTables[1] : kNoHandle, "FHDL", 2);
    fill(&set->hjs, document ? d->hjList : kNoHandle, "HJHL", 1);
    fill(&set->dashes, document ? d->dashStyles : kNoHandle, "LNDF", 1);
    fill(&set->lists, document ? d->listStyles : kNoHandle, "LIST", 1);
    fill(&set->charStyles, document ? d->characterStyles : kNoHandle, "STYT", 1);
    if (set->paraStyles == kNoHandle) {
        if (document) {
            set->paraStyles = Duplicate(d->paragraphStyles);
            if (set->paraStyles && CloneParaStyleTabLists(set->paraStyles) != 0) {
                FreeHandle(set->paraStyles);
                set->paraStyles = kNoHandle;
                return -108;
            }
        } else {
            // The defaults' list is released as such when the set goes.
            set->paraStyles = LoadDefaultParaStyles(true, false);
        }
    }
    if (set->colours == kNoHandle) {
        set->colours = BeginColorListEdit(GetCurrentColorList());
        set->colourEditCopy = set->colours != kNoHandle ? 1 : 0;
    }
    return 0;
}

void FreeTableSet(AppendTableSet* set, bool releaseDefaults) {
    for (Handle* h : {&set->fontList1, &set->fontList2, &set->hjs, &set->unused[0], &set->unused[1], &set->charStyles,
                      &set->dashes, &set->lists})
        if (*h) FreeHandle(*h), *h = kNoHandle;
    if (set->paraStyles) {
        if (releaseDefaults) ReleaseDefaultParaStyles(set->paraStyles, false, true);
        else DisposeParaStyleList(set->paraStyles);
        set->paraStyles = kNoHandle;
    }
    if (set->colours) {
        if (set->colourEditCopy) CancelColorListEdit(set->colours);
        else DisposeColorList(set->colours);
        set->colours = kNoHandle;
    }
    set->colourEditCopy = 0;
}

void FreeAppendMaps(TableEditRecord* record) {
    record->hjMap.clear();
    record->paraStyleMap.clear();
    record->charStyleMap.clear();
    record->dashMap.clear();
    record->listMap.clear();
    record->colourMap.clear();
    record->extraColourMap.clear();
    record->dashCount = 0;
    record->colourCount = 0;
    record->extraColourCount = 0;
}

void InitAppendRequest(TableEditRecord* record, AppendKind kind) {
    FillAppendTargets(&record->target);
    record->flags = static_cast<std::uint16_t>((record->flags & ~kAppendKindMask) |
                                               ((static_cast<std::uint16_t>(kind) << kAppendKindShift) & kAppendKindMask) |
                                               kAppendCallingDialog);
}

std::int16_t LoadAppendSource(AppendTableSet* sourceSet, AppendKind kind, bool* suppliedOut) {
    if (suppliedOut) *suppliedOut = false;
    const std::string title = GetIndexedString(kStartupStrings, Title(kind));
    FileDialogReply& reply = LastFileDialogReply();
    if (!(Chooser ? Chooser : DefaultChooser)(title.c_str(), &reply)) return 1;
    std::int16_t reference = 0;
    const FileError opened = OpenFileReference(0, kRootDirectoryId, reply.path, kPermissionRead, &reference);
    if (opened != kFileOk) return static_cast<std::int16_t>(opened);
    std::int16_t asked = AskModules(reference, reply.fileType, ModuleMask(kind), sourceSet);
    if (asked == 0) asked = AskTextFilter(reference, reply.fileType, sourceSet);
    CloseFileReference(reference);
    if (asked == 1) {
        if (suppliedOut) *suppliedOut = true;
        return 0;
    }
    if (asked != 0) return asked;

    HeaderSummary prefix{};
    const bool quiet = QuietDocumentRead;
    QuietDocumentRead = true;
    std::int16_t error = OpenAppendSource(reply.path, &prefix, &sourceSet->fontList1, &sourceSet->fontList2);
    QuietDocumentRead = quiet;
    if (error == kErrorCannotOpenVersion || prefix.bookMark == kBookMark) {
        if (!error) CloseAppendSource();
        FreeTableSet(sourceSet, false);
        return kMessageCannotAppend;
    }
    if (error) return error;
    if (prefix.formatVersion < 36) {
        CloseAppendSource();
        FreeTableSet(sourceSet, false);
        return kMessageNothingToAppend;
    }
    if (prefix.formatVersion < 64 && (kind == kAppendDashes || kind == kAppendLists)) {
        CloseAppendSource();
        FreeTableSet(sourceSet, false);
        const std::string name = GetIndexedString(kStartupStrings, kind == kAppendDashes ? kDashesName : kListsName);
        SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(name.c_str()), 0, 0);
        return kMessageNothingOfKind;
    }
    SourceTables tables;
    error = ReadSourceTables(prefix, &tables);
    CloseAppendSource();
    if (error) {
        FreeTableSet(sourceSet, false);
        return error;
    }
    sourceSet->colours = tables.colours;
    sourceSet->paraStyles = tables.paraStyles;
    sourceSet->charStyles = tables.charStyles;
    sourceSet->hjs = tables.hjs;
    sourceSet->dashes = tables.dashes;
    sourceSet->lists = tables.lists;
    return 0;
}

std::int16_t RunAppendCommand(TableEditRecord* given) {
    std::unique_ptr<TableEditRecord> own;
    TableEditRecord* record = given;
    AppendKind kind = kAppendAllKinds;
    if (!record) {
        own = std::make_unique<TableEditRecord>();
        record = own.get();
        const std::int16_t error = FillAppendTargets(&record->target);
        if (error) {
            FreeTableSet(&record->target, !HasDocument());
            AlertErrorCode(error);
            return error;
        }
    } else {
        kind = static_cast<AppendKind>(AppendRequestKind(*record));
    }
    // Only a File menu command's record holds the defaults' own list.
    const bool releaseDefaults = !given && !HasDocument();
    bool supplied = false;
    const std::int16_t result = LoadAppendSource(&record->source, kind, &supplied);
    if (result == 0) {
        record->flags = static_cast<std::uint16_t>(supplied ? record->flags | kAppendModuleSupplied
                                                            : record->flags & ~kAppendModuleSupplied);
        const std::int16_t matched = MatchSourceFonts(&record->source);
        if (matched) {
            // Nothing is appended: the record's tables go as on Cancel.
            FreeTableSet(&record->source, false);
            if (!given) FreeTableSet(&record->target, releaseDefaults);
            AlertErrorCode(matched);
        } else if (DialogRunner) {
            DialogRunner(record);
        } else {
            // No dialog installed (a run without windows): nothing is appended.
            FreeTableSet(&record->source, false);
            if (!given) FreeTableSet(&record->target, releaseDefaults);
            FreeAppendMaps(record);
        }
    } else {
        if (result != 1) AlertErrorCode(result);
        FreeTableSet(&record->source, false);
        if (!given) FreeTableSet(&record->target, releaseDefaults);
    }
    return result;
}
