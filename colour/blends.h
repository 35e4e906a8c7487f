// Box backgrounds of two colours (blends), and the colours, shades, blend
// styles and angles that the Colors palette reads from and applies to the
// current item or to every member of the current group.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colour/colour_list.h"
#include "model/item.h"
#include "platform/fixed.h"

#pragma pack(push, 1)
// Tagged data VZBK on a box; none means a solid background.
struct BlendAttachment {
    std::uint32_t creator;     // the module that provides the style, 0 the program's own
    std::uint16_t styleId;
    std::uint16_t extra1;
    std::uint16_t extra2;
    std::uint16_t secondColor; // 0xFFFD none
    Fixed secondShade;
    Fixed angle;               // more than -360 and less than 360 degrees
    std::uint32_t reserved;
};
// The program's own blend style, "Linear Blend".
constexpr std::uint16_t kLinearBlendStyleId = 10000;
struct BlendStyleEntry {
    std::uint32_t creator;
    std::uint16_t styleId;
    std::uint16_t extra1;
    std::uint16_t extra2;
    char name[64];
};
#pragma pack(pop)
static_assert(sizeof(BlendAttachment) == 24);
static_assert(sizeof(BlendStyleEntry) == 74);

constexpr std::uint32_t kBlendTag = MakeFourCharCode("VZBK");
constexpr ColorId kPaletteNone = 0xFFFD;
constexpr ColorId kPaletteMixed = 0xFFFE;
constexpr Fixed kMixedFixed = static_cast<Fixed>(0x80000000u);

// Parts the palette edits.
constexpr std::int32_t kPaletteFrame = 15;
constexpr std::int32_t kPaletteContent = 16;
constexpr std::int32_t kPaletteBackground = 17;

// The table of blend styles: "Linear Blend" first (made again after every
// change of interface language), then the styles modules register. Making
// it also gives the drawing and hit code their test of active blends.
void InitBlendStyles();
bool RegisterBlendStyle(std::uint32_t creator, std::uint16_t styleId, std::uint16_t extra1, std::uint16_t extra2,
                        const char* name);
std::int32_t CountBlendStyles();
bool GetBlendStyle(std::int32_t index, BlendStyleEntry* out);

bool GetBlendAttachment(ItemRecord* item, BlendAttachment* out);
// True when the item's background is an active blend: one of a module that
// is loaded, or the program's own whose second colour or shade differs from
// the box's. *out (when given) takes the attachment.
bool GetItemBlend(ItemRecord* item, BlendAttachment* out);

struct PaletteColorState {
    std::int16_t color;  // -3 none, -2 mixed
    Fixed shade;         // kMixedFixed when mixed
    Fixed angle;
    std::int16_t style;  // the blend style id; 0 no attachment; -1, -2 mixed
};
// The background part shows the blend's second colour while the palette
// edits it (the box colour where there is no blend).
void GetPaletteColorState(std::int32_t part, PaletteColorState* out, bool secondColor = false);

// What the Colors palette hands over: its selected row's colour (None when
// the None row is chosen, kPaletteMixed with no row selected), the texts of
// its shade and angle fields, and whether the blend's second colour is edited.
struct PaletteColorFields {
    ColorId rowColor;
    const char* shadeText;
    const char* angleText;
    bool editingSecondColor;
};
// Style position 1 is Solid, 2 and up the blend styles in order, and the one
// after them Mixed Fills. False after posting error 25 or 27 for a bad field.
bool ApplyPaletteColor(const PaletteColorFields& fields, std::int32_t stylePosition, std::int32_t part);

// The drawing form of a blend's angle and style: the angle brought into 0
// to 360 degrees, then the attachment's flags applied (bit 2: modulo 90;
// bit 1: 90 and 270 degrees turn the style by one and lose 90 degrees;
// bit 0: 90 degrees becomes 0, noted in ninetyToZero). normalisedAngle is
// the angle before the flags.
struct BlendDrawing {
    Fixed normalisedAngle;
    Fixed angle;
    std::int16_t style;
    bool rotated;
    bool ninetyToZero;
};
BlendDrawing ResolveBlendDrawing(const BlendAttachment& blend);

// Set to 3 by the blend drawing while an item drag is shown; above 1 it
// keeps blends from being drawn until the drag code counts it down.
extern std::int16_t BlendSkipCounter;

// The module callback that gives the picture of a module's blend style.
constexpr std::int32_t kCallbackBlendPicture = 48;
// The module callback that says whether a module's blend is a plain one.
constexpr std::int32_t kCallbackPlainBlend = 142;
// A plain blend prints its colours as they are (a spot colour as itself);
// the program's own blends are plain, a module's when the module says so.
bool IsPlainBlend(const BlendAttachment& blend);

// Paints the item's active blend as its background, within the shape
// inside the frame, by drawing its blend picture as a picture box: colour A (the box's background) at the start of the
// angle, the second colour at its end, as the printed blend runs. False
// when no blend was drawn (the caller paints the flat colour): no active
// blend, a greeked picture box that is not the current item or an item drag
// being shown.
bool DrawItemBlend(ItemRecord* item);
// The same for a port that is (or is not) PostScript, whatever the
// program's output mode says.
bool DrawItemBlendOn(ItemRecord* item, bool postScript);

// A blend is drawn as a picture: a temporary picture box (never on the
// picture list) holding the blend's picture, drawn by the picture drawing
// with its blend-drawing flag. These say what is being drawn meanwhile.
// The blend output word: -1 while the program's own blend picture is drawn,
// a module's value for a module blend, 0 otherwise.
extern std::int16_t BlendOutputWord;
// True for the temporary box of the blend being drawn.
bool IsBlendPictureBox(const ItemRecord* box);
// The attachment of the blend being drawn (its item's), or nullptr.
const BlendAttachment* BlendBeingDrawn();
// The item whose blend is being drawn, or nullptr.
ItemRecord* BlendItemBeingDrawn();
// True while the blend being drawn goes to PostScript.
bool BlendDrawnOnPostScript();
// True for one of the program's own blend pictures (not a module's).
bool IsBuiltInBlendPicture(Handle picture);
// The program's blend picture for a built-in style (the linear blend and
// its quarter-turned form); kNoHandle for a style the program has none of.
// The pictures belong to the program: callers never free them.
Handle GetBuiltInBlendPicture(std::int16_t style);
// Set in the temporary box when the blend's quarter turn was taken back to
// 0 degrees: the picture is drawn turned by it.
constexpr std::uint16_t kPictureBlendQuarterTurn = 0x4000;
// Paints a blend picture box on a port that is not PostScript.
void PaintBlendPictureBox(PictureBoxRecord* box);

// Runaround types whose area the picture computes from what it covers,
// which the background decides: a change of background colour rewraps.
inline bool WrapFollowsBackground(const ItemRecord* item) { return item->runaroundType >= 2 && item->runaroundType <= 5; }

// An angle field's value brought into range: false (error 27) outside -360 to 360.
bool NormaliseBlendAngle(Fixed* angle);
