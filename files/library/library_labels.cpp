#include "files/library/library_labels.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "files/library/library_file.h"
#include "files/library/library_palette_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/page_dialogs.h"
#include "ui/menu_utilities.h"

namespace {

constexpr std::int32_t kFirstLabelPosition = 3;

// Entries of another slot are reached with that slot current for the while.
class LibraryCurrent {
public:
    explicit LibraryCurrent(std::int16_t slot) : previous_(CurrentDocumentSlot) {
        if (slot != CurrentDocumentSlot) SetCurrentDocument(static_cast<std::int16_t>(slot | kDocumentWindowWordBit));
    }
    ~LibraryCurrent() {
        if (previous_ != CurrentDocumentSlot && previous_ >= 0)
            SetCurrentDocument(static_cast<std::int16_t>(previous_ | kDocumentWindowWordBit));
    }

private:
    std::int16_t previous_;
};

sys::MenuHandle Menu(std::int16_t slot) {
    const LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
    return record ? record->labelsMenu : 0;
}

bool IsChecked(sys::MenuHandle menu, std::uint16_t id) {
    const std::int32_t state = sys::GetMenuState(menu, id, sys::kMenuByCommand);
    return state != -1 && (state & sys::kMenuChecked) != 0;
}
void Check(sys::MenuHandle menu, std::uint16_t id, bool on) {
    sys::CheckMenuItem(menu, id, sys::kMenuByCommand | (on ? sys::kMenuChecked : sys::kMenuUnchecked));
}
bool InMenu(sys::MenuHandle menu, std::uint16_t id) { return sys::GetMenuState(menu, id, sys::kMenuByCommand) != -1; }

std::string LabelOf(const LibraryEntryRecord* record) {
    if (!record || record->label == kNoHandle) return {};
    const char* text = DerefHandleAs<char>(record->label);
    return std::string(text, strnlen(text, static_cast<std::size_t>(GetHandleSize(record->label))));
}
bool HasLabel(const LibraryEntryRecord* record) { return record && record->label != kNoHandle; }
std::uint16_t IdOf(const LibraryEntryRecord* record) { return record ? LabelIdOf(record->labelWord) : kLabelIdUnlabeled; }

std::string WithoutMarkers(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); i++) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') plain += '&', i++;
            continue;
        }
        plain += text[i];
    }
    return plain;
}

// A Labels menu taller than the screen is split into cascading parts from
// position 3: the menu keeps as many labels as fit after the part at
// position 3, which holds the labels that follow; a part that overflows in
// turn holds the next part at its first position. Each part is named by
// the first label it holds itself.
void SplitLabelsMenu(sys::MenuHandle menu) {
    const std::int32_t perColumn = MenuEntriesPerColumn();
    sys::MenuHandle owner = menu;
    int first = kFirstLabelPosition;
    while (sys::GetMenuItemCount(owner) > perColumn) {
        // What stays: the entries before the part, the part, and the labels
        // that fill the column after it.
        const int keep = std::max(first + 1, static_cast<int>(perColumn) - 1);
        const int count = sys::GetMenuItemCount(owner);
        const sys::MenuHandle part = sys::NewPopupMenu();
        for (int position = keep; position < count; position++) {
            const std::int32_t id = sys::GetMenuItemId(owner, position);
            const std::int32_t state = sys::GetMenuState(owner, static_cast<std::uint32_t>(position), sys::kMenuByPosition);
            const std::uint32_t checked = state >= 0 ? static_cast<std::uint32_t>(state) & sys::kMenuChecked : 0;
            sys::AppendMenuItem(part, sys::kMenuString | checked, static_cast<std::uint64_t>(id),
                                sys::GetMenuString(owner, static_cast<std::uint32_t>(position), sys::kMenuByPosition));
        }
        while (sys::GetMenuItemCount(owner) > keep) sys::DeleteMenuItem(owner, static_cast<std::uint32_t>(keep), sys::kMenuByPosition);
        const std::string name = sys::GetMenuString(part, 0, sys::kMenuByPosition);
        sys::InsertMenuItem(owner, static_cast<std::uint32_t>(first), sys::kMenuByPosition | sys::kMenuPopup, part, name);
        owner = part;
        first = 0;
    }
}

