#include "pictures/eps_header.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "model/item.h"
#include "pictures/picture_box.h"
#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "ui/program_version.h"

namespace {

constexpr std::int16_t kEndOfFile = -39;
constexpr std::size_t kLineLimit = 254;
constexpr std::size_t kValueLimit = 255;

// Lines of the PostScript section, read in 1024-byte pieces and never past
// its end.
class EpsLineReader {
public:
    EpsLineReader(PictureStream& s, std::int64_t from, std::int64_t end) : stream_(s), position_(from), end_(end) {}

    // The next line that is not empty and not a "%!" line (leading blanks
    // skipped, at most 254 characters kept, the rest consumed); with
    // `commentsOnly` lines not starting with "%" are skipped too. False at
    // the end or on an error (error() tells which).
    bool Next(std::string* line, bool commentsOnly) {
        for (;;) {
            line->clear();
            lineStart_ = consumed_;
            bool any = false, leading = true;
            for (;;) {
                const int c = Get();
                if (c < 0) break;
                any = true;
                if (c == '\r' || c == '\n') break;
                if (leading && (c == ' ' || c == '\t')) continue;
                leading = false;
                if (line->size() < kLineLimit) line->push_back(char(c));
            }
            if (!any) return false;
            if (line->empty()) continue;
            if (line->size() >= 2 && (*line)[1] == '!') continue;
            if (commentsOnly && (*line)[0] != '%') continue;
            return true;
        }
    }
    std::int16_t error() const { return error_; }
    bool AtEnd() const { return atEnd_; }
    // Bytes consumed since the start, and at the start of the last line.
    std::int64_t Consumed() const { return consumed_; }
    std::int64_t Offset() const { return start_ + consumed_; }
    void Restart(std::int64_t from) {
        position_ = start_ = from;
        fill_ = at_ = 0;
        atEnd_ = false;
        error_ = 0;
        consumed_ = 0;
    }
    void SetStart(std::int64_t from) { start_ = from; }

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
    std::int64_t start_ = 0;
    char buffer_[1024];
    std::size_t fill_ = 0, at_ = 0;
    bool atEnd_ = false;
    std::int16_t error_ = 0;
    std::int64_t consumed_ = 0, lineStart_ = 0;
};

std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::string RightTrimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// A value in parentheses from `i` (nested parentheses counted, escaped ones
// not); `i` is left past it. False without its closing parenthesis.
bool TakeParenthesised(const std::string& text, std::size_t* i, std::string* out) {
    int depth = 0;
    for (; *i < text.size(); ++*i) {
        const char c = text[*i];
        out->push_back(c);
        if (c == '\\' && *i + 1 < text.size()) {
            out->push_back(text[++*i]);
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) {
            ++*i;
            return true;
        }
    }
    return false;
}

bool IsListSeparator(char c) { return c == ' ' || c == ',' || c == '\t'; }

// List values: separated by spaces or commas; one in parentheses may hold
// spaces.
std::vector<std::string> ListValues(const std::string& text) {
    std::vector<std::string> values;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsListSeparator(text[i])) ++i;
        if (i >= text.size()) break;
        std::string v;
        if (text[i] == '(') TakeParenthesised(text, &i, &v);
        else
            while (i < text.size() && !IsListSeparator(text[i])) v.push_back(text[i++]);
        values.push_back(v);
    }
    return values;
}

// The values of a %%CMYKCustomColor: line: four numbers and a name each.
std::vector<std::string> CmykListValues(const std::string& text) {
    std::vector<std::string> values;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsListSeparator(text[i])) ++i;
        if (i >= text.size()) break;
        std::string v;
        for (int k = 0; k < 4 && i < text.size(); ++k) {
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '(') v.push_back(text[i++]);
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
            v.push_back(' ');
        }
        if (i < text.size() && text[i] == '(') TakeParenthesised(text, &i, &v);
        else
            while (i < text.size() && !IsListSeparator(text[i])) v.push_back(text[i++]);
        values.push_back(v);
    }
    return values;
}

std::uint32_t PlateFlag(char c) {
    switch (c) {
        case 'c': case 'C': return kEpsCyan;
        case 'm': case 'M': return kEpsMagenta;
        case 'y': case 'Y': return kEpsYellow;
        default: return kEpsBlack;
    }
}

// A plain number with "." as the decimal point.
bool ParsePlainNumber(const char*& p, double* out) {
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    *out = std::strtod(p, &end);
    if (end == p || !std::isfinite(*out)) return false;
    p = end;
    return true;
}

