// A fresh program state per test: the document table, a document, the story
// scratch file in a temporary folder of the test's own, and checks of the
// invariants every story keeps.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "editing/text_undo.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/new_document.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "model/text_pages.h"
#include "platform/file_manager.h"
#include "text/character_classes.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/story_copy.h"
#include "text/text_formats.h"
#include "text/undo_record.h"

constexpr Fixed Pt(double points) { return static_cast<Fixed>(points * 65536.0 + (points < 0 ? -0.5 : 0.5)); }

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = getenv("TMPDIR");
        oldTemp_ = old ? old : "";
        std::string pattern = (old && *old ? std::string(old) : std::string("/tmp")) + "/vennar-text-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        temp_ = pattern;
        setenv("TMPDIR", temp_.c_str(), 1);
        InitDocumentTable();
        ASSERT_EQ(CreateScratchFiles(), 0);
        slot_ = NewDocument();
        ASSERT_GE(slot_, 0);
    }
    void TearDown() override {
        for (TextBoxRecord* box : boxes_) {
            if (box->content) DisposeStory(box->content);
            box->content = kNoHandle;
        }
        CurrentTextBox = nullptr;
        UndoState = {};
        UndoState.documentSlot = -1;
        TypedBefore = TypedAfter = 0;
        HolderDryRun = false;
        FreeSavedMarkers();
        UnregisterAllSpecialKindModules();
        ResetCharacterTables();
        SetScratchFreeSpaceSource(nullptr);
        for (Handle story : stories_) DisposeStory(story);
        ResetTextPageCache(false);
        CloseScratchFiles();
        ShutDownDocumentTable();
        StopFailingAllocations();
        FailFileTransfersAfter(0, 0, 0);
        if (oldTemp_.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", oldTemp_.c_str(), 1);
        std::filesystem::remove_all(temp_);
    }

    static std::int16_t NewDocument() {
        const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
        MasterGuidesMode = true;
        const std::int16_t slot = ApplyDocumentSetup(true, nullptr, Pt(792), Pt(612), margins, false, 1, Pt(12), false, 1);
        MasterGuidesMode = false;
        return slot;
    }

    // A story of the current document, disposed after the test.
    Handle MakeStory(const std::string& text = "") {
        Handle story = NewStory(-1);
        EXPECT_NE(story, kNoHandle);
        stories_.push_back(story);
        if (!text.empty()) {
            EXPECT_EQ(InsertStoryBytes(story, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
        }
        return story;
    }
    void Forget(Handle story) { std::erase(stories_, story); }

    // A text box on the first document spread of the document, and an item
    // anchored in a box's text.
    TextBoxRecord* AddTextBox(std::int16_t slot) {
        DocumentRecord* saved = CurrentDocument;
        const std::int16_t savedSlot = CurrentDocumentSlot;
        CurrentDocument = GetDocumentRecord(slot);
        CurrentDocumentSlot = slot;
        SpreadRecord* spread = GetSpreadByIndex(1);
        ItemRecord* item = AllocItemRecord(kItemTextBox, true);
        item->kind = kItemTextBox;
        item->shape = kShapeRectangle;
        item->geometry.box = {Pt(72), Pt(72), Pt(300), Pt(300)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        CurrentDocument = saved;
        CurrentDocumentSlot = savedSlot;
        boxes_.push_back(AsTextBox(item));
        return AsTextBox(item);
    }
    // A box anchored in the text box with the given id, standing before it.
    ItemRecord* AddAnchored(TextBoxRecord* box, std::uint16_t id) {
        ItemRecord* item = AllocItemRecord(kItemPlain, true);
        item->kind = kItemPlain;
        item->shape = kShapeRectangle;
        item->geometry.box = {0, 0, Pt(20), Pt(20 + id)};
        item->anchorId = id;
        ItemRecord* before = ItemAt(box->spread);
        while (ItemAt(before->next) != box) before = ItemAt(before->next);
        item->next = before->next;
        before->next = RefOf(item);
        item->spread = box->spread;
        box->anchoredCount++;
        return item;
    }

    // The clipboard document's holder spreads, each with its text box, as
    // start-up makes them.
    static void MakeHolders() {
        DocumentRecord* saved = CurrentDocument;
        const std::int16_t savedSlot = CurrentDocumentSlot;
        CurrentDocument = GetDocumentRecord(kClipboardDocumentSlot);
        CurrentDocumentSlot = kClipboardDocumentSlot;
        ASSERT_TRUE(BuildInitialSpreads(7, true, 1, Pt(12), false));
        CurrentDocument = saved;
        CurrentDocumentSlot = savedSlot;
    }

    static std::string Text(Handle story) {
        const StoryRecord* s = DerefStory(story);
        std::string text(static_cast<std::size_t>(s ? s->length : 0), '\0');
        const std::int32_t n = ReadStoryText(story, 0, static_cast<std::int32_t>(text.size()), text.data());
        text.resize(static_cast<std::size_t>(n));
        return text;
    }

    // Every invariant of a story, as a list of problems.
    static std::vector<std::string> StoryProblems(Handle story) {
        std::vector<std::string> problems;
        const StoryRecord* s = DerefStory(story);
        if (!s) return {"no story"};
        auto sum = [](const TextRunEntry* runs, std::int32_t count) {
            std::int64_t total = 0;
            for (std::int32_t i = 0; i < count; i++) total += runs[i].length;
            return total;
        };
        if (s->charRunCount < 1 || sum(GetCharRuns(story), s->charRunCount) != s->length)
            problems.push_back("character runs do not cover the story");
        if (s->paraRunCount < 1 || sum(GetParaRuns(story), s->paraRunCount) != s->length)
            problems.push_back("paragraph runs do not cover the story");
        const auto* pages = DerefHandleAs<TextPageEntry>(s->pageTable);
        std::int64_t pageTotal = 0;
        for (std::int32_t i = 0; i < s->pageCount; i++) {
            if (pages[i].count < 0 || pages[i].count > kTextPageSize) problems.push_back("page over 256 bytes");
            pageTotal += pages[i].count;
        }
        if (pageTotal != s->length) problems.push_back("pages do not add up to the length");
        if (GetHandleSize(s->pageTable) != s->pageCount * 8) problems.push_back("page table size");
        for (std::int32_t i = 0; i < s->charRunCount; i++)
            if (GetCharRuns(story)[i].length == 0 && s->length != 0) problems.push_back("empty character run");
        const std::string text = Text(story);
        std::int64_t at = 0;
        for (std::int32_t i = 0; i < s->paraRunCount; i++) {
            at += GetParaRuns(story)[i].length;
            const bool last = i == s->paraRunCount - 1;
            const bool broken = at > 0 && at <= static_cast<std::int64_t>(text.size()) &&
                                EndsParagraph(static_cast<std::uint8_t>(text[static_cast<std::size_t>(at - 1)])) &&
                                GetParaRuns(story)[i].length > 0;
            if (!last && !broken) problems.push_back("paragraph run without its break");
            if (last && broken) problems.push_back("last paragraph ends with a break");
        }
        return problems;
    }

    // Use counts of both pools equal the runs of every story of the document.
    static std::vector<std::string> PoolProblems(std::int16_t slot) {
        std::map<std::int32_t, std::int32_t> charUses, paraUses;
        struct Counts {
            std::map<std::int32_t, std::int32_t>* c;
            std::map<std::int32_t, std::int32_t>* p;
        } counts{&charUses, &paraUses};
        ForEachStoryOfDocument(slot, [](Handle story, void* context) {
            auto* k = static_cast<Counts*>(context);
            const StoryRecord* s = DerefStory(story);
            for (std::int32_t i = 0; i < s->charRunCount; i++) (*k->c)[GetCharRuns(story)[i].format]++;
            for (std::int32_t i = 0; i < s->paraRunCount; i++) (*k->p)[GetParaRuns(story)[i].format]++;
        }, &counts);
        std::vector<std::string> problems;
        std::int32_t freeChars = 0, freeParas = 0;
        for (std::int32_t i = 0; i < CountCharFormats(slot); i++) {
            CharFormatRecord record;
            GetCharFormatRecord(slot, i, &record);
            if (record.useCount != charUses[i]) problems.push_back("character format " + std::to_string(i) + " use count");
            freeChars += record.useCount == 0;
        }
        for (std::int32_t i = 0; i < CountParaFormats(slot); i++) {
            ParaFormatRecord record;
            GetParaFormatRecord(slot, i, &record);
            if (record.useCount != paraUses[i]) problems.push_back("paragraph format " + std::to_string(i) + " use count");
            freeParas += record.useCount == 0;
        }
        for (const auto& [index, uses] : charUses)
            if (index < 0 || index >= CountCharFormats(slot)) problems.push_back("run of a missing character format");
        for (const auto& [index, uses] : paraUses)
            if (index < 0 || index >= CountParaFormats(slot)) problems.push_back("run of a missing paragraph format");
        const DocumentRecord* document = GetDocumentRecord(slot);
        if (document->charFormatFreeCount != freeChars) problems.push_back("character free count");
        if (document->paraFormatFreeCount != freeParas) problems.push_back("paragraph free count");
        return problems;
    }

    void ExpectSound(Handle story) {
        for (const auto& problem : StoryProblems(story)) ADD_FAILURE() << problem;
        for (const auto& problem : PoolProblems(GetStoryDocument(story))) ADD_FAILURE() << problem;
    }

    std::string temp_, oldTemp_;
    std::int16_t slot_ = -1;
    std::vector<Handle> stories_;
    std::vector<TextBoxRecord*> boxes_;
};
