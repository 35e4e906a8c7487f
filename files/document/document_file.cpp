#include "files/document/document_file.h"

std::uint16_t DocumentOpenFlags = 0;
bool QuietDocumentRead = false;

std::int16_t CheckDocumentHeader(const char*, std::int16_t, HeaderSummary*, bool*) { return 17; }
bool IsProgramDocument(const FileDialogReply&) { return false; }
std::int16_t DocumentOpen(const char*, std::int16_t, std::int16_t, FourCharCode) { return 17; }
std::int16_t DocumentRead(FourCharCode) { return 17; }
std::int16_t WriteDocumentFile(std::int16_t, std::int16_t) { return -36; }
std::int16_t AdoptWrittenDocumentFile(std::int16_t, std::int16_t) { return -36; }
