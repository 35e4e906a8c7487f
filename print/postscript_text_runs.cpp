#include "print/postscript_text_runs.h"

#include <algorithm>
#include <cstring>

#include "colour/colour_helpers.h"
#include "print/postscript_job_header.h"
#include "print/postscript_stream.h"
#include "print/postscript_text.h"

namespace {

// A run's width from its pen positions and extras: the pen of the largest
// drop caps reaches the range's ends, so the difference is taken in 64 bits.
Fixed HeldWidth(std::int64_t width) { return static_cast<Fixed>(std::clamp<std::int64_t>(width, INT32_MIN, INT32_MAX)); }

struct TextRunState {
    bool transformWritten = false;
    bool backgroundMode = false;
    std::int32_t lastBackColor = -1;
    Fixed lastBackShade = -1;
    bool shadowFlag = true;
    Fixed lastBaseline = Fixed(0x80000000);
    std::uint16_t previousFlags = 0;
};
TextRunState gRun;

constexpr Fixed kNoBaseline = Fixed(0x80000000);
constexpr std::uint32_t kUnderline = 0x4, kOutline = 0x8, kShadow = 0x10, kStrike = 0x200, kWordUnderline = 0x1000;

void Word(std::int16_t group, std::int16_t index, std::int16_t flags = kPsLineAfter) {
    WritePsOperator(group, index, flags);
}
void Pair(Fixed a, Fixed b) { WritePsPoint(a, b, 2); }

bool Separating() { return GetPsOutputFlags() & kPsOutputSeparations; }

void SetShadowFlag(bool flag) {
    if (flag == gRun.shadowFlag) return;
    gRun.shadowFlag = flag;
    WritePsInteger(flag ? 1 : 0);
    Word(800, 51);
}

}  // namespace

void BeginPsTextBox(const TransformRecord* transform) {
    gRun = TextRunState{};
    if (transform && transform->kind != kTransformIdentity) {
        WritePsPoint(transform->a, transform->b, 4);
        WritePsPoint(transform->c, transform->d, 4);
        WritePsPoint(transform->tx, transform->ty, 4);
        Word(800, 142);
        gRun.transformWritten = true;
    }
    gRun.shadowFlag = true;
    WritePsInteger(1);
    Word(800, 51);
}

void EndPsTextBox() {
    if (gRun.backgroundMode) {
        Word(800, 98);
        gRun.backgroundMode = false;
        gRun.lastBackColor = -1;
    }
    if (gRun.transformWritten) Word(800, 143);
    gRun.transformWritten = false;
}