// Appends `extra` bytes to a handle (made when absent); the old size, or -1
// when memory is out.
std::int32_t GrowHandle(Handle* h, std::int32_t extra) {
    if (*h == kNoHandle) {
        *h = AllocateHandle(extra);
        return *h == kNoHandle ? -1 : 0;
    }
    const std::int32_t size = DerefHandle(*h) ? std::max(GetHandleSize(*h), 0) : 0;
    if (size == 0) {
        ReallocateHandleData(*h, extra);
        return DerefHandle(*h) ? 0 : -1;
    }
    return ResizeHandle(*h, size + extra) ? size : -1;
}

// Appends a string and its NUL to a list handle (made when absent).
bool AppendToList(Handle* list, const std::string& text) {
    const std::int32_t size = GrowHandle(list, std::int32_t(text.size()) + 1);
    if (size < 0) return false;
    char* p = DerefHandleAs<char>(*list);
    std::memcpy(p + size, text.c_str(), text.size() + 1);
    return true;
}

// Rewrites a list handle with the given strings (freed when empty).
bool SetList(Handle* list, const std::vector<std::string>& items) {
    DisposeHandleAndClear(list);
    for (const std::string& s : items)
        if (!AppendToList(list, s)) return false;
    return true;
}

bool AppendPlate(EpsInfoRecord* record, const EpsPlateEntry& entry) {
    const std::int32_t size = GrowHandle(&record->plateEntries, std::int32_t(sizeof entry));
    if (size < 0) return false;
    std::memcpy(DerefHandleAs<std::uint8_t>(record->plateEntries) + size, &entry, sizeof entry);
    return true;
}

