// Synchronising a chapter with the master: definitions the chapter lacks
// are added, namesakes take the master's definition (a dash keeps the
// chapter's id), the chapter's own stay, and a list's style references
// are translated into the chapter's numbering by the styles' names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/books/book_sync.h"
#include "model/document_slots.h"
#include "tests/model/model_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Record(std::size_t size, const char* name, std::size_t at) {
    Bytes r(size, 0);
    std::memcpy(r.data() + at, name, std::strlen(name));
    return r;
}
// A character style sheet: its flags say so.
Bytes CharSheet(const char* name) {
    Bytes r = Record(140, name, 0);
    r[71] = 0x20;
    return r;
}
Bytes Dash(const char* name, std::uint16_t id, std::uint8_t fill) {
    Bytes r = Record(252, name, 176);
    std::memset(r.data(), fill, 16);
    std::memcpy(r.data() + 168, &id, 2);
    r[171] = 1;  // made by the user
    return r;
}
Bytes List(const char* name, std::int16_t style) {
    Bytes r = Record(324, name, 0);
    std::memcpy(r.data() + 68, &style, 2);
    std::memcpy(r.data() + 68 + 6, &style, 2);
    const std::int16_t end = -1;
    std::memcpy(r.data() + 68 + 8, &end, 2);
    return r;
}
Handle Table(const std::vector<Bytes>& records) {
    Bytes all;
    for (const Bytes& r : records) all.insert(all.end(), r.begin(), r.end());
    Handle h = AllocateHandle(static_cast<std::int32_t>(all.size()));
    if (!all.empty()) std::memcpy(DerefHandle(h), all.data(), all.size());
    return h;
}
std::vector<Bytes> Records(Handle h, std::size_t size) {
    std::vector<Bytes> out;
    const auto* p = DerefHandleAs<std::uint8_t>(h);
    for (std::int32_t at = 0; at + static_cast<std::int32_t>(size) <= GetHandleSize(h); at += static_cast<std::int32_t>(size))
        out.emplace_back(p + at, p + at + size);
    return out;
}
std::string Name(const Bytes& r, std::size_t at) { return reinterpret_cast<const char*>(r.data() + at); }
void Replace(Handle* field, Handle table) {
    if (*field != kNoHandle) FreeHandle(*field);
    *field = table;
}

class BookSyncTest : public ModelTest {};

