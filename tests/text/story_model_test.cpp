// Random edit sequences against a plain model: the text as a string, one
// character format per character and one paragraph format per paragraph.
#include <random>

#include "text_fixture.h"

namespace {

struct Model {
    std::string text;
    std::vector<Fixed> sizes;      // per character
    std::vector<std::uint8_t> aligns;  // per paragraph

    std::size_t ParagraphOf(std::size_t offset) const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < offset; i++) n += EndsParagraph(static_cast<std::uint8_t>(text[i]));
        return n;
    }
    void Insert(std::size_t at, const std::string& bytes, Fixed size) {
        const std::size_t q = ParagraphOf(at);
        std::size_t breaks = 0;
        for (char c : bytes) breaks += EndsParagraph(static_cast<std::uint8_t>(c));
        aligns.insert(aligns.begin() + static_cast<std::ptrdiff_t>(q) + 1, breaks, aligns[q]);
        text.insert(at, bytes);
        sizes.insert(sizes.begin() + static_cast<std::ptrdiff_t>(at), bytes.size(), size);
    }
    void Delete(std::size_t a, std::size_t b) {
        // Paragraphs wholly removed go; the first one left takes the rest.
        const std::size_t q1 = ParagraphOf(a);
        std::size_t d = 0;
        for (std::size_t i = a; i < b; i++) d += EndsParagraph(static_cast<std::uint8_t>(text[i]));
        std::size_t start = 0, paragraph = 0;
        std::vector<std::uint8_t> survivors;
        for (std::size_t i = 0; i <= text.size(); i++) {
            const bool end = i == text.size() || EndsParagraph(static_cast<std::uint8_t>(text[i]));
            if (!end) continue;
            const std::size_t stop = i == text.size() ? i : i + 1;
            if (paragraph >= q1 && paragraph <= q1 + d) {
                const bool last = i == text.size();
                const bool whole = stop > start && start >= a && stop <= b;
                if (!whole || last) survivors.push_back(aligns[paragraph]);
            }
            start = stop;
            paragraph++;
            if (i == text.size()) break;
        }
        aligns.erase(aligns.begin() + static_cast<std::ptrdiff_t>(q1),
                     aligns.begin() + static_cast<std::ptrdiff_t>(q1 + d + 1));
        aligns.insert(aligns.begin() + static_cast<std::ptrdiff_t>(q1), survivors.front());
        text.erase(a, b - a);
        sizes.erase(sizes.begin() + static_cast<std::ptrdiff_t>(a), sizes.begin() + static_cast<std::ptrdiff_t>(b));
    }
};

class StoryModelTest : public TextTest {
protected:
    std::int32_t CharFormatOfSize(Fixed size) {
        StoryRecord* s = DerefStory(story);
        CharFormatRecord record = {0, s->insertionCharStyle, 0, s->insertionChar};
        record.attributes.size = size;
        return FindOrAddCharFormatIn(slot_, record, nullptr);
    }
    std::int32_t ParaFormatOfAlign(std::uint8_t align) {
        StoryRecord* s = DerefStory(story);
        ParaFormatRecord record = {0, s->insertionParaStyle, 0, s->insertionPara};
        record.attributes.alignment = align;
        return FindOrAddParaFormatIn(slot_, record, nullptr);
    }

