// The colour-operation context stack: before a colour-sensitive operation
// (placing or importing a picture, reading raster data, printing a picture,
// a nested pixel conversion) the caller pushes an entry saying what is going
// on and about what; it pops it when done. Modules that answer conversion
// callbacks read it. Global, eight entries deep; created at start-up.
#pragma once

#include <cstdint>

struct ColorContextEntry {
    std::uint32_t size;         // 56
    std::uint32_t kind;         // 1 placing, 3 raster read, 4 preview, 5 import, 6 and 7 print, 8 pixel job
    std::uint32_t code;         // detail of the kind
    std::uint32_t subjectCode;  // 'ZFIL', 'ZBOX' or 0
    std::uint32_t subject;
    std::uint32_t callerData;
    std::uint32_t level;  // 1 = bottom; set by the stack
    std::uint8_t extra[28];
};
static_assert(sizeof(ColorContextEntry) == 56);

constexpr std::int32_t kColorContextDepth = 8;

enum ColorContextOperation : std::int32_t {
    kContextPush = 1,
    kContextPop = 2,
    kContextGetTop = 3,
    kContextReplaceTop = 4,
    kContextGetLevel = 5,
    kContextSetLevel = 6,
};

// What modules subscribed to callback 352 receive before the stack acts.
// The entry travels as a 32-bit request token (ColorRequestAddress).
struct ColorContextCallbackRecord {
    std::uint32_t header[2];  // filled by the module dispatcher
    std::uint32_t handled;
    std::uint32_t operation;
    std::uint32_t entry;
};
static_assert(sizeof(ColorContextCallbackRecord) == 20);
constexpr std::int16_t kCallbackColorContext = 352;

// Start-up: the stack and the black-generation table of pixel jobs; the
// memory error or 0. Quit frees both.
std::int16_t InitColorContextStack();
void DisposeColorContextStack();

// 1 on success, 0 otherwise (and whenever a module handled the operation).
std::int32_t AccessColorContextStack(std::int32_t operation, ColorContextEntry* entry);
// Depth of the stack (0 when it does not exist).
std::int32_t ColorContextDepth();

// Pushes an entry for the life of the scope and pops it only when its own
// push succeeded, so that a caller whose push failed on a full stack never
// pops the context of another.
class ScopedColorContext {
public:
    ScopedColorContext(std::uint32_t kind, std::uint32_t code, std::uint32_t subjectCode = 0,
                       std::uint32_t subject = 0);
    ~ScopedColorContext();
    ScopedColorContext(const ScopedColorContext&) = delete;
    ScopedColorContext& operator=(const ScopedColorContext&) = delete;
    bool pushed() const { return pushed_; }

private:
    bool pushed_;
};