// Undoes a split: part after part, from the one at position 3 inwards, its
// own labels (after the part it holds, if any) go back unchecked, in their
// order, to the end of the menu; then the part at position 3 goes with all
// it holds.
void UnsplitLabelsMenu(sys::MenuHandle menu) {
    const sys::MenuHandle top = sys::GetSubMenu(menu, kFirstLabelPosition);
    if (!top) return;
    for (sys::MenuHandle part = top; part;) {
        const sys::MenuHandle inner = sys::GetSubMenu(part, 0);
        const int count = sys::GetMenuItemCount(part);
        for (int position = inner ? 1 : 0; position < count; position++)
            sys::AppendMenuItem(menu, sys::kMenuString, static_cast<std::uint64_t>(sys::GetMenuItemId(part, position)),
                                sys::GetMenuString(part, static_cast<std::uint32_t>(position), sys::kMenuByPosition));
        part = inner;
    }
    sys::DeleteMenuItem(menu, kFirstLabelPosition, sys::kMenuByPosition);
}

}  // namespace

sys::MenuHandle MakeLabelsMenu(const char* allText, const char* unlabeledText) {
    const sys::MenuHandle menu = sys::NewPopupMenu();
    sys::AppendMenuItem(menu, sys::kMenuString, kLabelIdAll, allText ? allText : "All");
    sys::AppendMenuItem(menu, sys::kMenuString, kLabelIdUnlabeled, unlabeledText ? unlabeledText : "Unlabeled");
    return menu;
}

std::string LabelMenuText(const std::string& label) {
    std::string text;
    for (char c : label) {
        text += c;
        if (c == '&') text += '&';
    }
    return text;
}

int CompareLabelTexts(const std::string& a, const std::string& b) {
    const std::string x = WithoutMarkers(a), y = WithoutMarkers(b);
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; i++) {
        const int cx = std::tolower(static_cast<unsigned char>(x[i])), cy = std::tolower(static_cast<unsigned char>(y[i]));
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    // Same letters: lower case first.
    for (std::size_t i = 0; i < n; i++)
        if (x[i] != y[i]) return std::islower(static_cast<unsigned char>(x[i])) ? -1 : 1;
    return 0;
}

std::string GetEntryLabel(std::int16_t slot, std::int16_t entry) {
    LibraryCurrent current(slot);
    return LabelOf(GetLibraryEntryRecord(entry));
}

