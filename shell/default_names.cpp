#include "shell/default_names.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/default_colours.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/print_style_records.h"
#include "platform/four_char_code.h"
#include "platform/resource_manager.h"
#include "typography/default_para_styles.h"
#include "ui/preferences_store.h"

namespace {

constexpr std::int16_t kInterfaceWords = 500;
constexpr std::int16_t kStandardName = 329;
constexpr std::int16_t kNormalName = 328;
constexpr std::int16_t kDefaultName = 330;
constexpr std::int16_t kColorNames = 7000;
constexpr std::int16_t kLineStyleNames = 7001;
constexpr std::int32_t kBuiltInColorAttribute = 3;

constexpr std::int32_t kNameSize = 64;
constexpr std::int32_t kHjRecordSize = 112;
constexpr std::int32_t kHjNameOffset = 48;
constexpr std::int32_t kParaStyleRecordSize = 244;
constexpr std::int32_t kCharStyleRecordSize = 140;
constexpr std::int32_t kStyleFlagsOffset = 70;
constexpr std::uint16_t kStyleUndeletable = 0x0200;
constexpr std::uint16_t kStyleNameFixed = 0x0400;

// Bit 3 of a print style's flags marks the default style.
constexpr std::uint16_t kDefaultPrintStyleFlag = 0x08;

// A name field of the records: NUL-terminated, at most size - 1 characters.
bool SetName(std::uint8_t* field, std::int32_t size, const std::string& name) {
    const std::size_t length = std::min<std::size_t>(name.size(), static_cast<std::size_t>(size - 1));
    if (strnlen(reinterpret_cast<const char*>(field), static_cast<std::size_t>(size)) == length &&
        std::memcmp(field, name.data(), length) == 0)
        return false;
    std::memset(field, 0, static_cast<std::size_t>(size));
    std::memcpy(field, name.data(), length);
    return true;
}

bool NameIs(const std::uint8_t* field, std::int32_t size, const std::string& name) {
    const std::string held(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field), size));
    return strcasecmp(held.c_str(), name.c_str()) == 0;
}

// Defaults are renamed only where they are the preferences file's own copies:
// the program's resources stay as they were built.
Handle PreferenceResource(FourCharCode type, std::int16_t id) {
    const std::int16_t preferences = GetPreferencesFileReference();
    if (preferences == 0) return kNoHandle;
    Handle handle = LoadResourceByType(type, id);
    return handle != kNoHandle && GetResourceHomeFile(handle) == preferences ? handle : kNoHandle;
}

void WriteBack(Handle resource) {
    MarkResourceChanged(resource);
    SavePreferencesFile(resource);
}

// The normal style sheet is the first record, undeletable with a fixed name.
bool RenameNormalStyle(Handle table, std::int32_t recordSize) {
    if (table == kNoHandle) return false;
    const std::int32_t count = GetHandleSize(table) / recordSize;
    if (count < 1) return false;
    auto* records = DerefHandleAs<std::uint8_t>(table);
    std::uint16_t flags;
    std::memcpy(&flags, records + kStyleFlagsOffset, 2);
    if ((flags & (kStyleUndeletable | kStyleNameFixed)) != (kStyleUndeletable | kStyleNameFixed)) return false;
    const std::string normal = GetIndexedString(kInterfaceWords, kNormalName);
    if (normal.empty() || NameIs(records, kNameSize, normal)) return false;
    for (std::int32_t i = 1; i < count; ++i)
        if (NameIs(records + i * recordSize, kNameSize, normal)) return false;
    return SetName(records, kNameSize, normal);
}

bool RenameStandardHj(Handle table) {
    if (table == kNoHandle) return false;
    const std::int32_t count = GetHandleSize(table) / kHjRecordSize;
    const std::string standard = GetIndexedString(kInterfaceWords, kStandardName);
    if (count < 1 || standard.empty()) return false;
    auto* records = DerefHandleAs<std::uint8_t>(table);
    for (std::int32_t i = 0; i < count; ++i)
        if (NameIs(records + i * kHjRecordSize + kHjNameOffset, kNameSize, standard)) return false;
    return SetName(records + kHjNameOffset, kNameSize, standard);
}

}  // namespace

