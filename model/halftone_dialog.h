// Style > Halftone for a picture box: the screen frequency, angle and
// function the picture prints with, each its own or left at "Default".
#pragma once

#include <cstdint>

#include "ui/framework.h"

constexpr std::uint16_t kCommandPictureHalftone = 406;
constexpr std::int16_t kPictureHalftoneTemplate = 157;

// The dialog's framework event callback; its result goes into the event.
void PictureHalftoneDialogProc(DialogEventRecord* event);
// Opens the dialog for the current item (a picture box); true when it
// closed with OK.
bool RunPictureHalftoneDialog();
void RegisterPictureHalftoneCommand();