Handle SetEntryLabel(std::int16_t slot, std::int16_t entry, const std::string& given) {
    LibraryCurrent current(slot);
    if (entry < 1 || entry > CountLibraryEntries()) return kNoHandle;
    const std::string text = given.substr(0, kMostLabelCharacters);
    LibraryEntryRecord* record = EnsureLibraryEntryRecord(entry);
    if (!record) return kNoHandle;
    const Handle handle = static_cast<Handle>(GetLibraryEntrySpread(entry)->spareWord);
    bool remembered = false;
    std::uint16_t oldId = 0;
    if (text.empty()) {
        if (HasLabel(record)) {
            FreeHandle(record->label);
            record->label = kNoHandle;
            oldId = IdOf(record);
            record->labelWord = static_cast<std::uint16_t>(kLabelIdUnlabeled << 2 | (record->labelWord & 3));
            remembered = true;
        }
    } else if (HasLabel(record) && LabelOf(record) == text) {
        return handle;
    } else {
        if (record->label == kNoHandle) record->label = AllocateHandle(static_cast<std::int32_t>(text.size() + 1));
        else ResizeHandle(record->label, static_cast<std::int32_t>(text.size() + 1));
        record = GetLibraryEntryRecord(entry);
        if (record->label == kNoHandle || GetHandleSize(record->label) < static_cast<std::int32_t>(text.size() + 1))
            return kNoHandle;
        oldId = IdOf(record);
        remembered = true;
        std::uint16_t id = 0;
        for (std::int16_t other = 1; other <= CountLibraryEntries() && id == 0; other++) {
            const LibraryEntryRecord* o = GetLibraryEntryRecord(other);
            if (other != entry && HasLabel(o) && IdOf(o) > kLabelIdUnlabeled && LabelOf(o) == text) id = IdOf(o);
        }
        std::uint16_t bits = static_cast<std::uint16_t>(record->labelWord & 3);
        if (id == 0) {
            id = kFirstLabelId;
            const sys::MenuHandle menu = Menu(slot);
            auto taken = [&](std::uint16_t candidate) {
                if (menu && InMenu(menu, candidate)) return true;
                for (std::int16_t other = 1; other <= CountLibraryEntries(); other++)
                    if (other != entry && IdOf(GetLibraryEntryRecord(other)) == candidate) return true;
                return false;
            };
            while (taken(id)) id++;
            bits = static_cast<std::uint16_t>(bits & ~kLabelWordChecked);
        }
        record->labelWord = static_cast<std::uint16_t>(id << 2 | bits);
        std::memcpy(DerefHandle(record->label), text.c_str(), text.size() + 1);
    }
    if (remembered) RebuildLabelsMenu(slot, oldId, true);
    RefreshLabelChecks(slot);
    return handle;
}

void ClearEntryLabel(std::int16_t slot, std::int16_t entry) {
    // The entry is about to go or be replaced: no tool state may hold it.
    EndToolState();
    LibraryCurrent current(slot);
    LibraryEntryRecord* record = GetLibraryEntryRecord(entry);
    if (!record) return;
    const std::uint16_t oldId = IdOf(record);
    record->labelWord = static_cast<std::uint16_t>(kLabelIdUnlabeled << 2 | (record->labelWord & kLabelWordShown));
    // The text stays with the record for the caller; the rebuild must not see it.
    const Handle label = record->label;
    record->label = kNoHandle;
    RebuildLabelsMenu(slot, oldId, true);
    if ((record = GetLibraryEntryRecord(entry))) record->label = label;
}

void RebuildLabelsMenu(std::int16_t slot, std::uint16_t removedId, bool remove) {
    const sys::MenuHandle menu = Menu(slot);
    if (!menu) return;
    LibraryCurrent current(slot);
    UnsplitLabelsMenu(menu);
    if (removedId < kFirstLabelId) remove = false;
    bool anyChecked = false;
    for (std::int16_t entry = 1; entry <= CountLibraryEntries(); entry++) {
        const LibraryEntryRecord* record = GetLibraryEntryRecord(entry);
        if (HasLabel(record)) {
            if (IdOf(record) == removedId) remove = false;
            const std::string text = LabelMenuText(LabelOf(record));
            if (sys::GetMenuItemCount(menu) == 2) sys::AppendMenuItem(menu, sys::kMenuSeparator, 0, "");
            const int count = sys::GetMenuItemCount(menu);
            int at = count;
            bool present = false;
            for (int position = kFirstLabelPosition; position < count; position++) {
                const std::string there = sys::GetMenuString(menu, static_cast<std::uint32_t>(position), sys::kMenuByPosition);
                if (there == text) {
                    present = true;
                    break;
                }
                if (at == count && CompareLabelTexts(text, there) < 0) at = position;
            }
            if (!present)
                sys::InsertMenuItem(menu, static_cast<std::uint32_t>(at), sys::kMenuByPosition | sys::kMenuString,
                                    IdOf(record), text);
        }
        if (record && (record->labelWord & kLabelWordChecked)) {
            Check(menu, IdOf(record), true);
            anyChecked = true;
        }
    }
    if (!anyChecked) Check(menu, kLabelIdAll, true);
    if (remove) sys::DeleteMenuItem(menu, removedId, sys::kMenuByCommand);
    SplitLabelsMenu(menu);
}

