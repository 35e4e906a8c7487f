// The interface's whole list of host-function numbers, and the entering in
// the numbered table of every listed operation the program has: its slot
// holds the operation itself, called with the operation's own arguments.
// A listed number whose operation is not there keeps the not-implemented
// entry, as does every number the list does not hold.
#pragma once

#include <cstdint>

struct HostFunctionNumber {
    std::uint32_t number;
    const char* operation;  // null for a number that stands for an operation of its area
    const char* area;       // null for a named operation
};

// The listed numbers in order, and their count.
const HostFunctionNumber* ListHostFunctionNumbers(std::int32_t* count);
// The entry of the list for the number, or null when it is not listed.
const HostFunctionNumber* FindHostFunctionNumber(std::uint32_t number);

void RegisterNumberedOperations();