void CopyText(char* field, std::size_t size, const std::string& text) {
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

bool SeparationsPrinted() { return (GetColorPrintState().printFlags & 4) != 0; }

// The plate name of the process ink of a colour id, by the current list.
std::string ProcessPlateName(ColorId id) {
    char name[256] = {};
    const Handle list = GetCurrentColorList();
    if (list != kNoHandle && GetColorName(list, id, 0, sizeof name, name) > 0 && name[0]) return name;
    switch (id) {
        case 5: return "Cyan";
        case 6: return "Magenta";
        case 7: return "Yellow";
        default: return "Black";
    }
}

// The name of this program's EPS procedure set without its version, as the
// PostScript output names it.
std::string OwnProcSetPrefix() {
    std::string text = GetProgramVersionText().text;
    std::replace(text.begin(), text.end(), ' ', '_');
    return "ZovakVennar_EPS_" + text;
}

Fixed DoubleToFixed(double v) { return Fixed(std::lround(v * 65536.0)); }

struct Parser {
    PictureStream& file;
    std::uint16_t mode;
    EpsInfoRecord* record;
    const PictureBoxRecord* box;
    bool endComments = false, inTrailer = false;
    bool deferred = false;
    bool freeHand = false, photoshop = false;
    bool inPhotoshop = false;
    std::int32_t photoshopWritten = 0, photoshopSize = 0;
    bool hasImageData = false;
    std::string previous;  // the keyword a "%%+" line continues
    std::set<std::string> supplied, neededSet, customSet;
    std::int64_t lineEnd = 0;  // file offset just past the current line

    bool Printing() const { return (mode & kEpsPrinting) != 0; }
    bool PrintingSeparations() const { return Printing() && SeparationsPrinted(); }
    bool CollectsColours() const { return (mode & kEpsCollectColors) || PrintingSeparations(); }
    bool CollectsPlates() const { return (mode & kEpsCollectPlates) || PrintingSeparations(); }
    bool CollectsFonts() const { return (mode & (kEpsKeepFonts | kEpsPrinting)) != 0; }

    // "(atend)": the keyword is deferred to the trailer; a second one gives 70.
    bool AtEnd(const std::string& value, std::int16_t* error) {
        if (RightTrimmed(value) != "(atend)") return false;
        if (inTrailer) *error = kEpsMalformed;
        deferred = true;
        return true;
    }

    // One keyword's values; false with `*error` set to stop.
    bool Keyword(const std::string& key, const std::string& value, std::int16_t* error) {
        if (key == "Creator:") {
            if (value.rfind("FreeHand", 0) == 0) freeHand = true;
            if (value.rfind("Photoshop", 0) == 0 || value.rfind("Adobe Photoshop", 0) == 0) photoshop = true;
            if (value.rfind("ZovakVennar", 0) == 0) record->flags |= kEpsByThisProgram;
        } else if (key == "Title:") {
            if (!record->title[0] || !endComments) CopyText(record->title, sizeof record->title, value);
        } else if (key == "CreationDate:") {
            CopyText(record->creationDate, sizeof record->creationDate, value);
        } else if (key == "BoundingBox:") {
            if (AtEnd(value, error)) return *error == 0;
            const char* p = value.c_str();
            double v[4];
            for (double& d : v)
                if (!ParsePlainNumber(p, &d) || std::fabs(d) >= 32768.0) {
                    *error = kEpsMalformed;
                    return false;
                }
            record->boundsLeft = DoubleToFixed(v[0]);
            record->boundsTop = DoubleToFixed(v[1]);
            record->boundsRight = DoubleToFixed(v[2]);
            record->boundsBottom = DoubleToFixed(v[3]);
        } else if (key == "DocumentData:") {
            const std::string v = RightTrimmed(value);
            if (v == "Binary") record->dataKind = 8;
            else if (v == "Clean8Bit") record->dataKind = 4;
            else if (v == "Clean7Bit") record->dataKind = 2;
        } else if (key == "LanguageLevel:") {
            const std::string v = RightTrimmed(value);
            const char* p = v.c_str();
            double level = 0;
            if (ParsePlainNumber(p, &level) && level > 1) record->languageLevel = std::int16_t(std::min(level, 32767.0));
        } else if (key == "MarksAllSeparations:") {
            if (value.rfind("true", 0) == 0) record->flags |= kEpsMarksAllPlates;
        } else if (key == "DocumentProcSets:") {
            if (AtEnd(value, error)) return *error == 0;
            const std::string own = OwnProcSetPrefix();
            const std::string smooth = GetIndexedString(998, 1);
            for (const std::string& v : ListValues(value)) {
                if (!own.empty() && v.rfind(own, 0) == 0) record->flags |= kEpsOwnProcSet;
                // The list splits the set's name from its version.
                const std::string smoothName = smooth.substr(0, smooth.find(' '));
                if (!smoothName.empty() && v.rfind(smoothName, 0) == 0) record->flags |= kEpsSmoothProcSet;
            }
        } else if (key == "BlackPlate:" || key == "CyanPlate:" || key == "MagentaPlate:" || key == "YellowPlate:") {
            record->flags |= kEpsDcs1;
            if (CollectsPlates()) {
                const ColorId id = key[0] == 'B' ? 1 : key[0] == 'C' ? 5 : key[0] == 'M' ? 6 : 7;
                EpsPlateEntry entry{};
                CopyText(entry.fileName, sizeof entry.fileName, RightTrimmed(value));
                CopyText(entry.plateName, sizeof entry.plateName, ProcessPlateName(id));
                if (!AppendPlate(record, entry)) return *error = kMemoryFull, false;
            }
        } else if (key == "PlateFile:") {
            record->flags |= kEpsDcs2;
            if (mode & (kEpsCollectPlates | kEpsPrinting)) {
                *error = ParsePlateFile(file, mode, record, value);
                return *error == 0;
            }
        } else if (key == "%ImageData:") {
            hasImageData = true;
            ParseImageData(value, record);
        } else if (key == "DocumentFonts:" || key == "DocumentSuppliedFonts:") {
            if (AtEnd(value, error)) return *error == 0;
            const bool isSupplied = key[8] == 'S';
            for (const std::string& v : ListValues(value)) {
                if (isSupplied) {
                    supplied.insert(v);
                } else if (neededSet.insert(v).second && !AppendToList(&record->neededFonts, v)) {
                    return *error = kMemoryFull, false;
                }
            }
        } else if (key == "ColorPlates:" || key == "DocumentProcessColors:") {
            if (key[0] == 'D' && AtEnd(value, error)) return *error == 0;
            for (std::string v : ListValues(value)) {
                // "(Process Cyan)" names the colour Cyan.
                if (key[0] == 'D' && v.front() == '(') v = v.size() > 10 ? v.substr(9, v.size() - 10) : std::string();
                if (!v.empty()) record->flags |= PlateFlag(v[0]);
            }
        } else if (key == "DocumentCustomColors:") {
            if (AtEnd(value, error)) return *error == 0;
            std::string text = value;
            for (std::size_t at; (at = text.find("%%+ ")) != std::string::npos;) text.erase(at, 4);
            for (const std::string& v : ListValues(text)) {
                const std::string name = UnescapePsString(v);
                if (!name.empty() && customSet.insert(name).second && !AppendToList(&record->customColorNames, name))
                    return *error = kMemoryFull, false;
            }
            if (record->customColorNames == kNoHandle) record->customColorNames = AllocateEmptyHandle();
        } else if (key == "CMYKCustomColor:") {
            if (AtEnd(value, error)) return *error == 0;
            for (std::string v : CmykListValues(value)) {
                const std::size_t close = v.rfind(')');
                if (close != std::string::npos) v.erase(close + 1);
                const std::size_t open = v.find('(');
                if (open != std::string::npos) v = v.substr(0, open) + EscapePsString(UnescapePsString(v.substr(open)));
                if (!AppendToList(&record->cmykCustomColors, v)) return *error = kMemoryFull, false;
            }
        } else if (key == "%BeginPhotoshop:") {
            const char* p = value.c_str();
            double count = 0;
            if (!ParsePlainNumber(p, &count) || count < 0) return true;
            // The section cannot hold more than half its remaining bytes.
            const std::int64_t room = std::max<std::int64_t>(0, (std::int64_t(record->postScriptEnd) - lineEnd) / 2);
            // Compared as a double: a count beyond any integer is simply more than the room.
            const std::int64_t most = std::min<std::int64_t>(room, INT32_MAX);
            photoshopSize = std::int32_t(count >= double(most) ? most : std::int64_t(count));
            DisposeHandleAndClear(&record->photoshopData);
            record->photoshopData = AllocateHandle(std::max(photoshopSize, 0));
            if (record->photoshopData == kNoHandle) return true;
            photoshopWritten = 0;
            inPhotoshop = true;
        }
        return true;
    }

    void PhotoshopLine(const std::string& line) {
        if (line.rfind("%EndPhotoshop", 0) == 0) {
            inPhotoshop = false;
            ResizeHandle(record->photoshopData, photoshopWritten);
            return;
        }
        auto* out = DerefHandleAs<std::uint8_t>(record->photoshopData);
        const auto digit = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        };
        for (std::size_t i = 1; i + 1 < line.size() && photoshopWritten < photoshopSize;) {
            const int hi = digit(line[i]);
            if (hi < 0) {
                ++i;
                continue;
            }
            const int lo = digit(line[i + 1]);
            if (lo < 0) {
                i += 2;
                continue;
            }
            out[photoshopWritten++] = std::uint8_t(hi << 4 | lo);
            i += 2;
        }
    }

    // The keyword of a line, or empty when this mode does not look at it.
    std::string Match(const std::string& line) const {
        static const char* const kAlways[] = {"Creator:",          "Title:",         "CreationDate:", "BoundingBox:",
                                              "DocumentData:",     "LanguageLevel:", "MarksAllSeparations:",
                                              "DocumentProcSets:", "BlackPlate:",    "CyanPlate:",    "MagentaPlate:",
                                              "YellowPlate:",      "PlateFile:"};
        const std::string rest = line.size() > 2 ? line.substr(2) : std::string();
        for (const char* key : kAlways)
            if (rest.rfind(key, 0) == 0) return key;
        if (Printing() && !(record->flags & (kEpsDcs1 | kEpsDcs2)) &&
            (SeparationsPrinted() || !(GetColorPrintState().firstFlags & 1)) && line.rfind("%ImageData:", 0) == 0)
            return "%ImageData:";
        if (CollectsFonts())
            for (const char* key : {"DocumentFonts:", "DocumentSuppliedFonts:"})
                if (rest.rfind(key, 0) == 0) return key;
        if (box && CollectsColours())
            for (const char* key : {"ColorPlates:", "DocumentProcessColors:"})
                if (rest.rfind(key, 0) == 0) return key;
        if (CollectsColours())
            for (const char* key : {"DocumentCustomColors:", "CMYKCustomColor:"})
                if (rest.rfind(key, 0) == 0) return key;
        if ((mode & kEpsCollectPhotoshop) && line.rfind("%BeginPhotoshop:", 0) == 0) return "%BeginPhotoshop:";
        return {};
    }

    // One comment line; false to stop (the error, or 0 at %%EOF).
    bool Line(const std::string& line, std::int16_t* error) {
        if (inPhotoshop) {
            PhotoshopLine(line);
            return true;
        }
        if (inTrailer && line.rfind("%%EOF", 0) == 0) return false;
        if (line.size() >= 3 && line[2] == '+') {
            if (!previous.empty()) return Keyword(previous, line.substr(3), error);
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
            record->flags |= kEpsNoDotGain;
            return true;
        }
        const std::string key = Match(line);
        if (key.empty()) return true;
        const std::size_t at = key[0] == '%' ? key.size() : key.size() + 2;
        std::string value = line.substr(std::min(at, line.size()));
        const std::size_t first = value.find_first_not_of(" \t");
        value = first == std::string::npos ? std::string() : value.substr(first, kValueLimit);
        previous = key;
        return Keyword(key, value, error);
    }
};

