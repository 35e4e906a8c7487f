// One running instance per user: a named semaphore and the hand-over of a
// second start's command line to the running instance.
//
// Both live in the user's runtime folder ($XDG_RUNTIME_DIR/vennar, made
// private to the user; /tmp/vennar-<uid> when the variable is unset), so
// nothing else on the machine can see or speak to them. The listener also
// checks every peer's user id.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "system/window/window.h"

namespace sys {

using SemaphoreHandle = uint32_t;
using SharedMemoryHandle = uint32_t;

// The start-up semaphore (count 0, at most 1). The first process to create a
// name holds it until it releases it; alreadyExisted tells a later process
// that another instance runs. Waiting blocks until the holder has released
// it (or has ended). 0 when the runtime folder cannot be used.
SemaphoreHandle CreateNamedSemaphore(std::string_view name, bool* alreadyExisted);
bool WaitNamedSemaphore(SemaphoreHandle semaphore);
bool ReleaseNamedSemaphore(SemaphoreHandle semaphore);
void CloseNamedSemaphore(SemaphoreHandle semaphore);

// The running instance listens under a name (the frame's class name) and
// posts kMessageCommandLineHandOver to the window for every command line
// handed over: wParam the sender's process id, lParam a shared memory
// handle holding the UTF-16 text with its NUL (0 when it could not be made).
bool StartCommandLineListener(std::string_view name, WindowHandle window);
void StopCommandLineListener(std::string_view name);
// Whether an instance listens under the name.
bool IsInstanceListening(std::string_view name);
// Hands the command line to the instance listening under the name; true
// once the running instance has posted it.
bool HandOverCommandLine(std::string_view name, const std::u16string& commandLine);

// Blocks of memory handed between parts of the program by handle (the
// hand-over text).
SharedMemoryHandle CreateSharedMemory(size_t size);
uint8_t* MapSharedMemory(SharedMemoryHandle handle, size_t* size);
bool CloseSharedMemory(SharedMemoryHandle handle);

// The private runtime folder (made on first use), or "" when none can be had.
std::string RuntimeFolder();

}  // namespace sys
