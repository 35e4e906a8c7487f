// The RTF reader: a Rich Text Format stream made into text of a story at its
// insertion offset, with the fonts, colours, style sheets and character and
// paragraph formats the stream names. Called by Get Text (files/text/
// get_text) with a file path and by plug-in modules with a memory block.
// One import at a time, on the user-interface thread.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"
#include "model/text_records.h"

// Token codes of the keyword table (DFTB 1) that the reader and the writer use.
namespace rtf {
enum Code : std::uint16_t {
    kEnd = 0, kOpenBraceSymbol = 1, kCloseBraceSymbol = 2, kSpaceSymbol = 3, kApostrophe = 4, kStar = 5,
    kOptionalHyphen = 6, kColon = 7, kSemicolon = 8, kAbsw = 9, kAnnotation = 10, kAnsi = 11, kAtnid = 12,
    kB = 14, kBin = 15, kBkmkend = 16, kBkmkstart = 17, kBlue = 18, kBox = 19, kBrdrb = 20, kBrdrbar = 21,
    kBrdrdb = 22, kBrdrdot = 23, kBrdrhair = 24, kBrdrl = 25, kBrdrr = 26, kBrdrs = 27, kBrdrsh = 28, kBrdrt = 29,
    kBrdrth = 30, kBrsp = 31, kBullet = 32, kBuptim = 33, kBxe = 34, kCaps = 35, kCb = 36, kCell = 37, kCellx = 38,
    kCf = 39, kChatn = 40, kChdate = 41, kChftn = 42, kChftnsep = 43, kChftnsepc = 44, kChpgn = 45, kChtime = 46,
    kClbrdrb = 47, kClbrdrl = 48, kClbrdrr = 49, kClbrdrt = 50, kClmgf = 51, kClmrg = 52, kColortbl = 53, kCols = 54,
    kColsx = 55, kColumn = 56, kComment = 57, kCreatim = 58, kDeff = 59, kDefformat = 60, kDeftab = 61,
    kDibitmap = 62, kDn = 63, kDoccomm = 64, kDxfrtext = 65, kDy = 66, kEdmins = 67, kEmdash = 68, kEndash = 69,
    kEnddoc = 70, kEndnhere = 71, kEndnotes = 72, kExpnd = 73, kF = 74, kFacingp = 75, kFdecor = 76, kFi = 77,
    kField = 78, kFlddirty = 79, kFldedit = 80, kFldinst = 81, kFldlock = 82, kFldpriv = 83, kFldrslt = 84,
    kFmodern = 85, kFnil = 86, kFonttbl = 87, kFooter = 88, kFooterf = 89, kFooterl = 90, kFooterr = 91,
    kFootery = 92, kFootnote = 93, kFracwidth = 94, kFroman = 95, kFs = 96, kFscript = 97, kFswiss = 98,
    kFtech = 99, kFtnbj = 100, kFtncn = 101, kFtnrestart = 102, kFtnsep = 103, kFtnsepc = 104, kFtnstart = 105,
    kFtntj = 106, kGreen = 107, kGutter = 108, kHeader = 109, kHeaderf = 110, kHeaderl = 111, kHeaderr = 112,
    kHeadery = 113, kHr = 114, kHyphhotz = 115, kI = 116, kId = 117, kInfo = 118, kIntbl = 119, kIxe = 120,
    kKeep = 121, kKeepn = 122, kKeywords = 123, kLandscape = 124, kLdblquote = 125, kLi = 126, kLine = 127,
    kLinebetcol = 128, kLinecont = 129, kLinemod = 130, kLineppage = 131, kLinerestart = 132, kLinestart = 133,
    kLinestarts = 134, kLinex = 135, kLquote = 136, kMac = 137, kMacpict = 138, kMakebackup = 139, kMargb = 140,
    kMargl = 141, kMargmirror = 142, kMargr = 143, kMargt = 144, kMin = 145, kMo = 146, kNextfile = 147,
    kNoline = 151, kOutl = 153, kPage = 154, kPagebb = 155, kPaperh = 156, kPaperw = 157, kPar = 158, kPard = 159,
    kPc = 160, kPca = 161, kPgncont = 162, kPgndec = 163, kPgnlcltr = 164, kPgnlcrm = 165, kPgnrestart = 166,
    kPgnstart = 167, kPgnstarts = 168, kPgnucltr = 169, kPgnucrm = 170, kPgnx = 171, kPgny = 172, kPhcol = 173,
    kPhmrg = 174, kPhpg = 175, kPiccropb = 176, kPiccropl = 177, kPiccropr = 178, kPiccropt = 179, kPich = 180,
    kPichgoal = 181, kPicscaled = 182, kPicscalex = 183, kPicscaley = 184, kPict = 185, kPicw = 186,
    kPicwgoal = 187, kPlain = 188, kPmmetafile = 189, kPosx = 190, kPosxc = 191, kPosxi = 192, kPosxl = 193,
    kPosxo = 194, kPosxr = 195, kPosy = 196, kPosyb = 197, kPosyc = 198, kPosyil = 199, kPosyt = 200,
    kPrintim = 201, kPsover = 202, kPvmrg = 203, kPvpg = 204, kQc = 205, kQj = 206, kQl = 207, kQr = 208,
    kRdblquote = 209, kRed = 210, kRevbar = 211, kRevised = 212, kRevisions = 213, kRevprop = 214, kRevtim = 215,
    kRi = 216, kRow = 217, kRquote = 218, kRtf = 219, kRxe = 220, kS = 221, kSa = 222, kSb = 223, kSbasedon = 224,
    kSbkcol = 225, kSbkeven = 226, kSbknone = 227, kSbkodd = 228, kSbkpage = 229, kSbys = 230, kScaps = 231,
    kSect = 232, kSectd = 233, kShad = 234, kSl = 235, kSnext = 236, kStrike = 237, kStylesheet = 238, kTab = 240,
    kTb = 241, kTc = 242, kTcf = 243, kTcl = 244, kTemplate = 245, kTitle = 246, kTitlepg = 247, kTldot = 248,
    kTlhyph = 249, kTlth = 250, kTlul = 251, kTqc = 252, kTqdec = 253, kTqr = 254, kTrgaph = 255, kTrleft = 256,
    kTrowd = 257, kTrqc = 258, kTrql = 259, kTrqr = 260, kTrrh = 261, kTx = 262, kTxe = 263, kUl = 264, kUld = 265,
    kUldb = 266, kUlnone = 267, kUlw = 268, kUp = 269, kV = 270, kVertal = 273, kVertalc = 274, kVertalj = 275,
    kVertalt = 276, kWbitmap = 277, kWbmbitspixel = 278, kWbmplanes = 279, kWbmwidthbytes = 280, kWidowctrl = 281,
    kWmetafile = 282, kXe = 283, kYr = 284, kBackslash = 285, kNonBreakingHyphen = 286, kGroupEnd = 287,
    kFormulaSymbol = 288, kGroupStart = 289, kNonBreakingSpace = 290, kLessThan = 291, kCs = 292, kDs = 293,
    kKeycode = 294, kShift = 296, kCtrl = 297, kTleq = 300, kText = 301, kNumber = 302, kUnknown = 0xFFFF,
};
}  // namespace rtf

