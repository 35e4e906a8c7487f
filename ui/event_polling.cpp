// Event-queue polling over the system's message queue.
#include "ui/event_polling.h"

#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/framework_errors.h"

namespace {

std::uint16_t gModifiers = 0;
std::uint32_t gDispatching = 0;

constexpr std::uint32_t kRepeatBit = 1u << 30;

// The message numbers a mask covers.
struct MaskedMessage {
    std::uint16_t bits;
    std::uint32_t message;
};
constexpr MaskedMessage kMasked[] = {
    {kMaskLeftDown, sys::kMessageLeftButtonDown},   {kMaskLeftDown, sys::kMessageLeftButtonDoubleClick},
    {kMaskLeftUp, sys::kMessageLeftButtonUp},       {kMaskKeyDown | kMaskAutoKey, sys::kMessageKeyDown},
    {kMaskKeyUp, sys::kMessageKeyUp},               {kMaskRightDown, sys::kMessageRightButtonDown},
    {kMaskRightUp, sys::kMessageRightButtonUp},
};

bool MatchesMask(const sys::QueuedMessage& m, std::uint16_t mask) {
    if (m.message == sys::kMessageKeyDown) {
        const bool repeat = (static_cast<std::uint32_t>(m.lParam) & kRepeatBit) != 0;
        return (mask & (repeat ? kMaskAutoKey : kMaskKeyDown)) != 0;
    }
    for (const MaskedMessage& k : kMasked)
        if (k.message == m.message) return (mask & k.bits) != 0;
    return false;
}

// The earliest waiting message of the mask, left in the queue.
bool PeekMasked(std::uint16_t mask, sys::QueuedMessage* out) {
    bool found = false;
    for (const MaskedMessage& k : kMasked) {
        if ((mask & k.bits) == 0) continue;
        sys::QueuedMessage m;
        if (!sys::PeekWindowMessage(&m, 0, k.message, k.message, sys::kPeekNoRemove | sys::kPeekNoYield)) continue;
        if (!MatchesMask(m, mask)) continue;
        if (!found || static_cast<std::int32_t>(m.time - out->time) < 0) {
            *out = m;
            found = true;
        }
    }
    return found;
}

std::uint16_t AsyncModifiers() {
    std::uint16_t word = 0;
    if (sys::GetAsyncKeyState(sys::kKeyShift) & 0x8000) word |= kModifierShift;
    if (sys::GetAsyncKeyState(sys::kKeyControl) & 0x8000) word |= kModifierControl;
    if (sys::GetAsyncKeyState(sys::kKeyMenu) & 0x8000) word |= kModifierAlt;
    return word;
}

void Fill(QueueEventRecord* out, const sys::QueuedMessage& m) {
    out->window = m.window;
    out->message = static_cast<std::uint16_t>(m.message);
    out->modifiers = AsyncModifiers();
    out->wParam = static_cast<std::uint32_t>(m.wParam);
    out->lParam = static_cast<std::uint32_t>(m.lParam);
    out->time = static_cast<std::uint32_t>(static_cast<std::uint64_t>(m.time) * 60 / 1000);
    out->h = static_cast<std::int16_t>(m.point.x);
    out->v = static_cast<std::int16_t>(m.point.y);
}

void FillNull(QueueEventRecord* out) {
    const sys::Point p = sys::GetCursorPosition();
    *out = QueueEventRecord{};
    out->modifiers = AsyncModifiers();
    out->time = TicksNow();
    out->h = static_cast<std::int16_t>(p.x);
    out->v = static_cast<std::int16_t>(p.y);
}

// Removes exactly the message that was peeked.
void Remove(const sys::QueuedMessage& m) {
    sys::QueuedMessage taken;
    sys::PeekWindowMessage(&taken, 0, m.message, m.message, sys::kPeekRemove | sys::kPeekNoYield);
}

}  // namespace

std::uint32_t TicksNow() { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(sys::GetTickCount()) * 60 / 1000); }

bool PollEventQueue(std::uint16_t mask, QueueEventRecord* out) {
    QueueEventRecord scratch;
    if (out == nullptr) out = &scratch;
    sys::QueuedMessage m;
    if (PeekMasked(mask, &m)) {
        Fill(out, m);
        return true;
    }
    FillNull(out);
    return false;
}

bool TakeQueuedEvent(std::uint16_t mask, QueueEventRecord* out) {
    sys::QueuedMessage m;
    if (!PeekMasked(mask, &m)) return false;
    Remove(m);
    if (out) Fill(out, m);
    return true;
}

bool WaitForEvent(std::uint16_t mask, QueueEventRecord* out) {
    for (;;) {
        sys::QueuedMessage m;
        if (sys::GetWindowMessage(&m) <= 0) {
            sys::PostQuitMessage(static_cast<int>(m.wParam));
            return false;
        }
        if (MatchesMask(m, mask)) {
            if (out) {
                Fill(out, m);
                if (m.message == sys::kMessageKeyDown) {
                    const int character = sys::CharacterForKey(static_cast<int>(m.wParam),
                                                               (out->modifiers & kModifierShift) ? 1 : 0, false);
                    if (character > 0) out->wParam = static_cast<std::uint32_t>(character);
                }
            }
            return true;
        }
        gDispatching = m.message;
        sys::TranslateWindowMessage(m);
        sys::DispatchWindowMessage(m);
        gDispatching = 0;
    }
}

std::uint32_t GetMessageBeingDispatched() { return gDispatching; }

std::uint8_t IsUserInterruptPending() {
    const std::uint32_t status = sys::GetQueueStatus(sys::kQueueKey | sys::kQueueMouseButton) >> 16;
    if (status == 0) return 0;
    sys::QueuedMessage m;
    if (sys::PeekWindowMessage(&m, 0, sys::kMessageKeyDown, sys::kMessageKeyDown, sys::kPeekNoRemove | sys::kPeekNoYield))
        return 1;
    if (sys::PeekWindowMessage(&m, 0, sys::kMessageLeftButtonDown, sys::kMessageLeftButtonDown,
                               sys::kPeekNoRemove | sys::kPeekNoYield))
        return 2;
    return 0;
}

std::uint16_t& ModifierWord() { return gModifiers; }

void ReadModifierKeys() {
    std::uint16_t word = gModifiers & ~(kModifierShift | kModifierControl | kModifierAlt);
    if (sys::GetKeyState(sys::kKeyShift) & 0x8000) word |= kModifierShift;
    if (sys::GetKeyState(sys::kKeyControl) & 0x8000) word |= kModifierControl;
    if (sys::GetKeyState(sys::kKeyMenu) & 0x8000) word |= kModifierAlt;
    gModifiers = word;
}

void CopyModifiersToEvent(QueueEventRecord* event) {
    if (event) event->modifiers = gModifiers;
}

std::uint32_t GetModifierKeys(std::uint16_t* outWord) {
    ClearFrameworkError();
    if (outWord == nullptr) return SetFrameworkError(kFrameworkBadArgument);
    *outWord = gModifiers & (kModifierShift | kModifierControl | kModifierAlt);
    return kFrameworkOk;
}

std::uint16_t EventModifiers = 0;
