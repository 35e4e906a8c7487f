#include "print/eps_filters.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "platform/resource_manager.h"
#include "print/postscript_job_header.h"
#include "print/postscript_stream.h"

namespace {

constexpr std::size_t kLineHold = 255;

void Write(const std::string& text) {
    if (!text.empty()) WritePsData(text.data(), std::int32_t(text.size()));
}
void Write(const char* bytes, std::size_t length) {
    if (length) WritePsData(bytes, std::int32_t(length));
}

bool StartsWith(const std::string& line, const std::string& prefix) {
    return !prefix.empty() && line.compare(0, prefix.size(), prefix) == 0;
}
// Whether a cut line may still become one that begins with `prefix`.
bool MayBecome(const std::string& part, const std::string& prefix) {
    return !prefix.empty() && (prefix.compare(0, std::min(part.size(), prefix.size()), part, 0,
                                              std::min(part.size(), prefix.size())) == 0);
}

std::size_t LineEnd(const char* bytes, std::size_t from, std::size_t length) {
    while (from < length && bytes[from] != '\n' && bytes[from] != '\r') ++from;
    return from;
}

// --- The procedure-set filter -------------------------------------------------

bool Skipping(const ProcSetFilterState& s) { return (s.ownWanted && s.insideOwn) || (s.smoothWanted && s.insideSmooth); }

// One whole line (its line end included in `ending`); false when dropped.
bool ProcSetLine(ProcSetFilterState* s, const std::string& line) {
    if (s->ownWanted && !s->insideOwn && StartsWith(line, s->ownBeginLine)) {
        s->insideOwn = true;
        // The set's name bound in userdict to a new empty dictionary.
        Write(PsVocabularyWord(802, 4) + BuildProcSetName(true, false) + PsVocabularyWord(802, 3));
        WritePsResource(-1010);
        WritePsOperator(801, 11, kPsLineAfter);
        return false;
    }
    if (s->smoothWanted && !s->insideSmooth && StartsWith(line, s->smoothBeginLine)) {
        s->insideSmooth = true;
        return false;
    }
    if ((s->insideOwn || s->insideSmooth) && StartsWith(line, s->endLine)) {
        if (s->insideOwn) s->ownWanted = s->insideOwn = false;
        if (s->insideSmooth) s->smoothWanted = s->insideSmooth = false;
        return false;
    }
    return !Skipping(*s);
}

// --- The image-data filter ----------------------------------------------------

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

void EndImageFilter(EpsInfoRecord* record, ImageChannelFilterState* s) {
    std::memset(record->imageDataStart, 0, sizeof record->imageDataStart);
    s->inImageData = s->afterImageData = false;
    s->pendingLine.clear();
    s->heldLine.clear();
}

void WriteImageHeader(const EpsInfoRecord& record, int channel) {
    const std::string crlf = "\r\n";
    if (channel < 0) {
        Write(PsVocabularyWord(805, 20) + crlf);
        return;
    }
    const bool hex = !(record.imageFlags & kEpsImageBinary);
    const std::string columns = std::to_string(record.imageColumns), rows = std::to_string(record.imageRows);
    Write(PsVocabularyWord(805, 12) + crlf);
    Write(columns + " " + rows + " " + columns + " " + PsVocabularyWord(805, 13) + crlf);
    Write(PsVocabularyWord(805, !hex ? 14 : channel < 4 ? 16 : 15) + crlf);
    Write(PsVocabularyWord(805, channel < 4 ? 17 : 18) + crlf);
    const std::uint64_t count = std::uint64_t(std::uint16_t(record.imageColumns)) * std::uint16_t(record.imageRows) *
                                    (hex ? 2u : 1u) +
                                6u;
    Write(PsVocabularyWord(803, 3) + " " + std::to_string(count) + " " + crlf);
    Write(PsVocabularyWord(805, 19) + crlf);
}

// The image data from `at`; the position after what it consumed.
std::size_t ImageBytes(EpsInfoRecord* record, ImageChannelFilterState* s, const char* chunk, std::size_t at,
                       std::size_t length, int channel) {
    const bool hex = !(record->imageFlags & kEpsImageBinary);
    const std::uint32_t perPixel = (record->imageFlags & kEpsImagePadChannel) ? 5 : 4;
    const bool interleaved = record->imageBlockSize == 1;
    const std::uint32_t columns = std::uint32_t(std::max<std::int16_t>(record->imageColumns, 1));
    const bool invert = !hex && channel >= 0 && channel < 4;
    std::string out;
    out.reserve(length - at);
    while (at < length && s->expectedImageBytes > 0) {
        const char c = chunk[at++];
        if (hex && !IsHexDigit(c)) continue;
        // A hexadecimal sample's first digit: the count still due is even.
        const bool secondHalf = hex && (s->expectedImageBytes % 2) == 1;
        --s->expectedImageBytes;
        if (int(s->channelPosition) == channel) out.push_back(invert ? char(~c) : c);
        if (hex && !secondHalf) continue;
        // The sample is complete: the next one's channel.
        if (interleaved) {
            s->channelPosition = (s->channelPosition + 1) % perPixel;
        } else if (++s->rowPosition >= columns) {
            s->rowPosition = 0;
            s->channelPosition = (s->channelPosition + 1) % perPixel;
        }
    }
    Write(out);
    return at;
}

}  // namespace

