// A module that renders the masks content paths are traced from: callback
// 375 answered for path masks (request 4) with the buffer the test makes,
// so that a trace of a picture's non-white areas sees a mask of the test's
// making. Other renderings stay the program's.
#pragma once

#include <cstdint>

#include <cstring>
#include <vector>

#include "../callback_subscriber.h"
#include "model/picture_fields.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_render.h"

namespace preview_mask_module {

using MaskMaker = Handle (*)();
inline MaskMaker& Maker() {
    static MaskMaker maker = nullptr;
    return maker;
}

inline void Answer(std::int16_t callback, void* record) {
    if (callback != kCallbackRenderPicture || !Maker()) return;
    auto* r = static_cast<RenderPictureCallbackRecord*>(record);
    if (r->request != kRequestPathMask) return;
    r->result = Maker()();
    r->handled = 1;
}

inline void Install(MaskMaker maker) {
    Maker() = maker;
    test_callbacks::Listen({kCallbackRenderPicture}, Answer);
}

// Picture data of a white 24-bit picture of width x height pixels, its
// frame as large: the box has a picture for the mask to stand for.
inline void GiveWhitePicture(PictureBoxRecord* box, int width, int height) {
    const int rowBytes = (width * 3 + 3) & ~3;
    std::vector<std::uint8_t> dib(std::size_t(40 + rowBytes * height), 0xFF);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    std::memset(dib.data() + 16, 0, 24);
    box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
    SetPictureFrameField(box, ShortRect{0, 0, std::int16_t(width), std::int16_t(height)});
}

inline void Remove() {
    Maker() = nullptr;
    test_callbacks::StopHost();
}

}  // namespace preview_mask_module
