// The items and the selection of a list box (and of a combo box's list),
// kept apart from the window so that the selection rules can be tested alone.
//
// Three selection models: single (one item, the caret item), multiple (each
// click or Space toggles an item) and extended (a click selects one item,
// Shift extends from the anchor, Control toggles and moves the anchor).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

enum class ListSelectionMode { kNone, kSingle, kMultiple, kExtended };

struct ListItem {
    std::string text;  // UTF-8
    uint64_t data = 0;
    bool selected = false;
    int height = 0;  // variable owner-drawn lists: this item's height
};

class ListModel {
public:
    // -1 a before b, 0 equal, 1 after: the parent's comparison for sorted
    // lists without strings; text lists compare without regard to case.
    using Compare = std::function<int(const ListItem& a, const ListItem& b)>;

    void SetMode(ListSelectionMode mode) { mode_ = mode; }
    ListSelectionMode Mode() const { return mode_; }
    void SetSorted(bool sorted) { sorted_ = sorted; }
    bool Sorted() const { return sorted_; }

    int Count() const { return static_cast<int>(items_.size()); }
    const ListItem* Item(int index) const;
    ListItem* Item(int index);

    // Adds in order (sorted lists: at the sorted place); answers the index.
    int Add(ListItem item, const Compare& compare = nullptr);
    // Inserts at an index (-1 appends); sorted lists are not re-sorted.
    int Insert(int index, ListItem item);
    // Answers the count left, or -1 for a bad index.
    int Delete(int index);
    void Clear();

    // ---- Selection ----
    int CurrentSelection() const;  // single: the selected item; others: the caret when selected, else -1
    bool SetCurrentSelection(int index);  // single lists; -1 clears
    bool IsSelected(int index) const;
    // Multiple and extended lists; index -1 is every item.
    bool SetSelected(int index, bool selected);
    bool SelectRange(int first, int last, bool selected);
    int SelectedCount() const;
    std::vector<int> SelectedItems() const;
    int Caret() const { return caret_; }
    void SetCaret(int index);
    int Anchor() const { return anchor_; }
    void SetAnchor(int index);

    // ---- User input; each answers whether the selection changed ----
    // A click on an item (modifiers: bit 0 Shift, bit 1 Control).
    bool Click(int index, int modifiers);
    // Dragging with the button down over another item.
    bool DragTo(int index);
    // Navigation keys: the new caret index the key asks for (pageSize rows
    // a page); -1 when the key is not a navigation key.
    int KeyTarget(int virtualKey, int pageSize) const;
    bool Key(int virtualKey, int modifiers, int pageSize);
    // A typed character: selects the next item whose text starts with what
    // was typed; typing within a second extends the prefix.
    bool TypeCharacter(char32_t c, uint32_t timeMs);

    // ---- Searching ----
    // The first item after `after` (wrapping; -1 from the top) whose text
    // starts with (or equals, when exact) the text, without regard to case.
    int Find(std::string_view text, int after, bool exact) const;

    // ---- Scrolling ----
    int TopIndex() const { return top_; }
    void SetTopIndex(int index);
    // Scrolls so that the item shows among `visible` rows.
    void EnsureVisible(int index, int visible);

private:
    bool SelectOnly(int index);
    bool SelectRangeOnly(int a, int b, bool keepOthers);
    void FixIndexesAfterDelete(int index);

    std::vector<ListItem> items_;
    ListSelectionMode mode_ = ListSelectionMode::kSingle;
    bool sorted_ = false;
    int caret_ = -1;
    int anchor_ = -1;
    int top_ = 0;
    std::u32string typed_;
    uint32_t typedTime_ = 0;
};

// Case-insensitive comparison of list texts (ASCII and Latin-1 letters fold).
int CompareListTexts(std::string_view a, std::string_view b);

}  // namespace sys
