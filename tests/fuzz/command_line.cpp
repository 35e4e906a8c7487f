// What reaches the program from outside as names of files: a second start's
// hand-over on the single-instance socket (a header and UTF-16 text), the
// shared text such a hand-over leaves, the command line itself, and files
// dropped on the frame. The first byte chooses; the rest is the message, the
// text or the dropped names (one a line). The seeds name files of a fixed
// scratch folder, made here, that holds a few documents and pictures.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "fuzz_support.h"
#include "model/document.h"
#include "shell/application.h"
#include "shell/command_line.h"
#include "system/controls/dialog_template.h"
#include "system/display/display.h"
#include "system/dragdrop/dropped_files.h"
#include "system/ipc/single_instance.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/alert_answers.h"
#include "ui/busy_cursor.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kName = "FuzzVennar";

std::int16_t Answer(const AlertQuestion&) { return 1; }
std::int16_t CheckByName(const FileDialogReply& request) {
    return fs::path(request.path).filename().string().rfind("doc", 0) == 0 ? 0 : -1;
}
std::int16_t OpenNothing(const FileDialogReply&, std::int16_t) { return 0; }
std::int16_t ImportNothing(const std::string&) { return 0; }
FourCharCode PictureByName(const std::string& path) {
    return fs::path(path).extension() == ".tif" ? MakeFourCharCode("TIFF") : kUnknownPictureType;
}

// The frame's part: a hand-over goes to the command-line handler, dropped
// files become one list for the command line.
sys::LResult FrameProc(sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp) {
    if (m == sys::kMessageCommandLineHandOver) {
        std::u16string text;
        if (TakeHandOverText(lp, &text) && GetCommandLineHandler()) GetCommandLineHandler()(text, false);
        return 0;
    }
    if (m == sys::kMessageDropFiles) {
        const auto drop = static_cast<sys::DropHandle>(wp);
        std::vector<std::string> names;
        for (std::uint32_t i = 0, n = sys::GetDroppedFileCount(drop); i < n; ++i)
            names.push_back(sys::GetDroppedFileName(drop, i));
        const std::string list = BuildDroppedFileList(names);
        ProcessCommandLine(list.c_str(), kDroppedFilesMode);
        sys::FinishDrop(drop);
        return 0;
    }
    return sys::DefaultWindowProcedure(w, m, wp, lp);
}

void Drain() {
    sys::QueuedMessage m;
    for (int n = 0; n < 64 && sys::PeekWindowMessage(&m, 0, 0, 0, sys::kPeekRemove | sys::kPeekNoYield); ++n)
        sys::DispatchWindowMessage(m);
}

sys::WindowHandle Setup() {
    const std::string runtime = (fs::temp_directory_path() / ("vennar-fuzz-runtime-" + std::to_string(getpid()))).string();
    fs::create_directories(runtime);
    fuzz::RemoveWhenRunEnds(runtime);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    fs::create_directories("/tmp/vennar-fuzz-names/sub folder");
    for (const char* name : {"doc1.qxd", "doc with space.qxd", "notes.txt", "photo.tif", "sub folder/doc2.qxd"})
        std::ofstream(std::string("/tmp/vennar-fuzz-names/") + name) << "x";
    if (!sys::SelectDisplay("headless")) return 0;
    sys::UseManualClock(true);
    SetAlertAnswerHook(Answer);
    InitDocumentTable();
    CommandLineServices services;
    services.checkDocumentFile = CheckByName;
    services.openDocumentWindow = OpenNothing;
    services.importFileIntoBox = ImportNothing;
    services.pictureTypeOfFile = PictureByName;
    SetCommandLineServices(services);
    InstallCommandLineHandler();
    sys::WindowClass c;
    c.name = kName;
    c.procedure = FrameProc;
    if (!sys::RegisterWindowClass(c)) return 0;
    const sys::WindowHandle frame = sys::CreateWindowWithClass(0, kName, "", sys::kStyleOverlappedWindow | sys::kStyleVisible,
                                                               0, 0, 400, 300, 0, 0, 0, nullptr);
    if (!frame || !sys::StartCommandLineListener(kName, frame)) return 0;
    sys::AcceptDroppedFiles(frame, true);
    return frame;
}

// The bytes as a peer sends them, read by the listener when the queue waits.
void HandOverOnSocket(const std::uint8_t* data, std::size_t size) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = sys::RuntimeFolder() + "/" + kName + ".socket";
    if (path.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::size_t sent = 0;
        while (sent < size) {
            const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        shutdown(fd, SHUT_WR);  // the listener sees the end rather than waiting for more
        // One pass over the wait sources, without waiting (the clock is the manual one).
        sys::WaitForQueueEvent(sys::kQueueAllEvents, 1);
        Drain();
    }
    close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const sys::WindowHandle frame = Setup();
    if (!frame || size < 1 || size > 48 * 1024) return 0;
    const std::uint8_t selector = data[0];
    const std::uint8_t* body = data + 1;
    const std::size_t length = size - 1;
    switch (selector & 3) {
        case 0: HandOverOnSocket(body, length); break;
        case 1: {
            // The shared text a hand-over names.
            const sys::SharedMemoryHandle handle = sys::CreateSharedMemory(length);
            if (handle) {
                std::memcpy(sys::MapSharedMemory(handle, nullptr), body, length);
                sys::PostWindowMessage(frame, sys::kMessageCommandLineHandOver, 1, handle);
            }
            Drain();
            break;
        }
        case 2: {
            const std::string text(reinterpret_cast<const char*>(body), length);
            ProcessCommandLine(text.c_str(), (selector & 4) ? kDroppedFilesMode : kCommandLineMode);
            break;
        }
        default: {
            std::vector<std::string> names;
            std::string name;
            for (std::size_t i = 0; i < length; ++i) {
                if (body[i] == '\n') {
                    names.push_back(name);
                    name.clear();
                } else {
                    name += static_cast<char>(body[i]);
                }
            }
            if (!name.empty()) names.push_back(name);
            sys::DeliverDroppedFiles(names, sys::Point{50, 60});
            Drain();
            break;
        }
    }
    StopBusyTimer();  // opening a document asked for the busy cursor
    return 0;
}
