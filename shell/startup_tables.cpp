#include "shell/startup_tables.h"
#include "shell/view_zoom.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "model/document.h"
#include "model/document_slots.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "system/draw/draw.h"
#include "typography/hyphenation_exceptions.h"
#include "typography/hyphenation_methods.h"
#include "typography/hyphenation_word.h"
#include "ui/display_factor.h"

namespace {

ScreenProperties gScreen{32, 96, false};
Fixed gDisplayFactor = 0;
std::uint32_t gPictureBudget = 524288;
std::uint8_t gShades[7][8] = {};

constexpr FourCharCode kHyphenationType = MakeFourCharCode("HYPH");
constexpr FourCharCode kFrameType = MakeFourCharCode("FRME");
constexpr FourCharCode kFrameWidthsType = MakeFourCharCode("FRAM");
constexpr FourCharCode kPatternType = MakeFourCharCode("PAT ");

void AddHandleData(FourCharCode type, std::int16_t id, const void* data, std::int32_t size) {
    Handle handle = AllocateHandle(size);
    if (handle == kNoHandle) return;
    if (size > 0) std::memcpy(DerefHandle(handle), data, static_cast<std::size_t>(size));
    AddResource(handle, type, id, "");
    if (GetResourceError() != kResourceOk) FreeHandle(handle);
    else WriteResourceData(handle);
}

}  // namespace

void ReadScreenDevice() {
    sys::DeviceContext screen = sys::NewScreenInformationContext();
    if (screen == 0) return;
    gScreen.depth = static_cast<std::int16_t>(sys::QueryDeviceCaps(screen, sys::kCapsBitsPixel) *
                                              sys::QueryDeviceCaps(screen, sys::kCapsPlanes));
    gScreen.pixelsPerInch = static_cast<std::int16_t>(sys::QueryDeviceCaps(screen, sys::kCapsLogPixelsX));
    gScreen.paletteDevice = (sys::QueryDeviceCaps(screen, sys::kCapsRasterCaps) & 0x0100) != 0;
    if (gScreen.pixelsPerInch <= 0) gScreen.pixelsPerInch = 96;
    sys::DeleteContext(screen);
}

const ScreenProperties& GetScreenProperties() { return gScreen; }
bool IsMonochromeScreen() { return gScreen.depth == 1; }

Fixed GetDisplayFactor() { return gDisplayFactor; }
void SetDisplayFactor(Fixed factor) { gDisplayFactor = factor; }

namespace {
// The clipboard document counts as one open window; libraries have no windows yet.
std::int32_t OpenViewCount() { return std::max<std::int32_t>(0, OpenDocumentWindowCount - 1); }
std::int16_t CurrentViewSlot() { return CurrentDocumentSlot; }
// The clipboard document (slot 25) has no view of its own.
bool MakeViewCurrent(std::int16_t slot) {
    if (slot < 0 || slot >= kDocumentSlotCount - 1 || !IsDocumentSlotInUse(slot)) return false;
    SetCurrentDocument(slot);
    return true;
}
}  // namespace

void InstallDisplayFactorHooks() {
    DisplayFactorHooks hooks{};
    hooks.current = GetDisplayFactor;
    hooks.store = static_cast<void (*)(Fixed)>(SetDisplayFactor);
    hooks.openCount = OpenViewCount;
    hooks.currentSlot = CurrentViewSlot;
    hooks.makeCurrent = MakeViewCurrent;
    hooks.rescaleView = RescaleDocumentView;
    SetDisplayFactorHooks(hooks);
}

std::uint32_t ComputePictureMemoryBudget(std::uint32_t setting, std::uint64_t physicalMemory) {
    const std::int16_t v = static_cast<std::int16_t>(setting & 0xFFFF);
    if (v > 100 && v != 8000) return static_cast<std::uint32_t>(v) * 1000u;
    std::uint64_t budget = v < 0 ? physicalMemory : physicalMemory / 8;
    budget = std::max<std::uint64_t>(budget, 524288);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(budget, 0xFFFFFFFFu));
}

std::uint32_t GetPictureMemoryBudget() { return gPictureBudget; }
void SetPictureMemoryBudget(std::uint32_t bytes) { gPictureBudget = bytes; }

