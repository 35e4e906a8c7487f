// Rebuilding after the installed fonts changed.
#include "typography/font_change.h"

#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/item_list.h"
#include "model/view_state.h"
#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "system/menu/menu.h"
#include "system/window/messages.h"
#include "text/font_refresh.h"
#include "text/glyph_cache.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "typography/font_info.h"
#include "typography/font_lists.h"
#include "typography/font_reconcile.h"
#include "typography/kerning_tables.h"
#include "typography/missing_fonts.h"
#include "ui/busy_cursor.h"
#include "ui/framework_errors.h"
#include "ui/menu_handle_table.h"
#include "ui/menu_utilities.h"
#include "ui/modeless_slots.h"
#include "ui/palette.h"
#include "ui/preferences_store.h"

namespace {

std::int16_t gCountAtLastRebuild = 0;
std::uint16_t gFontMenuCheck = 0xFFFF;
bool gDocumentReady = true;
bool gLastBuildFailed = false;

struct FontsChangedRecord {
    std::uint32_t header[2];
    std::uint32_t words[4];
    std::uint8_t flag;
};

sys::MenuHandle FontMenu() {
    sys::MenuHandle menu = GetMenuSlot(kMenuSlotFont);
    if (menu == 0) {
        // The menu bar carries no Font menu yet: the menu is kept for those
        // who show it (the Measurements palette, modules).
        menu = sys::NewPopupMenu();
        if (menu) SetMenuSlot(menu, -1, kMenuSlotFont);
    }
    return menu;
}

void RefillFontMenu(std::int16_t count) {
    const sys::MenuHandle menu = FontMenu();
    if (!menu) return;
    while (sys::GetMenuItemCount(menu) > 0) sys::DeleteMenuItem(menu, 0, sys::kMenuByPosition);
    for (std::int16_t n = 1; n <= count; ++n) {
        const std::uint32_t id = kFontMenuFirstCommand + static_cast<std::uint32_t>(n) - 1;
        sys::AppendMenuItem(menu, sys::kMenuOwnerDraw, id, "",
                            GetFontTechnology(static_cast<std::uint16_t>(n | 0x8000)));
    }
    SplitOverlongMenu(menu, 0);
}

// Every chain-starting text box of the spread.
template <typename Visit>
void ForEachChainStart(SpreadRecord* spread, Visit visit) {
    for (ItemRecord* item = GetNextItem(spread, false); item && item->kind != kItemSpread; item = GetNextItem(item, false)) {
        TextBoxRecord* box = AsTextBox(item);
        if (box && box->previousBox == kNoItem) visit(box);
    }
}

template <typename Visit>
void ForEachSpread(Visit visit) {
    const std::int32_t count = CountSpreadListEntries();
    for (std::int32_t i = 0; i < count; ++i)
        if (SpreadRecord* spread = GetSpreadListEntry(i)) visit(spread, static_cast<std::int16_t>(i));
}

bool SameBytes(Handle a, Handle b) {
    const std::int32_t size = GetHandleSize(a);
    return size == GetHandleSize(b) && (size == 0 || std::memcmp(DerefHandle(a), DerefHandle(b), static_cast<std::size_t>(size)) == 0);
}

void RecomposeViews(DocumentRecord* document) {
    for (int pass = 0; pass < 2; ++pass) {
        document->masterView = static_cast<std::uint8_t>(document->masterView ^ 1);
        const bool masters = document->masterView & 1;
        const std::int32_t count = CountSpreadListEntries();
        const std::int32_t masterCount = document->settings.masterSpreadCount;
        for (std::int32_t i = 0; i < count; ++i) {
            // Masters come first in the spread list.
            if ((i < masterCount) != masters) continue;
            SpreadRecord* spread = GetSpreadListEntry(i);
            if (!spread) continue;
            SetSpreadOrigin(static_cast<std::int16_t>(i));
            MarkTextForRecompose(spread, 1);
        }
        ReflowChangedText(0);
    }
}

// The current document's text measured again with the fonts as they are:
// its own kerning map, the stories' cached fonts, both views recomposed.
void RecomposeCurrentForFonts(std::int16_t slot, DocumentRecord* document) {
    if (DocumentUsesOwnTables(slot)) BuildDocumentKerningMap();
    ForEachSpread([](SpreadRecord* spread, std::int16_t) { InvalidateStoriesForFonts(spread, false); });
    RecomposeViews(document);
    ResetViewOrigin();
}

}  // namespace

