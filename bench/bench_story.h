// The story the text benchmarks compose: standard spacing with automatic
// hyphenation, and a text set justified in 10-point type on 12 points.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "model/document.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "text/composed_lines.h"
#include "text/story.h"
#include "text/style_records.h"
#include "text/text_formats.h"
#include "typography/document_hyphenation.h"

namespace bench {

// Standard spacing with automatic hyphenation, at most three hyphens in a
// row. It replaces the document's first set ("Standard"), whose name it
// keeps; false when the document has no set.
inline bool UseStandardHyphenation(DocumentRecord* document) {
    if (document->hjList == kNoHandle || GetHandleSize(document->hjList) < static_cast<std::int32_t>(sizeof(HJRecord)))
        return false;
    HJRecord hj{};
    hj.smallestWord = 6;
    hj.minBefore = 3;
    hj.minAfter = 2;
    hj.hyphensInRow = 3;
    hj.autoHyphenate = 1;
    hj.spaceMinimum = -0x2666;
    hj.spaceOptimum = 0x199A;
    hj.spaceMaximum = 0x18000;
    hj.charMaximum = 0x0A3D;
    std::memcpy(hj.name, DerefHandleAs<HJRecord>(document->hjList)->name, sizeof hj.name);
    *DerefHandleAs<HJRecord>(document->hjList) = hj;
    return true;
}

// A new document made ready for a long story: pages added as the text
// flows, 20 % auto leading, 100 %, half-inch tabs, language 0 on its
// Enhanced patterns; the automatic boxes of the master page and the first
// page lose their insets and frames, so that the text frame is the margin
// rectangle. The first page's automatic box, or null.
inline TextBoxRecord* PrepareStoryDocument(DocumentRecord* document) {
    document->settings.autoPageInsertion = 1;
    document->settings.autoLeading = 0x3333;
    document->settings.viewScale = kFixedOne;
    document->settings.defaultTabInterval = 36 << 16;
    const std::uint32_t enhanced[4] = {1, 0, 0, 0};
    SetEnhancedSet(document->settings, enhanced);
    SetExpandedFlag(document->settings, false);
    TextBoxRecord* head = nullptr;
    for (std::int16_t spreadIndex : {std::int16_t{0}, std::int16_t{1}})
        for (ItemRecord* item = GetNextItem(GetSpreadByIndex(spreadIndex), false); item && item->kind != kItemSpread;
             item = GetNextItem(item, false))
            if (TextBoxRecord* box = AsTextBox(item); box && (box->boxFlags & kBoxAutomatic)) {
                for (Fixed& inset : box->textInsets) inset = 0;
                box->frameWidth = 0;
                if (spreadIndex == 1) head = box;
            }
    return head;
}

// The whole story in one format: the font at the size and leading given, the
// alignment (0 left, 3 justified), the first H&J, no tabs, drop caps,
// indents or space between paragraphs.
inline void FormatStory(std::int16_t slot, Handle story, std::int16_t font, Fixed size, Fixed leading,
                        std::uint8_t alignment) {
    const std::int32_t length = DerefStory(story)->length;
    CharFormatRecord character{};
    GetCharFormatRecord(slot, GetCharRuns(story)[0].format, &character);
    character.attributes.font = font;
    character.attributes.size = size;
    character.attributes.scale = kFixedOne;
    bool added = false;
    const std::int32_t c = FindOrAddCharFormatIn(slot, character, &added);
    SetCharRunFormat(story, 0, length, c);
    ReleaseCharFormatIn(slot, c, false);
    ParaFormatRecord para{};
    GetParaFormatRecord(slot, GetParaRuns(story)[0].format, &para);
    para.attributes.alignment = alignment;
    para.attributes.leading = leading;
    para.attributes.hjIndex = 0;
    para.attributes.tabList = -1;
    para.attributes.dropCapLines = para.attributes.dropCapChars = 0;
    para.attributes.leftIndent = para.attributes.firstIndent = para.attributes.rightIndent = 0;
    para.attributes.spaceBefore = para.attributes.spaceAfter = 0;
    const std::int32_t p = FindOrAddParaFormatIn(slot, para, &added);
    SetParaRunFormat(story, 0, length, p);
    ReleaseParaFormatIn(slot, p, false);
}

// The text goes into the story and takes one character and one paragraph
// format: the font at 10 points, justified on 12 points with the first H&J.
inline void FillStory(std::int16_t slot, Handle story, const std::string& text, std::int16_t font) {
    for (std::size_t at = 0; at < text.size(); at += 4096) {
        const std::size_t n = std::min<std::size_t>(4096, text.size() - at);
        InsertStoryBytes(story, static_cast<std::int32_t>(at), text.data() + at, static_cast<std::int32_t>(n));
    }
    FormatStory(slot, story, font, 10 << 16, 12 << 16, 3);
}

}  // namespace bench
