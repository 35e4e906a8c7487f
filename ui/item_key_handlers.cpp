#include "ui/item_key_handlers.h"

namespace {
ItemKeyHandlers gHandlers{};
}  // namespace

ItemKeyHandlers& GetItemKeyHandlers() { return gHandlers; }
