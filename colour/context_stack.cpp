#include "colour/context_stack.h"

#include <cstring>

#include "callbacks/callback_registry.h"
#include "colour/colour_models.h"
#include "colour/pixel_jobs.h"
#include "platform/memory.h"
#include "ui/framework_errors.h"

namespace {

struct ColorContextStack {
    std::uint32_t capacity;
    std::uint32_t depth;
    ColorContextEntry slots[kColorContextDepth];
};

Handle gStack = kNoHandle;

ColorContextStack* Stack() { return DerefHandleAs<ColorContextStack>(gStack); }

// Modules are offered the operation first; one that handles it ends it.
bool ModuleHandled(std::int32_t operation, ColorContextEntry* entry) {
    if (IsCallbackSubscribed(kCallbackColorContext) == 0) return false;
    ColorContextCallbackRecord record{};
    record.operation = static_cast<std::uint32_t>(operation);
    record.entry = ColorRequestPointer(entry);
    DispatchModuleCallback(kTargetEveryone, kCallbackColorContext, &record);
    return record.handled != 0;
}

}  // namespace

std::int16_t InitColorContextStack() {
    DisposeColorContextStack();
    gStack = AllocateHandleClear(sizeof(ColorContextStack));
    if (gStack == kNoHandle) return GetMemoryError() != 0 ? GetMemoryError() : static_cast<std::int16_t>(-108);
    Stack()->capacity = kColorContextDepth;
    if (std::int16_t error = BuildBlackGenerationTable()) {
        DisposeColorContextStack();
        return error;
    }
    return 0;
}

void DisposeColorContextStack() {
    DisposeHandleAndClear(&gStack);
    FreeBlackGenerationTable();
}

std::int32_t ColorContextDepth() {
    const ColorContextStack* stack = Stack();
    return stack != nullptr ? static_cast<std::int32_t>(stack->depth) : 0;
}

std::int32_t AccessColorContextStack(std::int32_t operation, ColorContextEntry* entry) {
    if (ModuleHandled(operation, entry)) return 0;
    ColorContextStack* stack = Stack();
    if (stack == nullptr) return 0;
    const std::uint32_t depth = stack->depth;
    switch (operation) {
        case kContextPush:
            if (depth >= kColorContextDepth || entry == nullptr) return 0;
            stack->depth = depth + 1;
            entry->level = depth + 1;
            stack->slots[depth] = *entry;
            return 1;
        case kContextPop:
            if (depth == 0) return 0;
            stack->depth = depth - 1;
            return 1;
        case kContextGetTop:
            if (entry == nullptr) return 0;
            if (depth == 0) {
                std::memset(entry, 0, sizeof(*entry));
                return 0;
            }
            *entry = stack->slots[depth - 1];
            return 1;
        case kContextReplaceTop:
            if (depth == 0 || entry == nullptr) return 0;
            entry->level = depth;
            stack->slots[depth - 1] = *entry;
            return 1;
        case kContextGetLevel: {
            if (entry == nullptr) return 0;
            const std::uint32_t n = entry->level;
            if (n < 1 || n > depth) {
                std::memset(entry, 0, sizeof(*entry));
                return 0;
            }
            *entry = stack->slots[n - 1];
            return 1;
        }
        case kContextSetLevel: {
            if (entry == nullptr) return 0;
            const std::uint32_t n = entry->level;
            if (n < 1 || n > depth) return 0;
            stack->slots[n - 1] = *entry;
            return 1;
        }
        default:
            return 0;
    }
}

ScopedColorContext::ScopedColorContext(std::uint32_t kind, std::uint32_t code, std::uint32_t subjectCode,
                                       std::uint32_t subject) {
    ColorContextEntry entry{};
    entry.size = sizeof(ColorContextEntry);
    entry.kind = kind;
    entry.code = code;
    entry.subjectCode = subjectCode;
    entry.subject = subject;
    pushed_ = AccessColorContextStack(kContextPush, &entry) == 1;
}

ScopedColorContext::~ScopedColorContext() {
    if (pushed_) AccessColorContextStack(kContextPop, nullptr);
}
