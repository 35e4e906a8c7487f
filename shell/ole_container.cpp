#include "shell/ole_container.h"

#include <cstring>

#include "files/text/get_text.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/view_state.h"
#include "pictures/ole/drop_target.h"
#include "pictures/ole/ole_objects.h"
#include "pictures/picture_import.h"
#include "platform/file_manager.h"
#include "platform/memory.h"
#include "shell/command_line.h"
#include "shell/document_window.h"
#include "shell/mouse_location.h"
#include "ui/current_event.h"
#include "ui/filter_registry.h"
#include "ui/pending_error.h"
#include "ui/system_queries.h"

namespace {

bool ListHasType(FileTypeList& list, FourCharCode type) {
    if (type == 0) return false;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        const FileTypeFilterEntry* e = list.At(i);
        if (!e) continue;
        if (e->mainType == type) return true;
        for (FourCharCode further : list.FurtherTypesOf(i))
            if (further == type) return true;
    }
    return false;
}

FourCharCode TypeOf(const std::string& name) { return GetFileTypeFromName(name.c_str()); }

bool IsTextFile(const std::string& name) { return ListHasType(TextImportFilterList(), TypeOf(name)); }
bool IsPictureFile(const std::string& name) {
    return ListHasType(PictureImportFilterList(), TypeOf(name)) || GetPictureFileType(name.c_str()) != 0;
}
bool IsOpenableFile(const std::string& name) {
    const FourCharCode type = TypeOf(name);
    if (type == kFileTypeDocument || type == MakeFourCharCode("ZVT\0") || type == MakeFourCharCode("ZVL\0") ||
        type == MakeFourCharCode("ZVB\0"))
        return true;
    return ListHasType(OpenableFileTypeList(), type);
}

// The item a press at the screen point would hit in the slot's window.
ItemRecord* ItemAtScreenPoint(std::int16_t slot, sys::Point screen) {
    const std::int16_t previous = CurrentDocumentSlot;
    SetCurrentDocument(slot);
    QueueEventRecord& event = GetCurrentEvent();
    const QueueEventRecord saved = event;
    event.h = static_cast<std::int16_t>(screen.x);
    event.v = static_cast<std::int16_t>(screen.y);
    event.modifiers = 0;
    ItemRecord* found = nullptr;
    // The hit test reads the point against the view's origin: it is set to
    // the spread under the point, as a press sets it, and put back after.
    ViewStateRecord view;
    SaveViewState(&view);
    if (LocateSpreadUnderMouse(false)) {
        SetSpreadOrigin(static_cast<std::int16_t>(MousePageLocation.spreadIndex));
        found = FindItemAtPoint(nullptr, true);
    }
    RestoreViewState(view);
    event = saved;
    SetCurrentDocument(previous);
    return found;
}

bool OpenDroppedFile(const std::string& name) {
    const std::string list = BuildDroppedFileList({name});
    ProcessCommandLine(list.c_str(), kDroppedFilesMode);
    return true;
}

// The file's record {0, volume, directory, name} for the import.
std::int16_t ImportIntoBox(ItemRecord* box, const std::string& name) {
    TextFileSpec spec{};
    if (name.size() >= sizeof spec.name) return kErrorNoSuchFile;
    spec.directoryId = kRootDirectoryId;
    std::memcpy(spec.name, name.c_str(), name.size() + 1);
    Handle handle = kNoHandle;
    if (CopyBytesToNewHandle(&spec, &handle, sizeof spec) != 0) return -108;
    // The box the file goes into stays the current item after the import.
    SetCurrentItem(box);
    const std::int16_t result = ImportFileIntoBox(handle, 0);
    FreeHandle(handle);
    return result;
}

}  // namespace

void InstallOleContainerServices() {
    DropTargetHooks hooks;
    hooks.isTextFile = IsTextFile;
    hooks.isOpenableFile = IsOpenableFile;
    hooks.isPictureFile = IsPictureFile;
    hooks.itemAtScreenPoint = ItemAtScreenPoint;
    hooks.openFile = OpenDroppedFile;
    hooks.importIntoBox = ImportIntoBox;
    hooks.longPathName = [](const std::string& name) { return ExpandToLongPathName(name); };
    hooks.alert = [](std::int16_t code) { AlertErrorCode(code); };
    SetDropTargetHooks(hooks);
    OleContainerHooks container;
    container.documentTitle = GetDocumentWindowTitle;
    SetOleContainerHooks(container);
}
