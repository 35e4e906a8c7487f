#include "pictures/eps_header.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::int16_t kEndOfFile = -39;
constexpr std::size_t kLineLimit = 254;

// Lines of the PostScript section, read in pieces and never past its end.
class EpsLines {
public:
    EpsLines(PictureStream& s, std::int64_t from, std::int64_t end) : stream_(s), position_(from), end_(end) {}

    // The next line that is not empty and not a "%!" line (leading blanks
    // skipped, at most 254 characters kept); false at the end or on an
    // error (error() tells which).
    bool Next(std::string* line) {
        for (;;) {
            line->clear();
            bool any = false, ended = false;
            bool leading = true;
            while (!ended) {
                int c = Get();
                if (c < 0) break;
                any = true;
                if (c == '\r' || c == '\n') {
                    ended = true;
                    break;
                }
                if (leading && (c == ' ' || c == '\t')) continue;
                leading = false;
                if (line->size() < kLineLimit) line->push_back(char(c));
            }
            if (!any) return false;
            if (line->empty()) continue;
            if (line->size() >= 2 && (*line)[1] == '!') continue;
            return true;
        }
    }
    std::int16_t error() const { return error_; }
    bool AtEnd() const { return atEnd_; }
    std::int64_t Consumed() const { return consumed_; }
    void Restart(std::int64_t from) {
        position_ = from;
        fill_ = at_ = 0;
        atEnd_ = false;
        error_ = 0;
    }

private:
    int Get() {
        if (at_ == fill_) {
            if (position_ >= end_) {
                atEnd_ = true;
                return -1;
            }
            std::int32_t n = std::int32_t(std::min<std::int64_t>(sizeof buffer_, end_ - position_));
            FileError e = stream_.Seek(position_);
            if (e == 0) e = stream_.Read(buffer_, &n);
            if (e != 0 && !(e == kEndOfFile && n > 0)) {
                if (e == kEndOfFile) atEnd_ = true;
                else error_ = std::int16_t(e);
                return -1;
            }
            if (n <= 0) {
                atEnd_ = true;
                return -1;
            }
            position_ += n;
            fill_ = std::size_t(n);
            at_ = 0;
        }
        ++consumed_;
        return static_cast<unsigned char>(buffer_[at_++]);
    }
    PictureStream& stream_;
    std::int64_t position_, end_;
    char buffer_[1024];
    std::size_t fill_ = 0, at_ = 0;
    bool atEnd_ = false;
    std::int16_t error_ = 0;
    std::int64_t consumed_ = 0;
};

std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The DOS EPS binary header, when the file begins with a valid one.
bool ReadBinaryHeader(PictureStream& s, std::uint32_t* start, std::uint32_t* end) {
    std::uint8_t h[30] = {};
    std::int32_t n = sizeof h;
    if (s.Seek(0) != 0 || s.Read(h, &n) != 0 || n != 30) return false;
    if (Get32(h) != 0xC6D3D0C5u) return false;
    const std::uint16_t checksum = std::uint16_t(h[28] | h[29] << 8);
    if (checksum != 0xFFFF) {
        std::uint16_t x = 0;
        for (int i = 0; i < 28; i += 2) x ^= std::uint16_t(h[i] | h[i + 1] << 8);
        if (x != checksum) return false;
    }
    *start = Get32(h + 4);
    *end = *start + Get32(h + 8);
    return true;
}

std::string RightTrimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// List values: separated by spaces or commas; one in parentheses may hold
// spaces (an escaped parenthesis does not count).
std::vector<std::string> ListValues(const std::string& text) {
    std::vector<std::string> values;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        std::string v;
        if (text[i] == '(') {
            int depth = 0;
            for (; i < text.size(); ++i) {
                const char c = text[i];
                v.push_back(c);
                if (c == '\\' && i + 1 < text.size()) {
                    v.push_back(text[++i]);
                    continue;
                }
                if (c == '(') ++depth;
                if (c == ')' && --depth == 0) {
                    ++i;
                    break;
                }
            }
        } else {
            while (i < text.size() && text[i] != ' ' && text[i] != ',' && text[i] != '\t') v.push_back(text[i++]);
        }
        values.push_back(v);
    }
    return values;
}

// A PostScript string's text: "(a\)b)" gives "a)b"; a bare word is itself.
std::string Unescaped(const std::string& v) {
    if (v.size() < 2 || v.front() != '(' || v.back() != ')') return v;
    std::string out;
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        char c = v[i];
        if (c == '\\' && i + 2 < v.size()) {
            c = v[++i];
            if (c >= '0' && c <= '7') {
                int code = c - '0';
                for (int k = 0; k < 2 && i + 2 < v.size() && v[i + 1] >= '0' && v[i + 1] <= '7'; ++k)
                    code = code * 8 + (v[++i] - '0');
                c = char(code);
            } else if (c == 'n') c = '\n';
            else if (c == 'r') c = '\r';
            else if (c == 't') c = '\t';
        }
        out.push_back(c);
    }
    return out;
}

