// Context help requests.
#include "ui/context_help.h"

#include <cstring>
#include <filesystem>

#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"

namespace {

constexpr FourCharCode kHelpMapType = MakeFourCharCode("HELP");
constexpr std::int32_t kHelpRecordSize = 6;  // 16-bit key, 32-bit context number
HelpViewerProc gViewer = nullptr;

}  // namespace

std::uint32_t LookupHelpContext(std::int16_t mapId, std::uint16_t key) {
    const Handle map = LoadResourceByType(kHelpMapType, mapId);
    const std::int32_t size = map == kNoHandle ? 0 : GetHandleSize(map);
    const auto* bytes = size > 0 ? DerefHandleAs<const std::uint8_t>(map) : nullptr;
    for (std::int32_t i = size / kHelpRecordSize - 1; i >= 0; --i) {
        const std::uint8_t* r = bytes + i * kHelpRecordSize;
        if (static_cast<std::uint16_t>(r[0] | r[1] << 8) == key)
            return static_cast<std::uint32_t>(r[2]) | static_cast<std::uint32_t>(r[3]) << 8 |
                   static_cast<std::uint32_t>(r[4]) << 16 | static_cast<std::uint32_t>(r[5]) << 24;
    }
    return 0;
}

void SetHelpViewer(HelpViewerProc viewer) { gViewer = viewer; }

bool ShowContextHelp(const ContextHelpRequest& request) {
    if (request.request == nullptr || request.helpFile == nullptr || *request.helpFile == '\0') return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(request.helpFile, ec)) return false;
    const sys::HelpInfo& info = *request.request;
    std::uint32_t context = 0;
    if (info.contextType == sys::kHelpContextMenuItem) {
        context = LookupHelpContext(kHelpMapMenuCommands, static_cast<std::uint16_t>(info.controlId));
    } else {
        context = static_cast<std::uint32_t>(info.contextId);
        if (context == 0) context = LookupHelpContext(kHelpMapControls, static_cast<std::uint16_t>(info.controlId));
    }
    if (context == 0 || gViewer == nullptr) return false;
    return gViewer(request.helpFile, request.frame, context);
}
