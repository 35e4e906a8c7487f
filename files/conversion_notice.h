// The modeless notice (dialog 179) shown while a file written in the other
// byte order is read and converted. It stays up at least two seconds, so
// that a quick conversion is still seen. Called by the document reader.
#pragma once

#include <cstdint>

constexpr std::int16_t kConversionNoticeTemplate = 179;

// Opens the notice with the text, noting when it was shown; an open notice
// takes the new text. Nothing without the program's frame window or when
// the notice cannot be made.
void OpenConversionNotice(const char* text);
// Waits until the notice has been shown for 120 ticks (two seconds), then
// closes it. Nothing when none is open.
void CloseConversionNotice();
bool IsConversionNoticeOpen();
// The text of the open notice, "" when none is open.
const char* GetConversionNoticeText();
