#include "typography/hyphenation_methods.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <vector>

#include "files/document/document_file.h"
#include "model/document.h"
#include "model/new_document.h"
#include "model/preference_records.h"
#include "model/tagged_data.h"
#include "model/text_records.h"
#include "platform/four_char_code.h"
#include "platform/resource_manager.h"
#include "shell/resource_tables.h"
#include "text/style_records.h"
#include "text/text_formats.h"
#include "typography/document_hyphenation.h"
#include "typography/hyphenation_word.h"
#include "typography/style_tables.h"
#include "ui/pending_error.h"
#include "ui/preferences_store.h"

namespace {

constexpr std::int16_t kInterfaceWords = 500;
constexpr std::int16_t kMethodNames = 304;  // "Standard", "Enhanced", "Expanded"
constexpr std::int16_t kLanguageNames = 499;

std::vector<const RegisteredHyphenationMethod*> MethodsServing(int language) {
    std::vector<const RegisteredHyphenationMethod*> out;
    for (const RegisteredHyphenationMethod& m : RegisteredHyphenationMethods())
        if (HasMethodNumber(m, language)) out.push_back(&m);
    return out;
}

std::vector<HyphenationMethodRecord> Records(Handle records) {
    std::vector<HyphenationMethodRecord> out;
    const std::int32_t size = records == kNoHandle ? 0 : GetHandleSize(records);
    if (size <= 0) return out;
    out.resize(static_cast<std::size_t>(size) / sizeof(HyphenationMethodRecord));
    if (!out.empty()) std::memcpy(out.data(), DerefHandle(records), out.size() * sizeof(HyphenationMethodRecord));
    return out;
}

std::uint32_t IdFromBytes(const char (&bytes)[5]) {
    std::uint32_t id;
    std::memcpy(&id, bytes, 4);
    return id;
}

void SetBit(std::uint32_t set[4], int n, bool on) {
    if (n < 0 || n >= 128) return;
    if (on) set[n / 32] |= 1u << (n % 32);
    else set[n / 32] &= ~(1u << (n % 32));
}

}  // namespace

BuiltInMethods GetBuiltInMethods(int language) {
    BuiltInMethods b{};
    b.standard = GetHyphenationTable(HyphenationTable::kStandardPatterns, language) != kNoHandle ||
                 IsModuleHyphenationLanguage(language);
    b.enhanced = GetHyphenationTable(HyphenationTable::kEnhancedPatterns, language) != kNoHandle;
    b.expanded = language == 0;
    return b;
}

bool GetHyphenationMethodName(int language, int number, std::string* out) {
    const BuiltInMethods b = GetBuiltInMethods(language);
    int n = number;
    const bool kinds[3] = {b.standard, b.enhanced, b.expanded};
    for (int k = 0; k < 3; ++k) {
        if (!kinds[k]) continue;
        if (--n == 0) {
            *out = GetIndexedString(kInterfaceWords, static_cast<std::int16_t>(kMethodNames + k));
            return true;
        }
    }
    const std::vector<const RegisteredHyphenationMethod*> methods = MethodsServing(language);
    if (n < 1 || n > static_cast<int>(methods.size())) return false;
    const auto* name = reinterpret_cast<const char*>(methods[static_cast<std::size_t>(n - 1)]->description);
    *out = std::string(name, strnlen(name, 32));
    return true;
}

void ComputeSpecialRuleLanguages(Handle records, std::uint32_t out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = 0;
    for (const HyphenationMethodRecord& r : Records(records)) {
        if (r.language < 0 || r.language >= kHyphenationLanguageCount) continue;
        if (GetHyphenationTable(HyphenationTable::kSpecialRules, r.language) == kNoHandle) continue;
        if (FindHyphenationRoutine(r.methodId) == nullptr) continue;
        if (r.version == 0 && (r.methodId == IdFromBytes("ZSS4") || r.methodId == IdFromBytes("ZSS2"))) continue;
        SetBit(out, r.language, true);
    }
}

