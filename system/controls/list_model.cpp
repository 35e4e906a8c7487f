#include "system/controls/list_model.h"

#include <algorithm>

#include "system/controls/dialog_template.h"
#include "system/window/messages.h"

namespace sys {

namespace {

constexpr uint32_t kTypeAheadMs = 1000;

char32_t Fold(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    return c;
}

std::u32string Decode(std::string_view s) {
    std::u16string u = TextToUtf16(s);
    std::u32string out;
    for (size_t i = 0; i < u.size(); ++i) {
        char32_t c = u[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

bool StartsWithFolded(const std::u32string& text, const std::u32string& prefix) {
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Fold(text[i]) != Fold(prefix[i])) return false;
    return true;
}

}  // namespace

int CompareListTexts(std::string_view a, std::string_view b) {
    std::u32string x = Decode(a), y = Decode(b);
    size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        char32_t p = Fold(x[i]), q = Fold(y[i]);
        if (p != q) return p < q ? -1 : 1;
    }
    if (x.size() == y.size()) return 0;
    return x.size() < y.size() ? -1 : 1;
}

const ListItem* ListModel::Item(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return &items_[static_cast<size_t>(index)];
}
ListItem* ListModel::Item(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    return &items_[static_cast<size_t>(index)];
}

int ListModel::Add(ListItem item, const Compare& compare) {
    if (!sorted_) return Insert(-1, std::move(item));
    // After the last item that does not sort after the new one, so that equal
    // texts keep the order they were added in.
    int index = Count();
    for (int i = 0; i < Count(); ++i) {
        int c = compare ? compare(item, items_[static_cast<size_t>(i)]) : CompareListTexts(item.text, items_[static_cast<size_t>(i)].text);
        if (c < 0) {
            index = i;
            break;
        }
    }
    return Insert(index, std::move(item));
}

int ListModel::Insert(int index, ListItem item) {
    if (index < 0 || index > Count()) index = Count();
    if (mode_ == ListSelectionMode::kSingle) item.selected = false;
    items_.insert(items_.begin() + index, std::move(item));
    if (caret_ >= index) ++caret_;
    if (anchor_ >= index) ++anchor_;
    if (top_ > index) ++top_;
    return index;
}

void ListModel::FixIndexesAfterDelete(int index) {
    auto fix = [&](int& v) {
        if (v > index) --v;
        else if (v == index) v = std::min(index, Count() - 1);
    };
    fix(anchor_);
    if (caret_ == index && mode_ == ListSelectionMode::kSingle) caret_ = -1;
    else fix(caret_);
    if (top_ > index) --top_;
    top_ = std::clamp(top_, 0, std::max(0, Count() - 1));
}

int ListModel::Delete(int index) {
    if (index < 0 || index >= Count()) return -1;
    items_.erase(items_.begin() + index);
    FixIndexesAfterDelete(index);
    return Count();
}

void ListModel::Clear() {
    items_.clear();
    caret_ = anchor_ = -1;
    top_ = 0;
    typed_.clear();
}

int ListModel::CurrentSelection() const {
    if (mode_ == ListSelectionMode::kSingle) {
        for (int i = 0; i < Count(); ++i)
            if (items_[static_cast<size_t>(i)].selected) return i;
        return -1;
    }
    return IsSelected(caret_) ? caret_ : -1;
}

bool ListModel::SetCurrentSelection(int index) {
    if (index >= Count()) return false;
    if (mode_ == ListSelectionMode::kSingle || mode_ == ListSelectionMode::kNone) {
        for (ListItem& it : items_) it.selected = false;
        if (index >= 0 && mode_ == ListSelectionMode::kSingle) items_[static_cast<size_t>(index)].selected = true;
        caret_ = index;
        anchor_ = index;
        return index >= 0;
    }
    // Multiple and extended lists: moves the caret only, as their callers expect.
    if (index >= 0) caret_ = index;
    return index >= 0;
}

bool ListModel::IsSelected(int index) const {
    const ListItem* it = Item(index);
    return it && it->selected;
}

bool ListModel::SetSelected(int index, bool selected) {
    if (mode_ == ListSelectionMode::kSingle || mode_ == ListSelectionMode::kNone) return false;
    if (index == -1) {
        for (ListItem& it : items_) it.selected = selected;
        return true;
    }
    ListItem* it = Item(index);
    if (!it) return false;
    it->selected = selected;
    return true;
}

bool ListModel::SelectRange(int first, int last, bool selected) {
    if (mode_ == ListSelectionMode::kSingle || mode_ == ListSelectionMode::kNone) return false;
    if (first > last) std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, Count() - 1);
    for (int i = first; i <= last; ++i) items_[static_cast<size_t>(i)].selected = selected;
    return true;
}

int ListModel::SelectedCount() const {
    return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const ListItem& i) { return i.selected; }));
}