TEST_F(BookSyncTest, ChapterTakesTheMastersDefinitionsAndKeepsItsOwn) {
    const std::int16_t master = NewDocument(false);
    const std::int16_t chapter = NewDocument(false);
    ASSERT_GE(master, 0);
    ASSERT_GE(chapter, 0);
    DocumentRecord* m = GetDocumentRecord(master);
    DocumentRecord* c = GetDocumentRecord(chapter);
    Replace(&m->dashStyles, Table({Dash("Solid", 0, 0), Dash("Dots", 5, 0xAA), Dash("Waves", 6, 0xBB)}));
    Replace(&c->dashStyles, Table({Dash("Solid", 0, 0x11), Dash("dots", 9, 0x22), Dash("Mine", 3, 0x33)}));
    Replace(&m->hjList, Table({Record(112, "Standard", 48), Record(112, "Tight", 48)}));
    Replace(&c->hjList, Table({Record(112, "Standard", 48)}));
    Bytes emphasis = CharSheet("Emphasis");
    emphasis[84 + 12] = 4;  // its colour
    Replace(&m->characterStyles, Table({CharSheet("Normal"), emphasis}));
    Replace(&c->characterStyles, Table({CharSheet("Normal"), CharSheet("Mine")}));
    Bytes heading = Record(244, "Heading", 0);
    const std::int16_t basedOn = 1, charStyle = 2, hj = 1;
    std::memcpy(heading.data() + 72, &basedOn, 2);
    std::memcpy(heading.data() + 84, &charStyle, 2);
    std::memcpy(heading.data() + 96 + 8, &hj, 2);
    heading[96 + 3] = 2;  // right aligned
    Bytes body = Record(244, "Body", 0);
    body[96 + 3] = 3;
    Replace(&m->paragraphStyles, Table({Record(244, "Normal", 0), heading}));
    Replace(&c->paragraphStyles, Table({Record(244, "Normal", 0), body, Record(244, "Heading", 0)}));
    Replace(&m->listStyles, Table({List("TOC", 2)}));
    Replace(&c->listStyles, Table({List("Own", 2)}));

    EXPECT_TRUE(MergeMasterDefinitions(master, chapter));
    c = GetDocumentRecord(chapter);
    const std::vector<Bytes> dashes = Records(c->dashStyles, 252);
    ASSERT_EQ(dashes.size(), 4u);
    // Solid (id 0) is never overwritten; "dots" keeps its id with the master's pattern.
    EXPECT_EQ(dashes[0][0], 0x11);
    std::uint16_t id = 0;
    std::memcpy(&id, dashes[1].data() + 168, 2);
    EXPECT_EQ(id, 9);
    EXPECT_EQ(dashes[1][0], 0xAA);
    EXPECT_EQ(Name(dashes[2], 176), "Mine");
    EXPECT_EQ(dashes[2][0], 0x33);
    // The master's own dash comes with a new id of the chapter's.
    EXPECT_EQ(Name(dashes[3], 176), "Waves");
    std::memcpy(&id, dashes[3].data() + 168, 2);
    EXPECT_EQ(id, 10);
    const std::vector<Bytes> hjs = Records(c->hjList, 112);
    ASSERT_EQ(hjs.size(), 2u);
    EXPECT_EQ(Name(hjs[1], 48), "Tight");
    // The master's list, its style 2 ("Heading") the chapter's 3; the chapter's own list as it was.
    const std::vector<Bytes> lists = Records(c->listStyles, 324);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(Name(lists[0], 0), "Own");
    std::int16_t style = 0;
    std::memcpy(&style, lists[0].data() + 68, 2);
    EXPECT_EQ(style, 2);
    EXPECT_EQ(Name(lists[1], 0), "TOC");
    std::memcpy(&style, lists[1].data() + 68, 2);
    EXPECT_EQ(style, 3);
    std::memcpy(&style, lists[1].data() + 68 + 6, 2);
    EXPECT_EQ(style, 3);

    // Style sheets: the master's Emphasis added after the chapter's own; the
    // chapter's Heading takes the master's, its references in the chapter's
    // numbering; Body, the chapter's own, stays.
    const std::vector<Bytes> characters = Records(c->characterStyles, 140);
    ASSERT_EQ(characters.size(), 3u);
    EXPECT_EQ(Name(characters[1], 0), "Mine");
    EXPECT_EQ(Name(characters[2], 0), "Emphasis");
    std::uint16_t working = 1;
    std::memcpy(&working, characters[2].data() + 68, 2);
    EXPECT_EQ(working, 0);
    const std::vector<Bytes> paragraphs = Records(c->paragraphStyles, 244);
    ASSERT_EQ(paragraphs.size(), 3u);
    EXPECT_EQ(paragraphs[1][96 + 3], 3);
    EXPECT_EQ(paragraphs[2][96 + 3], 2);
    std::int16_t value = 0;
    std::memcpy(&value, paragraphs[2].data() + 84, 2);
    EXPECT_EQ(value, 3);  // Emphasis is the chapter's third
    std::memcpy(&value, paragraphs[2].data() + 72, 2);
    EXPECT_EQ(value, 1);
    std::memcpy(&value, paragraphs[2].data() + 96 + 8, 2);
    EXPECT_EQ(value, 1);  // Tight, the chapter's second H&J

    // Synchronised again, nothing changes.
    EXPECT_FALSE(MergeMasterDefinitions(master, chapter));
}

TEST_F(BookSyncTest, AMasterCharacterStyleWithAMissingFontStopsIt) {
    const std::int16_t master = NewDocument(false);
    ASSERT_GE(master, 0);
    DocumentRecord* m = GetDocumentRecord(master);
    Bytes sheet = Record(140, "Emphasis", 0);
    std::int16_t font = 3;
    std::memcpy(sheet.data() + 84, &font, 2);
    Replace(&m->characterStyles, Table({sheet}));
    EXPECT_FALSE(MasterFontsMissing(master));
    font = -3;
    std::memcpy(sheet.data() + 84, &font, 2);
    Replace(&m->characterStyles, Table({Record(140, "Normal", 0), sheet}));
    EXPECT_TRUE(MasterFontsMissing(master));
}

}  // namespace
