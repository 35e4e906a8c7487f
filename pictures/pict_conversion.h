// PICT pictures (QuickDraw pictures, versions 1 and 2) converted into
// converted picture data: a placeable metafile that replays the drawing,
// or a bitmap when the picture is one pixel map alone.
//
// Used by the import road (PICT files), the loading of picture data kept in
// PICT form and the RTF text filter.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "pictures/picture_file.h"

constexpr std::uint16_t kPictProgressFlag = 2;
constexpr std::uint16_t kPictConversionCancelled = 1000;
constexpr std::int16_t kMessageUnreadablePictureFile = 110;  // "Unable to read picture (#^)."
constexpr std::int16_t kMessagePictConversion = 107;  // "An error occurred during PICT file conversion (error #^)."

// Converts the PICT file open under the reference number (read from its
// first byte; the 512-byte file header is passed over). 0 with the data in
// *result; 1000 when the user cancelled; 1 on any other failure, with the
// file error word 110 and the conversion's code as the message parameter.
// The file is closed on failure.
std::uint16_t ConvertPictFile(std::int16_t fileReference, Handle* result, std::uint16_t flags);
// 110 after a PICT file failed to convert, else 0.
std::int16_t GetPictConversionFileError();
// Converts the picture in the handle (from its 10-byte picture header);
// trailing bytes that follow the end opcode are copied behind the output.
// 0 on failure, after alerting message 107 with the code.
Handle ConvertPictHandle(Handle source, std::uint16_t freeSource, std::uint16_t trailingBytes);
// The conversion of a handle's picture without alerts: 0, or the code.
std::uint16_t ConvertPictHandleCode(Handle source, std::uint16_t trailingBytes, Handle* result);
// The same for a stream positioned at the picture's file header.
std::uint16_t ConvertPictStream(PictureStream& stream, std::uint16_t flags, Handle* result);

// Get Picture's reader of PICT files: the converted data and its
// description in the info record.
std::int16_t ImportPictFile(PictureStream& file, PictureFileInfo* info, std::uint16_t mode);
