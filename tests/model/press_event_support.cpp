// The current event of a test's press (kept apart: the event record's
// header and the model's shell services name the modifier keys alike).
#include "press_event_support.h"

#include "shell/message_loop.h"

void SetPressEvent(std::int16_t h, std::int16_t v, std::uint16_t modifiers) {
    QueueEventRecord& event = GetCurrentEvent();
    event = QueueEventRecord{};
    event.message = 513;
    event.h = h;
    event.v = v;
    event.modifiers = modifiers;
}

void ClearPressEvent() { GetCurrentEvent() = QueueEventRecord{}; }
