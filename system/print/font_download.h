// Font programs that a printer context writes into a job when asked to
// download the selected font: Type 1 fonts as they are (binary sections as
// hexadecimal), TrueType fonts as Type 42 fonts encoded in code page 1252.
#pragma once

#include <string>

namespace sys {

// The PostScript resource that defines the font of the file under
// postScriptName, or empty (with the reason) when the file cannot be used.
std::string MakeFontDownload(const std::string& path, const std::string& postScriptName, std::string* reason);

}  // namespace sys