std::uint32_t PlateFlag(char c) {
    switch (c) {
        case 'c': case 'C': return kEpsCyan;
        case 'm': case 'M': return kEpsMagenta;
        case 'y': case 'Y': return kEpsYellow;
        default: return kEpsBlack;
    }
}

bool ParseNumber(const char*& p, double* out) {
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    *out = std::strtod(p, &end);
    if (end == p || !std::isfinite(*out)) return false;
    p = end;
    return true;
}

struct Parser {
    const std::string& procSet;
    const std::string& smooth;
    EpsInfo* info;
    bool endComments = false, inTrailer = false;
    bool deferred = false;
    std::string previous;  // the keyword a "%%+" line continues
    bool hasColourInfo = false;

    // Handles one keyword and its values; false with `*error` set to stop.
    bool Keyword(const std::string& key, const std::string& value, std::int16_t* error) {
        const auto atend = [&](const std::string& v) {
            if (RightTrimmed(v) != "(atend)") return false;
            if (inTrailer) *error = kEpsMalformed;
            deferred = true;
            return true;
        };
        if (key == "Creator:") {
            if (value.rfind("ZovakVennar", 0) == 0) info->flags |= kEpsByThisProgram;
        } else if (key == "Title:") {
            if (info->title.empty() || !endComments) info->title = value.substr(0, 255);
        } else if (key == "CreationDate:") {
            info->creationDate = value.substr(0, 255);
        } else if (key == "BoundingBox:") {
            if (atend(value)) return *error == 0;
            const char* p = value.c_str();
            double v[4];
            for (double& d : v)
                if (!ParseNumber(p, &d)) {
                    *error = kEpsMalformed;
                    return false;
                }
            info->llx = v[0], info->lly = v[1], info->urx = v[2], info->ury = v[3];
            info->hasBoundingBox = true;
        } else if (key == "DocumentData:") {
            const std::string v = RightTrimmed(value);
            info->dataKind = v == "Binary" ? 8 : v == "Clean8Bit" ? 4 : v == "Clean7Bit" ? 2 : 1;
        } else if (key == "LanguageLevel:") {
            const int level = std::atoi(value.c_str());
            if (level > 1) info->languageLevel = std::int16_t(std::min(level, 32767));
        } else if (key == "MarksAllSeparations:") {
            if (value.rfind("true", 0) == 0) info->flags |= kEpsMarksAllPlates;
        } else if (key == "DocumentProcSets:") {
            if (atend(value)) return *error == 0;
            for (const std::string& v : ListValues(value)) {
                if (!procSet.empty() && v.rfind(procSet, 0) == 0) info->flags |= kEpsOwnProcSet;
                if (!smooth.empty() && v.rfind(smooth.substr(0, smooth.find(' ')), 0) == 0) info->flags |= kEpsSmoothProcSet;
            }
        } else if (key == "BlackPlate:" || key == "CyanPlate:" || key == "MagentaPlate:" || key == "YellowPlate:") {
            info->flags |= kEpsDcs1;
        } else if (key == "PlateFile:") {
            info->flags |= kEpsDcs2;
        } else if (key == "ColorPlates:" || key == "DocumentProcessColors:") {
            if (atend(value)) return *error == 0;
            for (std::string v : ListValues(value)) {
                if (v.size() > 10 && v.front() == '(') v = v.substr(9, v.size() - 10);
                if (!v.empty()) info->flags |= PlateFlag(v[0]), hasColourInfo = true;
            }
        } else if (key == "DocumentCustomColors:") {
            if (atend(value)) return *error == 0;
            for (const std::string& v : ListValues(value)) {
                const std::string name = Unescaped(v);
                if (!name.empty() && std::find(info->customColors.begin(), info->customColors.end(), name) ==
                                         info->customColors.end())
                    info->customColors.push_back(name);
            }
            hasColourInfo = true;
        } else {
            return true;
        }
        return true;
    }

