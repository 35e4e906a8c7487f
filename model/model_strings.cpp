#include "model/model_strings.h"

const char* GetModelString(int index) {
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