void RefreshLabelChecks(std::int16_t slot) {
    LibraryWindowRecord* window = GetLibraryWindowRecord(slot);
    const sys::MenuHandle menu = Menu(slot);
    if (!menu) return;
    LibraryCurrent current(slot);
    for (std::int16_t entry = 1; entry <= CountLibraryEntries(); entry++) {
        LibraryEntryRecord* record = GetLibraryEntryRecord(entry);
        if (!record) continue;
        record->labelWord = static_cast<std::uint16_t>(IsChecked(menu, IdOf(record)) ? record->labelWord | kLabelWordChecked
                                                                                     : record->labelWord & ~kLabelWordChecked);
    }
    std::uint16_t state = static_cast<std::uint16_t>(window->stateWord & ~(kStateAllChecked | kStateUnlabeledChecked));
    if (IsChecked(menu, kLabelIdAll)) state |= kStateAllChecked;
    if (IsChecked(menu, kLabelIdUnlabeled)) state |= kStateUnlabeledChecked;
    window->stateWord = state;
}

bool IsEntryShownByLabels(std::int16_t slot, std::int16_t entry) {
    const sys::MenuHandle menu = Menu(slot);
    if (!menu || IsChecked(menu, kLabelIdAll)) return true;
    LibraryCurrent current(slot);
    const LibraryEntryRecord* record = GetLibraryEntryRecord(entry);
    if (!HasLabel(record)) return IsChecked(menu, kLabelIdUnlabeled);
    return IsChecked(menu, IdOf(record));
}

void ApplyLabelFilter(std::int16_t slot) {
    LibraryWindowRecord* window = GetLibraryWindowRecord(slot);
    if (!window) return;
    window->stateWord &= 7;
    RefreshLabelChecks(slot);
    LibraryCurrent current(slot);
    std::int32_t shown = 0;
    LibrarySelection& selection = GetLibrarySelection();
    for (std::int16_t entry = 1; entry <= CountLibraryEntries(); entry++) {
        LibraryEntryRecord* record = GetLibraryEntryRecord(entry);
        const bool show = IsEntryShownByLabels(slot, entry);
        if (show) shown++;
        if (record)
            record->labelWord = static_cast<std::uint16_t>(show ? record->labelWord | kLabelWordShown
                                                                : record->labelWord & ~kLabelWordShown);
        if (!show && selection.library == slot && selection.position == entry) ClearHiddenLibrarySelection(slot);
    }
    window->stateWord = static_cast<std::uint16_t>((window->stateWord & 7) | shown << 3);
}

void ChooseLabelsMenuEntry(std::int16_t slot, std::uint16_t id) {
    const sys::MenuHandle menu = Menu(slot);
    if (!menu || !InMenu(menu, id)) return;
    LibraryCurrent current(slot);
    auto everyUsedLabel = [&](bool on) {
        for (std::int16_t entry = 1; entry <= CountLibraryEntries(); entry++) {
            const LibraryEntryRecord* record = GetLibraryEntryRecord(entry);
            if (HasLabel(record)) Check(menu, IdOf(record), on);
        }
        Check(menu, kLabelIdUnlabeled, on);
    };
    if (!IsChecked(menu, id)) {
        Check(menu, id, true);
        if (id == kLabelIdAll) everyUsedLabel(false);
        else Check(menu, kLabelIdAll, false);
    } else {
        Check(menu, id, false);
        if (id == kLabelIdAll) {
            everyUsedLabel(true);
        } else {
            bool anyChecked = IsChecked(menu, kLabelIdUnlabeled);
            for (std::int16_t entry = 1; entry <= CountLibraryEntries() && !anyChecked; entry++) {
                const LibraryEntryRecord* record = GetLibraryEntryRecord(entry);
                anyChecked = HasLabel(record) && IsChecked(menu, IdOf(record));
            }
            if (!anyChecked) Check(menu, kLabelIdAll, true);
        }
    }
    ApplyLabelFilter(slot);
    MarkDocumentModified();
}