// Checks in 64 bits that a section lies inside the file.
bool InsideFile(std::uint64_t offset, std::uint64_t length, std::int64_t fileLength) {
    return offset + length <= std::uint64_t(fileLength);
}

}  // namespace

std::string EscapePsString(const std::string& text) {
    std::string out = "(";
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + ")";
}

std::string UnescapePsString(const std::string& v) {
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

std::vector<std::string> EpsListStrings(Handle list) {
    std::vector<std::string> items;
    const std::int32_t size = list == kNoHandle ? 0 : GetHandleSize(list);
    const char* p = list == kNoHandle ? nullptr : DerefHandleAs<const char>(list);
    if (!p || size <= 0) return items;
    for (std::int32_t i = 0; i < size;) {
        const std::size_t n = strnlen(p + i, std::size_t(size - i));
        items.emplace_back(p + i, n);
        i += std::int32_t(n) + 1;
    }
    return items;
}

std::vector<EpsPlateEntry> EpsPlateEntries(const EpsInfoRecord& record) {
    std::vector<EpsPlateEntry> entries;
    if (record.plateEntries == kNoHandle) return entries;
    const std::int32_t size = GetHandleSize(record.plateEntries);
    const auto* p = DerefHandleAs<const std::uint8_t>(record.plateEntries);
    if (!p || size <= 0) return entries;
    entries.resize(std::size_t(size) / sizeof(EpsPlateEntry));
    std::memcpy(entries.data(), p, entries.size() * sizeof(EpsPlateEntry));
    return entries;
}

void FreeEpsInfoRecord(EpsInfoRecord* record) {
    for (Handle* h : {&record->neededFonts, &record->customColorNames, &record->cmykCustomColors, &record->reserved[0],
                      &record->reserved[1], &record->plateEntries, &record->photoshopData})
        DisposeHandleAndClear(h);
    std::memset(record, 0, sizeof *record);
}

std::int16_t ReadBinaryEpsHeader(PictureStream& file, EpsInfoRecord* record) {
    std::uint8_t h[30] = {};
    std::int32_t n = sizeof h;
    std::memset(&record->binaryHeader, 0, sizeof record->binaryHeader);
    if (file.Seek(0) != 0 || file.Read(h, &n) != 0 || n != 30) return 0;
    if (Get32(h) != kEpsBinaryMagic) return 0;
    const std::uint16_t checksum = std::uint16_t(h[28] | h[29] << 8);
    if (checksum != 0xFFFF) {
        std::uint16_t x = 0;
        for (int i = 0; i < 28; i += 2) x ^= std::uint16_t(h[i] | h[i + 1] << 8);
        if (x != checksum) return 0;
    }
    EpsBinaryHeader b{};
    b.magic = Get32(h);
    b.postScriptOffset = Get32(h + 4), b.postScriptLength = Get32(h + 8);
    b.metafileOffset = Get32(h + 12), b.metafileLength = Get32(h + 16);
    b.tiffOffset = Get32(h + 20), b.tiffLength = Get32(h + 24);
    b.checksum = checksum;
    // Offsets are trusted only inside the file.
    const std::int64_t length = file.Length();
    if (!InsideFile(b.postScriptOffset, b.postScriptLength, length) ||
        (b.metafileOffset && !InsideFile(b.metafileOffset, b.metafileLength, length)) ||
        (b.tiffOffset && !InsideFile(b.tiffOffset, b.tiffLength, length)))
        return kEpsMalformed;
    record->binaryHeader = b;
    record->postScriptStart = b.postScriptOffset;
    record->postScriptEnd = b.postScriptOffset + b.postScriptLength;
    return 0;
}

std::int16_t ReadEpsTrailer(PictureStream& file, const EpsInfoRecord& record, std::int64_t* position) {
    static const std::string kTrailer = "%%Trailer";
    const std::int64_t start = record.postScriptStart;
    std::int64_t to = record.postScriptEnd;
    // Lines are assembled from their end, backwards through 1024-byte
    // pieces: trailing blanks skipped, the last 255 characters compared.
    std::string reversed;  // the end of the current line, last character first
    bool blanks = true;
    char piece[1024];
    const auto endsWithTrailer = [&] {
        return reversed.size() >= kTrailer.size() &&
               std::equal(kTrailer.rbegin(), kTrailer.rend(), reversed.begin());
    };
    while (to > start) {
        const std::int64_t from = std::max(start, to - std::int64_t(sizeof piece));
        std::int32_t n = std::int32_t(to - from);
        const FileError e = file.Seek(from) != 0 ? FileError(kEndOfFile) : file.Read(piece, &n);
        if (e != 0 && !(e == kEndOfFile && n == to - from)) return e != 0 ? std::int16_t(e) : kEndOfFile;
        for (std::int64_t i = n - 1; i >= 0; --i) {
            const char c = piece[i];
            if (c == '\r' || c == '\n') {
                if (endsWithTrailer()) {
                    *position = from + i + 1;
                    return 0;
                }
                reversed.clear();
                blanks = true;
                continue;
            }
            if (blanks && (c == ' ' || c == '\t')) continue;
            blanks = false;
            if (reversed.size() < kValueLimit) reversed.push_back(c);
        }
        to = from;
    }
    // The section's first line has no line end before it: the start is reached.
    return kEndOfFile;
}

std::int16_t ParsePlateFile(PictureStream& file, std::uint16_t mode, EpsInfoRecord* record, const std::string& value) {
    const bool stores = !((mode & kEpsPrinting) && !(mode & kEpsCollectPlates) && !SeparationsPrinted());
    std::size_t i = 0;
    const auto skipSpaces = [&] {
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    };
    const auto word = [&] {
        skipSpaces();
        std::string w;
        while (i < value.size() && value[i] != ' ' && value[i] != '\t') w.push_back(value[i++]);
        return w;
    };
    skipSpaces();
    if (i >= value.size() || value[i] != '(') return kEpsMalformedPlate;
    std::string name;
    if (!TakeParenthesised(value, &i, &name)) return kEpsMalformedPlate;
    EpsPlateEntry entry{};
    CopyText(entry.plateName, sizeof entry.plateName, UnescapePsString(name));
    const std::string type = word();
    if (type.empty()) return kEpsMalformedPlate;
    std::string location = word();
    if (location.empty()) return kEpsMalformedPlate;
    if (location[0] == '#') {
        record->flags |= kEpsPlatesInFile;
        std::string digits = location.substr(1);
        if (digits.empty()) digits = word();
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 12)
            return kEpsMalformedPlate;
        std::uint64_t offset = std::strtoull(digits.c_str(), nullptr, 10);
        const std::string lengthText = word();
        if (lengthText.empty() || lengthText.find_first_not_of("0123456789") != std::string::npos ||
            lengthText.size() > 12)
            return kEpsMalformedPlate;
        const std::uint64_t length = std::strtoull(lengthText.c_str(), nullptr, 10);
        if (!(record->flags & kEpsByThisProgram) && record->binaryHeader.magic == kEpsBinaryMagic) {
            // Offsets of other writers may count from the PostScript section.
            char two[2] = {};
            std::int32_t n = 2;
            if (offset + 2 > std::uint64_t(file.Length()) || file.Seek(std::int64_t(offset)) != 0 ||
                file.Read(two, &n) != 0 || n != 2)
                return kEpsMalformedPlate;
            if (!(two[0] == '%' && two[1] == '!')) offset += record->postScriptStart;
        }
        if (!InsideFile(offset, length, file.Length())) return kEpsMalformed;
        if (offset < record->postScriptEnd) record->postScriptEnd = std::uint32_t(offset);
        if (stores) {
            entry.start = std::uint32_t(offset);
            entry.end = std::uint32_t(offset + length);
        }
    } else {
        if (location != "Local") {
            // The plate is known by its name only.
            record->flags |= kEpsPlatesElsewhere;
            if (stores && !AppendPlate(record, entry)) return kMemoryFull;
            return 0;
        }
        skipSpaces();
        const std::string fileName = RightTrimmed(value.substr(i));
        if (fileName.empty()) return kEpsMalformedPlate;
        CopyText(entry.fileName, sizeof entry.fileName, fileName);
    }
    if (stores && !AppendPlate(record, entry)) return kMemoryFull;
    return 0;
}

