// Input handed to the running program one piece each time its queue waits
// for more. The queue keeps only the latest mouse move, so a drag's path
// given all at once would reach a tracking loop as its last point alone;
// fed this way, the loop sees every point (and a piece that does nothing
// lets it run one more wait with the mouse held still). An event
// descriptor kept readable wakes every wait of the queue while input is left.
#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "system/window/window.h"

namespace e2e {

inline std::deque<std::function<void()>>& PendingInput() {
    static std::deque<std::function<void()>> input;
    return input;
}
inline int& InputSignal() {
    static int fd = -1;
    return fd;
}

inline void FeedPendingInput(void*) {
    if (PendingInput().empty()) {
        std::uint64_t count = 0;
        if (read(InputSignal(), &count, sizeof count) < 0) count = 0;
        return;
    }
    const std::function<void()> next = PendingInput().front();
    PendingInput().pop_front();
    next();
}

inline void FeedInputOneAtATime(std::deque<std::function<void()>> input) {
    PendingInput() = std::move(input);
    InputSignal() = eventfd(1, EFD_NONBLOCK);
    ASSERT_GE(InputSignal(), 0);
    ASSERT_TRUE(sys::AddQueueWaitSource(InputSignal(), FeedPendingInput, nullptr));
}

// Ends the feeding; answers whether all the input was taken.
inline bool StopFeedingInput() {
    if (InputSignal() >= 0) {
        sys::RemoveQueueWaitSource(InputSignal());
        close(InputSignal());
        InputSignal() = -1;
    }
    const bool taken = PendingInput().empty();
    PendingInput().clear();
    return taken;
}

}  // namespace e2e