void WritePsTextRun(const PsTextRun& run) {
    if (GetPsStreamError() != 0 || run.count <= 0 || !run.characters) return;
    const bool underlined = run.style & (kUnderline | kWordUnderline);
    const bool struck = run.style & kStrike;
    // A leading non-breaking space that counts as a word space stands
    // alone: the plain show forms give the space extra to 0x20 only.
    const bool nbspSpace = run.nbspIsSpace && std::uint8_t(run.characters[0]) == 0xA0;
    const std::int32_t count = nbspSpace ? 1 : run.count;
    const bool allSpaces =
        nbspSpace || std::all_of(run.characters, run.characters + count, [](char c) { return c == ' '; });
    if (allSpaces && !underlined && !struck && !(nbspSpace && run.markedSpace)) return;
    // What shows through an outline: white behind outlined colour, else the
    // colour behind the text.
    if ((run.style & kOutline) || Separating()) {
        if (!gRun.backgroundMode) {
            Word(800, 96);
            gRun.backgroundMode = true;
        }
        std::int32_t backColor = 0;
        Fixed backShade = 0x10000;
        if (!((run.style & kOutline) && run.colorId != 0)) {
            const bool none = run.behindColorId == 0xFFFF || (run.behindColorId & 0x8000);
            backColor = none ? 0 : run.behindColorId;
            backShade = run.behindShade;
            if (Separating() && !none && !ColorPrintsOnCurrentPlate(std::uint16_t(backColor), backShade)) backShade = 0;
        }
        if (backColor != gRun.lastBackColor || backShade != gRun.lastBackShade) {
            gRun.lastBackColor = backColor;
            gRun.lastBackShade = backShade;
            WritePsColor(std::int16_t(backColor), backShade);
            Word(800, 97);
            WritePsColor(std::int16_t(run.colorId), run.shade);
        }
    }
    const bool shadowOnly = (run.style & kShadow) && !(run.style & kOutline);
    if (shadowOnly) SetShadowFlag(!(Separating() && GetColorPrintState().plate != 1));
    // The font: without underline, and without shadow for a plain shadow.
    std::uint32_t face = run.style & ~(kUnderline | kWordUnderline);
    if (shadowOnly) face &= ~kShadow;
    if (SelectPsFont(run.fontNumber, std::int16_t(face & 0x1F), run.hSize, run.vSize)) gRun.lastBaseline = kNoBaseline;
    if (run.baseline == gRun.lastBaseline && !run.onLine) {
        WritePsFixed(run.startH, 2);
        Word(800, 52);
    } else {
        Pair(run.startH, run.baseline);
        Word(801, 14);
        gRun.lastBaseline = run.baseline;
    }
    // A separated all-ink run at full shade on a plate it prints on: no
    // plate name of its own and no custom colours, this plate's number.
    // The set-up dictionary is in the job only when the job separates EPS
    // pictures.
    const bool allInk = Separating() && run.allInkColour && run.shade == kFixedOne &&
                        ColorPrintsOnCurrentPlate(run.colorId, run.shade) && PsJobHasEpsSeparation();
    if (allInk) {
        Word(802, 24);
        WritePsInteger(GetColorPrintState().plate);
        Word(800, 57);
    }
    if (allSpaces) {
        WritePsLine("");
    } else {
        const Fixed perChar = HeldWidth(std::int64_t{run.extraPerChar} + run.tracking + run.outlineShadowExtra);
        const Fixed ws = HeldWidth(std::int64_t{run.extraPerSpace} - run.extraPerChar), cs = perChar;
        const int form = count == 1 ? 0 : (run.extraPerSpace != run.extraPerChar ? 1 : 0) + (cs != 0 ? 2 : 0);
        // Forms 1 to 3 draw no shadow: a shadowed run takes them never.
        const bool plain = (count == 1 || run.plainShowForms) && (!shadowOnly || form == 0);
        const std::string text(run.characters, std::size_t(count));
        if (plain) {
            if (form == 1) Pair(ws, 0), WritePsInteger(32);
            if (form == 2) Pair(cs, 0);
            if (form == 3) Pair(ws, 0), WritePsInteger(32), Pair(cs, 0);
            WritePsData(text.c_str(), -count);
            if (form == 0 && shadowOnly) WritePsFixed(run.effectiveSize / 20, 2);
            static constexpr std::int16_t kForms[4] = {56, 42, 19, 22};
            if (form == 0) Word(shadowOnly ? 800 : 801, shadowOnly ? 26 : 56);
            else Word(801, kForms[form]);
        } else {
            const bool spaced = shadowOnly || ws != 0 || cs != 0;
            if (spaced) Pair(ws, cs);
            WritePsInteger(count - 1);
            std::int64_t natural = std::int64_t{run.penH} - run.startH;
            for (std::int32_t i = 0; i < count; ++i)
                natural -= std::int64_t{run.characters[i] == ' ' ? run.extraPerSpace : run.extraPerChar} + run.tracking +
                           run.outlineShadowExtra;
            if (run.style & kOutline) natural += run.outlineShadowExtra;
            WritePsFixed(HeldWidth(natural), 2);
            WritePsData(text.c_str(), -count);
            if (shadowOnly) WritePsFixed(run.effectiveSize / 20, 2);
            Word(800, shadowOnly ? 23 : spaced ? 24 : 25);
        }
    }
    if (underlined) {
        Word(801, 23);
        Pair(run.startH, run.baseline);
        Word(801, 14);
        // On a line the run is one glyph placement, its advance the width.
        std::int64_t width = std::int64_t{run.penH} - run.startH;
        if ((run.runFlags & 0x4) && !run.onLine) width += run.extra;
        WritePsFixed(HeldWidth(width), 2);
        const PsLineSettings& u = run.underline;
        if (u.flags & 0x400) {
            Pair(u.third, -run.vSize);
        } else {
            WritePsFixed(u.flags & 0x800 ? u.offset : FixedMultiply(u.offset, run.effectiveVSize), 2);
            Pair(u.third, u.flags & 0x1000 ? u.thickness : FixedMultiply(u.thickness, run.effectiveVSize));
        }
        const std::int32_t code = ((gRun.previousFlags & 0x4 ? 1 : 0) + (run.runFlags & 0x8000 ? 0 : 2)) * 256 +
                                  std::int32_t(run.style & 0x18) + (run.smallCaps ? 1 : 0);
        WritePsInteger(code);
        Word(801, 83, kPsSpaceAfter);
        Word(801, 82, kPsSpaceAfter);
        Word(800, 50, kPsSpaceAfter);
        Word(801, 24);
    }
    if (struck) {
        const Fixed r = 3 * run.invisiblesHeight;
        Fixed p1 = 0x5555, t1 = 0x10000, p2 = 0, t2 = 0x10000;
        bool absolute1 = true, absolute2 = true;
        if (!run.strikeDefault) {
            p1 = run.strikePosition[0], t1 = run.strikeThickness[0], absolute1 = run.strikeAbsolute[0];
            p2 = run.strikePosition[1], t2 = run.strikeThickness[1], absolute2 = run.strikeAbsolute[1];
        }
        const Fixed width = HeldWidth(std::int64_t{run.penH} - run.startH + ((run.runFlags & 0x200) && !run.onLine ? run.extra : 0));
        const auto line = [&](Fixed position, Fixed thickness, bool absolute) {
            if (!absolute) thickness = FixedMultiply(thickness, r);
            thickness = FixedMultiply(thickness, run.viewScale);
            Pair(width, 0);
            Pair(run.startH, run.baseline - FixedMultiply(r, position));
            WritePsFixed(thickness, 2);
            Word(800, 30);
        };
        line(p1, t1, absolute1);
        if (p2 != 0) line(p2, t2, absolute2);
    }
    if (allInk) Word(801, 11);
    gRun.previousFlags = run.runFlags;
}
