// Preference keywords: hidden settings typed into the keyword dialog of the
// Environment dialog. A keyword valid for this version names a bit field of
// the application preferences into which the value is written.
#pragma once

// Both texts are hexadecimal. False when the application preferences were
// changed, true when nothing was changed (an unknown keyword, a bad value).
// This version knows no keyword.
bool ApplyPreferenceKeyword(const char* keyword, const char* value);
