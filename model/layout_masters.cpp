#include "model/layout_masters.h"

#include <algorithm>
#include <vector>

#include "model/document.h"
#include "model/layout_palette.h"
#include "model/layout_palette_state.h"
#include "model/master_apply.h"
#include "model/master_pages.h"
#include "model/spread.h"
#include "platform/resource_manager.h"

namespace {

DocumentSettings& Settings() { return CurrentDocument->settings; }
std::int32_t MasterCount() { return Settings().masterSpreadCount; }

PageArrayHeader* MasterHeader(std::int32_t index) {
    SpreadRecord* spread = index >= 0 && index < MasterCount() ? GetSpreadListEntry(index) : nullptr;
    return spread ? GetPageArrayHeader(spread) : nullptr;
}

}  // namespace

std::string MasterNameSeparator() {
    const std::string mark = GetIndexedString(500, 436);
    return mark.empty() ? std::string("-") : mark;
}

std::uint16_t MasterSpreadForRow(std::int32_t row) {
    if (!CurrentDocument || MasterCount() <= 2 || row < 0) return 65535;
    for (std::int32_t index = 2; index < MasterCount(); index++) {
        const PageArrayHeader* header = MasterHeader(index);
        if (header && header->masterOrdinal == row + 1) return static_cast<std::uint16_t>(index);
    }
    return 65535;
}

void ShiftMasterRowNumbers(std::int32_t from, std::int32_t to, std::int32_t delta) {
    if (!CurrentDocument) return;
    for (std::int32_t index = 2; index < MasterCount(); index++) {
        PageArrayHeader* header = MasterHeader(index);
        if (header && header->masterOrdinal >= from && header->masterOrdinal <= to) {
            header->masterOrdinal = static_cast<std::uint8_t>(header->masterOrdinal + delta);
        }
    }
}

bool DuplicateMaster(std::uint16_t source, std::int32_t position) {
    if (!CurrentDocument || MasterCount() >= kMaxMasterSpreads) return false;
    CommitLayoutRename();
    const std::int32_t before = MasterCount();
    const std::uint16_t savedMaster = Settings().newPageMaster;
    Settings().newPageMaster = source;
    // The new master is the last master spread only when it was made: the
    // old last master must not be taken for it.
    if (!AddMasterPage(false) || MasterCount() != before + 1) {
        Settings().newPageMaster = savedMaster;
        return false;
    }
    MarkLayoutDocumentModified();
    const std::int32_t index = MasterCount() - 1;
    SetMasterSpreadName(static_cast<std::uint16_t>(index + 1), "");
    PageArrayHeader* header = MasterHeader(index);
    header->masterOrdinal = 0;
    header->prefixNumber = 0;
    ShiftMasterRowNumbers(position, MasterCount() - 1, +1);
    header = MasterHeader(index);
    header->masterOrdinal = static_cast<std::uint8_t>(position);
    header->prefixNumber = NextFreeMasterPrefixNumber();
    ResetMasterSelection();
    InvalidateLayoutPalette();
    return true;
}

