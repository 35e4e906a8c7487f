#include "model/master_pages.h"

#include <cstring>

#include "model/document.h"
#include "model/model_strings.h"
#include "model/spread.h"
#include "system/menu/menu.h"

namespace {

constexpr int kSeparatorWindow = 5;

SpreadRecord* MasterSpread(std::uint16_t master) {
    if (!CurrentDocument || master < 1 || master > CurrentDocument->settings.masterSpreadCount) return nullptr;
    return GetSpreadListEntry(master - 1);
}

// The position of the separator within the first five characters, or -1.
int SeparatorPosition(const std::string& name) {
    const char* separator = GetModelString(kStringMasterSeparator);
    const std::size_t at = name.find(separator);
    return at != std::string::npos && at < kSeparatorWindow ? static_cast<int>(at) : -1;
}

}  // namespace

std::string MasterPrefixLetters(std::uint32_t number) {
    std::string letters;
    if (number == 0) return letters;
    if (number <= 26) {
        letters += static_cast<char>('A' + number - 1);
        return letters;
    }
    const std::uint32_t first = (number - 1) / 26;
    const std::uint32_t second = number - 26 * first;
    letters += static_cast<char>('A' + (first - 1) % 26);
    letters += static_cast<char>('A' + second - 1);
    return letters;
}

std::string GetMasterSpreadName(std::uint16_t master) {
    SpreadRecord* spread = MasterSpread(master);
    if (!spread) return {};
    const std::int32_t size = GetHandleSize(spread->content);
    const char* text = DerefHandleAs<char>(spread->content);
    if (!text || size <= 0) return {};
    return std::string(text, strnlen(text, static_cast<std::size_t>(size)));
}

bool SetMasterSpreadName(std::uint16_t master, const char* name) {
    SpreadRecord* spread = MasterSpread(master);
    if (!spread || !name) return false;
    const auto length = static_cast<std::int32_t>(std::strlen(name));
    if (spread->content == kNoHandle) {
        spread->content = AllocateHandle(length + 1);
        if (spread->content == kNoHandle) return false;
    } else if (!ResizeHandle(spread->content, length + 1)) {
        return false;
    }
    std::memcpy(DerefHandle(spread->content), name, static_cast<std::size_t>(length) + 1);
    return true;
}

std::string GetMasterPageName(std::uint16_t master) {
    if (master == kMasterBlankSingle) return GetModelString(kStringBlankSingle);
    if (master == kMasterBlankFacing) return GetModelString(kStringBlankFacing);
    SpreadRecord* spread = MasterSpread(master);
    if (!spread) return {};
    PageArrayHeader* header = GetPageArrayHeader(spread);
    const std::string letters = MasterPrefixLetters(header ? header->prefixNumber : 0);
    const std::string name = GetMasterSpreadName(master);
    const std::string separator = GetModelString(kStringMasterSeparator);
    if (name.empty()) {
        return letters + separator + GetModelString(kStringMaster) + letters + GetModelString(kStringMasterSuffix);
    }
    if (SeparatorPosition(name) >= 0) return name;
    return letters + separator + name;
}

std::string GetMasterPageShortName(std::uint16_t master) {
    if (master == kMasterBlankSingle) return GetModelString(kStringBlankSingle);
    if (master == kMasterBlankFacing) return GetModelString(kStringBlankFacing);
    SpreadRecord* spread = MasterSpread(master);
    if (!spread) return {};
    const std::string name = GetMasterSpreadName(master);
    if (name.empty()) {
        PageArrayHeader* header = GetPageArrayHeader(spread);
        return std::string(GetModelString(kStringMaster)) + MasterPrefixLetters(header ? header->prefixNumber : 0) +
               GetModelString(kStringMasterSuffix);
    }
    const int at = SeparatorPosition(name);
    return at >= 0 ? name.substr(static_cast<std::size_t>(at) + std::strlen(GetModelString(kStringMasterSeparator)))
                   : name;
}

std::uint16_t FindMasterByOrdinal(std::uint8_t ordinal) {
    if (!CurrentDocument) return 0;
    for (std::uint16_t master = 3; master <= CurrentDocument->settings.masterSpreadCount; master++) {
        PageArrayHeader* header = GetPageArrayHeader(MasterSpread(master));
        if (header && header->masterOrdinal == ordinal) return master;
    }
    return 0;
}

std::uint8_t NextFreeMasterPrefixNumber() {
    if (!CurrentDocument) return 1;
    for (std::uint32_t candidate = 1; candidate < 256; candidate++) {
        bool used = false;
        for (std::uint16_t master = 3; master <= CurrentDocument->settings.masterSpreadCount && !used; master++) {
            PageArrayHeader* header = GetPageArrayHeader(MasterSpread(master));
            used = header && header->prefixNumber == candidate;
        }
        if (!used) return static_cast<std::uint8_t>(candidate);
    }
    return 0;
}

namespace {

struct MasterMenuState {
    std::uint32_t menu = 0;
    std::int16_t builtFor = -2;
    std::int32_t entries = 0;
};

MasterMenuState& MenuState() {
    static MasterMenuState state;
    return state;
}

}  // namespace

void SetMasterPageDisplayMenu(std::uint32_t menu) {
    MenuState().menu = menu;
    MenuState().builtFor = -2;
}

std::string ConvertMenuAmpersands(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

bool FillMasterPageMenu(std::int16_t slot) {
    MasterMenuState& state = MenuState();
    if (slot == state.builtFor) return false;
    const auto menu = static_cast<sys::MenuHandle>(state.menu);
    if (state.menu != 0) {
        while (sys::GetMenuItemCount(menu) > 1) sys::DeleteMenuItem(menu, 1, sys::kMenuByPosition);
    }
    state.entries = 0;
    state.builtFor = slot;
    if (slot < 0 || state.menu == 0) return true;
    DocumentRecord* saved = CurrentDocument;
    DocumentRecord* record = GetDocumentRecord(slot);
    if (!record || !record->self) return true;
    CurrentDocument = record;
    // Highest ordinal first, each inserted directly after "Document", so the
    // masters end in ascending order.
    const std::int32_t users = record->settings.masterSpreadCount - 2;
    for (std::int32_t ordinal = users; ordinal >= 1; ordinal--) {
        const std::uint16_t master = FindMasterByOrdinal(static_cast<std::uint8_t>(ordinal));
        if (master == 0) continue;
        const std::string name = ConvertMenuAmpersands(GetMasterPageName(master));
        sys::InsertMenuItem(menu, 1, sys::kMenuByPosition | sys::kMenuString,
                            kCommandDisplayFirstMaster + static_cast<std::uint32_t>(ordinal) - 1, name);
        state.entries++;
    }
    CurrentDocument = saved;
    return true;
}
