// The document structure a PostScript driver writes around the program's
// pass-through data.
//
// The program's data arrives as one stream; the context notes where each
// page begins and ends. When the document ends the job is written anew:
// header comments, the prolog, a setup section with the media request, the
// copies and every downloaded font, then each page as "%%Page: label
// ordinal" with its page setup and page trailer, then the trailer. The
// program's own procedure sets and setup section, which it sends inside its
// first page, are taken out of that page into the prolog and the setup, so
// that every page stands alone. Lines end with LF alone; counted binary
// sections and embedded documents are copied as they are.
#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sys {

struct JobStructure {
    std::string title;
    std::string creator = "Vennar";
    std::time_t created = 0;
    std::string paperName;  // the PPD name of the sheet, e.g. "A4"; empty for a custom size
    int paperWidth = 0, paperHeight = 0;  // points, portrait
    bool landscape = false;
    int copies = 1;          // asked of the device in the setup when more than one
    bool collate = false;
    bool copiesInFile = true;  // false where the spooler is told the copies itself
    // Font programs the job downloaded, in order: PostScript name and the
    // program bracketed by %%BeginResource/%%EndResource.
    std::vector<std::pair<std::string, std::string>> fonts;
    std::vector<std::string> neededFonts;  // fonts the printer holds, used but not sent
    // The program's data and, in its offsets, where each page began and ended.
    std::vector<std::pair<std::size_t, std::size_t>> pages;
};

// The whole job as it goes to the file or the spooler.
std::string StructureJob(const std::string& data, const JobStructure& job);
// The same job handed to `write` in pieces, the header and then one page at
// a time, so that a long job is not held twice; false as soon as `write`
// answers false.
bool WriteStructuredJob(const std::string& data, const JobStructure& job,
                        const std::function<bool(const std::string&)>& write);

}  // namespace sys
