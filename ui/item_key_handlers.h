// The keystroke handlers of the current item by its kind, which the text,
// picture, line and path editing code installs and the document window's
// key routing (shell/key_routing.h) calls, with the key codes they take.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "ui/event_polling.h"

// Internal key codes of the keystroke handlers.
constexpr std::uint16_t kKeyCodeHome = 1;
constexpr std::uint16_t kKeyCodeEnd = 4;
constexpr std::uint16_t kKeyCodeBackspace = 8;
constexpr std::uint16_t kKeyCodeTab = 9;
constexpr std::uint16_t kKeyCodePageUp = 11;
constexpr std::uint16_t kKeyCodePageDown = 12;
constexpr std::uint16_t kKeyCodeLeft = 28;
constexpr std::uint16_t kKeyCodeRight = 29;
constexpr std::uint16_t kKeyCodeUp = 30;
constexpr std::uint16_t kKeyCodeDown = 31;
constexpr std::uint16_t kKeyCodeSpace = 32;
constexpr std::uint16_t kKeyCodeDelete = 127;

// Keystroke handlers of the item kinds whose owners are built elsewhere;
// each answers whether it took the keystroke. Null members refuse it (the
// program beeps), except the text handler, which is left out.
struct ItemKeyHandlers {
    void (*textKey)(const QueueEventRecord& event);
    bool (*pictureBoxKey)(const QueueEventRecord& event, std::uint16_t code);
    bool (*lineKey)(const QueueEventRecord& event, std::uint16_t code);
    // The selected path points of the current item: moved, or deleted.
    bool (*nudgePathPoints)(Fixed dh, Fixed dv);
    bool (*deleteSelectedPathPoints)();
};
ItemKeyHandlers& GetItemKeyHandlers();
