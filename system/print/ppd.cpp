// Reads main keywords of PPD files: "*Keyword Option/Text: value", values in
// quotes possibly running over several lines.
#include "system/print/ppd.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <fstream>
#include <sstream>

namespace sys {
namespace {

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

struct Entry {
    std::string keyword, option, text, value;
};

// Splits the file into entries; a quoted value may span lines.
std::vector<Entry> Entries(const std::string& text) {
    std::vector<Entry> entries;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() < 2 || line[0] != '*' || line[1] == '%') continue;
        size_t colon = line.find(':');
        std::string head = colon == std::string::npos ? line.substr(1) : line.substr(1, colon - 1);
        std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        Entry e;
        size_t space = head.find_first_of(" \t");
        e.keyword = Trim(head.substr(0, space));
        if (space != std::string::npos) {
            std::string option = Trim(head.substr(space));
            size_t slash = option.find('/');
            e.option = Trim(option.substr(0, slash));
            if (slash != std::string::npos) e.text = Trim(option.substr(slash + 1));
        }
        value = Trim(value);
        if (!value.empty() && value[0] == '"') {
            size_t close = value.find('"', 1);
            while (close == std::string::npos && pos < text.size()) {
                size_t next = text.find('\n', pos);
                if (next == std::string::npos) next = text.size();
                value += "\n" + text.substr(pos, next - pos);
                pos = next + 1;
                close = value.find('"', 1);
            }
            value = close == std::string::npos ? value.substr(1) : value.substr(1, close - 1);
        }
        e.value = value;
        entries.push_back(e);
    }
    return entries;
}

bool Numbers(const std::string& value, double* out, int count) {
    std::istringstream in(value);
    for (int i = 0; i < count; ++i)
        if (!(in >> out[i])) return false;
    return true;
}

// The size a statement of that name fills: the first that lacks what the
// statement gives. Only a repeated *PageSize starts a size of its own; a
// rectangle given again replaces the one before (as the printing service
// and the printing code's reader both read it).
enum class Given { kCode, kDimension, kArea };

struct Marks {
    bool code = false, area = false;
};

PpdPageSize& PageSize(PpdSummary& s, std::vector<Marks>& marks, const std::string& name, Given given) {
    PpdPageSize* last = nullptr;
    for (std::size_t i = 0; i < s.pageSizes.size(); ++i) {
        PpdPageSize& p = s.pageSizes[i];
        if (p.name != name) continue;
        const bool has = given == Given::kCode ? marks[i].code : given == Given::kDimension ? p.width > 0 : marks[i].area;
        if (!has) {
            (given == Given::kCode ? marks[i].code : marks[i].area) |= given != Given::kDimension;
            return p;
        }
        last = &p;
    }
    if (last && given != Given::kCode) return *last;
    s.pageSizes.push_back(PpdPageSize{});
    s.pageSizes.back().name = name;
    marks.push_back(Marks{given == Given::kCode, given == Given::kArea});
    return s.pageSizes.back();
}

}  // namespace

const PpdPageSize* PpdSummary::FindPageSize(const std::string& name) const {
    for (const PpdPageSize& p : pageSizes)
        if (strcasecmp(p.name.c_str(), name.c_str()) == 0) return &p;
    return nullptr;
}

namespace {

// Lines may end in CR LF, LF or (in old files) CR alone: all become LF.
std::string WithLineFeeds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') out += text[i];
        else if (i + 1 >= text.size() || text[i + 1] != '\n') out += '\n';
    }
    return out;
}

std::string FileText(const std::string& path, bool* opened) {
    std::ifstream in(path, std::ios::binary);
    *opened = static_cast<bool>(in);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    return text.str();
}

// Puts each "*Include" file's text where the statement stands: plain names
// in the main file's folder, three included files deep at most.
std::string WithIncludes(const std::string& folder, const std::string& text, int depth) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.rfind("*Include:", 0) == 0 && depth < 3) {
            std::string name;
            for (char c : line.substr(9))
                if (c != '"' && c != ' ' && c != '\t') name += c;
            if (!name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos) {
                bool opened = false;
                const std::string included = WithLineFeeds(FileText(folder + name, &opened));
                if (opened) {
                    out += WithIncludes(folder, included, depth + 1);
                    if (!out.empty() && out.back() != '\n') out += '\n';
                    continue;
                }
            }
        }
        out += line;
        out += '\n';
    }
    return out;
}

}  // namespace

