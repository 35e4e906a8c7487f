// The interface texts of string list 500 that the page model uses. Until the
// resource manager serves string lists they are held here, exactly as the
// list holds them.
#pragma once

constexpr int kStringBlankSingle = 81;
constexpr int kStringBlankFacing = 82;
constexpr int kStringDocument = 281;
constexpr int kStringMaster = 289;
constexpr int kStringMasterSuffix = 290;
constexpr int kStringMasterSeparator = 436;

const char* GetModelString(int index);