std::uint32_t RotateAddSum(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum = ((sum << 1) | (sum >> 31)) + bytes[i];
    return sum;
}

std::uint32_t RotateAddWords(const std::uint32_t* words, std::size_t count) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum = ((sum << 1) | (sum >> 31)) + words[i];
    return sum;
}

std::uint32_t ComputeHyphenationSignature(bool upgraded, std::uint32_t enabledMethods[4]) {
    std::uint32_t checksums[100] = {};
    const std::int16_t program = GetProgramResourceFile();
    const std::int16_t preferences = GetCurrentResourceFile();
    for (std::int16_t n = 0; n < 100; ++n) {
        Handle exceptions = LoadResourceFromCurrentFile(kHyphenationType, static_cast<std::int16_t>(100 + n));
        SetCurrentResourceFile(program);
        const bool programHasStandard =
            LoadResourceFromCurrentFile(kHyphenationType, static_cast<std::int16_t>(300 + n)) != kNoHandle;
        const bool programHasEnhanced =
            LoadResourceFromCurrentFile(kHyphenationType, static_cast<std::int16_t>(400 + n)) != kNoHandle;
        Handle empty = programHasStandard && exceptions == kNoHandle
                           ? LoadResourceFromCurrentFile(kHyphenationType, 2)
                           : kNoHandle;
        SetCurrentResourceFile(preferences);
        if (empty != kNoHandle) {
            AddHandleData(kHyphenationType, static_cast<std::int16_t>(100 + n), DerefHandle(empty),
                          GetHandleSize(empty));
            exceptions = LoadResourceFromCurrentFile(kHyphenationType, static_cast<std::int16_t>(100 + n));
        }
        Handle stored = LoadResourceFromCurrentFile(kHyphenationType, static_cast<std::int16_t>(200 + n));
        if (exceptions == kNoHandle) {
            if (stored != kNoHandle && GetHandleSize(stored) >= 4) std::memcpy(&checksums[n], DerefHandle(stored), 4);
        } else if (stored == kNoHandle) {
            checksums[n] = RotateAddSum(DerefHandleAs<const std::uint8_t>(exceptions),
                                        static_cast<std::size_t>(GetHandleSize(exceptions)));
            AddHandleData(kHyphenationType, static_cast<std::int16_t>(200 + n), &checksums[n], 4);
        } else if (GetHandleSize(stored) >= 4) {
            std::memcpy(&checksums[n], DerefHandle(stored), 4);
        }
        if (upgraded && programHasEnhanced && enabledMethods != nullptr) enabledMethods[n / 32] |= 1u << (n % 32);
        // The hyphenator follows a list's offsets: a damaged list stays in
        // the file untouched but is not used.
        const bool usable = exceptions != kNoHandle && GetHandleSize(exceptions) > 0 &&
                            IsExceptionListValid(DerefHandleAs<const std::uint8_t>(exceptions),
                                                 static_cast<std::size_t>(GetHandleSize(exceptions)));
        SetHyphenationExceptions(n, usable ? exceptions : kNoHandle);
    }
    std::uint32_t signature = 0;
    for (int n = 99; n >= 0; --n) signature = ((signature << 1) | (signature >> 31)) + checksums[n];
    return signature;
}

namespace {

constexpr std::int16_t kModuleMethodList = 500;
constexpr std::int32_t kModuleMethodEntrySize = 44;

bool ProgramHasHyphenation(std::int16_t id) {
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetProgramResourceFile());
    const bool found = LoadResourceFromCurrentFile(kHyphenationType, id) != kNoHandle;
    SetCurrentResourceFile(current);
    return found;
}