bool CommitMethodChoice(int language, int value, std::uint32_t enhanced[4], bool* expanded, Handle* records) {
    const BuiltInMethods b = GetBuiltInMethods(language);
    std::vector<HyphenationMethodRecord> list = Records(*records);
    std::vector<HyphenationMethodRecord> kept;
    for (const HyphenationMethodRecord& r : list)
        if (r.language != language) kept.push_back(r);
    if (value >= b.count()) {
        const std::vector<const RegisteredHyphenationMethod*> methods = MethodsServing(language);
        const std::size_t k = static_cast<std::size_t>(value - b.count());
        if (k < methods.size()) {
            HyphenationMethodRecord r{};
            r.methodId = methods[k]->methodId;
            r.language = static_cast<std::int16_t>(language);
            r.version = methods[k]->highestVersion;
            std::memcpy(r.name, methods[k]->description, sizeof r.name);
            r.name[31] = 0;
            kept.push_back(r);
        }
    }
    const auto bytes = static_cast<std::int32_t>(kept.size() * sizeof(HyphenationMethodRecord));
    if (*records == kNoHandle) {
        *records = AllocateHandleClear(bytes);
        if (*records == kNoHandle && bytes > 0) return false;
    } else if (!ResizeHandle(*records, bytes)) {
        return false;
    }
    if (bytes > 0) std::memcpy(DerefHandle(*records), kept.data(), static_cast<std::size_t>(bytes));
    SetBit(enhanced, language, b.enhanced && value == (b.standard ? 1 : 0));
    if (language == 0) {
        const bool chooseExpanded = value == (b.standard ? 1 : 0) + (b.enhanced ? 1 : 0);
        *expanded = chooseExpanded;
        if (chooseExpanded && b.enhanced) SetBit(enhanced, 0, true);
    }
    return true;
}

MethodMessage CheckDocumentHyphenationMethods(Handle records, const std::function<bool(int)>& languageUsed) {
    MethodMessage message;
    for (const HyphenationMethodRecord& r : Records(records)) {
        const RegisteredHyphenationMethod* method = nullptr;
        for (const RegisteredHyphenationMethod& m : RegisteredHyphenationMethods())
            if (m.methodId == r.methodId) method = &m;
        bool prepared92 = false;
        std::string name(r.name, strnlen(r.name, sizeof r.name));
        if (method != nullptr && (r.version < method->lowestVersion || r.version > method->highestVersion)) {
            char version[16];
            std::snprintf(version, sizeof version, "%.1f", r.version / 10.0);
            if (message.code == 0) message = {92, version, name};
            prepared92 = true;
        }
        if (method != nullptr && !prepared92) continue;
        if (!languageUsed(r.language)) {
            if (prepared92 && message.code == 92 && message.second == name) message = {};
            continue;
        }
        if (!prepared92) {
            const bool standard = GetHyphenationTable(HyphenationTable::kStandardPatterns, r.language) != kNoHandle;
            message = {standard ? 93 : 137,
                       GetIndexedString(kLanguageNames, static_cast<std::int16_t>(r.language + 1)), ""};
        }
    }
    return message;
}

MethodMessage CheckDocumentWithoutMethods(const DocumentWithoutMethods& document) {
    constexpr int kSwedish = 7;
    constexpr std::uint16_t kFormatFlagBit9 = 1u << 9;
    const bool patterns = GetHyphenationTable(HyphenationTable::kStandardPatterns, kSwedish) != kNoHandle ||
                          GetHyphenationTable(HyphenationTable::kEnhancedPatterns, kSwedish) != kNoHandle;
    if (document.listState != 1 || document.firstSheetLanguage != kSwedish || !(document.formatFlags & kFormatFlagBit9) ||
        !patterns)
        return {};
    return {135, GetIndexedString(kLanguageNames, static_cast<std::int16_t>(kSwedish + 1)), ""};
}

