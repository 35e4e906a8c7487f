// Files and data dropped on the program's windows: one drop target per
// document window and one for the frame. Text files go into the text box
// under the mouse, picture files into the picture box under it, documents
// and the other files the program opens are opened, and other data that
// can be embedded becomes an object of the picture box under the mouse (a
// plain picture when it cannot).
#pragma once

#include <cstdint>
#include <string>

#include "model/item.h"
#include "system/ole/drag_drop.h"

constexpr int kDropTargetSlots = 26;  // the frame (-1) and document windows 0-24
constexpr std::int16_t kFrameDropSlot = -1;
constexpr std::int16_t kMessageUnableToReadPicture = 110;

// What the drop needs of the shell and the file readers; the shell fills it.
struct DropTargetHooks {
    bool (*isTextFile)(const std::string& name) = nullptr;      // Get Text reads its type
    bool (*isOpenableFile)(const std::string& name) = nullptr;  // documents, libraries, books, module kinds
    bool (*isPictureFile)(const std::string& name) = nullptr;   // Get Picture reads its type
    // The front-most item under a screen point in the slot's window (its
    // document made current for the hit test and the previous one restored).
    ItemRecord* (*itemAtScreenPoint)(std::int16_t slot, sys::Point screen) = nullptr;
    bool (*openFile)(const std::string& name) = nullptr;  // opened as a file dropped on the frame
    // Reads the file into the box without a dialog; an error code for the alert.
    std::int16_t (*importIntoBox)(ItemRecord* box, const std::string& name) = nullptr;
    // The long names of the path's components.
    std::string (*longPathName)(const std::string& name) = nullptr;
    void (*alert)(std::int16_t code) = nullptr;
};
void SetDropTargetHooks(const DropTargetHooks& hooks);

class FileDropTarget final : public sys::DropTarget {
public:
    FileDropTarget(sys::WindowHandle window, std::int16_t slot);
    ~FileDropTarget();
    sys::HResult QueryInterface(const sys::InterfaceId& iid, void** out) override;
    std::uint32_t AddRef() override { return ++count_; }
    std::uint32_t Release() override;
    sys::HResult DragEnter(sys::DataObject* data, std::uint32_t keys, sys::Point screen, std::uint32_t* effect) override;
    sys::HResult DragOver(std::uint32_t keys, sys::Point screen, std::uint32_t* effect) override;
    sys::HResult DragLeave() override { return sys::kResultOk; }
    sys::HResult Drop(sys::DataObject* data, std::uint32_t keys, sys::Point screen, std::uint32_t* effect) override;

    bool enabled = true;
    bool isTextFile = false;
    bool isOpenableFile = false;

private:
    // The effect for the drop at the point, and the box it goes into.
    std::uint32_t Judge(std::uint32_t keys, sys::Point screen, ItemRecord** box);

    std::uint32_t count_ = 0;
    std::int16_t slot_;
    sys::WindowHandle window_;
    sys::FormatDesc* fileNameFormat_ = nullptr;
    sys::StorageMedium* fileName_ = nullptr;
};

void RegisterDropTarget(sys::WindowHandle window, std::int16_t slot);
void RevokeDropTarget(sys::WindowHandle window, std::int16_t slot);
void EnableDropTargets();
void DisableDropTargets();
FileDropTarget* GetDropTarget(std::int16_t slot);

ItemRecord* FindDropBox(std::int16_t slot, sys::Point screen);
// 0 done, 1 failed. mode 1 a text file, 2 a file the program opens, 0 other.
int AcceptDroppedData(ItemRecord* box, sys::DataObject* data, std::uint32_t effect, int mode);
bool ImportDroppedFile(const std::string& name, ItemRecord* box);
// The "FileName" text of a medium, read within its block.
std::string FileNameOfMedium(const sys::StorageMedium& medium);
