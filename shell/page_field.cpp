#include "shell/page_field.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "editing/master_view.h"
#include "model/document.h"
#include "model/master_apply.h"
#include "model/master_pages.h"
#include "model/page_numbering.h"
#include "model/page_refresh.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "print/printer_setup.h"
#include "shell/document_window.h"
#include "shell/page_icons.h"
#include "shell/view_scrolling.h"
#include "shell/view_zoom.h"
#include "system/controls/control_messages.h"
#include "system/window/messages.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kInterfaceWords = 500;
constexpr Fixed kNearLargest = 16;
constexpr std::size_t kFieldTextLimit = 127;

std::string Word(std::int16_t index, const char* fallback) {
    std::string text = GetIndexedString(kInterfaceWords, index);
    return text.empty() ? fallback : text;
}
std::string ThumbWord() { return Word(287, "Thumb"); }
std::string MaximumWord() { return Word(288, "Maximum"); }
std::string EndWord() { return Word(79, "end"); }

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

std::string WithoutSpaces(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

std::string Trimmed(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string FieldText(sys::WindowHandle field) {
    std::string text = field != 0 ? sys::GetWindowText(field) : "";
    if (text.size() > kFieldTextLimit) text.resize(kFieldTextLimit);
    return text;
}

sys::WindowHandle CurrentWindow() { return GetDocumentWindowHandle(CurrentDocumentSlot); }

// A field whose text was refused keeps the focus with all of it selected.
void SelectFieldText(sys::WindowHandle field) {
    if (field == 0) return;
    sys::SetFocusWindow(field);
    sys::SendWindowMessage(field, sys::kEditSetSel, 0, -1);
}

void FocusDocument() {
    if (sys::WindowHandle window = CurrentWindow()) sys::SetFocusWindow(window);
}

bool InThumbnails() { return CurrentDocument->settings.displayFlags & kViewThumbnails; }

bool NearLargest(Fixed scale) { return std::abs(scale - GetLargestDisplayScale()) <= kNearLargest; }

std::string PercentText(Fixed scale) {
    char text[kMeasurementTextSize];
    MeasurementToText(kUnitPercent, scale, text);
    return text;
}

// What the view-percent field would show now.
std::string ExpectedViewText() {
    if (InThumbnails() && !CurrentDocument->masterView) return ThumbWord();
    const Fixed scale = GetDisplayScale(CurrentDocument);
    return NearLargest(scale) ? MaximumWord() : PercentText(scale);
}

void ShowError(std::int16_t code, sys::WindowHandle field) {
    PostPendingError(code, 1);
    AlertPendingError();
    SelectFieldText(field);
}

// Master view left or entered for the field's choice.
void ShowMaster(std::uint16_t master) {
    if (CurrentDocument->masterView && CurrentDocument->shownMasterPage == master) return;
    SetMasterPageView(static_cast<std::int16_t>(master), true);
}

void LeaveMaster() {
    if (!CurrentDocument->masterView) return;
    SetMasterPageView(0, true);
}

// Return, Enter and Escape in a field go to its handler; everything else to
// the edit control itself.
sys::LResult FieldKeyFilter(sys::WindowHandle field, std::uint32_t message, sys::WParam wParam, sys::LParam lParam,
                            void (*handler)(std::uint32_t)) {
    const auto previous = reinterpret_cast<sys::WindowProcedure>(sys::GetWindowLongValue(field, sys::kLongUserData));
    if (message == sys::kMessageKeyDown && sys::GetFocusWindow() == field &&
        (wParam == 13 || wParam == 3 || wParam == 27)) {
        // The character messages the key made are dropped with it.
        sys::QueuedMessage pending;
        while (sys::PeekWindowMessage(&pending, field, sys::kMessageKeyDown, sys::kMessageDeadChar, sys::kPeekRemove)) {
        }
        handler(static_cast<std::uint32_t>(wParam));
        return 0;
    }
    if (message == sys::kMessageChar && (wParam == 13 || wParam == 27)) return 0;
    return previous ? sys::CallWindowProcedure(previous, field, message, wParam, lParam)
                    : sys::DefaultWindowProcedure(field, message, wParam, lParam);
}

void PageFieldKeyHandler(std::uint32_t key) { PageFieldKey(key, false, nullptr); }

sys::LResult ViewFieldProc(sys::WindowHandle field, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    if (message == sys::kMessageLeftButtonDown) {
        // A page typed in the other field is applied first.
        const sys::WindowHandle page = sys::GetDialogItemWindow(sys::GetParentWindow(field), kPageFieldId);
        if (page != 0 && sys::GetFocusWindow() == page) sys::SendWindowMessage(page, sys::kMessageKeyDown, 13, 0);
    }
    return FieldKeyFilter(field, message, wParam, lParam, ViewFieldKey);
}

sys::LResult PageFieldProc(sys::WindowHandle field, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    if (message == sys::kMessageLeftButtonDown) {
        const sys::WindowHandle view = sys::GetDialogItemWindow(sys::GetParentWindow(field), kViewFieldId);
        if (view != 0 && sys::GetFocusWindow() == view) sys::SendWindowMessage(view, sys::kMessageKeyDown, 13, 0);
    }
    if (message == sys::kMessageDrawItem && DrawPageIconsButton(field, reinterpret_cast<const void*>(lParam))) return 1;
    const sys::LResult result = FieldKeyFilter(field, message, wParam, lParam, PageFieldKeyHandler);
    // The pop-up button keeps its place at the field's right end.
    if (message == sys::kMessageSize) PlacePageIconsButton(field);
    return result;
}

void Subclass(sys::WindowHandle field, sys::WindowProcedure procedure) {
    if (field == 0) return;
    const std::int64_t previous = sys::GetWindowLongValue(field, sys::kLongProcedure);
    sys::SetWindowLongValue(field, sys::kLongUserData, previous);
    sys::SetWindowLongValue(field, sys::kLongProcedure, reinterpret_cast<std::int64_t>(procedure));
}

void UpdatePageFieldHook(std::uint16_t page) { PageFieldUpdate(page); }

}  // namespace

std::int16_t ParsePageNumberText(const char* text, std::int16_t priority) {
    if (!CurrentDocument || !text) return 0;
    const std::string typed = text;
    const std::int32_t last = GetViewLastPageNumber();
    if (EqualNoCase(typed, EndWord())) return static_cast<std::int16_t>(last);
    std::int32_t result = 0;
    if (!typed.empty() && typed[0] == '+') {
        std::string number = typed;
        number[0] = ' ';
        std::int32_t value = 0;
        if (!ParseIntegerInRange(number.c_str(), 1, last, 0, 0, kErrorNumberRange, priority, &value)) result = value;
        return static_cast<std::int16_t>(result);
    }
    if (typed.size() < 28) {
        const std::string wanted = Lower(WithoutSpaces(typed));
        bool sectionMet = false;
        for (std::int32_t page = 1; page <= last; page++) {
            const PageEntry* entry = FindPageEntry(static_cast<std::int16_t>(page), false);
            if (entry && entry->numberFormat > 0) sectionMet = true;
            if (Lower(WithoutSpaces(GetPageNumberText(static_cast<std::int16_t>(page)))) != wanted) continue;
            result = page;
            // Once sections number the pages, the first match is the page.
            if (sectionMet) break;
        }
    }
    PostPendingErrorIf(result < 1, kErrorNoSuchPage, priority);
    return static_cast<std::int16_t>(result);
}

std::string ViewFieldTextFor(Fixed displayScale) {
    if (CurrentDocument && InThumbnails()) return ThumbWord();
    // Whole percentages within 2 of the largest show as its word.
    const std::int64_t shown = (static_cast<std::int64_t>(displayScale) * 100) >> 16;
    const std::int64_t largest = (static_cast<std::int64_t>(GetLargestDisplayScale()) * 100) >> 16;
    if (shown - largest < 2 && largest - shown < 2) return MaximumWord();
    return PercentText(displayScale);
}

void ResetViewField(Fixed displayScale) {
    if (!CurrentDocument) return;
    const sys::WindowHandle field = GetViewPercentField(CurrentWindow());
    if (field == 0) return;
    sys::SetWindowText(field, ViewFieldTextFor(displayScale).c_str());
    sys::UpdateWindow(field);
}

void PageFieldUpdate(std::uint16_t page) {
    if (!CurrentDocument) return;
    const sys::WindowHandle field = GetPageField(CurrentWindow());
    if (field == 0) return;
    std::string text;
    if (CurrentDocument->masterView) {
        text = GetMasterPageName(CurrentDocument->shownMasterPage);
    } else {
        const std::int32_t p = page != 0 ? page : GetCurrentPageIndex();
        if (p < 10000) {
            text = GetPageNumberText(static_cast<std::int16_t>(p));
            const PageEntry* entry = FindPageEntry(static_cast<std::int16_t>(p), false);
            if (entry && entry->numberFormat > 0) text += "*";
        } else {
            text = PercentText(IntToFixed(p - 10000) / 100);
        }
    }
    sys::SetWindowText(field, text.c_str());
}

void ViewFieldKey(std::uint32_t key) {
    if (!CurrentDocument) return;
    ResetViewOrigin();
    const sys::WindowHandle field = GetViewPercentField(CurrentWindow());
    if (key == 27) {
        // The percentage itself, even at the largest scale.
        const bool thumbnails = InThumbnails() && !CurrentDocument->masterView;
        sys::SetWindowText(field, thumbnails ? ThumbWord().c_str() : PercentText(GetDisplayScale(CurrentDocument)).c_str());
        FocusDocument();
        return;
    }
    if (key != 13 && key != 3) return;
    std::string text = FieldText(field);
    const std::string expected = ExpectedViewText();
    auto abbreviates = [&](const std::string& word) {
        const std::size_t n = std::min(text.size(), word.size());
        return n > 0 && EqualNoCase(text.substr(0, n), word.substr(0, n));
    };
    if (abbreviates(ThumbWord()))
        text = ThumbWord();
    else if (abbreviates(MaximumWord()))
        text = MaximumWord();
    if (text == expected) {
        ResetViewField(GetDisplayScale(CurrentDocument));
        FocusDocument();
        return;
    }
    const Fixed ratio = GetScreenRatio();
    if (text == ThumbWord()) {
        if (CurrentDocument->masterView) {
            ShowError(kErrorNoMasterThumbnails, field);
            return;
        }
        ZoomDocumentView(kZoomThumbnails, kZoomKeepTopLeft, nullptr);
        FocusDocument();
        return;
    }
    const Fixed largest = GetLargestDisplayScale();
    if (text == MaximumWord()) {
        ZoomDocumentView(FixedMultiply(largest, ratio), kZoomCentreCurrent, nullptr);
        FocusDocument();
        return;
    }
    Fixed value = 0;
    if (ParseValueInRange(text.c_str(), kSmallestDisplayScale, largest + kNearLargest, kUnitPercent, 0,
                          kErrorValueRange, 1, &value)) {
        AlertPendingError();
        SelectFieldText(field);
        return;
    }
    if (NearLargest(value)) value = largest;
    CurrentDocument->pixelScale = static_cast<std::uint32_t>(value);
    ZoomDocumentView(FixedMultiply(value, ratio), kZoomCentreCurrent, nullptr);
    FocusDocument();
}

std::uint16_t FindMasterByPageText(const std::string& typed) {
    if (!CurrentDocument) return 0;
    const std::string text = Lower(Trimmed(typed));
    if (text.empty()) return 0;
    for (std::uint16_t master = 3; master <= CurrentDocument->settings.masterSpreadCount; master++) {
        const std::string name = Lower(GetMasterPageName(master));
        if (name == text) return master;
        if (text.size() < name.size() &&
            (name.compare(0, text.size(), text) == 0 || name.compare(name.size() - text.size(), text.size(), text) == 0))
            return master;
    }
    return 0;
}

std::int16_t PageFieldKey(std::uint32_t key, bool query, bool* isMaster) {
    if (!CurrentDocument) return kNoPageChosen;
    ResetViewOrigin();
    const sys::WindowHandle field = GetPageField(CurrentWindow());
    if (!query) {
        if (key == 27) {
            PageFieldUpdate(0);
            FocusDocument();
            return kNoPageChosen;
        }
        if (key != 13 && key != 3) return kNoPageChosen;
    }
    if (isMaster) *isMaster = false;
    std::string text = FieldText(field);
    if (text.empty()) {
        if (query) return kNoPageChosen;
        PageFieldUpdate(0);
        FocusDocument();
        return kNoPageChosen;
    }
    if (text.back() == '*') text.pop_back();
    // Page numbers are those of the document, whatever view is shown.
    const std::uint8_t masterView = CurrentDocument->masterView;
    CurrentDocument->masterView = 0;
    ClearPendingError();
    const std::int16_t page = ParsePageNumberText(text.c_str(), 1);
    CurrentDocument->masterView = masterView;
    const bool error = GetPendingErrorCode() != 0;
    if (!error) {
        if (query) return page;
        LeaveMaster();
        ScrollToPage(static_cast<std::int16_t>(-page));
        PageFieldUpdate(0);
        FocusDocument();
        return page;
    }
    // A page text that names no page may still name a master page; when it
    // names neither, the first error posted is the one shown.
    if (const std::uint16_t master = FindMasterByPageText(text)) {
        ClearPendingError();
        if (query) {
            if (isMaster) *isMaster = true;
            return static_cast<std::int16_t>(master);
        }
        ShowMaster(master);
        PageFieldUpdate(0);
        FocusDocument();
        return static_cast<std::int16_t>(master);
    }
    if (query) {
        ClearPendingError();
        return kNoPageChosen;
    }
    ShowError(kErrorNoSuchPage, field);
    return kNoPageChosen;
}

void AttachViewFields(sys::WindowHandle viewField, sys::WindowHandle pageField) {
    Subclass(viewField, ViewFieldProc);
    Subclass(pageField, PageFieldProc);
    if (pageField != 0) PlacePageIconsButton(pageField);
}

void InstallViewFieldUpdates() {
    SetViewPercentShow(ResetViewField);
    PageRefreshHooks hooks = GetPageRefreshHooks();
    hooks.updatePageField = UpdatePageFieldHook;
    SetPageRefreshHooks(hooks);
    // The Print dialog's page ranges name pages as the page field does.
    PrinterSetupHooks printing = GetPrinterSetupHooks();
    printing.parsePageNumber = ParsePageNumberText;
    SetPrinterSetupHooks(printing);
}
