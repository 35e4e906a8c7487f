#include "ui/command_handlers.h"

#include <vector>

namespace {

struct CommandEntry {
    std::uint16_t first, last;
    RegisteredCommand command;
};

std::vector<CommandEntry>& Table() {
    static std::vector<CommandEntry> table;
    return table;
}

DocumentWriter gWriter;

MenuAdjustment gBaseAdjustment = nullptr;
// The chain starts from whatever base is installed when it runs.
void RunBaseAdjustment(std::int16_t mode) {
    if (gBaseAdjustment) gBaseAdjustment(mode);
}
MenuAdjustment gMenuAdjustment = &RunBaseAdjustment;

}  // namespace

void RegisterCommandHandler(std::uint16_t first, std::uint16_t last, CommandHandler handler, bool adjust,
                            bool update) {
    if (handler && first <= last) Table().push_back({first, last, {handler, adjust, update}});
}

const RegisteredCommand* FindRegisteredCommand(std::uint16_t command) {
    const std::vector<CommandEntry>& table = Table();
    for (auto entry = table.rbegin(); entry != table.rend(); ++entry)
        if (command >= entry->first && command <= entry->last) return &entry->command;
    return nullptr;
}

void SetDocumentWriter(const DocumentWriter& writer) { gWriter = writer; }
const DocumentWriter& GetDocumentWriter() { return gWriter; }

void SetMenuAdjustment(MenuAdjustment adjustment) { gMenuAdjustment = adjustment; }
MenuAdjustment GetMenuAdjustment() { return gMenuAdjustment; }
void SetBaseMenuAdjustment(MenuAdjustment adjustment) { gBaseAdjustment = adjustment; }

void AdjustMenus(std::int16_t mode) {
    if (gMenuAdjustment) gMenuAdjustment(mode);
}
