// The document file stream as modules reach it: a module may install a
// reader and a writer of its own; without them the bytes go through a
// replacement a module stored in the older interface's record, or else
// to and from the document file being read or written.
#pragma once

#include <cstdint>

// (buffer, count in/out) -> a file error code, as the entries answer.
using DocumentStreamHook = std::int32_t (*)(void* buffer, std::int32_t* count);

// Install a hook (null removes it); the previous one is answered.
DocumentStreamHook SetReadHook(DocumentStreamHook hook);
DocumentStreamHook SetWriteHook(DocumentStreamHook hook);
// -50 for a null buffer or count, or a negative count.
std::int32_t ReadDocumentBytesEntry(void* buffer, std::int32_t* count);
std::int32_t WriteDocumentBytesEntry(const void* buffer, std::int32_t* count);

// The routines the older interface's record holds in its two slots.
std::uintptr_t ReadDocumentBytesSlot(std::uintptr_t buffer, std::uintptr_t count);
std::uintptr_t WriteDocumentBytesSlot(std::uintptr_t buffer, std::uintptr_t count);

void RegisterDocumentStreamHooks();
