#include "system/controls/range_models.h"

#include <algorithm>
#include <cstdlib>

#include "system/controls/control_messages.h"
#include "system/menu/menu.h"

namespace sys {

namespace {

int32_t Clamp(int64_t v, int32_t a, int32_t b) {
    if (a > b) std::swap(a, b);
    return static_cast<int32_t>(std::clamp<int64_t>(v, a, b));
}
}  // namespace

// ---- Scroll bars ----

int32_t ScrollState::HighestPosition() const {
    if (page == 0) return max;
    int64_t high = static_cast<int64_t>(max) - static_cast<int64_t>(page) + 1;
    return static_cast<int32_t>(std::max<int64_t>(min, high));
}

void ScrollState::SetRange(int32_t minimum, int32_t maximum) {
    min = minimum;
    max = std::max(minimum, maximum);
    pos = Clamp(pos, min, HighestPosition());
}

void ScrollState::SetPage(uint32_t pageSize) {
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min) + 1;
    page = static_cast<uint32_t>(std::min<uint64_t>(pageSize, span));
    pos = Clamp(pos, min, HighestPosition());
}

int32_t ScrollState::SetPosition(int32_t position) {
    int32_t old = pos;
    pos = Clamp(position, min, HighestPosition());
    return old;
}

int32_t ScrollState::Target(uint32_t code, int32_t lineStep, int32_t thumb) const {
    int64_t p = pos;
    int64_t pg = page ? static_cast<int64_t>(page) : std::max<int64_t>(1, (static_cast<int64_t>(max) - min) / 10);
    switch (code) {
        case kScrollLineUp: p -= lineStep; break;
        case kScrollLineDown: p += lineStep; break;
        case kScrollPageUp: p -= pg; break;
        case kScrollPageDown: p += pg; break;
        case kScrollThumbPosition:
        case kScrollThumbTrack: p = thumb; break;
        case kScrollTop: p = min; break;
        case kScrollBottom: p = HighestPosition(); break;
        default: break;
    }
    return Clamp(p, min, HighestPosition());
}

void ScrollState::ThumbGeometry(int32_t trackLength, int32_t* start, int32_t* length) const {
    int64_t span = static_cast<int64_t>(max) - min + 1;
    int32_t len = trackLength;
    if (page) len = static_cast<int32_t>(std::clamp<int64_t>(trackLength * static_cast<int64_t>(page) / span, 8, trackLength));
    else len = std::min<int32_t>(trackLength, 16);
    int64_t range = static_cast<int64_t>(HighestPosition()) - min;
    int32_t s = 0;
    if (range > 0) s = static_cast<int32_t>((static_cast<int64_t>(pos) - min) * (trackLength - len) / range);
    *start = std::max(0, s);
    *length = std::max(0, len);
}

int32_t ScrollState::PositionFromThumb(int32_t trackLength, int32_t thumbStart) const {
    int32_t s, len;
    ThumbGeometry(trackLength, &s, &len);
    int32_t room = trackLength - len;
    if (room <= 0) return min;
    int64_t range = static_cast<int64_t>(HighestPosition()) - min;
    int64_t p = min + (static_cast<int64_t>(std::clamp(thumbStart, 0, room)) * range + room / 2) / room;
    return Clamp(p, min, HighestPosition());
}

// ---- Track bars ----

void TrackBarState::SetRange(int32_t minimum, int32_t maximum) {
    min = minimum;
    max = std::max(minimum, maximum);
    if (!pageSizeSet) pageSize = std::max<int32_t>(1, static_cast<int32_t>((static_cast<int64_t>(max) - min) / 5));
    pos = Clamp(pos, min, max);
}

int32_t TrackBarState::SetPosition(int32_t position) {
    int32_t old = pos;
    pos = Clamp(position, min, max);
    return old;
}

int32_t TrackBarState::KeyTarget(int key, uint32_t* code) const {
    int64_t p = pos;
    uint32_t c;
    switch (key) {
        case kKeyLeft:
        case kKeyUp: p -= lineSize; c = kTrackLineUp; break;
        case kKeyRight:
        case kKeyDown: p += lineSize; c = kTrackLineDown; break;
        case kKeyPrior: p -= pageSize; c = kTrackPageUp; break;
        case kKeyNext: p += pageSize; c = kTrackPageDown; break;
        case kKeyHome: p = min; c = kTrackTopCode; break;
        case kKeyEnd: p = max; c = kTrackBottomCode; break;
        default:
            if (code) *code = static_cast<uint32_t>(-1);
            return pos;
    }
    if (code) *code = c;
    return Clamp(p, min, max);
}

int32_t TrackBarState::PixelFromPosition(int32_t channelStart, int32_t channelLength, int32_t position) const {
    int64_t range = static_cast<int64_t>(max) - min;
    if (range <= 0 || channelLength <= 0) return channelStart;
    return channelStart + static_cast<int32_t>((static_cast<int64_t>(Clamp(position, min, max)) - min) * channelLength / range);
}

int32_t TrackBarState::PositionFromPixel(int32_t channelStart, int32_t channelLength, int32_t pixel) const {
    int64_t range = static_cast<int64_t>(max) - min;
    if (range <= 0 || channelLength <= 0) return min;
    int64_t off = std::clamp<int64_t>(pixel - channelStart, 0, channelLength);
    return Clamp(min + (off * range + channelLength / 2) / channelLength, min, max);
}

