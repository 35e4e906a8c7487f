// Drag and drop of data objects between windows: drop targets registered
// per window, and the delivery of files dropped from the desktop as a data
// object offering "FileName" to the target under the drop point.
//
// The desktop reports only the drop itself, so a drop is delivered as one
// DragEnter, DragOver and Drop (or DragLeave when DragOver refuses it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/ole/ole.h"
#include "system/window/window.h"

namespace sys {

constexpr std::uint32_t kDropEffectNone = 0;
constexpr std::uint32_t kDropEffectCopy = 1;
constexpr std::uint32_t kDropEffectMove = 2;
constexpr std::uint32_t kDropEffectLink = 4;
// Key state bits handed to the targets.
constexpr std::uint32_t kDragKeyLeftButton = 1;
constexpr std::uint32_t kDragKeyShift = 4;
constexpr std::uint32_t kDragKeyControl = 8;

constexpr HResult kDragDrop = 0x40100;              // the drop happens
constexpr HResult kDragCancel = 0x40101;            // the drag is cancelled
constexpr HResult kDragUseDefaultCursors = 0x40102;
constexpr HResult kDragAlreadyRegistered = static_cast<HResult>(0x80040101u);
constexpr HResult kDragNotRegistered = static_cast<HResult>(0x80040100u);
constexpr HResult kDragInvalidWindow = static_cast<HResult>(0x80040102u);

class DropTarget : public Unknown {
public:
    virtual HResult DragEnter(DataObject* data, std::uint32_t keys, Point screen, std::uint32_t* effect) = 0;
    virtual HResult DragOver(std::uint32_t keys, Point screen, std::uint32_t* effect) = 0;
    virtual HResult DragLeave() = 0;
    virtual HResult Drop(DataObject* data, std::uint32_t keys, Point screen, std::uint32_t* effect) = 0;

protected:
    ~DropTarget() = default;
};

class DropSource : public Unknown {
public:
    virtual HResult QueryContinueDrag(bool escapePressed, std::uint32_t keys) = 0;
    virtual HResult GiveFeedback(std::uint32_t effect) = 0;

protected:
    ~DropSource() = default;
};

// The target keeps a reference while registered.
HResult RegisterDragDrop(WindowHandle window, DropTarget* target);
HResult RevokeDragDrop(WindowHandle window);
DropTarget* GetRegisteredDropTarget(WindowHandle window);

// A data object of one file: "FileName" (the path with its NUL, in global
// memory) and, for the tests, any further formats set on it.
DataObject* NewFileDataObject(const std::string& path);

// Delivers a drop of data at a screen point to the registered target of
// the window under it (or of its nearest ancestor that has one), with the
// key state given; the effect chosen, or kDropEffectNone. False when no
// target took the drop.
bool DeliverDataDrop(DataObject* data, Point screen, std::uint32_t keys, std::uint32_t* effect);
// Files from the desktop: each file is dropped as its own data object, with
// the keyboard's Shift and Control as they are now. False when no target
// took the first one (the caller then hands them to the window that
// accepts files).
bool DeliverFileDrop(const std::vector<std::string>& paths, Point screen);

// The drag of a data object out of the program (DoDragDrop): the source is
// asked at every input whether the drag goes on (QueryContinueDrag) and
// shown the effect of the receiver under the pointer (GiveFeedback). The
// receivers are the desktop's other programs: on an X desktop they are
// offered the data as image/png (its bitmap, else its metafile picture
// drawn) and, when a file is named, as text/uri-list naming it. kDragDrop
// at the release, with the receiver's effect (none where nothing took it),
// or kDragCancel: Escape, the pointer back over the program's frame, or no
// desktop to drag to (then at once). The frame is the top-level window of
// the active one.
HResult DoDragDrop(DataObject* data, DropSource* source, std::uint32_t allowed, std::uint32_t* effect,
                   const std::string& file = {});
// The PNG of a packed bitmap (header, colours, bits); empty when malformed.
std::vector<std::uint8_t> PngOfPackedDib(const std::uint8_t* dib, std::size_t size);
// The PNG of a metafile picture block {mapping mode, width, height in 0.01 mm,
// 0} and the metafile, drawn at 72 dots an inch on white.
std::vector<std::uint8_t> PngOfMetafilePicture(const std::uint8_t* block, std::size_t size);

}  // namespace sys
