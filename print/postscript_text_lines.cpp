#include "print/postscript_text_lines.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/colour_helpers.h"
#include "colour/item_trap.h"
#include "model/document.h"
#include "model/item_services.h"
#include "model/text_records.h"
#include "print/item_drawing.h"
#include "print/postscript_drawing.h"
#include "print/postscript_stream.h"
#include "print/postscript_text.h"
#include "print/postscript_text_runs.h"
#include "text/character_walk.h"
#include "text/composed_lines.h"
#include "text/current_format.h"
#include "text/font_measure.h"
#include "text/glyph_cache.h"
#include "text/character_classes.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text/text_drawing.h"

namespace {

// While a job holds its trap caches, each text box's runs are kept as the
// first plate's walk of its lines gives them: the line and the character
// format in force, which its trap is asked with, and the run as it is
// written. The later plates write these, each where its trap lets it,
// instead of walking the lines again.
struct KeptRun {
    std::int32_t line;
    std::uint32_t format;  // in the box's kept formats
    std::uint32_t at;      // where its characters stand in the box's kept characters
    PsTextRun run;
};
struct KeptTextRuns {
    std::uint32_t itemNumber = 0;
    std::int32_t lineCount = 0;
    // Where the box's text stood: the runs are placed from its frame, which
    // a page printed in tiles, or on each page of a spread, moves.
    FixedRect frame{};
    bool complete = false;  // the walk of every line was kept
    // The runs in blocks of a fixed size: a long text never asks for one
    // large block, which each job would take fresh from the system.
    static constexpr std::size_t kBlock = 64;
    std::vector<std::vector<KeptRun>> runs;
    std::vector<CharFormatRecord> formats;  // each new one as the runs met it
    std::string characters;
    void Keep(std::int32_t line, const CharFormatRecord& character, const PsTextRun& run) {
        if (formats.empty() || std::memcmp(&formats.back(), &character, sizeof character) != 0)
            formats.push_back(character);
        if (runs.empty() || runs.back().size() == kBlock) runs.emplace_back().reserve(kBlock);
        runs.back().push_back({line, static_cast<std::uint32_t>(formats.size() - 1),
                               static_cast<std::uint32_t>(characters.size()), run});
        runs.back().back().run.characters = nullptr;
        characters.append(run.characters, static_cast<std::size_t>(std::max<std::int32_t>(0, run.count)));
    }
};
std::unordered_map<const ItemRecord*, KeptTextRuns> gKeptTextRuns;
constexpr std::size_t kMostKeptRuns = 200000;
std::size_t gKeptRunCount = 0;
void ForgetKeptTextRuns() {
    gKeptTextRuns.clear();
    gKeptRunCount = 0;
}

// A box's runs may be kept: the job holds its caches, its end can let them
// go, and no module takes part in the text's traps (its answer could
// depend on more than the kept formats).
bool KeepsTextRuns() {
    static bool hooked = false;
    return TrapJobHoldsCaches() && IsCallbackSubscribed(kCallbackItemTrapValue) <= 0 &&
           (hooked || (hooked = AddTrapJobEndHook(ForgetKeptTextRuns)));
}

// The runs a separated plate of the job finds kept for the box where it
// stands now (null when its lines must be walked).
const KeptTextRuns* KeptRunsOf(TextBoxRecord* box) {
    if (!(GetPsOutputFlags() & kPsOutputSeparations) || !KeepsTextRuns()) return nullptr;
    const auto found = gKeptTextRuns.find(box);
    if (found == gKeptTextRuns.end() || !found->second.complete || found->second.itemNumber != box->itemNumber ||
        found->second.lineCount != box->lineCount || !(found->second.frame == TextDrawing.columns.frame))
        return nullptr;
    return &found->second;
}

Fixed HeldToPenRange(std::int64_t h) { return static_cast<Fixed>(std::clamp<std::int64_t>(h, INT32_MIN, INT32_MAX)); }

constexpr std::uint8_t kSolid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

std::uint8_t UpperCase(std::uint8_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<std::uint8_t>(c - 0x20);
    return c;
}

// The document's strike-through settings, unless it keeps the standard
// single line (layout flag bit 10): two heights and two thicknesses at
// byte 212 of its preferences, the thicknesses absolute by option flag
// bits 2 and 3.
void ReadStrikeSettings(PsTextRun& run) {
    if (!CurrentDocument) return;
    const DocumentSettings& settings = CurrentDocument->settings;
    if (settings.layoutFlags & 0x0400) return;
    Fixed values[4];
    std::memcpy(values, reinterpret_cast<const std::uint8_t*>(&settings) + 212, sizeof values);
    run.strikeDefault = false;
    run.strikePosition[0] = values[0], run.strikePosition[1] = values[1];
    run.strikeThickness[0] = values[2], run.strikeThickness[1] = values[3];
    run.strikeAbsolute[0] = settings.optionFlags & 0x4;
    run.strikeAbsolute[1] = settings.optionFlags & 0x8;
}

// The run's trap, the character format in force: on a plate its colour has
// no ink on, a run that overprints is not written (what lies behind keeps
// its ink); a composite page gets its overprint state first.
bool TrapLetsRunPrint(ItemRecord* box, std::int32_t line) {
    GetTrapState().lineIndex = static_cast<std::uint16_t>(line);
    std::uint16_t overprint = 0;
    const bool separated = GetPsOutputFlags() & kPsOutputSeparations;
    ComputeItemTrap(box, kTrapPartText, separated ? 0 : kTrapModeWriteState, &overprint);
    return !(separated && overprint);
}

// The run written in its colour.
void PaintRun(const PsTextRun& run) {
    SetOutputItemColor(run.colorId, run.shade);
    std::int16_t verb = kPaintVerb;
    if (BeginPsDrawing(&verb)) {
        if (!PsSurveyDrawing()) {
            SetPsPenAndPaint(kPaintVerb, kSolid);
            WritePsTextRun(run);
        }
        EndPsDrawing();
    }
    ResetItemDrawingColor();
}

// The walk's runs as PostScript text runs. Every run is fitted to the width
// the walk gives it, so kerning, tracking and justification land where
// composition put them; invisible marks are never printed.
class PsLineSink final : public TextLineSink {
public:
    // The box and composed line the runs belong to.
    void SetLine(ItemRecord* box, std::int32_t line) {
        box_ = box;
        line_ = line;
    }
    // Runs are kept into this record (null: not kept).
    void KeepInto(KeptTextRuns* runs) { kept_ = runs; }
    void Glyphs(std::int32_t from, std::int32_t to, const std::uint8_t* text, const Fixed* advances, Fixed h,
                Fixed v) override {
        const std::int32_t n = to - from;
        if (n <= 0 || !text || !advances) return;
        const std::uint16_t style = CurrentTextFormats.character.attributes.style;
        std::string shown(reinterpret_cast<const char*>(text), std::size_t(n));
        // Under small caps a lower-case letter is a capital at the small-cap
        // size, as the screen draws it.
        std::vector<bool> small(static_cast<std::size_t>(n), false);
        if (style & (kStyleAllCaps | kStyleSmallCaps)) {
            const std::uint8_t* upper = GetUpperCaseTable();
            for (std::int32_t i = 0; i < n; ++i) {
                const std::uint8_t capital = upper ? upper[text[i]] : UpperCase(text[i]);
                small[std::size_t(i)] = (style & kStyleSmallCaps) && capital != text[i];
                shown[std::size_t(i)] = char(capital);
            }
        }
        if (TextDrawing.onPath) {
            // Each glyph stands on the path at its distance along it, turned
            // as the path runs there.
            Fixed pen = h;
            for (std::int32_t i = 0; i < n; ++i) {
                TransformRecord t{};
                GetItemGeometryHooks().textPathTransform(TextDrawing.box, pen, &t);
                // Along a straight stretch the glyphs share one transform.
                if (!pathOpen_ || !(t == pathTransform_)) {
                    if (pathOpen_) EndPsTextBox();
                    BeginPsTextBox(&t);
                    pathTransform_ = t;
                    pathOpen_ = true;
                }
                Write(shown.data() + i, 1, pen, pen + advances[i], v, true, false, small[std::size_t(i)]);
                pen += advances[i];
            }
            return;
        }
        // A run whose glyphs stand at their own widths plus the spacing in
        // force (justification, tracking, no kerning) is shown with those
        // extras as they stand; any other run is fitted to the width the
        // walk gives it, its extras still on its spaces and characters.
        // A word space other than 0x20 takes the space extra, which the
        // show forms give to 0x20 alone: it goes out as a run of its own.
        const auto otherSpace = [](std::uint8_t c) { return c != 0x20 && IsWordSpaceChar(c); };
        const bool ownFace = PrintsInItsOwnFace();
        Fixed start = h;
        for (std::int32_t i = 0; i < n;) {
            std::int32_t j = i + 1;
            if (!otherSpace(text[i]))
                while (j < n && !otherSpace(text[j]) && small[std::size_t(j)] == small[std::size_t(i)]) ++j;
            // The walk keeps every advance within the pen's reach from its h.
            std::int64_t end = start;
            bool natural = true;
            for (std::int32_t k = i; k < j; ++k) {
                end += advances[k];
                natural = natural && advances[k] == GetCharAdvance(text[k]);
            }
            const Fixed runEnd = HeldToPenRange(end);
            Write(shown.data() + i, j - i, start, runEnd, v, false, natural && ownFace, small[std::size_t(i)]);
            start = runEnd;
            i = j;
        }
    }
    void String(const std::uint8_t* text, std::int32_t count, Fixed h, Fixed v, bool asSpace, std::int32_t, bool) override {
        if (count <= 0 || !text) return;
        // A few characters of the largest drop cap's advances measure past a Fixed.
        std::int64_t end = h;
        for (std::int32_t i = 0; i < count; ++i) end += GetCharAdvance(text[i]);
        Write(reinterpret_cast<const char*>(text), count, h, HeldToPenRange(end), v, TextDrawing.onPath, false, false, asSpace);
    }
    void SpaceMark(std::uint8_t, Fixed, Fixed, Fixed, Fixed) override {}
    void Mark(InvisibleMark, Fixed, Fixed, Fixed) override {}
    void Color(std::int16_t colorId, Fixed shade) override {
        colorId_ = std::uint16_t(colorId);
        shade_ = shade;
    }
    void AnchoredItem(ItemRecord*, std::int32_t, Fixed, Fixed) override {}
    void Close() {
        if (pathOpen_) EndPsTextBox();
        pathOpen_ = false;
    }

private:
    // The face prints with the widths the screen measures: the family has a
    // PostScript face for the style, with nothing faked.
    static bool PrintsInItsOwnFace() {
        const FormatFont& f = CurrentFont;
        std::int16_t synthesis = 0;
        return GetPsFontName(f.fontId, std::int16_t(f.style & 3), nullptr, &synthesis) == 0 && synthesis == 0;
    }
    void Write(const char* characters, std::int32_t count, Fixed start, Fixed end, Fixed baseline, bool onLine,
               bool natural = false, bool smallCap = false, bool asSpace = false) {
        const FormatFont& f = CurrentFont;
        PsTextRun run;
        run.characters = characters;
        run.count = count;
        run.startH = start;
        run.penH = end;
        run.baseline = baseline;
        run.fontNumber = f.fontId;
        run.style = f.style;
        run.colorId = colorId_;
        run.shade = shade_;
        run.allInkColour = IsFullCmykColor(colorId_);
        run.vSize = run.effectiveVSize = run.effectiveSize = f.size;
        run.hSize = FixedMultiply(f.size, f.hScale);
        if (smallCap && CurrentDocument) {
            // The document's vertical and horizontal small-cap scales.
            const DocumentSettings& settings = CurrentDocument->settings;
            const Fixed tall = settings.smallCaps[0] ? settings.smallCaps[0] : kFixedOne;
            const Fixed wide = settings.smallCaps[1] ? settings.smallCaps[1] : kFixedOne;
            run.vSize = run.effectiveVSize = run.effectiveSize = FixedMultiply(f.size, tall);
            run.hSize = FixedMultiply(run.hSize, wide);
        }
        run.smallCaps = CurrentTextFormats.character.attributes.style & kStyleSmallCaps;
        run.onLine = onLine;
        run.plainShowForms = natural;
        run.nbspIsSpace = IsWordSpaceChar(0xA0);
        run.markedSpace = asSpace;
        ReadStrikeSettings(run);
        run.invisiblesHeight = (f.ascent + f.descent) / 6;
        // The spacing composition gave the run: the justification extras of
        // its spaces and other characters, and the tracking (with the manual
        // kern, which every character carries alike).
        run.extraPerSpace = SpaceExtra();
        run.extraPerChar = CharacterExtra();
        run.tracking = HeldToPenRange(std::int64_t{f.trackingExtra} + f.manualKern);
        // The underline the screen draws: the document keeps no underline
        // settings of its own, so both take the text drawing's.
        run.underline.offset = kUnderlineOffset;
        run.underline.thickness = kUnderlineThickness;
        // The run's trap decides whether it is written; it is kept first.
        if (box_) {
            if (kept_) {
                if (gKeptRunCount < kMostKeptRuns) {
                    kept_->Keep(line_, CurrentTextFormats.character, run);
                    ++gKeptRunCount;
                } else {
                    gKeptTextRuns.erase(box_);
                    kept_ = nullptr;
                }
            }
            if (!TrapLetsRunPrint(box_, line_)) return;
        }
        PaintRun(run);
    }
    // The transform of the glyphs on a path written last, still in force.
    TransformRecord pathTransform_{};
    ItemRecord* box_ = nullptr;
    std::int32_t line_ = 0;
    KeptTextRuns* kept_ = nullptr;
    bool pathOpen_ = false;
    std::uint16_t colorId_ = 1;
    Fixed shade_ = kFixedOne;
};

}  // namespace