    void Compare(const Model& model, const std::string& step) {
        ASSERT_EQ(Text(story), model.text) << step;
        const StoryRecord* s = DerefStory(story);
        std::size_t at = 0;
        for (std::int32_t i = 0; i < s->charRunCount; i++) {
            const TextRunEntry run = GetCharRuns(story)[i];
            CharFormatRecord record;
            ASSERT_TRUE(GetCharFormatRecord(slot_, run.format, &record)) << step;
            for (std::int32_t j = 0; j < run.length; j++, at++)
                ASSERT_EQ(record.attributes.size, model.sizes[at]) << step << " at " << at;
        }
        ASSERT_EQ(s->paraRunCount, static_cast<std::int32_t>(model.aligns.size())) << step;
        for (std::int32_t i = 0; i < s->paraRunCount; i++) {
            ParaFormatRecord record;
            ASSERT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(story)[i].format, &record)) << step;
            ASSERT_EQ(record.attributes.alignment, model.aligns[static_cast<std::size_t>(i)]) << step << " para " << i;
        }
        auto problems = StoryProblems(story);
        auto pool = PoolProblems(slot_);
        problems.insert(problems.end(), pool.begin(), pool.end());
        ASSERT_TRUE(problems.empty()) << step << ": " << problems.front();
    }

    Handle story = kNoHandle;
};

TEST_F(StoryModelTest, RandomEditsKeepTextRunsAndPoolsInStep) {
    for (std::uint32_t seed = 1; seed <= 6; seed++) {
        story = MakeStory();
        Model model;
        model.aligns.push_back(DerefStory(story)->insertionPara.alignment);
        std::mt19937 random(seed);
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % (n + 1)); };
        for (int step = 0; step < 400; step++) {
            const std::string label = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            const unsigned op = random() % 10;
            if (op < 5 || model.text.empty()) {
                // Text of every length, up to several pages at once, with breaks.
                const std::size_t length = random() % 4 == 0 ? 1 + random() % 700 : 1 + random() % 12;
                std::string bytes;
                for (std::size_t i = 0; i < length; i++) {
                    const unsigned r = random() % 16;
                    bytes += r == 0 ? '\r' : r == 1 ? '\x0B' : r == 2 ? '\x07' : static_cast<char>('a' + r);
                }
                const Fixed size = Pt(8 + random() % 3);
                DerefStory(story)->insertionChar.size = size;
                const std::size_t at = pick(model.text.size());
                ASSERT_EQ(InsertStoryBytes(story, static_cast<std::int32_t>(at), bytes.data(),
                                           static_cast<std::int32_t>(bytes.size())), 0) << label;
                model.Insert(at, bytes, size);
            } else if (op < 8) {
                const std::size_t a = pick(model.text.size());
                const std::size_t b = std::min(model.text.size(), a + (random() % 3 == 0 ? random() % 600 : random() % 8));
                ASSERT_EQ(DeleteStoryRange(story, static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)), 0) << label;
                model.Delete(a, b);
            } else if (op == 8) {
                const std::size_t a = pick(model.text.size());
                const std::size_t b = std::min(model.text.size(), a + random() % 300);
                const Fixed size = Pt(8 + random() % 4);
                const std::int32_t f = CharFormatOfSize(size);
                ASSERT_EQ(SetCharRunFormat(story, static_cast<std::int32_t>(a), static_cast<std::int32_t>(b), f), 0);
                ReleaseCharFormatIn(slot_, f, true);
                for (std::size_t i = a; i < b; i++) model.sizes[i] = size;
            } else {
                const std::size_t a = pick(model.text.size());
                const std::size_t b = std::min(model.text.size(), a + random() % 300);
                const std::uint8_t align = static_cast<std::uint8_t>(random() % 5);
                const std::int32_t f = ParaFormatOfAlign(align);
                ASSERT_EQ(SetParaRunFormat(story, static_cast<std::int32_t>(a), static_cast<std::int32_t>(b), f), 0);
                ReleaseParaFormatIn(slot_, f, true);
                const std::size_t first = model.ParagraphOf(a);
                const std::size_t last = model.ParagraphOf(std::max(a, b == 0 ? 0 : b - 1));
                for (std::size_t q = first; q <= last && q < model.aligns.size(); q++) model.aligns[q] = align;
            }
            Compare(model, label);
            if (HasFatalFailure()) return;
        }
        DisposeStory(story);
        Forget(story);
    }
    // Every use was given back: the pools are free or compacted away.
    for (const auto& problem : PoolProblems(slot_)) ADD_FAILURE() << problem;
}

}  // namespace
