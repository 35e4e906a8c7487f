// The document slots and the name and window word of each slot's window.
#include "model/document_slots.h"

#include <cstring>
#include <string>

#include "callbacks/callback_registry.h"
#include "model/document.h"
#include "model/document_dispose.h"
#include "model/preference_records.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "shell/auto_save.h"
#include "system/window/window.h"

namespace {

struct WindowSlot {
    std::string name;
    std::uint16_t word = 0;
    sys::WindowHandle hidden = 0;
};

WindowSlot& Window(std::int16_t slot) {
    static WindowSlot windows[kDocumentSlotCount];
    return windows[slot];
}

DocumentWindowHooks gWindowHooks{};

// The closing routine of a hidden document: destroying its window closes
// the document, and the document that was current stays current.
sys::LResult HiddenDocumentProcedure(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                     sys::LParam lParam) {
    if (message == sys::kMessageDestroy) {
        const std::int16_t slot = static_cast<std::int16_t>(sys::GetWindowWordValue(window, 0) & 0xFF);
        if (slot < kDocumentSlotCount && Window(slot).hidden == window) {
            Window(slot).hidden = 0;
            const std::int16_t previousSlot = CurrentDocumentSlot;
            DocumentRecord* const previous = CurrentDocument;
            ItemRecord* const previousItem = CurrentItem;
            SetCurrentDocument(static_cast<std::int16_t>(slot | kDocumentWindowWordBit));
            DisposeDocument(GetDocumentRecord(slot));
            if (previousSlot >= 0 && previousSlot != slot) {
                CurrentDocumentSlot = previousSlot;
                CurrentDocument = previous;
                CurrentItem = previousItem;
            }
        }
    }
    return sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

void MakeHiddenDocumentWindow(std::int16_t slot) {
    // The clipboard document's hidden window belongs to the clipboard window.
    if (slot == kClipboardDocumentSlot || !gWindowHooks.createHiddenWindow) return;
    const sys::WindowHandle window = gWindowHooks.createHiddenWindow(slot, Window(slot).name.c_str());
    if (window == 0) return;
    sys::SetWindowWordValue(window, 0, static_cast<std::uint16_t>(slot | kDocumentWindowWordBit));
    sys::SetWindowProcedure(window, HiddenDocumentProcedure);
    Window(slot).hidden = window;
    OpenDocumentPort(slot, window);
}

template <typename T>
void Put(std::uint8_t* base, int offset, T value) {
    std::memcpy(base + offset, &value, sizeof value);
}

}  // namespace

void SetCurrentDocument(std::int16_t slot) {
    const std::int16_t plain = slot < 0 ? -1 : static_cast<std::int16_t>(slot & 0xFF);
    if (plain < 0 || plain >= kDocumentSlotCount) {
        CurrentDocumentSlot = -1;
        return;
    }
    CurrentDocumentSlot = plain;
    CurrentDocument = GetDocumentRecord(plain);
    CurrentItem = ItemAt(CurrentDocument->currentItem);
}

void AttachDocumentWindow(std::int16_t slot, const char* name) {
    if (slot < 0 || slot >= kDocumentSlotCount) return;
    Window(slot).name = name ? name : "";
    Window(slot).word = static_cast<std::uint16_t>(slot | kDocumentWindowWordBit);
    MakeHiddenDocumentWindow(slot);
}

void SetDocumentWindowHooks(const DocumentWindowHooks& hooks) { gWindowHooks = hooks; }

sys::WindowHandle GetHiddenDocumentWindow(std::int16_t slot) {
    return slot >= 0 && slot < kDocumentSlotCount ? Window(slot).hidden : 0;
}

std::int16_t CreateDocumentWindow(const char* name) {
    for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++) {
        if (IsDocumentSlotInUse(slot)) continue;
        // Without real windows, a document window and a hidden one claim
        // their slot the same way.
        if (CreateHiddenDocumentWindow(slot, name) != 0) {
            DisposeDocument(GetDocumentRecord(slot));
            return -1;
        }
        // With a frame, the slot gets its real window, hidden until the
        // document is ready.
        if (!HiddenDocumentMode && gWindowHooks.createFramedWindow && !gWindowHooks.createFramedWindow(slot, name)) {
            DisposeDocument(GetDocumentRecord(slot));
            return -1;
        }
        return slot;
    }
    return -1;
}

void DisposeDocument(DocumentRecord* record) {
    if (!record || record->self == 0) return;
    const std::int16_t slot = GetDocumentSlot(record);
    DocumentRecord* previous = CurrentDocument;
    const std::int16_t previousSlot = CurrentDocumentSlot;
    CurrentDocument = record;
    // The undo state names the document's items, which go now.
    if (auto drop = GetUndoRecordingHooks().dropUndoStateOfDocument) drop(slot);
    DocumentClosingCallbackRecord closing{kCallbackDocumentClosing, 0, static_cast<std::uint16_t>(slot), 0};
    DispatchModuleCallback(kTargetEveryone, kCallbackDocumentClosing, &closing);
    CloseDocumentFiles(slot);
    DisposeDocumentData(record);
    CloseDocumentPort(slot);
    record->self = 0;
    if (slot >= 0) {
        Window(slot).name.clear();
        Window(slot).word = 0;
        // Its closing routine sees the window is no longer the slot's.
        if (const sys::WindowHandle hidden = Window(slot).hidden) {
            Window(slot).hidden = 0;
            sys::DestroyWindow(hidden);
        }
    }
    CurrentItem = nullptr;
    OpenDocumentWindowCount--;
    if (previous != record) {
        CurrentDocument = previous;
        CurrentDocumentSlot = previousSlot;
    } else if (ClipboardDocument && ClipboardDocument != record && ClipboardDocument->self != 0) {
        // Never leave the current document on a freed slot: the clipboard
        // document, which outlives every window, becomes current.
        CurrentDocument = ClipboardDocument;
        CurrentDocumentSlot = kClipboardDocumentSlot;
        CurrentItem = ItemAt(CurrentDocument->currentItem);
    } else {
        CurrentDocument = nullptr;
        CurrentDocumentSlot = -1;
    }
}

