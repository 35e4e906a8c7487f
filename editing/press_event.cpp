#include "editing/mouse_drag.h"
#include "shell/message_loop.h"

ShortPoint CurrentPressPoint() {
    const QueueEventRecord& event = GetCurrentEvent();
    return {event.h, event.v};
}

std::uint16_t CurrentPressModifiers() { return GetCurrentEvent().modifiers; }