void FreeFontHandling() {
    FreeInstalledFontLists();
    FreeFontInfoTables();
    for (std::int16_t slot = 0; slot < kDocumentSlotCount; ++slot) DisposeDocumentKerningTables(slot);
    gCountAtLastRebuild = 0;
}

void SetDocumentReadyFlag(bool ready) { gDocumentReady = ready; }
bool IsDocumentReadyFlag() { return gDocumentReady; }

std::int16_t GetFontCountAtLastRebuild() { return gCountAtLastRebuild; }
std::uint16_t GetFontMenuCheckState() { return gFontMenuCheck; }
void SetFontMenuCheckState(std::uint16_t state) { gFontMenuCheck = state; }

void RebuildPlatformFontTable(sys::WindowHandle window) {
    if (window) {
        sys::QueuedMessage queued;
        while (sys::PeekWindowMessage(&queued, window, sys::kMessageFontChange, sys::kMessageFontChange, sys::kPeekRemove)) {
        }
    }
    const std::string defaultName = GetIndexedString(kDefaultFontNameList, 1);
    const std::int16_t current = GetCurrentResourceFile();
    if (const std::int16_t preferences = GetPreferencesFileReference()) SetCurrentResourceFile(preferences);
    const auto progress = static_cast<sys::WindowHandle>(GetModelessSlotWindow(0));
    BuildFontTable(static_cast<std::uint32_t>(progress), false, defaultName.c_str());
    SetCurrentResourceFile(current);
    if (progress && sys::IsWindow(progress)) sys::SetWindowText(progress, "");
    SendToPalettes(sys::kMessageFontChange, 0, 0, false);
}

bool StartFontHandling() {
    GetFontMappingHook()->function = nullptr;
    GetMissingFontsHook()->function = nullptr;
    RebuildPlatformFontTable(0);
    gCountAtLastRebuild = CountFontFamilies();
    gLastBuildFailed = false;
    FontsChanged(0);
    const Handle names = GetInstalledFontNameList();
    return !gLastBuildFailed && !(names != kNoHandle && GetFontListCount(names) == 0);
}

void FontsChanged(std::int16_t) {
    const std::int16_t count = CountFontFamilies();
    RefillFontMenu(count);
    DocumentRecord* skipped = IsDocumentReadyFlag() ? nullptr : CurrentDocument;
    gFontMenuCheck = 0xFFFF;
    gCountAtLastRebuild = count;
    SetCursorById(-1);
    if (IsCallbackSubscribed(kCallbackFontsChanged) > 0) {
        FontsChangedRecord record{};
        record.flag = 1;
        DispatchModuleCallback(kTargetFirstEligible, kCallbackFontsChanged, &record);
    }
    PurgeGlyphCache(true);
    FindBaseFontNumbers();
    const bool anyOpen = OpenDocumentWindowCount >= 2;
    const std::int16_t previous = CurrentDocumentSlot;
    auto forEachDocument = [&](bool modifiedOnly, auto visit) {
        for (std::int16_t slot = 0; slot < kDocumentSlotCount; ++slot) {
            DocumentRecord* record = GetDocumentRecord(slot);
            if (!record || record == skipped || !IsDocumentSlotInUse(slot)) continue;
            if (modifiedOnly && record->changeFlags == 0) continue;
            SetCurrentDocument(slot);
            visit(slot, CurrentDocument);
        }
        if (previous >= 0) SetCurrentDocument(previous);
    };
    if (anyOpen) {
        forEachDocument(true, [](std::int16_t, DocumentRecord* document) {
            ForEachSpread([](SpreadRecord* spread, std::int16_t) {
                ForEachChainStart(spread, [](TextBoxRecord* box) {
                    if (Handle story = GetBoxStory(box)) SyncEmptyStoryRuns(story);
                });
            });
            ReconcileDocumentFonts(document);
        });
    }
    if (BuildInstalledFontList() != 0) {
        gLastBuildFailed = true;
        return;
    }
    if (!anyOpen) return;
    forEachDocument(false, [](std::int16_t slot, DocumentRecord* document) {
        Handle before = NewFontNameList();
        Handle after = NewFontNameList();
        if (before == kNoHandle || after == kNoHandle) {
            DisposeHandleAndClear(&before);
            DisposeHandleAndClear(&after);
            return;
        }
        CheckDocumentFonts(document, before);
        ReconcileDocumentFonts(document);
        const bool missing = CheckDocumentFonts(document, after);
        if (!missing) {
            document->documentFlags = static_cast<std::uint16_t>(document->documentFlags & ~kDocumentFlagMissingFontsChanged);
        } else if (!SameBytes(before, after)) {
            document->documentFlags = static_cast<std::uint16_t>(document->documentFlags | kDocumentFlagMissingFontsChanged);
            SetDocumentHasMissingFonts(slot, true);
        }
        DisposeHandleAndClear(&before);
        DisposeHandleAndClear(&after);
        RecomposeCurrentForFonts(slot, document);
    });
}

