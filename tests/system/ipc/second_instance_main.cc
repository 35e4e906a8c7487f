// A second start of the program, reduced to its single-instance steps:
// find the semaphore taken, wait for the first instance to finish starting,
// hand over the command line and end.
#include <cstdio>
#include <string>

#include "system/ipc/single_instance.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    bool existed = false;
    sys::SemaphoreHandle s = sys::CreateNamedSemaphore(argv[1], &existed);
    if (!s) return 5;
    if (!existed) {
        sys::CloseNamedSemaphore(s);
        return 3;  // would have become the first instance
    }
    sys::WaitNamedSemaphore(s);
    sys::CloseNamedSemaphore(s);
    std::u16string text;
    for (const char* p = argv[2]; *p; ++p) text.push_back(static_cast<unsigned char>(*p));
    if (!sys::IsInstanceListening(argv[1])) return 4;
    return sys::HandOverCommandLine(argv[1], text) ? 0 : 6;
}
