// Steps of the program tests that work with text: a press with the Content
// tool into the first page's automatic text box, keys typed as a US
// keyboard types them, and the screen point of a story offset.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "editing/current_tool.h"
#include "geometry/tool_state.h"
#include "page_points.h"
#include "shell/frame_window.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "model/document.h"
#include "model/selection.h"
#include "text/composed_lines.h"
#include "text/story.h"
#include "text/text_formats.h"
#include "text/text_chain.h"

namespace e2e {

// The story's text as stored; empty for no story.
inline std::string StoryText(Handle story) {
    const StoryRecord* s = DerefStory(story);
    if (!s || s->length <= 0) return {};
    std::string text(static_cast<std::size_t>(s->length), '\0');
    ReadStoryText(story, 0, s->length, text.data());
    return text;
}

// The point size of the character at the offset of the current document's
// story; 0 where it has no format.
inline Fixed SizeAt(Handle story, std::int32_t offset) {
    std::int32_t index = 0, runStart = 0;
    CharFormatRecord format{};
    if (!GetCharFormatRecord(CurrentDocumentSlot, FindCharRunAt(story, offset, &index, &runStart, true), &format))
        return 0;
    return format.attributes.size;
}

inline void Press(sys::Point at) {
    sys::InjectMouseMove(at);
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
}

// The keys a US keyboard types the text with (letters, space, quotes,
// full stop, comma and Return).
inline void TypeKeys(const std::string& text) {
    constexpr int kShiftKey = 1;
    sys::SetFocusWindow(GetActiveDocumentWindow());
    for (char c : text) {
        if (std::islower(static_cast<unsigned char>(c))) sys::InjectKeyStroke(std::toupper(c));
        else if (std::isupper(static_cast<unsigned char>(c))) sys::InjectKeyStroke(c, kShiftKey);
        else if (c == ' ') sys::InjectKeyStroke(sys::kKeySpace);
        else if (c == '"') sys::InjectKeyStroke(sys::kKeyOem7, kShiftKey);
        else if (c == '\'') sys::InjectKeyStroke(sys::kKeyOem7);
        else if (c == '.') sys::InjectKeyStroke(sys::kKeyOemPeriod);
        else if (c == ',') sys::InjectKeyStroke(sys::kKeyOemComma);
        else if (c == '\r') sys::InjectKeyStroke(sys::kKeyReturn);
    }
}

// The screen point in the middle of the character at offset.
inline sys::Point ScreenOfOffset(TextBoxRecord* box, std::int32_t offset) {
    std::int32_t line = 0;
    Fixed h = 0;
    TextBoxRecord* found = LocateTextLine(box, offset, false, &line, &h);
    EXPECT_NE(found, nullptr);
    if (!found) return {0, 0};
    TextColumns columns{};
    SetupTextColumns(found, &columns);
    const LineRecord& r = GetBoxLines(found)[line];
    return ScreenOfPage(found, {columns.frame.top + r.baseline - IntToFixed(3), columns.frame.left + h + IntToFixed(2)});
}

// The Content tool pressed into the automatic text box near its top left:
// the press selects the box and places the caret there; *box is that box.
inline void PressIntoAutomaticBox(TextBoxRecord** box) {
    *box = FirstAutomaticBox();
    ASSERT_NE(*box, nullptr);
    CurrentTool = kToolContent;
    const FixedRect& r = (*box)->geometry.box;
    const sys::Point at = ScreenOfPage(*box, {r.top + IntToFixed(20), r.left + IntToFixed(20)});
    Press(at);
}

}  // namespace e2e
