#include "typography/spelling_replace.h"

#include <algorithm>
#include <cstring>

#include "model/undo_recording.h"
#include "platform/string_utils.h"
#include "text/character_classes.h"
#include "text/special_text.h"
#include "text/story.h"
#include "typography/spelling_dictionary.h"
#include "typography/spelling_suggestions.h"
#include "ui/busy_cursor.h"

CheckStoryState CheckStory;

namespace {

constexpr std::uint8_t kRightQuote = 0x92;
constexpr std::uint8_t kSoftCharacter = 31;
constexpr std::int32_t kLongestReplacement = 128;

std::uint8_t CharAt(Handle story, std::int32_t offset) {
    std::uint8_t c = 0;
    ReadStoryText(story, offset, 1, &c);
    return c;
}

// The word characters: the dictionary's table when one is open, else the
// letters of the character tables.
void WordCharacters(std::uint8_t table[256]) {
    if (const std::uint8_t* own = GetDictionaryWordCharTable()) {
        std::memcpy(table, own, 256);
        return;
    }
    const std::uint8_t* classes = GetCharacterClassTable();
    for (int c = 0; c < 256; ++c) table[c] = (classes[c] & kClassLetter) != 0;
}

void MoveLaterNodes(std::int32_t after, std::int32_t delta) {
    for (SpellNodeRef n = NextOccurrenceNode(CheckStory.walk); n != kNoSpellNode; n = NextOccurrenceNode(n))
        if (UniqueWordNode* node = DerefSpellNode(n); node->offset > after) node->offset += delta;
}

}  // namespace

bool IsSelectionDisplaySuppressed(Handle story) {
    const StoryRecord* record = DerefStory(story);
    return record != nullptr && (record->flagsWord & kStoryHiddenBySuppression) != 0;
}

void ReplaceInstancesInStory() {
    SetCursorById(-1);
    Handle story = GetBoxStory(reinterpret_cast<ItemRecord*>(CurrentTextBox));
    const bool change = story != kNoHandle && !IsSelectionDisplaySuppressed(story);
    const std::uint8_t* lower = GetLowerCaseTable();
    std::uint8_t words[256];
    WordCharacters(words);
    const auto& suspect = CheckStory.suspect;
    std::int32_t pos = CheckStory.searchStart;
    const auto length = [&]() {
        const StoryRecord* record = DerefStory(story);
        return record ? record->length : 0;
    };
    while (story != kNoHandle && CheckStory.instances > 0 && pos < length()) {
        // 1. To the next word; apostrophes do not start one.
        words['\''] = words[kRightQuote] = 0;
        while (pos < length() && !words[CharAt(story, pos)]) ++pos;
        if (pos >= length()) break;
        const std::int32_t start = pos;
        // 2. The suspect word, soft characters passed over, then one
        // apostrophe; the instance ends where the word does.
        words['\''] = words[kRightQuote] = 1;
        std::size_t matched = 0;
        while (pos < length() && matched < suspect.size()) {
            std::uint8_t c = CharAt(story, pos);
            if (c == kSoftCharacter) {
                ++pos;
                continue;
            }
            c = c == kRightQuote ? '\'' : lower[c];
            if (c != static_cast<std::uint8_t>(suspect[matched])) break;
            ++matched;
            ++pos;
        }
        bool instance = matched == suspect.size();
        if (instance) {
            // Soft characters right after the word still belong to it: a
            // letter after them continues the word.
            while (pos < length() && CharAt(story, pos) == kSoftCharacter) ++pos;
            if (pos < length() && (CharAt(story, pos) == '\'' || CharAt(story, pos) == kRightQuote)) {
                ++pos;
                while (pos < length() && CharAt(story, pos) == kSoftCharacter) ++pos;
            }
            instance = pos >= length() || !words[CharAt(story, pos)];
        }
        // 3. The rest of the story word.
        words[kSoftCharacter] = 1;
        while (pos < length() && words[CharAt(story, pos)]) ++pos;
        words[kSoftCharacter] = 0;
        if (!instance) continue;

        // 4. The instance's word as the text has it.
        std::int32_t wordStart = start, wordLength = kLongestReplacement;
        std::uint8_t text[256] = {0};
        GetWordAt(story, &wordStart, &wordLength, text);
        std::int32_t next = start + static_cast<std::int32_t>(suspect.size());
        if (change && wordLength > 0) {
            std::uint8_t folded[256];
            folded[0] = text[0];
            for (int i = 1; i <= text[0]; ++i) folded[i] = text[i] == kRightQuote ? '\'' : lower[text[i]];
            std::uint8_t replacement[256];
            const std::size_t n = std::min<std::size_t>(CheckStory.replacement.size(), kLongestReplacement);
            replacement[0] = static_cast<std::uint8_t>(n);
            std::memcpy(replacement + 1, CheckStory.replacement.data(), n);
            std::uint8_t out[256];
            std::memcpy(out, replacement, n + 1);
            const bool suggestion = !CheckStory.selectedSuggestion.empty() &&
                                    CheckStory.selectedSuggestion.size() <= kLongestReplacement &&
                                    CheckStory.selectedSuggestion == CheckStory.replacement;
            if (suggestion) TransferCapitalization(text, folded, replacement, out);
            else MatchCasePattern(out, text);
            const std::int32_t before = length();
            // Kept for Undo as typing over the instance.
            if (NoteTextReplacement(wordStart, wordStart + wordLength, false)) break;
            if (DeleteTextAndPlaceCaret(story, wordStart, wordStart + wordLength, false, true)) break;
            const StoryRecord* record = DerefStory(story);
            const std::int32_t caret = record->selectionStart;
            if (out[0] > 0 && InsertStoryText(caret, out[0], out + 1) != 0) break;
            next = caret + out[0];
            // 6. The suspect words still to come keep their places.
            if (const std::int32_t delta = length() - before; delta != 0)
                MoveLaterNodes(CheckStory.base + wordStart, delta);
        }
        // 5.
        CheckStory.instances--;
        // 7. On after the new text.
        pos = change ? next : std::max(pos, next);
        if (change) SetStorySelection(story, pos, pos);
    }
    SetCursorById(0);
}

void ReplaceAllInstances() {
    // Every instance, in every story, is taken back by one Undo.
    struct Step {
        Step() { BeginTextReplacement(); }
        ~Step() { EndTextReplacement(); }
    } const step;
    TextBoxRecord* const current = CurrentTextBox;
    if (!SpellCheck.documentMode) {
        CheckStory.base = 0;
        CheckStory.searchStart = CheckStory.offset;
        ReplaceInstancesInStory();
        return;
    }
    TextBoxRecord* head = current;
    while (head != nullptr && ItemAt(head->previousBox)) head = TextBoxAt(head->previousBox);
    std::int32_t base = 0;
    TextBoxRecord* box = NextStoryBox(nullptr);
    for (; box != nullptr && box != head; box = NextStoryBox(box))
        if (const StoryRecord* record = DerefStory(GetBoxStory(reinterpret_cast<ItemRecord*>(box))))
            base += record->length;
    CheckStory.searchStart = CheckStory.offset;
    for (; box != nullptr && CheckStory.instances > 0; box = NextStoryBox(box)) {
        CurrentTextBox = box;
        CheckStory.base = base;
        ReplaceInstancesInStory();
        CheckStory.searchStart = 0;
        if (const StoryRecord* record = DerefStory(GetBoxStory(reinterpret_cast<ItemRecord*>(box))))
            base += record->length;
    }
    CurrentTextBox = current;
}
