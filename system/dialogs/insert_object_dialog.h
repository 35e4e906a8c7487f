// The Insert Object dialog: a new object of one of the registered classes,
// or an object of a file, embedded or linked. Its answer is the request's
// flags (which choice, and Link), the class and the file name.
#pragma once

#include <cstdint>
#include <string>

#include "system/controls/dialog.h"
#include "system/ole/ole.h"

namespace sys {

constexpr uint32_t kInsertObjectCreateNew = 0x2;
constexpr uint32_t kInsertObjectCreateFromFile = 0x4;
constexpr uint32_t kInsertObjectCheckLink = 0x8;
constexpr uint32_t kInsertObjectVerifyServers = 0x400;

constexpr uint32_t kInsertNewId = 0x3801;
constexpr uint32_t kInsertFromFileId = 0x3802;
constexpr uint32_t kInsertClassListId = 0x3803;
constexpr uint32_t kInsertFileId = 0x3804;
constexpr uint32_t kInsertLinkId = 0x3805;
constexpr uint32_t kInsertResultId = 0x3806;

struct InsertObjectDialogRequest {
    WindowHandle owner = 0;
    uint32_t flags = kInsertObjectCreateNew | kInsertObjectVerifyServers;  // in: which choice starts; out: the answer
    ClassId clsid{};         // out: the class of a new object
    std::string fileName;    // in and out: the file (at most 255 bytes)
};

// OK 1 (kIdOk), Cancel 2; the request is changed only on OK.
int ShowInsertObjectDialog(InsertObjectDialogRequest& request);

}  // namespace sys