// An empty exception list where the method has none, and a stored checksum
// of 0 with it. A language that has a list keeps it and its checksum (so
// the combined checksum stays as it was).
void GiveMethodEmptyList(int n) {
    const std::int16_t preferences = GetCurrentResourceFile();
    if (LoadResourceFromCurrentFile(kHyphenationType, static_cast<std::int16_t>(100 + n)) != kNoHandle) return;
    SetCurrentResourceFile(GetProgramResourceFile());
    Handle empty = LoadResourceFromCurrentFile(kHyphenationType, 2);
    SetCurrentResourceFile(preferences);
    if (empty != kNoHandle)
        AddHandleData(kHyphenationType, static_cast<std::int16_t>(100 + n), DerefHandle(empty), GetHandleSize(empty));
    const std::uint32_t zero = 0;
    Handle stored = LoadResourceFromCurrentFile(kHyphenationType, static_cast<std::int16_t>(200 + n));
    if (stored == kNoHandle) {
        AddHandleData(kHyphenationType, static_cast<std::int16_t>(200 + n), &zero, 4);
    } else if (ResizeHandle(stored, 4)) {
        std::memcpy(DerefHandle(stored), &zero, 4);
        MarkResourceChanged(stored);
        WriteResourceData(stored);
    }
    FlushVolume(nullptr, 0);
}

struct MethodEntry {
    std::uint32_t methodId;
    std::uint16_t number;
    std::uint16_t version;
};

MethodEntry ReadMethodEntry(const std::uint8_t* bytes) {
    MethodEntry entry{};
    std::memcpy(&entry.methodId, bytes, 4);
    std::memcpy(&entry.number, bytes + 4, 2);
    std::memcpy(&entry.version, bytes + 6, 2);
    return entry;
}

void SetEnabledMethod(std::uint32_t enabled[4], int n, bool on) {
    if (enabled == nullptr || n < 0 || n > 127) return;
    if (on) enabled[n / 32] |= 1u << (n % 32);
    else enabled[n / 32] &= ~(1u << (n % 32));
}

void SaveMethodList(Handle list) {
    MarkResourceChanged(list);
    WriteResourceData(list);
}

}  // namespace

void ReconcileModuleHyphenationMethods(std::uint32_t enabledMethods[4]) {
    const MethodNumberSets& sets = ModuleMethodNumbers();
    for (int n = 0; n < 100; ++n) {
        if (!sets.fromPreferences[n]) continue;
        GiveMethodEmptyList(n);
        break;  // only the lowest of the first set
    }
    for (int n = 0; n < 100; ++n)
        if (sets.fromModules[n]) GiveMethodEmptyList(n);

    const std::vector<RegisteredHyphenationMethod>& methods = RegisteredHyphenationMethods();
    Handle list = LoadResourceFromCurrentFile(kHyphenationType, kModuleMethodList);
    if (list != kNoHandle) {
        const std::int32_t before = GetHandleSize(list);
        std::vector<std::uint8_t> bytes(DerefHandleAs<const std::uint8_t>(list),
                                        DerefHandleAs<const std::uint8_t>(list) + before);
        bytes.resize(bytes.size() - bytes.size() % kModuleMethodEntrySize);
        bool corrected = false;
        if (methods.empty()) bytes.clear();
        for (std::size_t at = 0; at < bytes.size();) {
            const MethodEntry entry = ReadMethodEntry(bytes.data() + at);
            const RegisteredHyphenationMethod* match = nullptr;
            for (auto it = methods.rbegin(); it != methods.rend() && match == nullptr; ++it)
                if (it->methodId == entry.methodId && HasMethodNumber(*it, entry.number)) match = &*it;
            if (match == nullptr) {
                SetEnabledMethod(enabledMethods, entry.number,
                                 ProgramHasHyphenation(static_cast<std::int16_t>(400 + entry.number)));
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + kModuleMethodEntrySize));
                continue;
            }
            if (entry.version < match->lowestVersion || entry.version > match->highestVersion) {
                std::memcpy(bytes.data() + at + 6, &match->highestVersion, 2);
                corrected = true;
            }
            at += kModuleMethodEntrySize;
        }
        if (static_cast<std::int32_t>(bytes.size()) != before || corrected) {
            if (ResizeHandle(list, static_cast<std::int32_t>(bytes.size()))) {
                if (!bytes.empty()) std::memcpy(DerefHandle(list), bytes.data(), bytes.size());
                SaveMethodList(list);
            }
        }
    }

    for (auto it = methods.rbegin(); it != methods.rend(); ++it) {
        int n = 0;
        while (n < 100 && !HasMethodNumber(*it, n)) ++n;
        if (n == 100) continue;
        if (ProgramHasHyphenation(static_cast<std::int16_t>(300 + n)) ||
            ProgramHasHyphenation(static_cast<std::int16_t>(400 + n)))
            continue;
        list = LoadResourceFromCurrentFile(kHyphenationType, kModuleMethodList);
        const std::int32_t size = list != kNoHandle ? GetHandleSize(list) : 0;
        bool listed = false;
        for (std::int32_t at = 0; list != kNoHandle && at + kModuleMethodEntrySize <= size; at += kModuleMethodEntrySize)
            listed = listed || ReadMethodEntry(DerefHandleAs<const std::uint8_t>(list) + at).number == n;
        if (listed) continue;
        std::uint8_t entry[kModuleMethodEntrySize];
        std::memcpy(entry, &*it, kModuleMethodEntrySize);
        const std::uint16_t number = static_cast<std::uint16_t>(n);
        std::memcpy(entry + 4, &number, 2);
        if (list == kNoHandle) {
            AddHandleData(kHyphenationType, kModuleMethodList, entry, kModuleMethodEntrySize);
        } else if (ResizeHandle(list, size + kModuleMethodEntrySize)) {
            std::memcpy(DerefHandleAs<std::uint8_t>(list) + size, entry, kModuleMethodEntrySize);
            SaveMethodList(list);
        }
    }
}