constexpr std::int32_t kRtfKeywordRecords = 318;
constexpr std::int32_t kRtfKeywordRecordSize = 22;
constexpr std::int16_t kMessageRtfError = 106;
constexpr std::int16_t kMessageRtfUnknownFont = 105;
constexpr std::int16_t kErrorMissingResource = -192;
// Groups nested deeper than this end the reading with an error.
constexpr std::int32_t kRtfMaxGroupDepth = 1000;

// The shell's side of an import; none installed: nothing of it. The colour
// menu is rebuilt once a colour table has been read (slot -1: built again
// for the document when it next opens); the style sheet menus once style
// sheets were included (slot -1, then the current document's slot).
struct RtfReaderHooks {
    bool (*rebuildColorMenu)(std::int16_t slot) = nullptr;
    bool (*rebuildStyleSheetMenus)(std::int16_t slot) = nullptr;
};
void SetRtfReaderHooks(const RtfReaderHooks& hooks);

// Reads the RTF of the source (a NUL-terminated file path, or a memory
// source record) into the story at its insertion offset; afterwards the
// selection stands after the imported text. Shows its own alerts and
// returns the result of the last of them (0 when none).
std::int16_t RtfImport(const void* source, Handle story, std::uint8_t convertQuotes, std::uint8_t includeStyleSheets);
// The same for RTF in a memory block, which stays the caller's.
std::int16_t RtfImportFromMemory(Handle block, Handle story, std::uint8_t convertQuotes,
                                 std::uint8_t includeStyleSheets);

// The advance width of "0" in the character attributes, measured in the
// context of the current text box: \expnd counts tracking by it.
Fixed RtfZeroAdvance(const CharAttributeSet& attributes);

// The current port's font metrics as a rule's offsets take them under
// \brsp: ascent less internal leading and descent, in points at the
// document's view scale (0 without a port).
void RtfRuleFontOffsets(Fixed* ascent, Fixed* descent);

// The keyword of a DFTB record: cut at its first space or zero byte after
// the first byte.
std::int32_t RtfKeywordLength(const std::uint8_t* record);
