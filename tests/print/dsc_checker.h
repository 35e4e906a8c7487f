// A checker of the document structure of a PostScript job, as spoolers
// read it: the header comments with their (atend) values given in the
// trailer, the prolog, the setup, numbered pages each with its page trailer,
// the trailer and %%EOF; every %%Begin with its %%End, properly nested;
// supplied resources declared; LF line endings and lines of at most 255
// characters. Counted binary sections and embedded documents are skipped.
#pragma once

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace dsc {

struct Report {
    std::vector<std::string> problems;
    int pages = 0;                             // %%Page comments
    std::vector<std::string> pageLabels;
    std::map<std::string, std::string> header;  // comment → value, as the header or trailer gives it
    std::set<std::string> suppliedResources;    // "font X", "procset X ..."
    std::size_t prologStart = 0, setupEnd = 0;  // byte offsets: the prolog's first line, past %%EndSetup
    std::vector<std::pair<std::size_t, std::size_t>> pageRanges;  // each page's bytes, %%Page to past %%PageTrailer
    bool Ok() const { return problems.empty(); }
    std::string Text() const {
        std::string t;
        for (const std::string& p : problems) t += p + "\n";
        return t;
    }
};

inline Report Check(const std::string& job) {
    Report r;
    const auto problem = [&r](std::size_t line, const std::string& what) {
        if (r.problems.size() < 40) r.problems.push_back("line " + std::to_string(line) + ": " + what);
    };
    if (job.rfind("%!PS-Adobe-3.0", 0) != 0) problem(1, "the job does not begin with %!PS-Adobe-3.0");
    enum Part { kHeader, kBeforeProlog, kProlog, kAfterProlog, kSetup, kPages, kTrailer, kAfterEof };
    Part part = kHeader;
    std::vector<std::string> open;  // %%Begin kinds not yet ended
    bool inPage = false, pageTrailer = false, lastContinues = false;
    std::string lastComment;
    std::vector<std::string> resourceLines;
    std::size_t at = 0, number = 0;
    std::set<std::string> atend;
    while (at < job.size()) {
        ++number;
        const std::size_t lineStart = at;
        std::size_t end = job.find('\n', at);
        const bool lastLine = end == std::string::npos;
        if (lastLine) end = job.size();
        std::string line = job.substr(at, end - at);
        at = lastLine ? job.size() : end + 1;
        if (line.find('\r') != std::string::npos) problem(number, "a CR in a line (line endings are LF)");
        if (line.size() > 255) problem(number, "longer than 255 characters");
        const bool comment = line.rfind("%%", 0) == 0;
        if (part == kHeader) {
            if (number == 1) continue;
            if (line == "%%EndComments") {
                part = kBeforeProlog;
                continue;
            }
            if (!comment) {
                problem(number, "the header ends without %%EndComments");
                part = kBeforeProlog;
            } else {
                const std::size_t colon = line.find(':');
                if (line.rfind("%%+", 0) == 0) {
                    if (!lastContinues) problem(number, "%%+ continues nothing");
                    r.header[lastComment] += "\n" + line.substr(3);
                    if (lastComment.find("Resources") != std::string::npos) resourceLines.push_back(line.substr(3));
                    continue;
                }
                if (colon == std::string::npos) continue;
                lastComment = line.substr(0, colon);
                std::string value = line.substr(colon + 1);
                while (!value.empty() && value[0] == ' ') value.erase(0, 1);
                if (r.header.count(lastComment)) problem(number, lastComment + " given twice in the header");
                r.header[lastComment] = value;
                if (value == "(atend)") atend.insert(lastComment);
                lastContinues = true;
                if (lastComment == "%%DocumentSuppliedResources") resourceLines.push_back(value);
                continue;
            }
        }
        lastContinues = false;
        if (part == kAfterEof) {
            if (!line.empty()) problem(number, "data after %%EOF");
            continue;
        }
        if (!comment) continue;
        const std::string word = line.substr(0, line.find(':'));
        // Sections whose contents are bytes: skipped by their counts.
        if (word == "%%BeginBinary" || (word == "%%BeginData" && line.find("Lines") == std::string::npos)) {
            const std::size_t skip = std::strtoul(line.c_str() + word.size() + 1, nullptr, 10);
            at = std::min(job.size(), at + skip);
            open.push_back(word.substr(7));
            continue;
        }
        if (word == "%%BeginDocument") {
            std::size_t close = job.find("\n%%EndDocument", at > 0 ? at - 1 : 0);
            if (close == std::string::npos) {
                problem(number, "%%BeginDocument without %%EndDocument");
                break;
            }
            for (std::size_t i = at; i <= close && i < job.size(); ++i) number += job[i] == '\n';
            at = close + 1;
            --number;
            open.push_back("Document");
            continue;
        }
        if (word.rfind("%%Begin", 0) == 0) {
            const std::string kind = word.substr(7);
            if (kind == "Prolog") {
                if (part != kBeforeProlog) problem(number, "%%BeginProlog out of place");
                part = kProlog;
                r.prologStart = lineStart;
            } else if (kind == "Setup") {
                if (part != kAfterProlog) problem(number, "%%BeginSetup out of place");
                part = kSetup;
            } else if (kind == "PageSetup") {
                if (!inPage) problem(number, "%%BeginPageSetup outside a page");
            } else if (kind == "Resource") {
                std::string name = line.substr(line.find(':') + 1);
                while (!name.empty() && name[0] == ' ') name.erase(0, 1);
                if (inPage) problem(number, "a resource inside a page: " + name);
                r.suppliedResources.insert(name);
            }
            open.push_back(kind);
            continue;
        }
        if (word.rfind("%%End", 0) == 0 && word != "%%EndComments") {
            const std::string kind = word.substr(5);
            if (open.empty() || open.back() != kind) {
                problem(number, "%%End" + kind + " does not close " + (open.empty() ? "anything" : "%%Begin" + open.back()));
            } else {
                open.pop_back();
            }
            if (kind == "Prolog") part = kAfterProlog;
            if (kind == "Setup") {
                part = kPages;
                r.setupEnd = at;
            }
            continue;
        }
        if (!open.empty() && open.back() != "PageSetup" && open.back() != "Setup" && open.back() != "Prolog") continue;
        if (word == "%%Page") {
            if (part == kAfterProlog) part = kPages;  // no setup section
            if (part != kPages) problem(number, "%%Page before the setup ends");
            if (inPage && !pageTrailer) problem(number, "the page before has no %%PageTrailer");
            if (!open.empty()) problem(number, "%%Page inside %%Begin" + open.back());
            std::string value = line.substr(line.find(':') + 1);
            while (!value.empty() && value[0] == ' ') value.erase(0, 1);
            const std::size_t space = value.rfind(' ');
            const int ordinal = space == std::string::npos ? -1 : std::atoi(value.c_str() + space + 1);
            r.pageLabels.push_back(space == std::string::npos ? value : value.substr(0, space));
            ++r.pages;
            if (ordinal != r.pages) problem(number, "page ordinal " + std::to_string(ordinal) + " where " +
                                                        std::to_string(r.pages) + " is due");
            if (!r.pageRanges.empty() && r.pageRanges.back().second == 0) r.pageRanges.back().second = lineStart;
            r.pageRanges.push_back({lineStart, 0});
            inPage = true;
            pageTrailer = false;
        } else if (word == "%%PageTrailer") {
            if (!inPage) problem(number, "%%PageTrailer outside a page");
            pageTrailer = true;
        } else if (word == "%%Trailer") {
            if (part != kPages && part != kAfterProlog) problem(number, "%%Trailer out of place");
            if (inPage && !pageTrailer) problem(number, "the last page has no %%PageTrailer");
            if (!r.pageRanges.empty() && r.pageRanges.back().second == 0) r.pageRanges.back().second = lineStart;
            inPage = false;
            part = kTrailer;
        } else if (word == "%%EOF") {
            if (part != kTrailer) problem(number, "%%EOF without %%Trailer");
            part = kAfterEof;
        } else if (part == kTrailer && atend.count(word)) {
            std::string value = line.substr(line.find(':') + 1);
            while (!value.empty() && value[0] == ' ') value.erase(0, 1);
            r.header[word] = value;
            atend.erase(word);
        }
    }
    for (const std::string& kind : open) problem(number, "%%Begin" + kind + " is never ended");
    if (part != kAfterEof) problem(number, "the job does not end with %%Trailer and %%EOF");
    for (const std::string& name : atend) problem(number, name + " (atend) is not given in the trailer");
    for (const char* needed : {"%%Creator", "%%Title", "%%CreationDate", "%%Pages", "%%BoundingBox",
                               "%%DocumentNeededResources", "%%DocumentSuppliedResources"})
        if (!r.header.count(needed)) problem(0, std::string("the header lacks ") + needed);
    if (!r.header.count("%%DocumentMedia") && !r.header.count("%%DocumentPaperSizes"))
        problem(0, "the header names no media");
    if (r.prologStart == 0) problem(0, "no %%BeginProlog");
    if (r.setupEnd == 0) problem(0, "no setup section");
    if (r.header.count("%%Pages") && std::atoi(r.header["%%Pages"].c_str()) != r.pages)
        problem(0, "%%Pages says " + r.header["%%Pages"] + ", the job has " + std::to_string(r.pages));
    std::set<std::string> declared;
    for (std::string entry : resourceLines) {
        while (!entry.empty() && entry[0] == ' ') entry.erase(0, 1);
        if (entry != "(none)" && !entry.empty()) declared.insert(entry);
    }
    for (const std::string& name : r.suppliedResources)
        if (!declared.count(name)) problem(0, "resource not declared as supplied: " + name);
    for (const std::string& name : declared)
        if (!r.suppliedResources.count(name)) problem(0, "declared as supplied but not in the job: " + name);
    return r;
}

// The job as one page of it alone: the prolog and setup, then that page,
// then the trailer (as a spooler that selects pages writes it).
inline std::string PageAlone(const std::string& job, const Report& r, int page) {
    const std::size_t trailer = job.rfind("%%Trailer");
    const auto& range = r.pageRanges[std::size_t(page - 1)];
    return job.substr(0, r.setupEnd) + job.substr(range.first, range.second - range.first) + job.substr(trailer);
}

}  // namespace dsc
