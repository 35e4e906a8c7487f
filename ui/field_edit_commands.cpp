#include "ui/field_edit_commands.h"

#include "system/window/messages.h"

std::uint32_t FieldEditMessage(std::uint32_t command) {
    switch (command) {
        case kCommandCut: return sys::kMessageCut;
        case kCommandCopy: return sys::kMessageCopy;
        case kCommandPaste: return sys::kMessagePaste;
        case kCommandDelete: return sys::kMessageClear;
        default: return 0;
    }
}