void ParseImageData(const std::string& value, EpsInfoRecord* record) {
    std::memset(record->imageDataStart, 0, sizeof record->imageDataStart);
    const char* p = value.c_str();
    double v[7];
    for (double& d : v)
        if (!ParsePlainNumber(p, &d)) return;
    const auto columns = std::int64_t(v[0]), rows = std::int64_t(v[1]);
    if (columns <= 0 || rows <= 0 || columns > 32767 || rows > 32767) return;
    if (v[2] != 8 || v[3] != 4) return;
    if (v[4] > 1 || (v[4] == 0 && !SeparationsPrinted())) return;
    if (!(v[5] == 1 || v[5] == v[0])) return;
    if (v[6] > 2 || v[6] < 0) return;
    record->imageColumns = std::int16_t(columns);
    record->imageRows = std::int16_t(rows);
    record->imageBlockSize = std::int16_t(v[5]);
    record->imageFlags = std::uint16_t((v[4] != 0 ? kEpsImagePadChannel : 0) | (v[6] == 1 ? kEpsImageBinary : 0));
    while (*p == ' ') ++p;
    if (*p != '"') return;
    const char* start = ++p;
    while (*p && *p != '"' && *p != ' ' && *p != '\r') ++p;
    const std::size_t n = std::size_t(p - start);
    if (*p != '"' || n < 1 || n > 19) return;
    std::memcpy(record->imageDataStart, start, n);
}