namespace {

bool HasSetBit(const std::uint32_t set[4], int n) { return n >= 0 && n < 128 && ((set[n / 32] >> (n % 32)) & 1u); }

// The 1-based number of the method a choice shows: -1 is the last of the
// Standard and Enhanced methods the language has.
int ShownMethodNumber(int language, int value) {
    if (value >= 0) return value + 1;
    const BuiltInMethods b = GetBuiltInMethods(language);
    return (b.standard ? 1 : 0) + (b.enhanced ? 1 : 0);
}

}  // namespace

void LoadMethodChoices(const std::uint32_t enhanced[4], bool expanded, Handle records, bool documentOpen,
                       MethodChoice out[kMethodChoiceLanguages]) {
    int values[kMethodChoiceLanguages];
    bool hasRecord[kMethodChoiceLanguages] = {};
    for (int n = 0; n < kMethodChoiceLanguages; ++n) values[n] = (HasSetBit(enhanced, n) ? 1 : 0) + (n == 0 && expanded ? 1 : 0);
    for (const HyphenationMethodRecord& r : Records(records)) {
        if (r.language < 0 || r.language >= kMethodChoiceLanguages) continue;
        const std::vector<const RegisteredHyphenationMethod*> serving = MethodsServing(r.language);
        int value = -1;
        for (std::size_t k = 0; k < serving.size(); ++k)
            if (serving[k]->methodId == r.methodId) {
                value = GetBuiltInMethods(r.language).count() + static_cast<int>(k);
                break;
            }
        values[r.language] = value;
        hasRecord[r.language] = true;
    }
    if (documentOpen && !RegisteredHyphenationMethods().empty())
        for (int n = 0; n < kMethodChoiceLanguages; ++n)
            if (!hasRecord[n] && !MethodsServing(n).empty()) values[n] = -1;
    for (int n = 0; n < kMethodChoiceLanguages; ++n) out[n] = {values[n], values[n]};
}

std::vector<MethodRow> MethodListRows(const MethodChoice choices[kMethodChoiceLanguages]) {
    std::vector<MethodRow> rows;
    for (int n = 0; n < kMethodChoiceLanguages; ++n) {
        const BuiltInMethods b = GetBuiltInMethods(n);
        if (!b.standard && !b.enhanced && MethodsServing(n).empty()) continue;
        MethodRow row{n, GetIndexedString(kLanguageNames, static_cast<std::int16_t>(n + 1)), ""};
        GetHyphenationMethodName(n, ShownMethodNumber(n, choices[n].current), &row.methodName);
        rows.push_back(std::move(row));
    }
    auto folded = [](const std::string& s) {
        std::string out = s;
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const MethodRow& a, const MethodRow& b) { return folded(a.languageName) < folded(b.languageName); });
    return rows;
}

std::vector<std::string> MethodPopupNames(int language, const MethodChoice& choice, int* selected) {
    std::vector<std::string> names;
    std::string name;
    for (int number = 1; GetHyphenationMethodName(language, number, &name); ++number) names.push_back(name);
    if (selected) *selected = ShownMethodNumber(language, choice.current) - 1;
    return names;
}

bool CommitMethodChoices(const MethodChoice choices[kMethodChoiceLanguages], std::uint32_t enhanced[4], bool* expanded,
                         Handle* records, std::uint32_t specialRules[4]) {
    for (int n = 0; n < kMethodChoiceLanguages; ++n)
        if (choices[n].current != choices[n].initial && !CommitMethodChoice(n, choices[n].current, enhanced, expanded, records))
            return false;
    ComputeSpecialRuleLanguages(*records, specialRules);
    return true;
}


