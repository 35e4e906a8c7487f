#include "system/print/job_structure.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace sys {
namespace {

bool StartsWith(const std::string& s, std::size_t at, const char* prefix) {
    return s.compare(at, std::strlen(prefix), prefix) == 0;
}

// The end of the line that starts at `at`, past its line ending.
std::size_t LineEnd(const std::string& s, std::size_t at) {
    std::size_t end = s.find_first_of("\r\n", at);
    if (end == std::string::npos) return s.size();
    if (s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n') return end + 2;
    return end + 1;
}

// The program's data with LF line endings. A counted binary section is
// copied byte for byte after its comment line, and so is an embedded
// document up to its %%EndDocument: their bytes are not lines.
std::string WithLfLines(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    std::size_t at = 0;
    while (at < in.size()) {
        const std::size_t end = LineEnd(in, at);
        std::size_t text = end;
        while (text > at && (in[text - 1] == '\n' || in[text - 1] == '\r')) --text;
        out.append(in, at, text - at);
        if (end > text) out += '\n';
        std::size_t next = end;
        if (StartsWith(in, at, "%%BeginBinary:")) {
            const std::size_t count = std::strtoul(in.c_str() + at + 14, nullptr, 10);
            const std::size_t take = std::min(count, in.size() - next);
            out.append(in, next, take);
            next += take;
        } else if (StartsWith(in, at, "%%BeginData:")) {
            // "%%BeginData: count [type [Bytes|Lines]]": only bytes are counted here.
            const std::string line = in.substr(at, text - at);
            char* rest = nullptr;
            const std::size_t count = std::strtoul(line.c_str() + 12, &rest, 10);
            if (line.find("Lines") == std::string::npos) {
                const std::size_t take = std::min(count, in.size() - next);
                out.append(in, next, take);
                next += take;
            }
        } else if (StartsWith(in, at, "%%BeginDocument:")) {
            std::size_t close = next;
            for (;;) {
                close = in.find("%%EndDocument", close);
                if (close == std::string::npos || close == 0 || in[close - 1] == '\n' || in[close - 1] == '\r') break;
                ++close;
            }
            const std::size_t stop = close == std::string::npos ? in.size() : close;
            out.append(in, next, stop - next);
            if (stop > next && out.back() != '\n' && out.back() != '\r') out += '\n';
            next = stop;
        }
        at = next;
    }
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// A comment value as DSC text: printable characters, parenthesised when it
// holds more than one word, at most 200 characters.
std::string DscText(const std::string& value) {
    std::string clean;
    for (char c : value) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) continue;
        if (c == '(' || c == ')' || c == '\\') clean += '\\';
        clean += c;
        if (clean.size() >= 200) break;
    }
    if (clean.empty()) return "()";
    if (clean.find_first_of(" \t()\\") != std::string::npos || clean[0] == '(') return "(" + clean + ")";
    return clean;
}

// The program's own part of the job that belongs before the pages: its
// procedure sets (the prolog) and its setup section.
struct ProgramHeader {
    std::string prolog, setup;
    std::vector<std::string> procSets;  // "name version revision"
};

ProgramHeader SplitHeader(const std::string& text) {
    ProgramHeader header;
    bool inSetup = false, continuing = false;
    for (const std::string& line : Lines(text)) {
        // Header comments of the program's: the driver writes the header.
        if (line.rfind("%%Document", 0) == 0 || line.rfind("%%Title:", 0) == 0 ||
            line.rfind("%%Creator:", 0) == 0 || line.rfind("%%CreationDate:", 0) == 0 ||
            line.rfind("%%Pages:", 0) == 0 || line.rfind("%%BoundingBox:", 0) == 0 ||
            line.rfind("%%EndComments", 0) == 0 || line.rfind("%%LanguageLevel:", 0) == 0) {
            continuing = true;
            continue;
        }
        if (continuing && line.rfind("%%+", 0) == 0) continue;
        continuing = false;
        if (line == "%%BeginSetup") {
            inSetup = true;
            continue;
        }
        if (line == "%%EndSetup") {
            inSetup = false;
            continue;
        }
        if (line == "%%BeginProlog" || line == "%%EndProlog") continue;
        std::string& to = inSetup ? header.setup : header.prolog;
        if (line.rfind("%%BeginProcSet:", 0) == 0) {
            std::string name = line.substr(15);
            while (!name.empty() && name[0] == ' ') name.erase(0, 1);
            header.procSets.push_back(name);
            to += "%%BeginResource: procset " + name + "\n";
        } else if (line == "%%EndProcSet") {
            to += "%%EndResource\n";
        } else {
            to += line + "\n";
        }
    }
    return header;
}

// The end of the program's setup section within [from, to): past the line
// "%%EndSetup", or npos.
std::size_t EndOfSetup(const std::string& data, std::size_t from, std::size_t to) {
    for (std::size_t at = data.find("%%EndSetup", from); at != std::string::npos && at < to;
         at = data.find("%%EndSetup", at + 1)) {
        if (at == 0 || data[at - 1] == '\n' || data[at - 1] == '\r') return std::min(LineEnd(data, at), to);
    }
    return std::string::npos;
}

void EnsureLineEnd(std::string& s) {
    if (!s.empty() && s.back() != '\n') s += '\n';
}

// A feature as a DSC-aware spooler finds it and a printer without it
// survives.
std::string Feature(const std::string& key, const std::string& code) {
    return "[{\n%%BeginFeature: " + key + "\n" + code + "\n%%EndFeature\n} stopped cleartomark\n";
}

std::string Number(int n) { return std::to_string(n); }

}  // namespace