bool RelocaliseColorNames(Handle list) {
    if (list == kNoHandle || CountIndexedStrings(kColorNames) <= 0) return false;
    // The ids first: renaming reorders the walk, which goes by name.
    std::vector<ColorId> builtIn;
    const std::int32_t limit = CountColors(list, kWalkAll) + 1;
    for (ColorId id = GetFirstColorId(list, kWalkHidden); id != kNoColorId && static_cast<std::int32_t>(builtIn.size()) < limit;
         id = GetNextColorId(list, kWalkHidden, id))
        if (GetColorAttribute(list, id, kBuiltInColorAttribute) != 0) builtIn.push_back(id);
    const auto wordOf = [](ColorId id) { return GetIndexedString(kColorNames, static_cast<std::int16_t>(id + 1)); };
    const bool differs = std::any_of(builtIn.begin(), builtIn.end(), [&](ColorId id) {
        char name[kNameSize] = {};
        GetColorName(list, id, 0, sizeof name, name);
        const std::string word = wordOf(id);
        return !word.empty() && word != name;
    });
    if (!differs) return false;
    const Handle copy = BeginColorListEdit(list);
    if (copy == kNoHandle) return false;
    for (ColorId id : builtIn)
        if (const std::string word = wordOf(id); !word.empty()) SetColorName(copy, id, 0, word.c_str());
    if (CommitColorListEdit(copy) == kNoHandle) {
        CancelColorListEdit(copy);
        return false;
    }
    return true;
}

bool RelocaliseLineStyleNames(Handle list) {
    const bool defaults = list == kNoHandle;
    if (defaults) list = PreferenceResource(MakeFourCharCode("LNDF"), 1);
    const std::int16_t names = CountIndexedStrings(kLineStyleNames);
    if (list == kNoHandle || names <= 0) return false;
    bool changed = false;
    for (std::int16_t i = 0; i < names; ++i) {
        DashStyleRecord* record = FindDashStyleById(list, static_cast<std::uint16_t>(i));
        if (record == nullptr || record->added != 0) continue;
        changed |= SetName(reinterpret_cast<std::uint8_t*>(record->name), kNameSize,
                           GetIndexedString(kLineStyleNames, static_cast<std::int16_t>(i + 1)));
    }
    if (changed && defaults) WriteBack(list);
    return changed;
}

bool RelocalisePrintStyleName() {
    Handle list = PreferenceResource(MakeFourCharCode("PJOB"), 1);
    if (list == kNoHandle) return false;
    auto* styles = DerefHandleAs<PrintStyleList>(list);
    const std::int32_t count = PrintStyleCount(styles, GetHandleSize(list));
    const std::string name = GetIndexedString(kInterfaceWords, kDefaultName);
    for (std::int32_t i = 0; i < count && !name.empty(); ++i) {
        PrintStyleRecord* record = PrintStyleAt(styles, i);
        if (!(record->styleFlags & kDefaultPrintStyleFlag)) continue;
        if (!SetName(reinterpret_cast<std::uint8_t*>(record->name), kPrintStyleNameSize, name)) return false;
        WriteBack(list);
        return true;
    }
    return false;
}

void RelocaliseStyleNames(Handle paragraphStyles, Handle characterStyles, Handle hjs) {
    if (hjs != kNoHandle) {
        RenameStandardHj(hjs);
    } else if (Handle defaults = PreferenceResource(MakeFourCharCode("HJHL"), 1); RenameStandardHj(defaults)) {
        WriteBack(defaults);
    }
    if (paragraphStyles != kNoHandle) {
        RenameNormalStyle(paragraphStyles, kParaStyleRecordSize);
    } else if (GetPreferencesFileReference() != 0) {
        Handle defaults = LoadDefaultParaStyles(false, false);
        const bool own = defaults != kNoHandle && GetResourceHomeFile(defaults) == GetPreferencesFileReference();
        const bool changed = own && RenameNormalStyle(defaults, kParaStyleRecordSize);
        if (defaults != kNoHandle) ReleaseDefaultParaStyles(defaults, changed, false);
    }
    if (characterStyles != kNoHandle) {
        RenameNormalStyle(characterStyles, kCharStyleRecordSize);
    } else if (Handle defaults = PreferenceResource(MakeFourCharCode("STYT"), 1); RenameNormalStyle(defaults, kCharStyleRecordSize)) {
        WriteBack(defaults);
    }
}

void RelocaliseDocumentDefaultNames(DocumentRecord* document, DefaultNameTable table) {
    if (document == nullptr) return;
    switch (table) {
        case DefaultNameTable::kColours:
            if (document->colorList != kNoHandle) RelocaliseColorNames(document->colorList);
            break;
        case DefaultNameTable::kLineStyles:
            if (document->dashStyles != kNoHandle) RelocaliseLineStyleNames(document->dashStyles);
            break;
        case DefaultNameTable::kStyles:
            if (document->paragraphStyles != kNoHandle && document->characterStyles != kNoHandle &&
                document->hjList != kNoHandle)
                RelocaliseStyleNames(document->paragraphStyles, document->characterStyles, document->hjList);
            break;
    }
}

void RelocaliseDefaultNames() {
    RelocaliseColorNames(GetDefaultColorList());
    RelocaliseLineStyleNames(kNoHandle);
    RelocalisePrintStyleName();
}