const char* GetDocumentWindowName(std::int16_t slot) {
    return slot >= 0 && slot < kDocumentSlotCount ? Window(slot).name.c_str() : "";
}

std::uint16_t GetDocumentWindowWord(std::int16_t slot) {
    return slot >= 0 && slot < kDocumentSlotCount ? Window(slot).word : 0;
}

void GetDefaultDocumentSettings(DocumentSettings* out) {
    // The preferences file's default record once start-up has loaded it.
    if (const DocumentPreferences* defaults = GetDefaultDocumentPreferences()) {
        std::memcpy(out, defaults, sizeof *out);
        return;
    }
    // Else the template of the default document preferences.
    std::memset(out, 0, sizeof *out);
    auto* b = reinterpret_cast<std::uint8_t*>(out);
    Put<std::uint16_t>(b, 0, 0x321D);
    Put<std::uint16_t>(b, 2, 0xC855);
    Put<std::uint16_t>(b, 4, 0x0400);
    Put<std::uint16_t>(b, 6, 0x0041);
    Put<std::uint16_t>(b, 12, 1);
    Put<std::uint16_t>(b, 14, 1);
    Put<Fixed>(b, 16, 0x0349E3C8);
    Put<Fixed>(b, 20, 0x0253468D);
    for (int i = 0; i < 4; i++) Put<Fixed>(b, 24 + 4 * i, IntToFixed(36));
    Put<Fixed>(b, 40, IntToFixed(12));
    b[52] = 1;
    b[53] = 1;
    b[54] = 1;
    b[55] = 1;
    b[57] = 2;
    b[58] = 3;
    b[59] = 5;
    Put<std::int16_t>(b, 60, 6);
    Put<Fixed>(b, 64, kFixedOne);
    Put<Fixed>(b, 68, 0x3333);
    Put<Fixed>(b, 72, IntToFixed(7));
    Put<Fixed>(b, 76, IntToFixed(36));
    Put<Fixed>(b, 80, IntToFixed(36));
    Put<Fixed>(b, 84, IntToFixed(12));
    Put<Fixed>(b, 88, kFixedOne);
    Put<Fixed>(b, 92, kFixedOne);
    Put<Fixed>(b, 96, kFixedOne);
    Put<Fixed>(b, 100, 0x199A);
    Put<Fixed>(b, 104, 0x1111);
    Put<std::uint16_t>(b, 110, 10);
    Put<Fixed>(b, 148, IntToFixed(4));
    Put<Fixed>(b, 152, 0x547B);
    Put<Fixed>(b, 156, kFixedOne);
    Put<Fixed>(b, 160, kFixedOne);
    Put<Fixed>(b, 164, 0x547B);
    Put<Fixed>(b, 168, kFixedOne);
    Put<Fixed>(b, 172, kFixedOne);
    Put<Fixed>(b, 176, kFixedHalf);
    Put<Fixed>(b, 180, kFixedHalf);
    Put<Fixed>(b, 184, 0xC000);
    Put<Fixed>(b, 188, 0xC000);
    Put<Fixed>(b, 192, kFixedHalf);
    Put<Fixed>(b, 212, 0x5555);
    Put<Fixed>(b, 220, kFixedOne);
    Put<Fixed>(b, 224, kFixedOne);
    Put<Fixed>(b, 228, 0xF333);
    Put<Fixed>(b, 236, 0x24DD);
    Put<Fixed>(b, 240, 0x24DD);
    Put<std::uint16_t>(b, 244, 0x000F);
    b[248] = 1;
    Put<std::uint16_t>(b, 264, 0x0005);
    Put<Fixed>(b, 304, kFixedOne);
}

// The width beside the pages is the application preferences' pasteboard
// width; one outside 0 to 100 % (a damaged record) is not used.
PasteboardPreferences GetPasteboardPreferences() {
    PasteboardPreferences preferences{kFixedOne, IntToFixed(36)};
    if (const ApplicationPreferences* application = GetApplicationPreferences()) {
        if (application->pasteboardWidth >= 0 && application->pasteboardWidth <= kFixedOne)
            preferences.widthFraction = application->pasteboardWidth;
    }
    return preferences;
}

Fixed GetScreenPixelsPerPoint() { return kFixedOne; }

std::uint16_t GetShellDirectoryId() { return 0; }

bool IsItemShown(const ItemRecord* item) {
    if (!item) return false;
    if (item->kind == kItemGroup || item->kind == kItemSpread) return true;
    const bool marked = (item->flags & kItemFlagShowMode) != 0;
    switch (CurrentDocument ? CurrentDocument->settings.showMode : 1) {
    case 0: return !marked;
    case 2: return marked;
    default: return true;
    }
}

bool UndoableDeletionsPreference = true;