bool ReplaceMasterWithCopy(std::int32_t sourceIndex, std::int32_t targetIndex) {
    if (!CurrentDocument || sourceIndex == targetIndex || targetIndex < 2) return false;
    PageArrayHeader* target = MasterHeader(targetIndex);
    if (!target || !MasterHeader(sourceIndex)) return false;
    const std::uint8_t position = target->masterOrdinal, prefix = target->prefixNumber;
    const std::string name = GetMasterSpreadName(static_cast<std::uint16_t>(targetIndex + 1));
    // The copy is made first: when it cannot be, the target and its pages stay.
    const std::int32_t before = MasterCount();
    const std::uint16_t savedMaster = Settings().newPageMaster;
    Settings().newPageMaster = static_cast<std::uint16_t>(sourceIndex + 1);
    if (!AddMasterPage(false) || MasterCount() != before + 1) {
        Settings().newPageMaster = savedMaster;
        return false;
    }
    const std::uint16_t targetNumber = static_cast<std::uint16_t>(targetIndex + 1);
    std::vector<std::int16_t> pages;
    const std::int32_t last = GetLastPageNumber();
    for (std::int32_t p = 1; p <= last; p++) {
        const PageEntry* entry = FindPageEntry(static_cast<std::int16_t>(p), true);
        if (entry && entry->master == targetNumber) pages.push_back(static_cast<std::int16_t>(p));
    }
    // Runs from the last; only the final call recomposes.
    for (std::size_t end = pages.size(); end > 0;) {
        std::size_t start = end - 1;
        while (start > 0 && pages[start - 1] == pages[start] - 1) start--;
        const bool final = start == 0;
        const auto master = static_cast<std::int16_t>(sourceIndex + 1);
        ApplyMasterToPages(final ? static_cast<std::int16_t>(-master) : master, pages[start], pages[end - 1], 1);
        end = start;
    }
    // Deleting a master renumbers the positions of the later ones in list
    // order; the palette's order is put back.
    std::vector<std::uint8_t> positions;
    for (std::int32_t index = 0; index < MasterCount(); index++) {
        const PageArrayHeader* header = MasterHeader(index);
        if (index != targetIndex) positions.push_back(header ? header->masterOrdinal : 0);
    }
    DeleteMasterPage(static_cast<std::int16_t>(-targetNumber));
    for (std::int32_t index = 2; index < MasterCount() && index < static_cast<std::int32_t>(positions.size()); index++) {
        if (PageArrayHeader* header = MasterHeader(index)) header->masterOrdinal = positions[static_cast<std::size_t>(index)];
    }
    const std::int32_t copyIndex = MasterCount() - 1;
    SetMasterSpreadName(static_cast<std::uint16_t>(copyIndex + 1), name.c_str());
    if (PageArrayHeader* header = MasterHeader(copyIndex)) {
        header->masterOrdinal = position;
        header->prefixNumber = prefix;
    }
    for (std::int16_t p : pages) {
        if (PageEntry* entry = FindPageEntry(p, true)) entry->master = static_cast<std::uint16_t>(copyIndex + 1);
    }
    MarkLayoutDocumentModified();
    return true;
}

void MoveMasterRows(std::int32_t first, std::int32_t last, std::int32_t target) {
    if (!CurrentDocument || first > last) return;
    const std::int32_t length = last - first + 1;
    std::vector<std::uint8_t> selected(static_cast<std::size_t>(std::max(MasterCount() - 2, 0)));
    for (std::size_t r = 0; r < selected.size(); r++) selected[r] = IsMasterRowSelected(static_cast<std::int32_t>(r));
    if (first <= target && target <= last + 1) {
        for (std::int32_t p = first; p <= last; p++) SetMasterRowSelected(p - 1, false);
        return;
    }
    std::vector<std::int32_t> newPosition(static_cast<std::size_t>(MasterCount()), 0);
    for (std::int32_t index = 2; index < MasterCount(); index++) {
        PageArrayHeader* header = MasterHeader(index);
        if (!header) continue;
        std::int32_t p = header->masterOrdinal;
        if (p >= first && p <= last) {
            p += target - first;
            if (target > last + 1) p -= length;
        } else if (target < first && p >= target && p < first) {
            p += length;
        } else if (target > last + 1 && p > last && p < target) {
            p -= length;
        }
        newPosition[static_cast<std::size_t>(index)] = p;
    }
    std::vector<std::uint8_t> moved(selected.size(), 0);
    for (std::int32_t index = 2; index < MasterCount(); index++) {
        PageArrayHeader* header = MasterHeader(index);
        if (!header) continue;
        const std::int32_t from = header->masterOrdinal, to = newPosition[static_cast<std::size_t>(index)];
        if (from >= 1 && to >= 1 && static_cast<std::size_t>(to) <= moved.size() &&
            static_cast<std::size_t>(from) <= selected.size()) {
            moved[static_cast<std::size_t>(to - 1)] = selected[static_cast<std::size_t>(from - 1)];
        }
        header->masterOrdinal = static_cast<std::uint8_t>(to);
    }
    for (std::size_t r = 0; r < moved.size(); r++) SetMasterRowSelected(static_cast<std::int32_t>(r), moved[r] != 0);
    MarkLayoutDocumentModified();
}

std::string ComposeMasterRename(const std::string& typed, const std::string& prefixLetters) {
    std::string text;
    for (char c : typed) {
        if (static_cast<unsigned char>(c) >= 0x20) text += c;
        if (text.size() >= 255) break;
    }
    const std::string mark = MasterNameSeparator();
    const std::size_t separator = text.find(mark);
    if (separator == std::string::npos) {
        text = prefixLetters + mark + text;
    } else if (separator > 0) {
        std::string prefix;
        for (std::size_t i = 0; i < separator && prefix.size() < 3; i++) {
            if (text[i] != ' ' && text[i] != '\t') prefix += text[i];
        }
        text = prefix + text.substr(separator);
    }
    if (text.size() > 63) text.resize(63);
    return text;
}
