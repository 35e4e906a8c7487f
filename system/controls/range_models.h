// Value ranges of the scrolling controls (scroll bars, track bars, up-down
// controls, progress bars) and the pages of a tab control, kept apart from
// their windows so that their rules can be tested alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sys {

// A scroll bar's range, page and position. With a page, the highest position
// is max - page + 1 so that the last page fills the view.
struct ScrollState {
    int32_t min = 0;
    int32_t max = 100;
    uint32_t page = 0;
    int32_t pos = 0;
    int32_t trackPos = 0;
    bool tracking = false;

    int32_t HighestPosition() const;
    void SetRange(int32_t minimum, int32_t maximum);
    void SetPage(uint32_t pageSize);
    int32_t SetPosition(int32_t position);  // clamped; answers the old one
    // The position a scroll code asks for (line and page steps, top, bottom,
    // the thumb), clamped; the caller decides whether to take it.
    int32_t Target(uint32_t code, int32_t lineStep, int32_t thumb) const;
    // Geometry along the bar: the thumb's start and length in a track of
    // trackLength pixels (after the arrows); minimum thumb 8 pixels.
    void ThumbGeometry(int32_t trackLength, int32_t* start, int32_t* length) const;
    // The position for a thumb dragged to start at the pixel offset.
    int32_t PositionFromThumb(int32_t trackLength, int32_t thumbStart) const;
};

struct TrackBarState {
    int32_t min = 0;
    int32_t max = 100;
    int32_t pos = 0;
    int32_t lineSize = 1;
    int32_t pageSize = 20;  // a fifth of the range unless set
    bool pageSizeSet = false;
    int32_t ticFrequency = 1;
    std::vector<int32_t> tics;  // extra tics set one by one
    int32_t selStart = 0;
    int32_t selEnd = 0;

    void SetRange(int32_t minimum, int32_t maximum);
    int32_t SetPosition(int32_t position);  // clamped; answers the old one
    // The position a key asks for (arrows, Page Up/Down, Home, End), and the
    // track bar code it sends; -1 code for other keys. vertical: Up and Down
    // move as on a horizontal bar's Left and Right.
    int32_t KeyTarget(int virtualKey, uint32_t* code) const;
    // Geometry: the channel runs from channelStart over channelLength pixels
    // (the thumb's centre moves over it).
    int32_t PixelFromPosition(int32_t channelStart, int32_t channelLength, int32_t position) const;
    int32_t PositionFromPixel(int32_t channelStart, int32_t channelLength, int32_t pixel) const;
    // Where the tics are drawn: the automatic ones by frequency and the extra ones.
    std::vector<int32_t> TicPositions(bool automatic) const;
};

struct UpDownAccel {
    uint32_t seconds = 0;   // after this many seconds held
    uint32_t increment = 1;  // each step moves this much
};

struct UpDownState {
    int32_t lower = 0;
    int32_t upper = 100;
    int32_t pos = 0;
    bool wrap = false;
    uint32_t base = 10;
    std::vector<UpDownAccel> accels{{0, 1}, {2, 5}, {5, 20}};

    void SetRange(int32_t low, int32_t high);
    int32_t SetPosition(int32_t position);  // clamped; answers the old one
    // The increment for a button held so long.
    int32_t IncrementAfter(uint32_t heldMs) const;
    // The position after moving by delta steps (negative down), wrapping or
    // stopping at the ends. A reversed range (lower above upper) moves the
    // other way, so that Up still goes towards upper.
    int32_t Step(int32_t delta) const;
    // The buddy's text for a position (thousands separated unless told not to).
    std::string FormatPosition(int32_t position, bool thousands) const;
    // Parses a buddy's text (thousands separators allowed); false when it is not a number.
    static bool ParsePosition(const std::string& text, uint32_t base, int32_t* out);
};

struct ProgressState {
    int32_t min = 0;
    int32_t max = 100;
    int32_t pos = 0;
    int32_t step = 10;

    void SetRange(int32_t minimum, int32_t maximum);
    int32_t SetPosition(int32_t position);  // clamped; answers the old one
    int32_t Delta(int32_t delta);            // answers the old position
    int32_t StepIt();                        // wraps to the start past the end; answers the old one
    // How much of the bar is filled, in pixels of a bar of that length.
    int32_t FilledLength(int32_t length) const;
};

struct TabItem {
    std::string text;  // UTF-8, "&" marks the mnemonic
    int32_t image = -1;
    int64_t param = 0;
};

struct TabState {
    std::vector<TabItem> items;
    int32_t current = -1;
    int32_t focus = -1;

    int32_t Insert(int32_t index, TabItem item);  // answers the index, -1 on failure
    bool Delete(int32_t index);
    void Clear();
    // Makes a tab current without asking anybody; answers the previous one.
    int32_t Select(int32_t index);
    // The tab a key moves to (Left, Right, Home, End), -1 when none.
    int32_t KeyTarget(int virtualKey) const;
    // The tab after (or before) the current one, wrapping: Control+Tab.
    int32_t Cycle(bool backward) const;
    // The tab whose mnemonic is the character, -1 none.
    int32_t FindMnemonic(char32_t c) const;
};

}  // namespace sys