namespace {

constexpr std::uint32_t kMethodListTag = MakeTag("ZHYF");
constexpr FourCharCode kHyphenationType = MakeFourCharCode("HYPH");
constexpr std::int16_t kMethodListResource = 500;
constexpr std::int32_t kRecordSize = static_cast<std::int32_t>(sizeof(HyphenationMethodRecord));

// A copy of the whole records of the data (a partial record at the end is
// left out); kNoHandle for none.
Handle CopyRecords(const std::uint8_t* bytes, std::int32_t size) {
    const std::int32_t whole = size - size % kRecordSize;
    if (bytes == nullptr || whole <= 0) return kNoHandle;
    Handle copy = kNoHandle;
    if (CopyBytesToNewHandle(bytes, &copy, whole) != 0) return kNoHandle;
    return copy;
}

// The document uses the language: in a paragraph format in use or in any
// paragraph style sheet. The formats count always: the document record
// keeps no formats-in-use flag that could limit the test to the first
// paragraph style sheet.
bool DocumentUsesLanguage(const DocumentRecord* d, int language) {
    const Handle formats = d->paraFormatPool;
    const std::int32_t formatCount = formats == kNoHandle ? 0 : GetHandleSize(formats) / 100;
    for (std::int32_t i = 0; i < formatCount; ++i) {
        ParaFormatRecord format;
        std::memcpy(&format, DerefHandleAs<const std::uint8_t>(formats) + i * 100, sizeof format);
        if (format.useCount > 0 && format.attributes.language == language) return true;
    }
    const Handle styles = d->paragraphStyles;
    const std::int32_t styleCount = styles == kNoHandle ? 0 : GetHandleSize(styles) / kParaStyleRecordSize;
    for (std::int32_t i = 0; i < styleCount; ++i) {
        const std::int8_t styleLanguage = static_cast<std::int8_t>(
            DerefHandleAs<const std::uint8_t>(styles)[i * kParaStyleRecordSize + offsetof(ParaStyleRecord, paragraph) +
                                                      offsetof(ParaAttributeSet, language)]);
        if (styleLanguage == language) return true;
    }
    return false;
}

int FirstStyleSheetLanguage(const DocumentRecord* d) {
    const Handle styles = d->paragraphStyles;
    if (styles == kNoHandle || GetHandleSize(styles) < kParaStyleRecordSize) return -1;
    return static_cast<std::int8_t>(
        DerefHandleAs<const std::uint8_t>(styles)[offsetof(ParaStyleRecord, paragraph) + offsetof(ParaAttributeSet, language)]);
}

void ReplaceDocumentRecords(DocumentRecord* d, Handle records) {
    if (d->hyphenationMethods != kNoHandle && d->hyphenationMethods != records) FreeHandle(d->hyphenationMethods);
    d->hyphenationMethods = records;
}

// HYPH 500 of the preferences file, the list for new documents and for
// choices made with no document open; kNoHandle without the file.
Handle PreferenceMethodList() {
    const std::int16_t preferences = GetPreferencesFileReference();
    if (preferences == 0) return kNoHandle;
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(preferences);
    const Handle list = LoadResourceFromCurrentFile(kHyphenationType, kMethodListResource);
    SetCurrentResourceFile(current);
    return list;
}

bool WritePreferenceMethodList(Handle records) {
    const std::int16_t preferences = GetPreferencesFileReference();
    if (preferences == 0) return false;
    const std::int32_t size = records == kNoHandle ? 0 : GetHandleSize(records);
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(preferences);
    Handle list = LoadResourceFromCurrentFile(kHyphenationType, kMethodListResource);
    bool written = false;
    if (list == kNoHandle) {
        list = AllocateHandle(size);
        if (list != kNoHandle) {
            if (size > 0) std::memcpy(DerefHandle(list), DerefHandle(records), static_cast<std::size_t>(size));
            AddResource(list, kHyphenationType, kMethodListResource, "");
            if (GetResourceError() != kResourceOk) FreeHandle(list);
            else written = SavePreferencesFile(list) == 0;
        }
    } else if (ResizeHandle(list, size)) {
        if (size > 0) std::memcpy(DerefHandle(list), DerefHandle(records), static_cast<std::size_t>(size));
        written = SavePreferencesFile(list) == 0;
    }
    SetCurrentResourceFile(current);
    return written;
}

}  // namespace

