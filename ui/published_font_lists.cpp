// Font name and font reference lists between the host's and the published form.
#include "ui/published_font_lists.h"

#include <cstring>
#include <vector>

namespace {

constexpr std::int16_t kNoError = 0;
constexpr std::int16_t kParameterError = -50;
constexpr std::int16_t kMemoryFull = -108;
constexpr std::int32_t kRefListHeader = 12;

std::vector<std::uint8_t> BytesOf(Handle h) {
    const std::int32_t size = h == kNoHandle ? 0 : GetHandleSize(h);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size > 0 ? size : 0));
    if (!bytes.empty()) std::memcpy(bytes.data(), DerefHandle(h), bytes.size());
    return bytes;
}

// The length of a NUL-terminated string at at, with its NUL; 0 when it runs off the end.
std::size_t StringLength(const std::vector<std::uint8_t>& b, std::size_t at) {
    for (std::size_t i = at; i < b.size(); ++i)
        if (b[i] == 0) return i - at + 1;
    return 0;
}

std::int16_t ConvertNames(Handle source, Handle destination, bool outward) {
    if (destination == kNoHandle) return kParameterError;
    const std::vector<std::uint8_t> in = BytesOf(source);
    if (in.size() < 2) return kParameterError;
    const std::uint16_t count = static_cast<std::uint16_t>(in[0] | in[1] << 8);
    std::vector<std::uint8_t> out(in.begin(), in.begin() + 2);
    std::size_t at = 2;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t head = outward ? 4 : 2;
        if (at + head > in.size()) return kParameterError;
        const std::size_t name = StringLength(in, at + head);
        const std::size_t second = name ? StringLength(in, at + head + name) : 0;
        if (!name || !second) return kParameterError;
        out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(at), in.begin() + static_cast<std::ptrdiff_t>(at + 2));
        if (!outward) {
            const std::int16_t id = static_cast<std::int16_t>(in[at] | in[at + 1] << 8);
            out.push_back(FontScriptOfId(id));
            out.push_back(0);
        }
        out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(at + head),
                   in.begin() + static_cast<std::ptrdiff_t>(at + head + name + second));
        at += head + name + second;
    }
    if (!ResizeHandle(destination, static_cast<std::int32_t>(out.size()))) return kMemoryFull;
    std::memcpy(DerefHandle(destination), out.data(), out.size());
    return kNoError;
}

std::int16_t MovePositions(Handle list, std::int32_t step) {
    std::vector<std::uint8_t> b = BytesOf(list);
    if (b.size() < static_cast<std::size_t>(kRefListHeader)) return kParameterError;
    // Check the whole list before changing any of it.
    std::vector<std::size_t> entries;
    for (std::size_t at = kRefListHeader; at < b.size();) {
        if (at + 14 > b.size()) return kParameterError;
        std::size_t end = at + 14;
        for (int s = 0; s < 3; ++s) {
            const std::size_t n = StringLength(b, end);
            if (!n) return kParameterError;
            end += n;
        }
        entries.push_back(at);
        at = end;
    }
    auto* bytes = DerefHandleAs<std::uint8_t>(list);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::uint8_t* word = bytes + entries[i] + 2;
        const auto value = static_cast<std::uint16_t>(word[0] | word[1] << 8);
        const auto moved = static_cast<std::uint16_t>(value + step * 2 * static_cast<std::int32_t>(i));
        word[0] = static_cast<std::uint8_t>(moved);
        word[1] = static_cast<std::uint8_t>(moved >> 8);
    }
    return kNoError;
}

}  // namespace

std::uint8_t FontScriptOfId(std::int16_t fontId) {
    if (fontId < 0x4000) return 0;
    return static_cast<std::uint8_t>(((fontId - 0x4000) >> 9) + 1);
}

std::int16_t PublishFontNameList(Handle source, Handle destination) { return ConvertNames(source, destination, true); }
std::int16_t FontNameListFromPublished(Handle source, Handle destination) {
    return ConvertNames(source, destination, false);
}
std::int16_t PublishFontRefList(Handle list) { return MovePositions(list, -1); }
std::int16_t FontRefListFromPublished(Handle list) { return MovePositions(list, 1); }