bool WriteStructuredJob(const std::string& data, const JobStructure& job,
                        const std::function<bool(const std::string&)>& write) {
    // The pieces of the program's data: its header, each page, the trailer.
    std::vector<std::pair<std::size_t, std::size_t>> pages = job.pages;
    for (auto& page : pages) {
        page.first = std::min(page.first, data.size());
        page.second = std::clamp(page.second, page.first, data.size());
    }
    // The job's first line is the driver's: one the program sends is left out.
    const std::size_t begin = data.rfind("%!", 0) == 0 ? LineEnd(data, 0) : 0;
    std::size_t headerEnd = std::max(begin, pages.empty() ? 0 : pages.front().first);
    const std::size_t firstEnd = pages.empty() ? data.size() : pages.front().second;
    if (const std::size_t setup = EndOfSetup(data, begin, firstEnd); setup != std::string::npos) headerEnd = setup;
    if (pages.empty() && headerEnd < data.size()) pages.push_back({headerEnd, data.size()});
    const ProgramHeader header = SplitHeader(WithLfLines(data.substr(begin, headerEnd - begin)));
    std::string trailer =
        pages.empty() || pages.back().second >= data.size() ? std::string() : WithLfLines(data.substr(pages.back().second));
    EnsureLineEnd(trailer);

    std::string out = "%!PS-Adobe-3.0\n";
    out += "%%Creator: " + DscText(job.creator) + "\n";
    out += "%%Title: " + DscText(job.title) + "\n";
    char date[64] = "";
    std::tm local{};
    const std::time_t when = job.created;
    if (localtime_r(&when, &local)) std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", &local);
    out += "%%CreationDate: (" + std::string(date) + ")\n";
    out += "%%LanguageLevel: 2\n";
    out += "%%Pages: " + Number(int(pages.size())) + "\n";
    out += "%%PageOrder: Ascend\n";
    out += "%%BoundingBox: 0 0 " + Number(job.paperWidth) + " " + Number(job.paperHeight) + "\n";
    out += "%%Orientation: " + std::string(job.landscape ? "Landscape" : "Portrait") + "\n";
    const std::string media = job.paperName.empty() ? "Custom" : job.paperName;
    out += "%%DocumentMedia: " + media + " " + Number(job.paperWidth) + " " + Number(job.paperHeight) + " 0 () ()\n";
    std::vector<std::string> needed, supplied;
    for (const std::string& font : job.neededFonts) needed.push_back("font " + font);
    for (const std::string& procSet : header.procSets) supplied.push_back("procset " + procSet);
    for (const auto& font : job.fonts) supplied.push_back("font " + font.first);
    const auto resources = [&out](const char* comment, const std::vector<std::string>& list) {
        if (list.empty()) {
            out += std::string(comment) + " (none)\n";
            return;
        }
        for (std::size_t i = 0; i < list.size(); ++i) out += (i == 0 ? std::string(comment) + " " : "%%+ ") + list[i] + "\n";
    };
    resources("%%DocumentNeededResources:", needed);
    resources("%%DocumentSuppliedResources:", supplied);
    if (job.copiesInFile && job.copies > 1)
        out += "%%Requirements: numcopies(" + Number(job.copies) + ")" + (job.collate ? " collate" : "") + "\n";
    out += "%%EndComments\n";

    out += "%%BeginProlog\n" + header.prolog;
    EnsureLineEnd(out);
    out += "%%EndProlog\n";

    out += "%%BeginSetup\n";
    const std::string size = "[" + Number(job.paperWidth) + " " + Number(job.paperHeight) + "]";
    out += Feature("*PageSize " + media, "<</PageSize " + size + "/ImagingBBox null>>setpagedevice");
    if (job.copiesInFile && job.copies > 1) {
        out += Feature("*Collate " + std::string(job.collate ? "True" : "False"),
                       "<</Collate " + std::string(job.collate ? "true" : "false") + ">>setpagedevice");
        out += Feature("*NumCopies " + Number(job.copies), "<</NumCopies " + Number(job.copies) + ">>setpagedevice");
    }
    // A font program is the driver's own, copied as it is: a Type 1 font's
    // encrypted part is bytes, not lines.
    for (const auto& font : job.fonts) {
        out += font.second;
        EnsureLineEnd(out);
    }
    out += header.setup;
    EnsureLineEnd(out);
    out += "%%EndSetup\n";
    if (!write(out)) return false;

    // One page at a time, so that the pages are never all held again.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::size_t from = std::max(pages[i].first, headerEnd);
        // What the program sends between two pages goes with the page before.
        const std::size_t to = i + 1 < pages.size() ? std::max(pages[i + 1].first, pages[i].second) : pages[i].second;
        std::string body = WithLfLines(from < to ? data.substr(from, to - from) : std::string());
        EnsureLineEnd(body);
        const std::string number = Number(int(i + 1));
        if (!write("%%Page: " + number + " " + number + "\n%%BeginPageSetup\n%%EndPageSetup\n" + body + "%%PageTrailer\n"))
            return false;
    }
    std::string end = "%%Trailer\n" + trailer;
    EnsureLineEnd(end);
    end += "%%EOF\n";
    return write(end);
}

std::string StructureJob(const std::string& data, const JobStructure& job) {
    std::string out;
    WriteStructuredJob(data, job, [&out](const std::string& piece) {
        out += piece;
        return true;
    });
    return out;
}

}  // namespace sys
