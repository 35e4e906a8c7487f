#include "shell/dash_style_hooks.h"

#include <cstdint>

#include "editing/bitmap_frames.h"
#include "editing/dash_dialog.h"
#include "editing/dash_styles.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item.h"
#include "platform/memory.h"
#include "shell/document_menus.h"
#include "shell/screen_invalidation.h"
#include "shell/tool_defaults.h"

namespace {

bool ToolDefaultUsesDashStyle(std::uint16_t id) {
    const Handle tools = ListToolDefaultIds();
    if (tools == kNoHandle) return false;
    const std::int16_t source = ToolDefaultsAtDocumentLevel() ? kToolDefaultsFromDocument : kToolDefaultsFromPreferences;
    const std::uint16_t count = *DerefHandleAs<std::uint16_t>(tools);
    bool used = false;
    for (std::uint16_t i = 0; i < count && !used; i++) {
        const auto tool = static_cast<std::int16_t>(DerefHandleAs<std::uint16_t>(tools)[1 + i]);
        if (tool == kToolZoom) continue;  // a zoom record, no item
        auto* item = static_cast<ItemRecord*>(ReadToolDefaultItem(tool, source));
        if (!item) continue;
        used = item->kind != kItemGroup && item->frameKind == 0 && item->frameStyle == id;
        FreePointer(item);
    }
    FreeHandle(tools);
    return used;
}

}  // namespace

void ReplaceDashStyleInLineToolDefaults(std::uint16_t from, std::uint16_t to) {
    const Handle tools = ListToolDefaultIds();
    if (tools == kNoHandle) return;
    const std::int16_t source = ToolDefaultsAtDocumentLevel() ? kToolDefaultsFromDocument : kToolDefaultsFromPreferences;
    const std::uint16_t count = *DerefHandleAs<std::uint16_t>(tools);
    for (std::uint16_t i = 0; i < count; i++) {
        const auto tool = static_cast<std::int16_t>(DerefHandleAs<std::uint16_t>(tools)[1 + i]);
        if (tool == kToolZoom) continue;
        auto* item = static_cast<ItemRecord*>(ReadToolDefaultItem(tool, source));
        if (!item) continue;
        // Box tools keep theirs: only lines take the replacement.
        if (item->kind != kItemGroup && ShapeInMask(item->shape, kLineShapeMask) && item->frameKind == 0 &&
            item->frameStyle == from) {
            item->frameStyle = to;
            SaveToolDefaults(item, tool, true);
        } else {
            FreePointer(item);
        }
    }
    FreeHandle(tools);
}

namespace {

void RebuildLineStyles(bool forDefaults) {
    // The slot's menu is remembered as built: building the defaults (never
    // remembered) first makes the document's build again.
    RebuildLineStyleMenu(kDefaultsSlot);
    if (!forDefaults && CurrentDocument && CurrentDocumentSlot >= 0) RebuildLineStyleMenu(CurrentDocumentSlot);
}

}  // namespace

void InstallDashStyleHooks() {
    DashStyleServiceHooks hooks;
    hooks.toolDefaultUsesDashStyle = ToolDefaultUsesDashStyle;
    hooks.rebuildLineStyleMenu = RebuildLineStyles;
    hooks.invalidateDocumentView = InvalidateCurrentDocumentView;
    hooks.replaceInLineToolDefaults = ReplaceDashStyleInLineToolDefaults;
    SetDashStyleServiceHooks(hooks);
    InstallDashStyleServices();
    InstallBitmapFrameDrawing();
    InstallDashStripeCommands();
}