std::vector<int> ListModel::SelectedItems() const {
    std::vector<int> out;
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<size_t>(i)].selected) out.push_back(i);
    return out;
}

void ListModel::SetCaret(int index) {
    if (index >= -1 && index < Count()) caret_ = index;
}

void ListModel::SetAnchor(int index) {
    if (index >= -1 && index < Count()) anchor_ = index;
}

bool ListModel::SelectOnly(int index) {
    bool changed = false;
    for (int i = 0; i < Count(); ++i) {
        bool want = i == index;
        if (items_[static_cast<size_t>(i)].selected != want) {
            items_[static_cast<size_t>(i)].selected = want;
            changed = true;
        }
    }
    return changed;
}

bool ListModel::SelectRangeOnly(int a, int b, bool keepOthers) {
    if (a > b) std::swap(a, b);
    bool changed = false;
    for (int i = 0; i < Count(); ++i) {
        bool inside = i >= a && i <= b;
        bool want = inside || (keepOthers && items_[static_cast<size_t>(i)].selected);
        if (items_[static_cast<size_t>(i)].selected != want) {
            items_[static_cast<size_t>(i)].selected = want;
            changed = true;
        }
    }
    return changed;
}

bool ListModel::Click(int index, int modifiers) {
    if (index < 0 || index >= Count()) return false;
    bool shift = modifiers & 1, control = modifiers & 2;
    switch (mode_) {
        case ListSelectionMode::kNone: caret_ = index; return false;
        case ListSelectionMode::kSingle:
            caret_ = anchor_ = index;
            return SelectOnly(index);
        case ListSelectionMode::kMultiple: {
            caret_ = anchor_ = index;
            ListItem& it = items_[static_cast<size_t>(index)];
            it.selected = !it.selected;
            return true;
        }
        case ListSelectionMode::kExtended: {
            if (shift && anchor_ >= 0) {
                caret_ = index;
                return SelectRangeOnly(anchor_, index, control);
            }
            if (control) {
                caret_ = anchor_ = index;
                ListItem& it = items_[static_cast<size_t>(index)];
                it.selected = !it.selected;
                return true;
            }
            caret_ = anchor_ = index;
            return SelectOnly(index);
        }
    }
    return false;
}

bool ListModel::DragTo(int index) {
    if (index < 0 || index >= Count() || index == caret_) return false;
    switch (mode_) {
        case ListSelectionMode::kSingle:
            caret_ = anchor_ = index;
            return SelectOnly(index);
        case ListSelectionMode::kExtended:
            caret_ = index;
            return SelectRangeOnly(anchor_ < 0 ? index : anchor_, index, false);
        default:
            caret_ = index;
            return false;
    }
}

int ListModel::KeyTarget(int key, int pageSize) const {
    if (Count() == 0) return -1;
    int last = Count() - 1;
    int from = caret_ < 0 ? -1 : caret_;
    pageSize = std::max(1, pageSize);
    switch (key) {
        case kKeyUp:
        case kKeyLeft: return std::max(0, from - 1);
        case kKeyDown:
        case kKeyRight: return std::min(last, from + 1);
        case kKeyHome: return 0;
        case kKeyEnd: return last;
        case kKeyPrior: return std::max(0, (from < 0 ? 0 : from) - (pageSize - 1));
        case kKeyNext: return std::min(last, (from < 0 ? 0 : from) + (pageSize - 1));
        default: return -1;
    }
}

