// Fields of packed records and byte streams, read and written wherever they
// fall: stored records keep their fields at odd offsets.
#pragma once
#include <cstdint>
#include <cstring>

namespace unaligned {

template <typename T>
T Get(const std::uint8_t* bytes, std::int32_t at) {
    T value;
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
}

template <typename T>
void Put(std::uint8_t* bytes, std::int32_t at, T value) {
    std::memcpy(bytes + at, &value, sizeof value);
}

}  // namespace unaligned
