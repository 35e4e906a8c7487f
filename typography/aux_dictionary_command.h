// Utilities > Auxiliary Dictionary: the Open dialog with a page naming the
// dictionary now attached, to attach another word list to the current
// document (or, with no document, to set the default one new documents
// take), to make a new empty one (New) or to detach it (Close).
#pragma once

#include <cstdint>

#include "system/window/window.h"

constexpr std::int16_t kAuxiliaryDictionaryPage = 146;
constexpr std::uint32_t kAuxPageGroup = 1092;
constexpr std::uint32_t kAuxPageName = 1093;
constexpr std::uint32_t kAuxPageNew = 1034;
constexpr std::uint32_t kAuxPageClose = 1035;
constexpr std::int16_t kAlertOverwriteFile = 511;  // "Overwrite existing file ^0?"

intptr_t AuxiliaryDictionaryDialogHook(sys::WindowHandle page, std::uint32_t message, sys::WParam wParam,
                                       sys::LParam lParam);
// Command 802.
void ChooseAuxiliaryDictionary();
