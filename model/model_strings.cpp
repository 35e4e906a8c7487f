#include "model/model_strings.h"

#include <map>
#include <string>
#include <utility>

#include "platform/resource_manager.h"

namespace {

// The text of the string list in the resources, so that it follows the
// interface language; the built-in English text when the resources hold none.
const char* FromList(int list, int index, const char* builtIn) {
    static std::map<std::pair<int, int>, std::string> texts;
    const std::string text = GetIndexedString(static_cast<std::int16_t>(list), static_cast<std::int16_t>(index));
    if (text.empty()) return builtIn;
    std::string& kept = texts[{list, index}];
    if (kept != text) kept = text;
    return kept.c_str();
}

const char* BuiltInString(int index) {
    switch (index) {
        case kStringBlankSingle: return "Blank Single";
        case kStringBlankFacing: return "Blank Facing Page";
        case kStringDocument: return "Document";
        case kStringMaster: return "Master ";
        case kStringMasterSuffix: return "";
        case kStringMasterSeparator: return "-";
        default: return "";
    }
}

const char* BuiltInMessage(int list, int index) {
    if (list == kQuestionList) {
        switch (index) {
            case kQuestionDeleteLinkedBoxes:
                return "This will delete linked text boxes whose links cannot be reestablished with Undo.  OK to "
                       "continue?";
            case kQuestionDeleteFromGroup:
                return "This will delete an item from a group and cannot be undone.  OK to continue?";
            default: return "";
        }
    }
    if (list != kMessageList) return "";
    switch (index) {
        case kMessageTooManyPages: return "A document cannot be longer than 2,000 pages.";
        case kMessageDeleteAllPages: return "You cannot delete all pages in a document.";
        case kMessageValueAtLeast: return "Value must be at least ^.";
        case kMessageOffPasteboard: return "The item cannot be positioned off the pasteboard.";
        case kMessageOutsideConstrainingBox: return "The item must remain totally within its constraining box.";
        case kMessageBoxTooSmall: return "This box is too small.";
        case kMessageMustContainConstrained: return "This box must completely contain its constrained items.";
        case kMessageLinksCannotBeDuplicated:
            return "A text box in this group or selection has links that cannot be duplicated.";
        case kMessageLinkAcrossMasterPages:
            return "You cannot link text boxes across master pages or onto the pasteboard.";
        case kMessageGroupAcrossMasterPages: return "You cannot group items across master pages or onto the pasteboard.";
        case kMessageCannotMoveRange: return "The specified page range cannot be moved there.";
        case kMessageLineTooShort: return "Line must be at least ^ long.";
        case kMessageBadOrthogonalLine: return "Badly-formed orthogonal line.";
        case kMessageGroupItemTooSmall: return "An item in this group is too small.";
        default: return "";
    }
}

}  // namespace

const char* GetModelString(int index) { return FromList(500, index, BuiltInString(index)); }

const char* GetModelMessage(int list, int index) { return FromList(list, index, BuiltInMessage(list, index)); }