std::uint32_t ComputeFrameStyleSignature() {
    std::uint32_t signature = 0;
    for (FourCharCode type : {kFrameType, kFrameWidthsType}) {
        const std::int16_t count = CountResourcesInCurrentFile(type);
        for (std::int16_t i = 1; i <= count; ++i) {
            Handle frame = GetNthResourceInCurrentFile(type, i);
            if (frame == kNoHandle) continue;
            const auto* bytes = DerefHandleAs<const std::uint8_t>(frame);
            const std::size_t words = static_cast<std::size_t>(GetHandleSize(frame)) / 4;
            std::vector<std::uint32_t> values(words);
            for (std::size_t w = 0; w < words; ++w) {
                const std::uint8_t* b = bytes + 4 * w;
                // Stored big-endian: every 32-bit value swapped, and in the
                // width tables every 16-bit value of the result as well.
                values[w] = type == kFrameType
                                ? (std::uint32_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3]
                                : (std::uint32_t(b[1]) << 24) | (b[0] << 16) | (b[3] << 8) | b[2];
            }
            signature += RotateAddWords(values.data(), values.size());
            ReleaseResourceHandle(frame);
        }
    }
    return signature;
}

const std::uint8_t (*GetShadePatterns())[8] { return gShades; }

void LoadShadePatterns() {
    const std::int16_t ids[7] = {5, 10, 4, 3, 2, 80, 1};
    for (int i = 0; i < 7; ++i) {
        Handle pattern = LoadResourceByType(kPatternType, ids[i]);
        if (pattern != kNoHandle && GetHandleSize(pattern) >= 8) std::memcpy(gShades[i], DerefHandle(pattern), 8);
    }
}

// ---- Character tables ----------------------------------------------------------------

namespace {

constexpr FourCharCode kConversionType = MakeFourCharCode("CONV");
constexpr FourCharCode kDelimiterType = MakeFourCharCode("DLMT");
constexpr FourCharCode kLanguageDelimiterType = MakeFourCharCode("TMLD");
constexpr int kLanguages = 100;
constexpr int kLists = 6;

std::vector<Handle> gLockedTables;
std::vector<std::uint8_t> gCharacterBlock;
std::vector<std::vector<std::uint8_t>> gClassTables;  // one per language that has its own
const std::uint8_t* gLanguageLists[kLists][kLanguages] = {};

// A 256-byte table of the chain, locked for the run; null when missing or short.
std::uint8_t* LockedTable(FourCharCode type, std::int16_t id) {
    Handle table = LoadResourceByType(type, id);
    if (table == kNoHandle || GetHandleSize(table) < 256) return nullptr;
    LockHandle(table);
    gLockedTables.push_back(table);
    return DerefHandleAs<std::uint8_t>(table);
}

void FillIdentity(std::uint8_t* table) {
    for (int c = 0; c < 256; ++c)
        if (table[c] == 0) table[c] = static_cast<std::uint8_t>(c);
}

// Classes from the raw tables, before their 0 entries are filled.
void Classify(const std::uint8_t* lower, std::uint8_t* classes) {
    for (int c = 0; c < 256; ++c) {
        std::uint8_t bits = 0;
        if (c >= '0' && c <= '9') bits |= kCharDigit;
        if (lower != nullptr && lower[c] != 0) bits |= kCharLetter;
        if (bits & (kCharDigit | kCharLetter)) bits |= kCharAlphanumeric;
        if (lower != nullptr && lower[c] == c) bits |= kCharLowerCase;
        classes[c] = bits;
    }
}

void MarkUpperCase(const std::uint8_t* upper, const std::uint8_t* alternative, std::uint8_t* classes) {
    for (int c = 0; c < 256; ++c)
        if ((upper != nullptr && upper[c] == c) || (alternative != nullptr && alternative[c] == c))
            classes[c] |= kCharUpperCase;
}

}  // namespace

