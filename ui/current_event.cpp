#include "ui/current_event.h"

namespace {

QueueEventRecord gCurrentEvent{};
std::uint64_t gCurrentEventMs64 = 0;  // the current event's time, milliseconds on the 64-bit clock

}  // namespace

QueueEventRecord& GetCurrentEvent() { return gCurrentEvent; }

std::uint64_t GetCurrentEventTicks64() { return MillisecondsToTicks64(gCurrentEventMs64); }

void FillCurrentEvent(const sys::QueuedMessage& message) {
    gCurrentEvent.window = message.window;
    gCurrentEvent.message = static_cast<std::uint16_t>(message.message);
    gCurrentEvent.wParam = static_cast<std::uint32_t>(message.wParam);
    gCurrentEvent.lParam = static_cast<std::uint32_t>(message.lParam);
    gCurrentEvent.time = MillisecondsToTicks(message.time);
    gCurrentEventMs64 = sys::WidenTickCount(message.time);
    gCurrentEvent.h = static_cast<std::int16_t>(message.point.x);
    gCurrentEvent.v = static_cast<std::int16_t>(message.point.y);
    gCurrentEvent.modifiers = 0;
    ReadModifierKeys();
    CopyModifiersToEvent(&gCurrentEvent);
}
