// The clipboard: data blocks by format number, registered formats, the
// viewer chain, and text shared with the desktop through the display
// backend. Text (kClipboardText) is in the Windows-1252 code page with a
// terminating NUL; kClipboardUnicodeText is UTF-16 with its NUL. Either is
// offered when the other was set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "system/window/window.h"

namespace sys {

bool OpenClipboard(WindowHandle owner);  // false while another window has it open
bool CloseClipboard();
bool EmptyClipboard();  // makes the opener the owner
// Counts the times the content was replaced (emptied, or changed by the
// desktop), so that data kept beside it can tell that it is stale.
uint32_t GetClipboardSequenceNumber();
bool SetClipboardData(uint32_t format, const void* data, size_t size);
bool GetClipboardData(uint32_t format, std::vector<uint8_t>* out);  // clipboard must be open
bool IsClipboardFormatAvailable(uint32_t format);
uint32_t EnumClipboardFormats(uint32_t after);  // 0 starts, 0 ends
int CountClipboardFormats();
uint32_t RegisterClipboardFormat(std::string_view name);  // same name (any case), same number
std::string GetClipboardFormatName(uint32_t format);
WindowHandle GetClipboardOwner();
// The viewer chain: each viewer gets kMessageDrawClipboard when the content
// changes and passes it to the next one.
WindowHandle SetClipboardViewer(WindowHandle viewer);  // answers the next viewer
bool ChangeClipboardChain(WindowHandle remove, WindowHandle next);
// The desktop's clipboard changed (the backend calls this).
void NoteExternalClipboardChange();
// Text conversions of the clipboard.
std::string Utf8FromWindows1252(std::string_view text);
std::string Windows1252FromUtf8(std::string_view text);

}  // namespace sys
