#include "editing/text_to_box_command.h"

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "editing/undo_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/text_records.h"
#include "model/undo_recording.h"
#include "platform/memory.h"
#include "platform/string_utils.h"
#include "system/draw/draw.h"
#include "text/anchored_items.h"
#include "text/character_walk.h"
#include "text/composed_lines.h"
#include "text/current_format.h"
#include "text/font_measure.h"
#include "text/glyph_cache.h"
#include "text/reflow.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/story_copy.h"
#include "text/text_chain.h"
#include "text/text_drawing.h"
#include "text/text_formats.h"
#include "text/text_selection.h"
#include "text/text_selection_display.h"
#include "text/undo_record.h"
#include "ui/busy_cursor.h"

namespace {

// Asked for by the command running now: the reader tells the converter.
bool g_anchored = false;

// The digits of page numbers must outlive the walk that found them.
std::deque<std::string>& NumberTexts() {
    static std::deque<std::string> texts;
    return texts;
}
std::deque<std::vector<Fixed>>& NumberAdvances() {
    static std::deque<std::vector<Fixed>> advances;
    return advances;
}

// The drop cap of the line being read: its enlargement and the offset
// after its characters (none when the scale is 0).
Fixed g_dropCapScale = 0;
std::int32_t g_dropCapEnd = -1;

TextToBoxCharacter FromCurrentFormat(std::uint8_t character, FixedPoint at, std::int32_t offset) {
    const CharAttributeSet& a = CurrentTextFormats.character.attributes;
    TextToBoxCharacter c{};
    c.character = character;
    c.font = CurrentFont.fontId;
    c.style = a.style;
    // The effective size carries the drop cap's enlargement: the outline
    // takes the size without it and the enlargement exactly.
    const bool drop = g_dropCapScale > 0 && offset < g_dropCapEnd;
    Fixed size = CurrentFont.size;
    if (drop) size = static_cast<Fixed>((static_cast<std::int64_t>(size) << 16) / g_dropCapScale);
    // So does a vertical scale, which the outline applies itself.
    if ((a.flags & kCharScaleVertical) && a.scale > 0 && a.scale != kFixedOne) size = FixedDivide(size, a.scale);
    c.size = static_cast<std::int16_t>(FixedRoundToInt(size));
    c.dropCapScale = drop ? g_dropCapScale : 0;
    c.verticalScale = (a.flags & kCharScaleVertical) != 0;
    c.scale = c.verticalScale ? (a.scale > 0 ? a.scale : kFixedOne) : (CurrentFont.hScale ? CurrentFont.hScale : kFixedOne);
    // The walk's baseline already stands shifted.
    c.baselineShift = 0;
    c.position = at;
    return c;
}

// Collects what drawing the line would show, each character at the pen
// position drawing gives it, in page coordinates.
class SelectionSink final : public TextLineSink {
public:
    SelectionSink(Handle story, std::int32_t start, std::int32_t end, ItemRecord* textPath)
        : story_(story), start_(start), end_(end), textPath_(textPath) {}
    std::map<std::int32_t, TextToBoxCharacter> found;

