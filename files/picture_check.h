// The look at a document's pictures after it opens or is reverted: its
// auto picture import setting (bits 5-6 of its first preferences word) asks
// for nothing, for the modified pictures to be updated from their files
// (missing ones stay as they are), or for the user to be asked first
// (alert 513), who then reviews them in the Usage dialog's Pictures panel.
#pragma once

#include <cstdint>

constexpr std::uint16_t kAutoPictureImportMask = 0x0060;
constexpr std::uint16_t kAutoPictureImportOn = 0x0020;
constexpr std::uint16_t kAutoPictureImportVerify = 0x0040;
constexpr std::int16_t kAlertUpdatePictures = 513;

// modeThree: the open came from a module with mode 3 (the Usage dialog is
// told so).
void CheckDocumentPictures(std::int16_t slot, bool modeThree);

// The Usage dialog opened on its Pictures panel; none installed: the
// question's OK opens nothing.
using PictureUsageOpener = void (*)(bool modeThree);
void SetPictureUsageOpener(PictureUsageOpener opener);

// Every picture of the document whose file is found (unchanged or
// modified) is imported again from it; missing pictures keep what the
// document gave them. The document reader calls it when Control is held
// while a document opens.
void RereadDocumentPictures(std::int16_t slot);
