// A host function looked up by its number, as a module does, typed as the
// function the test calls; the lookup must succeed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "files/host_function_tables.h"

template <typename F>
F* As(std::uint32_t number) {
    HostFunctionAddress word = number;
    EXPECT_EQ(ResolveHostFunctions(0, &word, 1), 0) << number;
    return reinterpret_cast<F*>(word);
}