    void Glyphs(std::int32_t from, std::int32_t to, const std::uint8_t* text, const Fixed* advances, Fixed h,
                Fixed v) override {
        const bool capitals = CurrentTextFormats.character.attributes.style & (kStyleAllCaps | kStyleSmallCaps);
        Fixed pen = h;
        for (std::int32_t i = 0; i < to - from; ++i) {
            const std::int32_t at = from + i;
            if (at >= start_ && at < end_) {
                const std::uint8_t ch = capitals ? UpperCaseChar(text[i]) : text[i];
                found[at] = FromCurrentFormat(ch, {v, pen}, at);
                found[at].advance = advances[i];
                found[at].textPath = textPath_;
            }
            pen += advances[i];
        }
    }
    void String(const std::uint8_t* text, std::int32_t count, Fixed h, Fixed v, bool, std::int32_t standsFor,
                bool) override {
        // Only page numbers stand for a character of the story; hyphens,
        // pilcrows and leaders are not text that is converted.
        if (standsFor < start_ || standsFor >= end_ || count <= 0) return;
        if (!IsPageNumberWord(GetSpecialKindAt(story_, standsFor))) return;
        NumberTexts().emplace_back(reinterpret_cast<const char*>(text), static_cast<std::size_t>(count));
        TextToBoxCharacter c = FromCurrentFormat(kCharSpecial, {v, h}, standsFor);
        c.pageNumber = true;
        c.numberText = NumberTexts().back().c_str();
        c.advance = GetCharAdvance(text[0]);
        std::vector<Fixed> advances;
        for (std::int32_t i = 0; i < count; ++i) advances.push_back(GetCharAdvance(text[i]));
        NumberAdvances().push_back(std::move(advances));
        c.numberAdvances = NumberAdvances().back().data();
        c.textPath = textPath_;
        found[standsFor] = c;
    }
    void SpaceMark(std::uint8_t, Fixed, Fixed, Fixed, Fixed) override {}
    void Mark(InvisibleMark, Fixed, Fixed, Fixed) override {}
    void Color(std::int16_t, Fixed) override {}
    void AnchoredItem(ItemRecord* item, std::int32_t offset, Fixed, Fixed) override {
        if (item && offset >= start_ && offset < end_) anchored[offset] = item;
    }
    std::map<std::int32_t, ItemRecord*> anchored;

private:
    Handle story_;
    std::int32_t start_, end_;
    ItemRecord* textPath_;
};

TextBoxRecord* SelectedTextBox() {
    if (!CurrentDocument || CurrentDocumentSlot < 0 || CurrentDocumentSlot >= kClipboardDocumentSlot) return nullptr;
    TextBoxRecord* box = AsTextBox(CurrentItem);
    return box && DerefStory(GetBoxStory(box)) ? box : nullptr;
}

// The content rectangle of the spread the box stands on.
FixedRect SpreadContentRect(TextBoxRecord* box) {
    FixedRect r{};
    if (ItemRecord* spread = ItemAt(box->spread)) GetBoxContentRect(spread, &r, false);
    return r;
}

}  // namespace