void LoadMethodChoices(MethodChoice out[kMethodChoiceLanguages]) {
    const bool documentOpen = OpenDocumentWindowCount >= 2 && CurrentDocument != nullptr;
    const DocumentSettings* source = documentOpen ? &CurrentDocument->settings : GetDefaultDocumentPreferences();
    std::uint32_t enhanced[4] = {};
    bool expanded = false;
    if (source != nullptr) {
        GetEnhancedSet(*source, enhanced);
        expanded = GetExpandedFlag(*source);
    }
    const Handle records = documentOpen ? CurrentDocument->hyphenationMethods : PreferenceMethodList();
    LoadMethodChoices(enhanced, expanded, records, documentOpen, out);
}

bool CommitMethodChoices(const MethodChoice choices[kMethodChoiceLanguages]) {
    const bool documentOpen = OpenDocumentWindowCount >= 2 && CurrentDocument != nullptr;
    DocumentSettings* target = documentOpen ? &CurrentDocument->settings : GetDefaultDocumentPreferences();
    if (target == nullptr) return false;
    std::uint32_t enhanced[4], specialRules[4];
    GetEnhancedSet(*target, enhanced);
    bool expanded = GetExpandedFlag(*target);
    Handle records = kNoHandle;
    if (documentOpen) {
        const Handle current = CurrentDocument->hyphenationMethods;
        if (current != kNoHandle)
            records = CopyRecords(DerefHandleAs<const std::uint8_t>(current), GetHandleSize(current));
    } else if (const Handle list = PreferenceMethodList(); list != kNoHandle && GetHandleSize(list) > 0) {
        records = CopyRecords(DerefHandleAs<const std::uint8_t>(list), GetHandleSize(list));
    }
    if (!CommitMethodChoices(choices, enhanced, &expanded, &records, specialRules)) {
        if (records != kNoHandle) FreeHandle(records);
        return false;
    }
    if (documentOpen) {
        DocumentRecord* d = CurrentDocument;
        // An empty list is not kept; the document's list is what it saves.
        if (records != kNoHandle && GetHandleSize(records) == 0) {
            FreeHandle(records);
            records = kNoHandle;
        }
        if (records == kNoHandle) {
            SetTaggedData(TaggedObject{0}, kTaggedDocument, kMethodListTag, kNoHandle);
        } else if (SetTaggedData(TaggedObject{0}, kTaggedDocument, kMethodListTag, records) != kTaggedDone) {
            FreeHandle(records);
            return false;
        }
        ReplaceDocumentRecords(d, records);
        SetMethodListState(d->settings, kMethodListAttached);
        SetSpecialRuleSet(d->settings, specialRules);
        MarkDocumentModified();
    } else {
        WritePreferenceMethodList(records);
        if (records != kNoHandle) FreeHandle(records);
        SetSpecialRuleSet(*target, specialRules);
    }
    SetEnhancedSet(*target, enhanced);
    SetExpandedFlag(*target, expanded);
    if (!documentOpen) SavePreferencesFile(GetDefaultDocumentPreferencesHandle());
    return true;
}

