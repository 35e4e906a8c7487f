#include "typography/suggested_hyphenation.h"

#include <cstring>
#include <string>

#include "model/document.h"
#include "system/controls/control_messages.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/character_classes.h"
#include "text/current_format.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/style_records.h"
#include "typography/hyphenation_suggestion.h"
#include "typography/hyphenation_word.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"

namespace {

constexpr int kLongestWord = 70;

HyphenationSuggestion gShown;

// The H&J limits and the language of the paragraph holding offset; a
// paragraph without an H&J of its own uses the Standard H&J's limits.
void TakeParagraphSettings(Handle story, std::int32_t offset) {
    HyphenationSettings& settings = CurrentHyphenationSettings();
    std::int32_t run = 0, runStart = 0;
    if (FindParaRunAt(story, offset, &run, &runStart) < 0) return;
    LoadParaFormatOfRun(story, run);
    HJRecord hj{};
    std::memcpy(&hj, CurrentTextFormats.hj, sizeof hj);
    bool empty = true;
    for (std::uint8_t b : CurrentTextFormats.hj) empty = empty && b == 0;
    if (empty) {
        hj.smallestWord = 6;
        hj.minBefore = 3;
        hj.minAfter = 2;
    }
    settings.smallestWord = hj.smallestWord;
    settings.minimumBefore = hj.minBefore;
    settings.minimumAfter = hj.minAfter;
    settings.breakCapitalized = hj.noCapitals == 0;
    const std::int8_t language = CurrentTextFormats.paragraph.attributes.language;
    settings.language = language < 0 ? 0 : language;  // none: the program's language
}

void DrawStroke(sys::DeviceContext dc, int x0, int y0, int x1, int y1) {
    sys::MoveTo(dc, x0, y0);
    sys::LineTo(dc, x1, y1);
}

// The marks over the shown text: a struck letter for a drop or a
// replacement, an insertion caret with the new letter for an addition or a
// replacement.
void DrawChangeMarks(sys::WindowHandle dialog) {
    if (gShown.markCount == 0) return;
    const sys::WindowHandle item = sys::GetDialogItem(dialog, kSuggestedHyphenationText);
    if (item == 0) return;
    sys::UpdateWindow(item);  // the text first, the marks over it
    const sys::Rect screen = sys::GetWindowRect(item);
    const sys::Point topLeft = sys::ScreenToClient(dialog, {screen.left, screen.top});
    const sys::Point bottomRight = sys::ScreenToClient(dialog, {screen.right, screen.bottom});
    const auto dc = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(dialog));
    if (dc == 0) return;
    const sys::DrawObject font = sys::GetDialogFont(dialog);
    const sys::DrawObject oldFont = font ? sys::SelectDrawingObject(dc, font) : 0;
    const sys::DrawObject pen = sys::NewPen(sys::kPenSolid, 1, sys::MakeColorRef(255, 0, 0));
    const sys::DrawObject oldPen = sys::SelectDrawingObject(dc, pen);
    const sys::DrawObject oldBrush = sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockNullBrush));
    sys::TextMetrics metrics;
    sys::GetContextTextMetrics(dc, &metrics);
    const int h = metrics.height, a = metrics.aveCharWidth;
    auto width = [&](const char* text, int count) {
        sys::DrawSize size{};
        if (count > 0) sys::GetTextExtentOf(dc, text, count, &size);
        return static_cast<int>(size.cx);
    };
    const std::string& text = gShown.text;
    const int left = (topLeft.x + bottomRight.x) / 2 - width(text.data(), static_cast<int>(text.size())) / 2;
    const int t = topLeft.y;
    sys::SetTextColor(dc, sys::MakeColorRef(255, 0, 0));
    sys::SetBackgroundMode(dc, sys::kBackgroundTransparent);
    for (int k = 0; k < gShown.markCount; ++k) {
        const SuggestionMark& mark = gShown.marks[k];
        const int m = left + width(text.data(), mark.position);
        if (mark.kind == 2 || mark.kind == 3) {
            const int w = mark.position > 0 ? width(text.data() + mark.position - 1, 1) : 0;
            DrawStroke(dc, m - w, t + h, m, t);
            DrawStroke(dc, m, t + a / 4, m + a, t - a / 16);
            sys::DrawEllipse(dc, m - a / 3, t - a / 2, m + a / 3, t + a / 2);
        }
        if (mark.kind == 1 || mark.kind == 3) {
            const int below = t + h + h / 2 + 2;
            DrawStroke(dc, m, t + h + 2, m - a / 2, below);
            DrawStroke(dc, m, t + h + 2, m + a / 2, below);
            const char letter = static_cast<char>(mark.character);
            sys::DrawTextOut(dc, m - width(&letter, 1) / 2, below, &letter, 1);
        }
    }
    sys::SelectDrawingObject(dc, oldBrush);
    sys::SelectDrawingObject(dc, oldPen);
    sys::DeleteDrawingObject(pen);
    if (oldFont) sys::SelectDrawingObject(dc, oldFont);
    sys::ReleaseWindowDeviceContext(dialog, dc);
}

}  // namespace

intptr_t SuggestedHyphenationProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam,
                                  sys::LParam lParam) {
    switch (message) {
        case sys::kMessageInitDialog:
            sys::SetDialogItemText(dialog, kSuggestedHyphenationText, gShown.text);
            CenterWindowOverParent(dialog);
            return 1;
        case sys::kMessagePaint:
            sys::PostWindowMessage(dialog, kSuggestedHyphenationRepaint, 0, 0);
            return 0;
        case sys::kMessageControlColorStatic:
            // The word's text asks for its colours as it paints: the marks
            // are drawn over it again once it has painted.
            if (static_cast<sys::WindowHandle>(lParam) == sys::GetDialogItem(dialog, kSuggestedHyphenationText))
                sys::PostWindowMessage(dialog, kSuggestedHyphenationRepaint, 0, 0);
            return 0;
        case kSuggestedHyphenationRepaint:
            DrawChangeMarks(dialog);
            return 1;
        case sys::kMessageCommand: {
            const std::int32_t id = sys::LowWord(wParam);
            if (id == sys::kIdOk || id == sys::kIdCancel) {
                sys::EndDialog(dialog, id);
                return 1;
            }
            return 0;
        }
        default: return 0;
    }
}

bool TakeSuggestedHyphenation(HyphenationSuggestion* out) {
    if (!CurrentTextBox || CurrentTextBox->content == kNoHandle) return false;
    const Handle story = CurrentTextBox->content;
    const StoryRecord* record = DerefStory(story);
    if (record == nullptr) return false;
    std::int32_t offset = record->selectionStart;
    TakeParagraphSettings(story, offset);
    // The word is found and hyphenated with the paragraph language's own
    // character tables, where it has them.
    const LanguageCharacterTables languageTables(CurrentHyphenationSettings().language);
    std::int32_t length = kLongestWord;
    std::uint8_t word[256] = {};
    GetWordAt(story, &offset, &length, word);
    if (word[0] == 0) return false;
    *out = SuggestHyphenation(std::string(reinterpret_cast<const char*>(word + 1), word[0]));
    return true;
}

bool RunSuggestedHyphenation() {
    HyphenationSuggestion shown;
    if (!TakeSuggestedHyphenation(&shown)) {
        SystemBeep();
        return false;
    }
    gShown = shown;
    RunModalDialog(0, 0, SuggestedHyphenationProc, kSuggestedHyphenationTemplate, 0);
    gShown = {};
    return true;
}