bool ParseCmykCustomColor(const std::string& line, std::uint16_t* cmyk, std::string* name, bool unescape) {
    std::size_t i = 0;
    std::uint16_t values[4];
    for (std::uint16_t& value : values) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::string number;
        while (i < line.size() && line[i] != ' ' && line[i] != '(') number.push_back(line[i++]);
        const char* p = number.c_str();
        double d = 0;
        if (number.empty() || !ParsePlainNumber(p, &d) || *p || d < 0 || d > 1.0) return false;
        std::int32_t fixed = std::int32_t(std::lround(d * 65536.0));
        if (fixed > 0x8000) --fixed;
        value = std::uint16_t(fixed & 0xFFFF);
    }
    while (i < line.size() && line[i] == ' ') ++i;
    const std::string rest = line.substr(i);
    if (rest.empty()) return false;
    if (cmyk) std::copy(values, values + 4, cmyk);
    if (name) *name = unescape ? UnescapePsString(rest) : rest;
    return true;
}

std::int16_t ParseEpsHeader(PictureStream& file, std::uint16_t mode, EpsInfoRecord* record,
                            const PictureBoxRecord* box) {
    std::memset(record, 0, sizeof *record);
    record->languageLevel = 1;
    record->dataKind = 1;
    record->symbolFontIndex = -1;
    const std::int64_t length = file.Length();
    if (length > std::int64_t(UINT32_MAX)) return kEpsMalformed;
    record->postScriptEnd = std::uint32_t(length);
    std::int16_t error = ReadBinaryEpsHeader(file, record);
    Parser parser{file, mode, record, box};
    EpsLineReader lines(file, record->postScriptStart, record->postScriptEnd);
    lines.SetStart(record->postScriptStart);
    std::string line;
    bool stopped = false;
    while (error == 0 && lines.Next(&line, false)) {
        if (line[0] != '%') break;
        parser.lineEnd = lines.Offset();
        if (!parser.endComments) record->headerBytes = std::uint32_t(lines.Consumed());
        if (!parser.Line(line, &error)) {
            stopped = true;
            break;
        }
    }
    if (error == 0 && lines.error() != 0) error = lines.error();
    if (error == 0 && !stopped && lines.AtEnd()) {
        // The comments ran to the end of the section.
        if (parser.endComments) record->flags |= kEpsEndsInComments;
        else error = kEndOfFile;
    }
    if (error == 0 && parser.deferred && parser.endComments && !(record->flags & (kEpsDcs1 | kEpsDcs2))) {
        std::int64_t trailer = 0;
        error = ReadEpsTrailer(file, *record, &trailer);
        if (error == 0) {
            parser.inTrailer = true;
            parser.previous.clear();
            lines.Restart(trailer);
            while (lines.Next(&line, true)) {
                parser.lineEnd = lines.Offset();
                if (!parser.Line(line, &error)) break;
            }
            if (error == 0 && lines.error() != 0) error = lines.error();
        }
    }
    if (error == 0) {
        if (parser.photoshop && (record->flags & kEpsDcs1)) record->flags |= kEpsPhotoshopDcs1;
        if (!parser.photoshop) std::memset(record->imageDataStart, 0, sizeof record->imageDataStart);
        if (parser.inPhotoshop) ResizeHandle(record->photoshopData, parser.photoshopWritten);
        if (parser.CollectsFonts()) {
            std::vector<std::string> needed = EpsListStrings(record->neededFonts);
            needed.erase(std::remove_if(needed.begin(), needed.end(),
                                        [&](const std::string& f) { return parser.supplied.count(f) != 0; }),
                         needed.end());
            // A FreeHand file printed names its re-encoded Symbol font by
            // its 1-based place in the font list; the first place does not
            // count.
            if ((mode & kEpsPrinting) && parser.freeHand) {
                std::int16_t symbol = 0;
                FindFontNumberByName("Symbol", &symbol);
                for (std::size_t i = 1; i < needed.size() && i < 32767; ++i) {
                    std::int16_t number = 0;
                    FindFontNumberByName(needed[i].c_str(), &number);
                    if (needed[i] == "Symbol" || (symbol != 0 && number == symbol)) {
                        record->symbolFontIndex = std::int16_t(i + 1);
                        break;
                    }
                }
            }
            if (!(mode & kEpsKeepFonts) || !SetList(&record->neededFonts, needed)) DisposeHandleAndClear(&record->neededFonts);
        }
        if (parser.CollectsColours() && record->cmykCustomColors != kNoHandle) {
            const std::vector<std::string> list = EpsListStrings(record->customColorNames);
            const std::set<std::string> names(list.begin(), list.end());
            std::vector<std::string> kept;
            for (const std::string& line : EpsListStrings(record->cmykCustomColors)) {
                std::string name;
                if (!ParseCmykCustomColor(line, nullptr, &name, true)) {
                    error = kEpsMalformed;
                    break;
                }
                if (names.count(name)) kept.push_back(line);
            }
            if (error == 0 && !SetList(&record->cmykCustomColors, kept)) error = kMemoryFull;
        }
    }
    if (error != 0) {
        FreeEpsInfoRecord(record);
        return error;
    }
    if (record->customColorNames == kNoHandle && record->cmykCustomColors == kNoHandle &&
        !(record->flags & (kEpsCyan | kEpsMagenta | kEpsYellow | kEpsBlack)) && record->plateEntries == kNoHandle)
        record->flags |= kEpsBlack;
    file.Seek(record->postScriptStart);
    return 0;
}

