#include "shell/tools.h"

#include "model/item.h"

namespace {

struct ToolEntry {
    const char* name;
    std::uint8_t kind;
    std::uint8_t shape;
};

constexpr const char* kNoName = "XXX";

// By tool number. The selecting tools list kind 2 here but make no item.
constexpr ToolEntry kTools[kToolCount] = {
    {kNoName, kItemGroup, kShapeRectangle},                                           // 0 Item
    {kNoName, kItemGroup, kShapeRectangle},                                           // 1 Content
    {kNoName, kItemPlain, kShapeRectangle},                                           // 2 Rotation
    {"Magnifier Tool", kItemPlain, kShapeRectangle},                                  // 3 Zoom
    {"Rectangle Text Box Tool", kItemTextBox, kShapeRectangle},                       // 4
    {"User Box Tool", kItemModule, kShapeRectangle},                                  // 5
    {"User Box Tool", kItemModule, kShapeRectangle},                                  // 6
    {"User Box Tool", kItemModule, kShapeRectangle},                                  // 7
    {"User Box Tool", kItemModule, kShapeRectangle},                                  // 8
    {"User Box Tool", kItemModule, kShapeRectangle},                                  // 9
    {"User Box Tool", kItemModule, kShapeRectangle},                                  // 10
    {"User Box Tool", kItemModule, kShapeRectangle},                                  // 11
    {"User Box Tool", kItemModule, kShapeRectangle},                                  // 12
    {"User Box Tool", kItemModule, kShapeRectangle},                                  // 13
    {"User Box Tool", kItemModule, kShapeRectangle},                                  // 14
    {"Rectangle Box Tool", kItemPlain, kShapeRectangle},                              // 15
    {kNoName, kItemPlain, kShapeRectangle},                                           // 16
    {"Oval Box Tool", kItemPlain, kShapeOval},                                        // 17
    {"Polygon Box Tool", kItemPlain, kShapePathBox},                                  // 18
    {kNoName, kItemPlain, kShapeRectangle},                                           // 19
    {kNoName, kItemPlain, kShapeRectangle},                                           // 20
    {"Rectangle Picture Box Tool", kItemPictureBox, kShapeRectangle},                 // 21
    {kNoName, kItemPlain, kShapeRectangle},                                           // 22
    {"Oval Picture Box Tool", kItemPictureBox, kShapeOval},                           // 23
    {"Polygon Picture Box Tool", kItemPictureBox, kShapePathBox},                     // 24
    {kNoName, kItemPlain, kShapeRectangle},                                           // 25
    {"Orthogonal Line Tool", kItemPlain, kShapeOrthogonalLine},                       // 26
    {"Line Tool", kItemPlain, kShapeLine},                                            // 27
    {kNoName, kItemPlain, kShapeRectangle},                                           // 28
    {kNoName, kItemPlain, kShapeRectangle},                                           // 29
    {kNoName, kItemPlain, kShapeRectangle},                                           // 30 Linking
    {kNoName, kItemPlain, kShapeRectangle},                                           // 31 Unlinking
    {"Convex Rounded Rectangle Text Box Tool", kItemTextBox, kShapeRoundedRect},      // 32
    {"Concave Rounded Rectangle Text Box Tool", kItemTextBox, kShapeConcaveRect},     // 33
    {"Straight Rounded Rectangle Text Box Tool", kItemTextBox, kShapeBevelledRect},   // 34
    {"Oval Text Box Tool", kItemTextBox, kShapeOval},                                 // 35
    {"Polygon Text Box Tool", kItemTextBox, kShapePathBox},                           // 36
    {"Orthogonal Polygon Text Box Tool", kItemTextBox, kShapePathBoxHidden},          // 37
    {"Freeform Polygon Text Box Tool", kItemTextBox, kShapePathBox},                  // 38
    {"Convex Rounded Rectangle Picture Box Tool", kItemPictureBox, kShapeRoundedRect},     // 39
    {"Concave Rounded Rectangle Picture Box Tool", kItemPictureBox, kShapeConcaveRect},    // 40
    {"Straight Rounded Rectangle Picture Box Tool", kItemPictureBox, kShapeBevelledRect},  // 41
    {"Orthogonal Polygon Picture Box Tool", kItemPictureBox, kShapePathBoxHidden},    // 42
    {"Freeform Polygon Picture Box Tool", kItemPictureBox, kShapePathBox},            // 43
    {"Convex Rounded Rectangle Box Tool", kItemPlain, kShapeRoundedRect},             // 44
    {"Concave Rounded Rectangle Box Tool", kItemPlain, kShapeConcaveRect},            // 45
    {"Straight Rounded Rectangle Box Tool", kItemPlain, kShapeBevelledRect},          // 46
    {"Orthogonal Polygon Box Tool", kItemPlain, kShapePathBox},                       // 47
    {"Freeform Polygon Box Tool", kItemPlain, kShapePathBox},                         // 48
    {"Polyline Tool", kItemPlain, kShapePathLine},                                    // 49
    {"Orthogonal Polyline Tool", kItemPlain, kShapePathLineHidden},                   // 50
    {"Freeform Polyline Tool", kItemPlain, kShapePathLine},                           // 51
    {"Orthogonal Line Text Tool", kItemTextBox, kShapeOrthogonalLine},                // 52
    {"Line Text Tool", kItemTextBox, kShapeLine},                                     // 53
    {"Polyline Text Tool", kItemTextBox, kShapePathLine},                             // 54
    {"Orthogonal Polyline Text Tool", kItemTextBox, kShapePathLineHidden},            // 55
    {"Freeform Polyline Text Tool", kItemTextBox, kShapePathLine},                    // 56
};

bool Listed(std::int16_t tool) { return tool >= 0 && tool < kToolCount; }

// By shape 1 to 11; 255 where no tool makes that shape.
constexpr std::uint8_t kPlainTools[12] = {kNoTool, 27, 26, 50, 49, 15, 44, 45, 46, 17, 37, 47};
constexpr std::uint8_t kTextTools[12] = {kNoTool, 53, 52, 55, 54, 4, 32, 33, 34, 35, 37, 36};
constexpr std::uint8_t kPictureTools[12] = {kNoTool, kNoTool, kNoTool, kNoTool, kNoTool, 21, 39, 40, 41, 23, 42, 24};

}  // namespace

