// Dragging a picture box out of the program: the box's object, or its
// picture, offered to other programs through a data object for as long as
// the system's drag lasts.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "system/ole/drag_drop.h"
#include "system/ole/global_memory.h"

// The source of a drag out: the drag goes on while the left button is
// held, Escape cancels it; over the window it started from (or one of its
// descendants) the program's own cursor stays.
class ItemDropSource final : public sys::DropSource {
public:
    explicit ItemDropSource(sys::WindowHandle window) : window_(window) {}
    sys::HResult QueryInterface(const sys::InterfaceId& iid, void** out) override;
    std::uint32_t AddRef() override { return ++count_; }
    std::uint32_t Release() override;
    sys::HResult QueryContinueDrag(bool escapePressed, std::uint32_t keys) override;
    sys::HResult GiveFeedback(std::uint32_t effect) override;

private:
    ~ItemDropSource() = default;
    std::uint32_t count_ = 0;
    sys::WindowHandle window_;
};

// The drag of a picture box out of the window (the frame); false when it
// was cancelled (the item drag then goes on), true when the button was let
// go, taken or not. The box stays where it is whatever the receiver did.
bool DragItemOut(ItemRecord* item, sys::WindowHandle window);

class ItemDataObject;
// The data object of a drag of the box, with one reference for the caller:
// a box with an object offers the object saved into the drag's storage
// ("Embedded Object") and its rendering, and its record keeps the data
// object as its last; a plain picture offers its metafile picture, its
// bitmap (raster pictures) and a static object of it in the storage. Null
// for an empty box.
ItemDataObject* MakeDragDataObject(PictureBoxRecord* box, sys::Storage* storage);

// The box's picture as a metafile picture (the global block {mapping mode,
// width, height in 0.01 mm, 0} and the metafile), format set to the
// metafile picture format; a bitmap picture also gives its packed bitmap in
// dib (the caller's then). Null for other kinds of picture or a failure.
sys::GlobalHandle RenderBoxPictureAsMetafile(ItemRecord* item, std::uint16_t* format, sys::GlobalHandle* dib);