bool ProcSetFilterWanted(const EpsInfoRecord& record) { return (record.flags & kEpsOwnProcSet) != 0; }

ProcSetFilterState MakeProcSetFilterState(const EpsInfoRecord& record) {
    ProcSetFilterState s;
    s.ownWanted = (record.flags & kEpsOwnProcSet) != 0;
    s.smoothWanted = s.ownWanted && (record.flags & kEpsSmoothProcSet);
    s.ownBeginLine = PsVocabularyWord(803, 7) + " " + BuildProcSetName(true, true);
    s.smoothBeginLine = PsVocabularyWord(803, 7) + " " + GetIndexedString(998, 1);
    s.endLine = PsVocabularyWord(803, 23);
    return s;
}

void StripEmbeddedProcSets(ProcSetFilterState* s, const char* chunk, std::size_t length) {
    std::size_t at = 0;
    while (at < length) {
        if (s->continuing) {
            // The rest of a line decided on before the cut.
            const std::size_t end = LineEnd(chunk, at, length);
            const std::size_t next = end < length ? end + 1 : end;
            if (s->continuing == 1) Write(chunk + at, next - at);
            if (end < length) s->continuing = 0;
            at = next;
            continue;
        }
        if (!s->ownWanted && !s->smoothWanted && s->pendingLine.empty()) {
            Write(chunk + at, length - at);
            return;
        }
        const std::size_t end = LineEnd(chunk, at, length);
        if (end == length) {
            // A cut line: held while it may still be a begin or end line.
            std::string part = s->pendingLine + std::string(chunk + at, length - at);
            const bool may = MayBecome(part, s->ownBeginLine) || MayBecome(part, s->smoothBeginLine) ||
                             MayBecome(part, s->endLine) || StartsWith(part, s->ownBeginLine) ||
                             StartsWith(part, s->smoothBeginLine) || StartsWith(part, s->endLine);
            if (may && part.size() <= kLineHold) {
                s->pendingLine = std::move(part);
                return;
            }
            s->pendingLine.clear();
            const bool written = ProcSetLine(s, part);
            if (written) Write(part);
            s->continuing = written ? 1 : 2;
            return;
        }
        std::string line = s->pendingLine + std::string(chunk + at, end - at);
        s->pendingLine.clear();
        if (ProcSetLine(s, line)) {
            Write(line);
            Write(chunk + end, 1);
        }
        at = end + 1;
    }
}

void FlushEmbeddedProcSets(ProcSetFilterState* s) {
    if (s->pendingLine.empty()) return;
    const std::string held = std::move(s->pendingLine);
    s->pendingLine.clear();
    if (!Skipping(*s)) Write(held);
}

int EpsImageChannelForPlate() {
    const ColorPrintState& print = GetColorPrintState();
    if (!(print.printFlags & 4)) return 4;
    switch (print.plate) {
        case kColorBlack: return 3;
        case kColorCyan: return 0;
        case kColorMagenta: return 1;
        case kColorYellow: return 2;
        default: return -1;
    }
}

ImageChannelFilterState MakeImageChannelFilterState(const EpsInfoRecord& record) {
    ImageChannelFilterState s;
    s.beginText = PsVocabularyWord(803, 3);
    s.endText = PsVocabularyWord(803, 18);
    // In 64 bits: 5 x 32767 x 32767 x 2 does not fit 32.
    const std::uint64_t channels = (record.imageFlags & kEpsImagePadChannel) ? 5 : 4;
    s.expectedImageBytes = channels * std::uint64_t(std::uint16_t(record.imageColumns)) *
                           std::uint64_t(std::uint16_t(record.imageRows)) *
                           ((record.imageFlags & kEpsImageBinary) ? 1u : 2u);
    return s;
}

void FlushEpsImageChannel(EpsInfoRecord* record, ImageChannelFilterState* s) {
    if (record->imageDataStart[0] && !s->inImageData && !s->afterImageData) {
        Write(s->heldLine);
        Write(s->pendingLine);
    }
    s->heldLine.clear();
    s->pendingLine.clear();
}