    // One comment line; false to stop (the error, or 0 at %%EOF).
    bool Line(const std::string& line, std::int16_t* error) {
        if (inTrailer && line.rfind("%%EOF", 0) == 0) return false;
        if (line.size() >= 3 && line[2] == '+' && line[1] == '%') {
            if (!previous.empty()) return Keyword(previous, line.substr(std::min<std::size_t>(3, line.size())), error);
            return true;
        }
        previous.clear();
        if (line.size() < 3) return true;
        const std::string rest = line.substr(2);
        if (rest.rfind("EndComments", 0) == 0) {
            endComments = true;
            return true;
        }
        if (rest.rfind("SuppressDotGainCompensation", 0) == 0) {
            info->flags |= kEpsNoDotGain;
            return true;
        }
        static const char* const kKeys[] = {"Creator:",         "Title:",       "CreationDate:",    "BoundingBox:",
                                            "DocumentData:",    "LanguageLevel:", "MarksAllSeparations:",
                                            "DocumentProcSets:", "BlackPlate:", "CyanPlate:",       "MagentaPlate:",
                                            "YellowPlate:",     "PlateFile:",   "ColorPlates:",     "DocumentProcessColors:",
                                            "DocumentCustomColors:"};
        for (const char* key : kKeys) {
            const std::size_t n = std::strlen(key);
            if (rest.compare(0, n, key) != 0) continue;
            std::string value = rest.substr(n);
            const std::size_t first = value.find_first_not_of(" \t");
            value = first == std::string::npos ? std::string() : value.substr(first);
            previous = key;
            return Keyword(key, value, error);
        }
        return true;
    }
};

// The offset of the "%%Trailer" line, searched backwards from the end of
// the section; -1 when there is none.
std::int64_t FindTrailer(PictureStream& s, std::int64_t start, std::int64_t end) {
    static const std::string kTrailer = "%%Trailer";
    constexpr std::int64_t kPiece = 65536;
    std::int64_t to = end;
    while (to > start) {
        const std::int64_t from = std::max(start, to - kPiece);
        std::string piece(std::size_t(to - from), '\0');
        std::int32_t n = std::int32_t(piece.size());
        if (s.Seek(from) != 0 || (s.Read(piece.data(), &n) != 0 && n <= 0)) return -1;
        piece.resize(std::size_t(std::max(n, 0)));
        for (std::size_t at = piece.rfind(kTrailer); at != std::string::npos;
             at = at == 0 ? std::string::npos : piece.rfind(kTrailer, at - 1)) {
            if (at == 0 ? from == start : piece[at - 1] == '\n' || piece[at - 1] == '\r') return from + std::int64_t(at);
            if (at == 0) break;
        }
        if (from == start) break;
        // Overlap so that a line cut by the piece's start is seen whole.
        to = from + std::int64_t(kTrailer.size());
    }
    return -1;
}

}  // namespace

std::int16_t ParseEpsHeader(PictureStream& stream, const std::string& procSetName, const std::string& smoothName,
                            EpsInfo* info) {
    *info = EpsInfo{};
    const std::int64_t length = stream.Length();
    info->postScriptEnd = std::uint32_t(std::min<std::int64_t>(length, 0xFFFFFFFF));
    std::uint32_t start = 0, end = 0;
    if (ReadBinaryHeader(stream, &start, &end)) {
        info->postScriptStart = std::min<std::uint32_t>(start, info->postScriptEnd);
        info->postScriptEnd = std::clamp<std::uint32_t>(end, info->postScriptStart, info->postScriptEnd);
    }
    Parser parser{procSetName, smoothName, info, false, false, false, {}, false};
    EpsLines lines(stream, info->postScriptStart, info->postScriptEnd);
    std::string line;
    std::int16_t error = 0;
    bool stopped = false;
    while (lines.Next(&line)) {
        if (line[0] != '%') break;
        if (!parser.endComments) info->headerBytes = std::uint32_t(lines.Consumed());
        if (!parser.Line(line, &error)) {
            stopped = true;
            break;
        }
    }
    if (error == 0 && lines.error() != 0) error = lines.error();
    if (error == 0 && !stopped && lines.AtEnd()) {
        // The comments ran to the end of the file.
        if (parser.endComments) info->flags |= kEpsEndsInComments;
        else error = kEndOfFile;
    }
    if (error == 0 && parser.deferred && parser.endComments && !(info->flags & (kEpsDcs1 | kEpsDcs2))) {
        const std::int64_t trailer = FindTrailer(stream, info->postScriptStart, info->postScriptEnd);
        if (trailer < 0) {
            error = kEndOfFile;
        } else {
            parser.inTrailer = true;
            parser.previous.clear();
            lines.Restart(trailer);
            while (lines.Next(&line))
                if (line[0] == '%' && !parser.Line(line, &error)) break;
            if (error == 0 && lines.error() != 0) error = lines.error();
        }
    }
    if (error != 0) {
        *info = EpsInfo{};
        return error;
    }
    if (!parser.hasColourInfo && !(info->flags & (kEpsCyan | kEpsMagenta | kEpsYellow | kEpsBlack)))
        info->flags |= kEpsBlack;
    return 0;
}
