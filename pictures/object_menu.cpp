#include "pictures/object_menu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/item.h"
#include "pictures/ole/ole_commands.h"
#include "pictures/ole/ole_objects.h"
#include "ui/command_handlers.h"
#include "ui/menu_utilities.h"

namespace {

constexpr int kObjectMenuPosition = 10;
constexpr int kVerbCommands = 51;
std::int32_t (*gAllocate)() = nullptr;
std::int16_t gVerbBase = 0;

void VerbCommand(std::uint16_t command, CommandOutcome*) {
    if (gVerbBase != 0 && command >= gVerbBase && command < gVerbBase + kVerbCommands - 1)
        RunObjectVerbCommand(command - gVerbBase);
}

void ReserveVerbCommands() {
    if (gVerbBase != 0 || !gAllocate) return;
    std::int32_t first = gAllocate();
    if (first <= 0) return;
    for (int i = 1; i < kVerbCommands; ++i)
        if (gAllocate() <= 0) return;
    gVerbBase = static_cast<std::int16_t>(first);
    RegisterCommandHandler(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(first + kVerbCommands - 1), &VerbCommand,
                           true, true);
}

// A verb's name as part of an entry: without its mnemonic and dots.
std::string Plain(const std::u16string& verb) {
    std::string out;
    for (char c : sys::Utf8FromUtf16(verb))
        if (c != '&' && c != '.') out.push_back(c);
    return out;
}

void ShowVerbMenu(sys::MenuHandle bar, PictureBoxRecord* box) {
    sys::MenuHandle edit = 0;
    int position = -1;
    if (!sys::FindMenuItem(bar, kCommandLinks, sys::kMenuByCommand, &edit, &position) || !edit ||
        sys::GetMenuItemCount(edit) <= kObjectMenuPosition)
        return;
    OleObjectRecord* record = box ? OleRecordOf(box) : nullptr;
    auto* object = record ? OleFromId<sys::OleObject>(record->object) : nullptr;
    std::vector<sys::OleVerb> verbs;
    std::u16string type;
    if (object) {
        object->EnumVerbs(&verbs);
        object->GetUserType(sys::kUserTypeShort, &type);
    }
    verbs.erase(std::remove_if(verbs.begin(), verbs.end(),
                               [](const sys::OleVerb& v) { return v.verb < 0 || v.verb >= kVerbCommands - 1; }),
                verbs.end());
    sys::DeleteMenuItem(edit, kObjectMenuPosition, sys::kMenuByPosition);
    const std::string kind = sys::Utf8FromUtf16(type);
    if (verbs.empty() || gVerbBase == 0) {
        sys::InsertMenuItem(edit, kObjectMenuPosition, sys::kMenuByPosition | sys::kMenuGrayed, kCommandObject, "&Object");
    } else if (verbs.size() == 1) {
        sys::InsertMenuItem(edit, kObjectMenuPosition, sys::kMenuByPosition, static_cast<std::uint64_t>(gVerbBase + verbs[0].verb),
                            Plain(verbs[0].name) + " " + kind + " &Object");
    } else {
        sys::MenuHandle popup = sys::NewPopupMenu();
        for (const sys::OleVerb& v : verbs)
            sys::AppendMenuItem(popup, 0, static_cast<std::uint64_t>(gVerbBase + v.verb), sys::Utf8FromUtf16(v.name));
        sys::InsertMenuItem(edit, kObjectMenuPosition, sys::kMenuByPosition | sys::kMenuPopup,
                            static_cast<std::uint64_t>(popup), kind + " &Object");
    }
}

}  // namespace

void SetVerbCommandAllocator(std::int32_t (*allocate)()) { gAllocate = allocate; }
std::int16_t GetVerbCommandBase() { return gVerbBase; }

void AdjustOleMenuItems(sys::WindowHandle, sys::MenuHandle bar) {
    if (!bar) return;
    ReserveVerbCommands();
    const bool document = CurrentDocumentSlot >= 0 && CurrentDocument;
    PictureBoxRecord* box = document ? AsPictureBox(CurrentItem) : nullptr;
    if (!box) {
        EnableMenuEntry(bar, kCommandInsertObject, false);
        EnableMenuEntry(bar, kCommandPasteSpecial, false);
    } else {
        bool canPaste = false, canPasteSpecial = false, canLink = false;
        GetOleClipboardState(&canPaste, &canPasteSpecial, &canLink);
        if (canPaste) EnableMenuEntry(bar, kCommandPaste, true);
        EnableMenuEntry(bar, kCommandPasteSpecial, canPasteSpecial);
        EnableMenuEntry(bar, kCommandInsertObject, true);
    }
    ShowVerbMenu(bar, box);
    EnableMenuEntry(bar, kCommandLinks, document && DocumentHasLinks(CurrentDocumentSlot));
}
