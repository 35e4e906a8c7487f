// A module of the older interface: it exports only the message entry.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::int32_t me_main(void*, std::int32_t, std::int32_t) { return 0; }