std::uint8_t GetToolShape(std::int16_t tool) {
    return Listed(tool) ? kTools[tool].shape : static_cast<std::uint8_t>(kShapeRectangle);
}

std::uint8_t GetToolItemKind(std::int16_t tool) {
    return Listed(tool) ? kTools[tool].kind : static_cast<std::uint8_t>(kItemPlain);
}

std::uint8_t GetToolForItemShape(std::uint8_t kind, std::uint8_t shape) {
    if (kind == kItemModule) return static_cast<std::uint8_t>(kToolFirstUserBox);
    if (shape < 1 || shape > 11) return kNoTool;
    switch (kind) {
    case kItemPlain: return kPlainTools[shape];
    case kItemTextBox: return kTextTools[shape];
    case kItemPictureBox: return kPictureTools[shape];
    default: return kNoTool;
    }
}

const char* GetToolName(std::int16_t tool) { return Listed(tool) ? kTools[tool].name : kNoName; }

bool IsItemCreatingTool(std::int16_t tool) {
    if (!Listed(tool)) return false;
    switch (tool) {
    case kToolItem:
    case kToolContent:
    case kToolRotation:
    case kToolZoom:
    case kToolLinking:
    case kToolUnlinking: return false;
    default: return true;
    }
}

bool IsFreehandTool(std::int16_t tool) { return tool == 38 || tool == 43 || tool == 48 || tool == 51 || tool == 56; }