bool ReadTextToBoxSelection(TextToBoxSelection* out) {
    TextBoxRecord* current = SelectedTextBox();
    if (!current) return false;
    const Handle story = GetBoxStory(current);
    const StoryRecord* record = DerefStory(story);
    if (IsSelectionEmpty(story)) return false;
    const std::int32_t start = record->selectionStart, end = record->selectionEnd;
    TextBoxRecord* head = GetChainHead(current);
    TextBoxRecord *startBox = nullptr, *endBox = nullptr;
    std::int32_t startLine = -1, endLine = -1;
    Fixed h = 0;
    const bool startFound = LocateTextOffset(head, start, false, &startBox, &startLine, &h);
    const bool endFound = LocateTextOffset(head, end, true, &endBox, &endLine, &h);
    *out = TextToBoxSelection{};
    out->anchored = g_anchored && !ShapeInMask(current->shape, kLineShapeMask);
    out->textBox = startBox ? static_cast<ItemRecord*>(startBox) : current;
    out->endFound = startFound && endFound;
    out->startBox = startBox ? startBox->itemNumber : -1;
    out->endBox = endBox ? endBox->itemNumber : out->startBox;
    out->startLine = startLine;
    out->endLine = endFound ? endLine : startLine;
    out->spreadRect = SpreadContentRect(startBox ? startBox : current);
    out->story = story;
    if (!out->endFound || out->startBox != out->endBox || out->startLine != out->endLine) {
        // One character is enough for the converter to give the alert.
        out->characters.push_back(TextToBoxCharacter{});
        return true;
    }

    // The line walked as drawing walks it, with the same formats and pen.
    NumberTexts().clear();
    NumberAdvances().clear();
    const LineRecord& line = GetBoxLines(startBox)[startLine];
    g_dropCapScale = 0;
    g_dropCapEnd = -1;
    if (line.dropCapChars > 0 && line.dropCapScale > 0) {
        g_dropCapScale = static_cast<Fixed>(line.dropCapScale) << 8;
        g_dropCapEnd = AdvanceSpecialGroups(story, startBox->firstCharOffset + line.start, line.dropCapChars);
    }
    // Positions stay in the box's own coordinates, where the text is laid
    // out unturned; text on a path is placed along its path glyph by glyph.
    SelectionSink sink(story, start, end, ShapeInMask(startBox->shape, kLineShapeMask) ? startBox : nullptr);
    BeginTextBoxDrawing(startBox, kTextDrawScreen);
    CharacterWalkParams params;
    params.box = startBox;
    params.line = startLine;
    params.originH = TextDrawing.columns.frame.left;
    params.originV = TextDrawing.columns.frame.top;
    params.blackMask = true;
    params.sink = &sink;
    std::int32_t count = 0;
    const WalkedChar* walked = WalkTextLine(params, &count, nullptr);
    const std::vector<WalkedChar> units(walked, walked + std::max(0, count));
    const Fixed baseline = TextDrawing.columns.frame.top + GetBoxLines(startBox)[startLine].baseline;
    // Spaces, tabs and anchors draw no glyph: they keep their place in the
    // line as the characters they are.
    for (const WalkedChar& unit : units) {
        if (unit.offset < start || unit.offset >= end) continue;
        auto it = sink.found.find(unit.offset);
        TextToBoxCharacter c;
        if (it != sink.found.end()) {
            c = it->second;
        } else {
            GetStyledCharAt(story, unit.offset);
            // Measured as the walk measures it, drop cap included.
            SetDropCapScale(unit.offset < g_dropCapEnd ? line.dropCapScale : 0);
            PrepareFormatFont();
            SetDropCapScale(0);
            std::uint8_t ch = 0;
            ReadStoryText(story, unit.offset, 1, &ch);
            c = FromCurrentFormat(ch, {baseline, unit.h}, unit.offset);
        }
        if (auto item = sink.anchored.find(unit.offset); item != sink.anchored.end()) c.anchoredItem = item->second;
        else if (const std::uint32_t word = GetSpecialKindAt(story, unit.offset);
                 IsOwnSpecialKind(word) && (word & kSpecialKindMask) == kSpecialAnchor && !(word & kSpecialFlagsMask))
            c.anchoredItem = FindAnchoredItemAt(story, unit.offset, startBox);
        c.offset = unit.offset;
        c.end = std::max(unit.end, unit.offset + 1);
        out->characters.push_back(c);
    }
    EndTextBoxDrawing();
    return true;
}

namespace {

// Puts the new box in the text in place of the selection: the selected text
// goes to the undo holder, an anchor group takes its place and the box
// stands directly before its text box, where the composer places it.
bool AnchorBoxInText(ItemRecord* item, TextBoxRecord* box) {
    if (!DerefStory(GetBoxStory(box))) return false;
    CurrentTextBox = box;
    PrepareUndo(kUndoTextToBox);
    ItemRecord* before = ItemAt(box->spread);
    for (ItemRecord* at = before ? ItemAt(before->next) : nullptr; at && at != box; at = ItemAt(at->next))
        if (at != item) before = at;
    RelinkItemAfter(item, before);
    if (AnchorItemInText(box, item, -1, true) != 0) {
        PrepareUndo(kUndoNothing);
        return false;
    }
    return true;
}

}  // namespace

void TextToBezierBox(bool anchored) {
    TextBoxRecord* box = SelectedTextBox();
    if (!box || IsSelectionEmpty(GetBoxStory(box))) return;
    g_anchored = anchored && !ShapeInMask(box->shape, kLineShapeMask);
    CurrentTextBox = box;
    SetTextToBoxSelectionReader(ReadTextToBoxSelection);
    const sys::DeviceContext dc = sys::NewScreenInformationContext();
    ItemRecord* item = nullptr;
    // Outlines of a long line take a while: the busy cursor shows if they do.
    SetCursorById(-1);
    TextToBox(dc, g_anchored, &item);
    sys::DeleteContext(dc);
    if (item && g_anchored && !AnchorBoxInText(item, box)) DisposeItem(item, true);
    g_anchored = false;
    SetCursorById(kCursorIdArrow);
}