bool ParsePpd(const std::string& original, PpdSummary& s) {
    s = PpdSummary{};
    const std::string text = WithLineFeeds(original);
    if (text.compare(0, 11, "*PPD-Adobe:") != 0) return false;
    std::vector<Marks> marks;  // per size: what its statements gave
    // The queue takes PostScript unless it has filters and none of them
    // starts from PostScript (a queue of PostScript and PDF filters, or with
    // a filter for maintenance commands, still takes it).
    bool filters = false, postScriptFilter = false;
    for (const Entry& e : Entries(text)) {
        if (e.keyword == "PageSize" && !e.option.empty()) {
            PageSize(s, marks, e.option, Given::kCode);
        } else if (e.keyword == "PaperDimension" && !e.option.empty()) {
            double v[2];
            if (Numbers(e.value, v, 2) && v[0] > 0 && v[1] > 0) {
                PpdPageSize& p = PageSize(s, marks, e.option, Given::kDimension);
                p.width = v[0];
                p.height = v[1];
            }
        } else if (e.keyword == "ImageableArea" && !e.option.empty()) {
            double v[4];
            // The numbers are kept as the file gives them, as the printing
            // code's reader keeps them; only an area the right way round is
            // one to print in.
            if (Numbers(e.value, v, 4)) {
                PpdPageSize& p = PageSize(s, marks, e.option, Given::kArea);
                p.left = v[0];
                p.bottom = v[1];
                p.right = v[2];
                p.top = v[3];
                p.hasImageableArea = v[2] > v[0] && v[3] > v[1];
            }
        } else if (e.keyword == "DefaultPageSize") {
            s.defaultPageSize = e.value;
        } else if (e.keyword == "InputSlot" && !e.option.empty()) {
            s.inputSlots.push_back(e.option);
            s.inputSlotTexts.push_back(e.text.empty() ? e.option : e.text);
        } else if (e.keyword == "DefaultInputSlot") {
            s.defaultInputSlot = e.value;
        } else if (e.keyword == "DefaultResolution") {
            // "300x600dpi": the larger of the two, as the printing code takes it.
            int x = std::atoi(e.value.c_str()), y = 0;
            size_t cross = e.value.find('x');
            if (cross != std::string::npos) y = std::atoi(e.value.c_str() + cross + 1);
            s.resolution = std::max(x, y);
        } else if (e.keyword == "ColorDevice") {
            s.colorDevice = !e.value.empty() && (e.value[0] == 'T' || e.value[0] == 't');
        } else if (e.keyword == "cupsFilter" || e.keyword == "cupsFilter2") {
            // The first word is the type the filter takes.
            std::string value = e.value;
            value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
            const std::size_t start = value.find_first_not_of(" \t");
            const std::string type =
                start == std::string::npos ? std::string() : value.substr(start, value.find_first_of(" \t", start) - start);
            if (type == "application/vnd.cups-postscript" || type == "application/postscript") postScriptFilter = true;
            else if (!type.empty() && type != "application/vnd.cups-command") filters = true;
        } else if (e.keyword == "Font" && !e.option.empty()) {
            s.fonts.push_back(e.option);
        }
    }
    s.postScript = postScriptFilter || !filters;
    // Sizes without dimensions are of no use.
    // Names that differ only in case are one size: the one with the larger
    // imageable area is kept.
    auto area = [](const PpdPageSize& p) { return (p.right - p.left) * (p.top - p.bottom); };
    std::vector<PpdPageSize> kept;
    for (const PpdPageSize& p : s.pageSizes) {
        if (p.width <= 0 || p.height <= 0) continue;
        auto same = std::find_if(kept.begin(), kept.end(),
                                 [&](const PpdPageSize& k) { return strcasecmp(k.name.c_str(), p.name.c_str()) == 0; });
        if (same == kept.end()) kept.push_back(p);
        else if (area(p) > area(*same)) *same = p;
    }
    s.pageSizes = kept;
    return true;
}

bool ReadPpdFile(const std::string& path, PpdSummary& summary) {
    bool opened = false;
    const std::string text = FileText(path, &opened);
    if (!opened) return false;
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return ParsePpd(WithIncludes(folder, WithLineFeeds(text), 0), summary);
}

bool ReadPpdFileVersion(const std::string& path, unsigned version[4]) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line.rfind("*PPD-Adobe", 0) != 0) return false;
    // The version is near the top; a damaged file is not read to its end.
    for (int lines = 0; lines < 200 && std::getline(in, line); ++lines) {
        if (line.rfind("*FileVersion:", 0) != 0) continue;
        const std::size_t quote = line.find('"');
        if (quote == std::string::npos) return false;
        unsigned parts[4] = {};
        const int read = std::sscanf(line.c_str() + quote + 1, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
        if (read < 1) return false;
        for (int i = 0; i < 4; ++i) version[i] = parts[i];
        return true;
    }
    return false;
}

}  // namespace sys