std::vector<int32_t> TrackBarState::TicPositions(bool automatic) const {
    std::vector<int32_t> out;
    out.push_back(min);
    if (automatic && ticFrequency > 0) {
        for (int64_t p = static_cast<int64_t>(min) + ticFrequency; p < max; p += ticFrequency) {
            out.push_back(static_cast<int32_t>(p));
            if (out.size() > 10000) break;  // a huge range with frequency 1 draws a solid row anyway
        }
    }
    for (int32_t t : tics)
        if (t > min && t < max) out.push_back(t);
    if (max != min) out.push_back(max);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// ---- Up-down controls ----

void UpDownState::SetRange(int32_t low, int32_t high) {
    lower = low;
    upper = high;
    pos = Clamp(pos, lower, upper);
}

int32_t UpDownState::SetPosition(int32_t position) {
    int32_t old = pos;
    pos = Clamp(position, lower, upper);
    return old;
}

int32_t UpDownState::IncrementAfter(uint32_t heldMs) const {
    int32_t inc = 1;
    for (const UpDownAccel& a : accels)
        if (heldMs >= a.seconds * 1000) inc = static_cast<int32_t>(a.increment);
    return inc;
}

int32_t UpDownState::Step(int32_t delta) const {
    int32_t lo = std::min(lower, upper), hi = std::max(lower, upper);
    int64_t d = lower <= upper ? delta : -static_cast<int64_t>(delta);
    int64_t p = static_cast<int64_t>(pos) + d;
    if (p > hi) return wrap ? lo : hi;
    if (p < lo) return wrap ? hi : lo;
    return static_cast<int32_t>(p);
}

std::string UpDownState::FormatPosition(int32_t position, bool thousands) const {
    if (base == 16) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(position));
        return buf;
    }
    std::string digits = std::to_string(std::llabs(static_cast<long long>(position)));
    std::string out = position < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (thousands && i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

bool UpDownState::ParsePosition(const std::string& text, uint32_t base, int32_t* out) {
    std::string t;
    for (char c : text)
        if (c != ',' && c != ' ') t.push_back(c);
    if (t.empty()) return false;
    char* end = nullptr;
    long long v = std::strtoll(t.c_str(), &end, base == 16 ? 16 : 10);
    if (!end || *end) return false;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// ---- Progress bars ----

void ProgressState::SetRange(int32_t minimum, int32_t maximum) {
    min = minimum;
    max = std::max(minimum, maximum);
    pos = Clamp(pos, min, max);
}

int32_t ProgressState::SetPosition(int32_t position) {
    int32_t old = pos;
    pos = Clamp(position, min, max);
    return old;
}

int32_t ProgressState::Delta(int32_t delta) { return SetPosition(static_cast<int32_t>(Clamp(static_cast<int64_t>(pos) + delta, min, max))); }

int32_t ProgressState::StepIt() {
    int32_t old = pos;
    int64_t p = static_cast<int64_t>(pos) + step;
    if (p > max) p = min + (p - max);
    if (p < min) p = max - (min - p);
    pos = Clamp(p, min, max);
    return old;
}

int32_t ProgressState::FilledLength(int32_t length) const {
    int64_t range = static_cast<int64_t>(max) - min;
    if (range <= 0) return 0;
    return static_cast<int32_t>((static_cast<int64_t>(pos) - min) * length / range);
}

// ---- Tab controls ----

int32_t TabState::Insert(int32_t index, TabItem item) {
    if (index < 0) return -1;
    if (index > static_cast<int32_t>(items.size())) index = static_cast<int32_t>(items.size());
    items.insert(items.begin() + index, std::move(item));
    if (current >= index) ++current;
    if (focus >= index) ++focus;
    // The first tab becomes current on its own.
    if (current < 0) current = focus = 0;
    return index;
}

bool TabState::Delete(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(items.size())) return false;
    items.erase(items.begin() + index);
    if (current == index) current = -1;
    else if (current > index) --current;
    if (focus == index) focus = current;
    else if (focus > index) --focus;
    return true;
}

void TabState::Clear() {
    items.clear();
    current = focus = -1;
}

int32_t TabState::Select(int32_t index) {
    int32_t old = current;
    if (index < -1 || index >= static_cast<int32_t>(items.size())) return -1;
    current = focus = index;
    return old;
}

int32_t TabState::KeyTarget(int key) const {
    int32_t n = static_cast<int32_t>(items.size());
    if (n == 0) return -1;
    int32_t from = focus < 0 ? 0 : focus;
    switch (key) {
        case kKeyLeft: return std::max(0, from - 1);
        case kKeyRight: return std::min(n - 1, from + 1);
        case kKeyHome: return 0;
        case kKeyEnd: return n - 1;
        default: return -1;
    }
}

int32_t TabState::Cycle(bool backward) const {
    int32_t n = static_cast<int32_t>(items.size());
    if (n == 0) return -1;
    int32_t from = current < 0 ? 0 : current;
    return backward ? (from + n - 1) % n : (from + 1) % n;
}

int32_t TabState::FindMnemonic(char32_t c) const {
    char32_t want = (c >= U'a' && c <= U'z') ? c - 32 : c;
    for (size_t i = 0; i < items.size(); ++i)
        if (MenuMnemonic(items[i].text) == want) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace sys
