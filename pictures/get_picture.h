// Get Picture: a picture file placed in the current picture box, chosen in
// the Open dialog or named by the caller (dropped files, relinking).
//
// Called by the Get Picture menu command, the frame's dropped files and the
// link update.
#pragma once

#include <cstdint>
#include <string>

#include "pictures/picture_box.h"
#include "system/window/window.h"

constexpr std::uint16_t kCommandGetPicture = 109;
constexpr std::int16_t kMessageUnreadablePicture = 110;  // "Unable to read picture (#^)."
constexpr std::int16_t kErrorNoPictureData = -36;

// Places the picture of `path` (null: the Open dialog chooses it) in the
// current item, a picture box. 0 on success; a file error (cancelled, file
// not found); 110 with its message parameter prepared when the picture could
// not be read (the box is then unchanged); -36 when no data resulted.
// The modifier keys are those held as the command runs (for the dialog,
// as it is confirmed); Alt held is remembered in the picture file record.
std::int16_t GetPictureCommand(const char* path);
// The keys of a placing request for a named file: they stand for the keys
// held while the picture is placed (Control and Alt choose how a raster
// picture's colours are read).
constexpr std::uint8_t kRequestShift = 0x01;
constexpr std::uint8_t kRequestControl = 0x02 | 0x04;  // either bit
constexpr std::uint8_t kRequestAlt = 0x08;
std::int16_t GetPictureCommand(const char* path, std::uint8_t requestKeys);
// Gives an imported picture to a box that holds none: its data (8- and
// 4-bit bitmaps run-length coded when that is smaller), file record and
// picture fields. The box takes over the info's data.
void PlaceImportedPicture(PictureBoxRecord* box, PictureFileInfo* info, const char* path, bool altHeld);
// Run-length codes an uncoded 8- or 4-bit bitmap in place when the coded
// rows are not larger; false when the data was left as it was.
bool RecompressPictureData(Handle data);

// The Open dialog of Get Picture (its picture types, information fields and
// preview) under another title, for choosing a picture file to link to;
// false when cancelled.
bool ChoosePictureFile(const std::string& title, std::string* path);

// The Get Picture dialog's information fields and preview after the
// selection changed (the dialog's page of fields): nothing when the
// selected type and path are those last shown, which the caller keeps.
void UpdatePicturePreviewPanel(sys::WindowHandle dialog, std::uint32_t* lastType, std::string* lastPath);

// Whether the Get Picture dialog is running (its preview reads go to the
// import modules with this said).
bool IsGetPictureDialogRunning();

// The Get Picture command and the dropped-file import.
void InstallPictureCommands();