void RecomposeDocumentForFonts(std::int16_t slot) {
    DocumentRecord* document = GetDocumentRecord(slot);
    if (!document || !IsDocumentSlotInUse(slot)) return;
    const std::int16_t previous = CurrentDocumentSlot;
    SetCurrentDocument(slot);
    RecomposeCurrentForFonts(slot, document);
    if (previous >= 0 && previous != slot) SetCurrentDocument(previous);
}

void EnsureFontAvailable(const char* familyName, const char* postScriptName) {
    if (!familyName) familyName = "";
    if (!postScriptName) postScriptName = "";
    const std::int16_t number = FontNumberOfName(familyName);
    if (number) {
        for (std::int16_t style = 0; style < 4; ++style) {
            char face[kFontStyleNameSize] = {};
            if (GetFontStyleFace(number, style, face, nullptr) >= 0 && strcasecmp(face, postScriptName) == 0) return;
        }
    }
    std::string name = familyName;
    if (IsType1ServiceAvailable()) {
        const std::uint16_t word = GetType1ServiceVersionWord();
        const auto version = static_cast<std::uint16_t>(((word & 0xFF) << 8) | (word >> 8));
        if (version >= 0x023C) {
            bool matched = false;
            for (std::int16_t flags : {std::int16_t{0}, kType1StyleBold, kType1StyleItalic,
                                       static_cast<std::int16_t>(kType1StyleBold | kType1StyleItalic)}) {
                char answer[256] = {};
                if (GetType1PostScriptName(familyName, flags, answer) && strcasecmp(answer, postScriptName) == 0) {
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                char menuName[256] = {};
                if (GetType1MenuName(postScriptName, menuName, sizeof menuName)) name = menuName;
            }
        }
    }
    RegisterFontFamilyByName(name.c_str(), 0);
}

void ActivateDocumentFonts(Handle list, std::int16_t kind) {
    const std::int16_t before = CountFontFamilies();
    if (kind == 1) {
        FontNameEntry entry;
        std::int32_t offset = kFontNameListHeaderSize;
        for (std::int16_t i = 0; i < GetFontListCount(list); ++i) {
            if (ReadFontEntry(list, &entry, &offset) != 0) break;
            EnsureFontAvailable(entry.familyName, entry.postScriptName);
        }
    } else if (GetHandleSize(list) >= 2) {
        std::int16_t count = 0;
        std::memcpy(&count, DerefHandle(list), 2);
        std::int32_t at = 2;
        for (std::int16_t i = 0; i < count; ++i) {
            const std::int32_t size = GetHandleSize(list);
            if (at >= size) break;
            const auto* bytes = DerefHandleAs<const char>(list);
            const void* end = std::memchr(bytes + at, 0, static_cast<std::size_t>(size - at));
            if (!end) break;
            const std::string name(bytes + at, static_cast<const char*>(end));
            at = static_cast<std::int32_t>(static_cast<const char*>(end) - bytes) + 1;
            EnsureFontAvailable(name.c_str(), name.c_str());
        }
    }
    const std::int16_t now = CountFontFamilies();
    if (now != before || gCountAtLastRebuild != before) {
        FontsChanged(0);
        SendToPalettes(sys::kMessageFontChange, 0, 0, false);
    }
}
