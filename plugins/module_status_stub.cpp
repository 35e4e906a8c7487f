// Not built: the module status texts and the About dialog. This least
// version gives the status word and message by the module's status alone,
// no information strings and no About dialog (a beep).
#include "plugins/module_status.h"

#include "platform/control_resources.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "plugins/module_manager.h"
#include "plugins/module_table.h"
#include "ui/pending_error.h"

std::int16_t GetModuleStatusIndex(const ModuleRecord* module) {
    if (!module) return 2;
    const std::uint16_t status = module->status;
    const std::uint16_t flags = module->flags;
    if (status < 2 || (!(flags & kModuleEnabled) && status != kStatusNotFound)) {
        if (IsManagerStartup()) return (flags & kModuleEnabledNextStart) ? 5 : 3;
        return (module->order == 0 || !(flags & kModuleEnabled)) ? 2 : 1;
    }
    return status == kStatusNotFound ? 7 : 4;
}

std::string GetModuleStatusText(const ModuleRecord* module, bool withNumber, std::uint16_t*, std::string*) {
    if (!module) return {};
    const std::uint16_t status = module->status;
    const std::uint16_t flags = module->flags;
    std::int16_t code = status;
    if (!(flags & kModuleEnabled) && status != kStatusNotFound) code = 1;
    if (code <= 1) return GetIndexedString(kModuleStatusList, 1);
    std::string text = GetIndexedString(kModuleStatusList, code);
    if (text.empty()) text = GetIndexedString(kModuleStatusList, 2);
    if (withNumber) text += " [" + std::to_string(code) + "]";
    return text;
}

std::uint32_t AddModuleStatusCells(const ModuleRecord* module, CellList cells, bool punctuation) {
    std::int16_t word = GetModuleStatusIndex(module);
    if (punctuation && word == 7) word = 4;
    std::string text = GetIndexedString(390, word);
    if (punctuation) text += ". ";
    std::uint32_t e = AddTextCell(cells, kPositionLast, 0, 0, 0, text.c_str());
    const std::uint16_t status = module ? module->status : 0;
    const std::uint16_t flags = module ? module->flags : 0;
    if (e == 0 && status > 1 && ((flags & kModuleEnabled) || status == kStatusNotFound)) {
        e = AddTextCell(cells, kPositionLast, 0, 0, 0, " ");
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(GetProgramResourceFile());
        Handle image = LoadIconGroupImage(390);
        SetCurrentResourceFile(current);
        if (image == kNoHandle) image = LoadIconGroupImage(390);
        if (e == 0 && image != kNoHandle) e = AddIconHandleCell(cells, kPositionLast, 0, image, 16, 16);
    }
    return e;
}

std::string GetModuleInfoString(const ModuleRecord*, std::int16_t) { return {}; }

void ShowModuleAbout(ModuleRecord*) { SystemBeep(); }