std::int16_t InstallDocumentHyphenationMethods(bool isNew) {
    DocumentRecord* d = CurrentDocument;
    if (d == nullptr) return 0;
    Handle list = kNoHandle;
    if (isNew) {
        const Handle preferences = PreferenceMethodList();
        if (preferences != kNoHandle)
            list = CopyRecords(DerefHandleAs<const std::uint8_t>(preferences), GetHandleSize(preferences));
        if (list != kNoHandle && SetTaggedData(TaggedObject{0}, kTaggedDocument, kMethodListTag, list) != kTaggedDone) {
            FreeHandle(list);
            list = kNoHandle;
        }
        SetMethodListState(d->settings, kMethodListAttached);
    } else {
        const Handle stored = GetTaggedData(TaggedObject{0}, kTaggedDocument, kMethodListTag);
        if (stored != kNoHandle) {
            list = CopyRecords(DerefHandleAs<const std::uint8_t>(stored), GetHandleSize(stored));
            FreeHandle(stored);
        }
    }
    // A stored routine means nothing in this run: routines are found by id.
    for (std::int32_t at = 0; list != kNoHandle && at + kRecordSize <= GetHandleSize(list); at += kRecordSize)
        std::memset(DerefHandleAs<std::uint8_t>(list) + at + offsetof(HyphenationMethodRecord, routine), 0, 4);
    ReplaceDocumentRecords(d, list);

    MethodMessage message;
    if (list != kNoHandle) {
        message = CheckDocumentHyphenationMethods(list, [d](int language) { return DocumentUsesLanguage(d, language); });
    } else if (!isNew) {
        DocumentWithoutMethods without;
        without.listState = GetMethodListState(d->settings);
        without.firstSheetLanguage = FirstStyleSheetLanguage(d);
        without.formatFlags = 0;  // the record keeps no format flags word
        message = CheckDocumentWithoutMethods(without);
    }
    if (message.code != 0 && !QuietDocumentRead) {
        SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(message.first.c_str()),
                         message.second.empty() ? 0 : reinterpret_cast<std::intptr_t>(message.second.c_str()), 0);
        AlertErrorCode(static_cast<std::int16_t>(message.code));
    }
    std::uint32_t specialRules[4];
    ComputeSpecialRuleLanguages(list, specialRules);
    SetSpecialRuleSet(d->settings, specialRules);
    return static_cast<std::int16_t>(message.code);
}

namespace {

std::uint8_t gHyphenationMap[100];
bool gHyphenationMapSet = false;
std::vector<RegisteredHyphenationMethod> gHyphenationMethods;
MethodNumberSets gMethodNumbers{};

// Byte and bit of a method number in the set: bits 64 to 127 come first.
void MethodBit(int number, int* byte, std::uint8_t* bit) {
    const int half = number >= 64 ? 0 : 8;
    const int inHalf = number % 64;
    *byte = half + inHalf / 8;
    *bit = static_cast<std::uint8_t>(1u << (inHalf % 8));
}

}  // namespace

void SetHyphenationLanguageMap(const void* data, std::int32_t size) {
    for (int i = 0; i < 100; ++i) gHyphenationMap[i] = static_cast<std::uint8_t>(i);
    if (data != nullptr && size > 0) std::memcpy(gHyphenationMap, data, static_cast<std::size_t>(std::min(size, 100)));
    gHyphenationMapSet = true;
}

const std::uint8_t* GetHyphenationLanguageMap() {
    if (!gHyphenationMapSet) SetHyphenationLanguageMap(nullptr, 0);
    return gHyphenationMap;
}

bool HasMethodNumber(const RegisteredHyphenationMethod& method, int number) {
    if (number < 0 || number > 127) return false;
    int byte = 0;
    std::uint8_t bit = 0;
    MethodBit(number, &byte, &bit);
    return (method.methodNumbers[byte] & bit) != 0;
}

void SetMethodNumber(RegisteredHyphenationMethod* method, int number) {
    if (method == nullptr || number < 0 || number > 127) return;
    int byte = 0;
    std::uint8_t bit = 0;
    MethodBit(number, &byte, &bit);
    method->methodNumbers[byte] |= bit;
}

std::vector<RegisteredHyphenationMethod>& RegisteredHyphenationMethods() { return gHyphenationMethods; }
MethodNumberSets& ModuleMethodNumbers() { return gMethodNumbers; }

void ForgetModuleRegistrations() {
    gHyphenationMethods.clear();
    gMethodNumbers = MethodNumberSets{};
}

namespace {
// A new document takes its hyphenation settings from the first one made:
// the model's table is filled as the program loads.
bool InstallNewDocumentHyphenation() {
    NewDocumentHyphenationHooks hooks;
    hooks.updateHjUseFlag = UpdateHjUseFlag;
    hooks.installHyphenationMethods = InstallDocumentHyphenationMethods;
    SetNewDocumentHyphenationHooks(hooks);
    return true;
}
[[maybe_unused]] const bool NewDocumentHyphenationInstalled = InstallNewDocumentHyphenation();
}  // namespace

Handle GetPreferenceMethodList() { return PreferenceMethodList(); }
