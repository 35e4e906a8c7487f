// What the Append tests share: small stored source files (the sections
// Append walks past, empty font lists, then the tables a test writes) and a
// temporary folder with the program's resources and scratch files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>

#include "../document_folder_fixture.h"
#include "../stored_layouts.h"
#include "model/document.h"
#include "model/scratch_file.h"
#include "tests/program_resources.h"

namespace append_fixtures {

using stored::Bytes;
using stored::Layout;

// The stored header's length for a version of this byte order.
inline std::size_t HeaderSize(std::uint16_t version, bool big) {
    if (version >= 64) return 512;
    return (big ? version <= 57 : version <= 61) ? 272 : 312;
}

// A source file: the sections Append walks past, empty font lists, then
// what `tables` writes (a marker block when none).
inline Bytes SourceFile(bool big, int linkWidth, std::uint16_t version, void (*tables)(Layout&) = nullptr,
                        const char* type = "VPR3") {
    Layout l(big, linkWidth);
    Bytes header(HeaderSize(version, big), 0);
    if (linkWidth == 4) l.Set16(header, 6, 1);
    l.Block({0, 0, 0, static_cast<std::uint8_t>(version)});  // saved by
    l.Block(Bytes(82, 0));                                    // platform print record
    if (version < 64) {
        l.Block({'L', 'a', 's', 'e', 'r', 0});  // printer description name
    } else {
        l.Block(Bytes(372, 0));  // print setup
        l.Block(Bytes(16, 0));   // second print record
    }
    l.Block();                 // auxiliary dictionary
    l.Block({0, 0});           // font list 1: no fonts
    if (version >= 63) l.Block(Bytes(12, 0));  // font list 2
    if (tables) tables(l);
    else l.Block({'M', 'A', 'R', 'K'});
    return l.File(version, header, type);
}

class SourceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = "/tmp/vennar-append-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        setenv("TMPDIR", folder_.c_str(), 1);
        test_resources::OpenProgramResourcesOnce();
        InitDocumentTable();
        ASSERT_EQ(CreateScratchFiles(), 0);
    }
    void TearDown() override { CloseTestDocumentsAndFolder(folder_); }
    std::string Write(const Bytes& file, const std::string& name) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        return path;
    }
    std::string folder_;
};

}  // namespace append_fixtures

namespace append_fixtures {

// Records of a kind with a name at the kind's name offset.
inline Bytes Named(std::size_t size, std::size_t nameAt, std::initializer_list<const char*> names) {
    Bytes out;
    for (const char* name : names) {
        Bytes record(size, 0);
        std::memcpy(&record[nameAt], name, std::strlen(name));
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

// The tables of a current source: no colours, two paragraph styles, one
// character style, H&Js, dashes and lists as given.
struct SourceTableBlocks {
    Bytes para = Named(244, 0, {"Body", "Head"});
    Bytes chars = Named(140, 0, {"Emphasis"});
    Bytes hjs = Named(112, 48, {"Standard", "Tight"});
    Bytes dashes = Named(252, 176, {"Rail"});
    Bytes lists = Named(324, 0, {"Figures"});
};
inline SourceTableBlocks& CurrentBlocks() {
    static SourceTableBlocks blocks;
    return blocks;
}
inline void CurrentTables(Layout& l) {
    const SourceTableBlocks& t = CurrentBlocks();
    l.Block();  // colours: none stored
    l.Block();  // their trapping
    l.Block(t.para);
    l.Block(t.chars);
    l.Block(t.hjs);
    l.Block(t.dashes);
    l.Block(t.lists);
}
// A version-63 source: an old colour table, old style sheets and H&Js,
// each stored empty.
inline void OlderTables(Layout& l) {
    for (int b = 0; b < 4; b++) l.Block();
}

}  // namespace append_fixtures