void DrawTextBoxForPs(TextBoxRecord* box) {
    if (!box || !DerefStory(GetBoxStory(box))) return;
    if (box->recomposeState != kStateComposed || !(box->compositionFlags & kLinesValid)) {
        ComposeTextChain(box, 0, kNoChangeEnd, false, false);
        // Text that could not be composed is not printed as if it were: the
        // job ends with the error.
        if (CompositionError != 0 && GetPsStreamError() == 0) SetPsStreamError(CompositionError);
    }
    if (!GetBoxLines(box)) return;
    BeginTextBoxDrawing(box, kTextDrawPostScript);
    // Paragraph rules are shapes in page coordinates, drawn through the
    // port's PostScript procedures before the text transform is in force.
    for (std::int32_t i = 0; i < box->lineCount; ++i) {
        const LineRecord* lines = GetBoxLines(box);
        if (!lines) break;
        if (lines[i].kind == kLineRule) DrawTextLine(box, i, 0, 0, nullptr);
    }
    // Text on a path is placed glyph by glyph in the transforms of the path.
    if (!TextDrawing.onPath) BeginPsTextBox(&TextDrawing.transform);
    PsLineSink sink;
    // Text on a path writes its transforms before each run's trap is asked,
    // so only text off a path is ever left unwalked: a later plate writes
    // the runs the first one kept, in their formats, which are put back.
    const KeptTextRuns* replay = TextDrawing.onPath ? nullptr : KeptRunsOf(box);
    if (replay) {
        const CharFormatRecord saved = CurrentTextFormats.character;
        // A run of the line and format of the one before traps as it does.
        std::int32_t line = -1;
        std::uint32_t format = 0;
        bool prints = false;
        for (const std::vector<KeptRun>& block : replay->runs) {
            if (GetPsStreamError() != 0) break;
            for (const KeptRun& kept : block) {
                if (GetPsStreamError() != 0) break;
                if (kept.line != line || kept.format != format) {
                    line = kept.line, format = kept.format;
                    CurrentTextFormats.character = replay->formats[format];
                    prints = TrapLetsRunPrint(box, line);
                }
                if (!prints) continue;
                PsTextRun run = kept.run;
                run.characters = replay->characters.data() + kept.at;
                PaintRun(run);
            }
        }
        CurrentTextFormats.character = saved;
    }
    const bool skipLines = replay != nullptr;
    KeptTextRuns* keeping = nullptr;
    if (!skipLines && !TextDrawing.onPath && (GetPsOutputFlags() & kPsOutputSeparations) && KeepsTextRuns() &&
        !gKeptTextRuns.count(box)) {
        keeping = &gKeptTextRuns[box];
        keeping->itemNumber = box->itemNumber;
        keeping->lineCount = box->lineCount;
        keeping->frame = TextDrawing.columns.frame;
        sink.KeepInto(keeping);
    }
    const FixedRect frame = TextDrawing.columns.frame;
    for (std::int32_t i = 0; i < (skipLines ? 0 : box->lineCount); ++i) {
        const LineRecord* lines = GetBoxLines(box);
        if (!lines) break;
        const LineRecord L = lines[i];
        // Rules (drawn above), skips, column ends and the overflow mark
        // carry no text. Greeking belongs to the screen: a line composed
        // while the view was too small to read it prints its characters.
        if (L.kind == kLineRule || L.kind >= kLineSkip) continue;
        Handle story = GetBoxStory(box);
        const StoryRecord* record = DerefStory(story);
        if (!record) break;
        const std::int32_t s = box->firstCharOffset + L.start;
        std::int32_t paraRun = 0, paraStart = 0;
        if (FindParaRunAt(story, std::min(s, std::max(0, record->length - 1)), &paraRun, &paraStart) >= 0)
            LoadParaFormatOfRun(story, paraRun);
        CharacterWalkParams params;
        params.box = box;
        params.line = i;
        params.originH = frame.left;
        params.originV = frame.top;
        params.sink = &sink;
        sink.SetLine(box, i);
        std::int32_t count = 0;
        WalkTextLine(params, &count, nullptr);
    }
    // Every line was kept unless there was no room for its runs.
    if (keeping && gKeptTextRuns.count(box) && GetPsStreamError() == 0) keeping->complete = true;
    sink.Close();
    if (!TextDrawing.onPath) EndPsTextBox();
    EndTextBoxDrawing();
}