bool ListModel::Key(int key, int modifiers, int pageSize) {
    bool shift = modifiers & 1, control = modifiers & 2;
    if (key == kKeySpace) {
        if (caret_ < 0) return false;
        if (mode_ == ListSelectionMode::kMultiple || (mode_ == ListSelectionMode::kExtended && control)) {
            ListItem& it = items_[static_cast<size_t>(caret_)];
            it.selected = !it.selected;
            anchor_ = caret_;
            return true;
        }
        if (mode_ == ListSelectionMode::kExtended) {
            if (shift && anchor_ >= 0) return SelectRangeOnly(anchor_, caret_, false);
            anchor_ = caret_;
            return SelectOnly(caret_);
        }
        return false;
    }
    int target = KeyTarget(key, pageSize);
    if (target < 0) return false;
    // With nothing selected yet, the first arrow selects the item under the caret.
    bool arrow = key == kKeyUp || key == kKeyDown || key == kKeyLeft || key == kKeyRight;
    if (mode_ == ListSelectionMode::kSingle && arrow && CurrentSelection() < 0) target = std::max(0, caret_);
    switch (mode_) {
        case ListSelectionMode::kNone:
        case ListSelectionMode::kMultiple:
            caret_ = target;
            return false;
        case ListSelectionMode::kSingle: {
            caret_ = anchor_ = target;
            return SelectOnly(target);
        }
        case ListSelectionMode::kExtended:
            if (control && !shift) {
                caret_ = target;  // moves the focus only
                return false;
            }
            if (shift) {
                if (anchor_ < 0) anchor_ = caret_ < 0 ? target : caret_;
                caret_ = target;
                return SelectRangeOnly(anchor_, target, control);
            }
            caret_ = anchor_ = target;
            return SelectOnly(target);
    }
    return false;
}

bool ListModel::TypeCharacter(char32_t c, uint32_t timeMs) {
    if (Count() == 0 || c < 0x20) return false;
    bool continuing = !typed_.empty() && timeMs - typedTime_ < kTypeAheadMs;
    typedTime_ = timeMs;
    if (!continuing) typed_.clear();
    // The same letter again steps through the items that start with it.
    bool repeat = continuing && typed_.size() == 1 && Fold(typed_[0]) == Fold(c);
    if (!repeat) typed_.push_back(c);
    // A longer prefix may still match the current item; a new letter or a
    // repeated one starts after it.
    int n = Count();
    int begin = caret_ < 0 ? 0 : (typed_.size() > 1 ? caret_ : caret_ + 1);
    int found = -1;
    for (int k = 0; k < n; ++k) {
        int i = (begin + k) % n;
        if (StartsWithFolded(Decode(items_[static_cast<size_t>(i)].text), typed_)) {
            found = i;
            break;
        }
    }
    if (found < 0) return false;
    switch (mode_) {
        case ListSelectionMode::kSingle:
        case ListSelectionMode::kExtended:
            caret_ = anchor_ = found;
            return SelectOnly(found);
        default:
            caret_ = found;
            return false;
    }
}

int ListModel::Find(std::string_view text, int after, bool exact) const {
    if (Count() == 0) return -1;
    std::u32string want = Decode(text);
    int from = (after < -1 || after >= Count()) ? -1 : after;
    for (int k = 1; k <= Count(); ++k) {
        int i = (from + k) % Count();
        std::u32string have = Decode(items_[static_cast<size_t>(i)].text);
        if (exact ? (have.size() == want.size() && StartsWithFolded(have, want)) : StartsWithFolded(have, want))
            return i;
    }
    return -1;
}

void ListModel::SetTopIndex(int index) { top_ = std::clamp(index, 0, std::max(0, Count() - 1)); }

void ListModel::EnsureVisible(int index, int visible) {
    if (index < 0 || index >= Count()) return;
    visible = std::max(1, visible);
    if (index < top_) top_ = index;
    else if (index >= top_ + visible) top_ = index - visible + 1;
}

}  // namespace sys