void EpsSource::Close() {
    stream.reset();
    if (reference) CloseFileReference(reference);
    reference = 0;
    kept.clear();
}

std::int16_t OpenEpsSource(PictureBoxRecord* box, EpsSource* source, bool mayBeKept) {
    source->Close();
    if (!box || box->pictureRecord == kNoHandle) return kPictureCannotOpen;
    const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
    if (mayBeKept && (head.flags & kPictureRecordKeptInDocument)) {
        const auto size = std::size_t(std::max<std::int32_t>(GetHandleSize(box->content), 0));
        const auto* p = DerefHandleAs<const std::uint8_t>(box->content);
        std::uint32_t length = 0;
        if (!p || size < 4) return kPictureCannotOpen;
        std::memcpy(&length, p + size - 4, 4);
        if (length == 0 || length > size - 4) return kPictureCannotOpen;
        source->kept.assign(p + size - 4 - length, p + size - 4);
        source->stream = std::make_unique<MemoryPictureStream>(source->kept.data(), source->kept.size());
        return 0;
    }
    const char* path = GetPictureFileRecordPath(box->pictureRecord);
    if (!path || !*path) return kPictureCannotOpen;
    if (const FileError e = OpenFileReference(head.volume, head.directory, path, kPermissionRead, &source->reference);
        e != kFileOk) {
        source->reference = 0;
        return e != 0 ? std::int16_t(e) : std::int16_t(kPictureCannotOpen);
    }
    source->stream = std::make_unique<FilePictureStream>(source->reference);
    return 0;
}

std::int16_t ParseEpsHeader(PictureBoxRecord* box, std::uint16_t mode, EpsInfoRecord* record, EpsSource* keep) {
    EpsSource local;
    EpsSource* source = (keep && (mode & kEpsPrinting)) ? keep : &local;
    if (const std::int16_t e = OpenEpsSource(box, source)) {
        std::memset(record, 0, sizeof *record);
        return e;
    }
    const std::int16_t e = ParseEpsHeader(*source->stream, mode, record, box);
    if (e == 0) record->volume = std::uint16_t(GetPictureFileRecordHead(box->pictureRecord).volume);
    if (e != 0 && source == keep) keep->Close();
    return e;
}