void FilterEpsImageChannel(EpsInfoRecord* record, ImageChannelFilterState* s, const char* chunk,
                           std::size_t length) {
    const int channel = EpsImageChannelForPlate();
    std::size_t at = 0;
    // The LF of a dropped line's CR LF pair that the last chunk cut off.
    if (s->dropLineFeed && length > 0) {
        if (chunk[0] == '\n') at = 1;
        s->dropLineFeed = false;
    }
    while (at < length) {
        if (!record->imageDataStart[0]) {
            Write(chunk + at, length - at);
            return;
        }
        if (s->inImageData) {
            at = ImageBytes(record, s, chunk, at, length, channel);
            if (s->expectedImageBytes > 0) return;
            s->inImageData = false;
            if (channel >= 0) {
                if (!s->ownBinarySection) Write("\r\n" + s->endText + " ");
                EndImageFilter(record, s);
            } else if (s->ownBinarySection) {
                s->afterImageData = true;
            } else {
                EndImageFilter(record, s);
            }
            continue;
        }
        if (s->afterImageData) {
            // The rest of the EPS's own binary section, to its end line.
            const std::size_t end = LineEnd(chunk, at, length);
            if (end == length) {
                s->pendingLine += std::string(chunk + at, length - at);
                // A long line is not kept whole: whether the end text stood in
                // what is given up is.
                if (s->pendingLine.size() > kLineHold) {
                    if (s->pendingLine.find(s->endText) != std::string::npos) s->endTextSeen = true;
                    s->pendingLine.erase(0, s->pendingLine.size() - s->endText.size());
                }
                return;
            }
            const std::string line = s->pendingLine + std::string(chunk + at, end - at);
            s->pendingLine.clear();
            const bool endSeen = std::exchange(s->endTextSeen, false);
            at = end + 1;
            // A CR LF pair ends the line once, also when the chunk ends between them.
            if (chunk[end] == '\r' && at < length && chunk[at] == '\n') ++at;
            else if (chunk[end] == '\r' && at == length) s->dropLineFeed = true;
            if (endSeen || line.find(s->endText) != std::string::npos) EndImageFilter(record, s);
            continue;
        }
        if (s->continuing) {
            const std::size_t end = LineEnd(chunk, at, length);
            const std::size_t next = end < length ? end + 1 : end;
            Write(chunk + at, next - at);
            if (end < length) s->continuing = false;
            at = next;
            continue;
        }
        // Before the image data, line by line (the line end belongs to it).
        const std::size_t end = LineEnd(chunk, at, length);
        const std::string start = record->imageDataStart;
        if (end == length) {
            std::string part = s->pendingLine + std::string(chunk + at, length - at);
            // Held as the whole line would be: a begin line after a held one
            // takes its place, so a part that may become one waits too.
            const bool mayBeBegin = part.size() < 256 && MayBecome(part, s->beginText);
            const bool mayBeStart = part.size() <= start.size() && MayBecome(part, start);
            const bool mayBeBeginLine = part.size() < 256 && StartsWith(part, s->beginText);
            if (mayBeBegin || mayBeStart || mayBeBeginLine) {
                s->pendingLine = std::move(part);
                return;
            }
            // Neither: written now, and the rest of the line after it.
            s->pendingLine.clear();
            if (s->ownBinarySection) {
                Write(s->heldLine);
                Write(part);
                EndImageFilter(record, s);
                Write(chunk + length, 0);
                return;
            }
            Write(part);
            s->continuing = true;
            return;
        }
        const std::string line = s->pendingLine + std::string(chunk + at, end + 1 - at);
        s->pendingLine.clear();
        at = end + 1;
        if (!s->heldLine.empty() && line.size() == 1) {
            // A lone line end after the held line joins it.
            if (s->heldLine.size() < kLineHold) s->heldLine += line;
            else Write(line);
            continue;
        }
        // A begin line is one of fewer than 256 characters, as a part of one is held.
        if (line.size() > s->beginText.size() + 1 && line.size() - 1 < 256 && StartsWith(line, s->beginText)) {
            Write(s->heldLine);
            s->heldLine = line;
            s->ownBinarySection = true;
            continue;
        }
        if (line.size() == start.size() + 1 && StartsWith(line, start)) {
            s->heldLine.clear();
            s->inImageData = true;
            s->channelPosition = s->rowPosition = 0;
            WriteImageHeader(*record, channel);
            continue;
        }
        if (s->ownBinarySection) {
            // The EPS's binary section is not the image data.
            Write(s->heldLine);
            Write(line);
            EndImageFilter(record, s);
            continue;
        }
        Write(line);
    }
}