void BuildCharacterTables() {
    FreeCharacterTables();
    std::uint8_t* lower = LockedTable(kConversionType, 1);
    std::uint8_t* upper = LockedTable(kConversionType, 13);
    std::uint8_t* second = LockedTable(kConversionType, 12);
    std::uint8_t* third = LockedTable(kConversionType, 2);
    LockedTable(kConversionType, 3);
    gCharacterBlock.assign(1280, 0);
    std::uint8_t* classes = gCharacterBlock.data();
    Classify(lower, classes);
    MarkUpperCase(upper, nullptr, classes);
    for (std::uint8_t* table : {lower, upper, second, third})
        if (table != nullptr) FillIdentity(table);
    for (int c = 0; c < 256; ++c) {
        gCharacterBlock[256 + c] = gCharacterBlock[512 + c] = lower ? lower[c] : static_cast<std::uint8_t>(c);
        gCharacterBlock[768 + c] = gCharacterBlock[1024 + c] = static_cast<std::uint8_t>(c);
    }
    gLanguageLists[0][0] = lower;
    gLanguageLists[1][0] = upper;
    gLanguageLists[2][0] = second;
    gLanguageLists[3][0] = third;
    gLanguageLists[4][0] = classes;
    gLanguageLists[5][0] = LockedTable(kDelimiterType, 0);

    gClassTables.reserve(kLanguages);
    for (int language = 1; language < kLanguages; ++language) {
        std::uint8_t* own = LockedTable(kConversionType, static_cast<std::int16_t>(100 + language));
        std::uint8_t* secondOwn = LockedTable(kConversionType, static_cast<std::int16_t>(200 + language));
        std::uint8_t* thirdOwn = LockedTable(kConversionType, static_cast<std::int16_t>(300 + language));
        std::uint8_t* fourthOwn = LockedTable(kConversionType, static_cast<std::int16_t>(400 + language));
        if (own != nullptr) {
            gClassTables.emplace_back(256, 0);
            std::uint8_t* languageClasses = gClassTables.back().data();
            Classify(own, languageClasses);
            MarkUpperCase(secondOwn, thirdOwn, languageClasses);
            gLanguageLists[4][language] = languageClasses;
            FillIdentity(own);
        }
        for (std::uint8_t* table : {secondOwn, thirdOwn, fourthOwn})
            if (table != nullptr) FillIdentity(table);
        gLanguageLists[0][language] = own;
        gLanguageLists[1][language] = secondOwn;
        gLanguageLists[2][language] = thirdOwn;
        gLanguageLists[3][language] = fourthOwn;
        gLanguageLists[5][language] = LockedTable(kLanguageDelimiterType, static_cast<std::int16_t>(100 + language));
    }
}

void FreeCharacterTables() {
    for (Handle table : gLockedTables) {
        UnlockHandle(table);
        ReleaseResourceHandle(table);
    }
    gLockedTables.clear();
    gCharacterBlock.clear();
    gClassTables.clear();
    for (auto& list : gLanguageLists)
        for (auto& slot : list) slot = nullptr;
}

const std::uint8_t* GetCharacterTableBlock() { return gCharacterBlock.empty() ? nullptr : gCharacterBlock.data(); }

const std::uint8_t* GetLanguageTable(LanguageTable table, int language) {
    const int list = static_cast<int>(table);
    if (language < 0 || language >= kLanguages) language = 0;
    return gLanguageLists[list][language] != nullptr ? gLanguageLists[list][language] : gLanguageLists[list][0];
}
