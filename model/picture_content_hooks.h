// What disposing and copying items asks of the picture code: a picture
// box's data brought into memory, and everything of its picture released
// as the box goes. The picture code fills this table as the program loads;
// until it does, a box's data stays where it is and its picture is left.
#pragma once

#include <cstdint>

#include "model/item.h"

struct PictureContentHooks {
    // The file error word (0 when there is simply nothing to load).
    std::int16_t (*loadPictureData)(PictureBoxRecord* box) = nullptr;
    void (*disposePictureContent)(PictureBoxRecord* box) = nullptr;
};
void SetPictureContentHooks(const PictureContentHooks& hooks);
const PictureContentHooks& GetPictureContentHooks();
