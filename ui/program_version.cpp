#include "ui/program_version.h"

namespace {

VersionText gVersion{"", 0};

char Digit(unsigned nibble) { return static_cast<char>('0' + (nibble & 0xF)); }

}  // namespace

VersionText BuildVersionText(const std::uint8_t version[4]) {
    VersionText out{"", 0};
    const unsigned major = version[0], minorRevision = version[1], stage = version[2], pre = version[3];
    if ((major >> 4) != 0) out.text += Digit(major >> 4);
    out.text += Digit(major);
    out.text += '.';
    out.text += Digit(minorRevision >> 4);
    if ((minorRevision & 0xF) != 0) out.text += Digit(minorRevision);
    if (stage < 0x80) {
        switch (stage) {
            case 0x20: out.text += " Development "; break;
            case 0x40: out.text += " Alpha "; break;
            case 0x60: out.text += " Beta "; break;
            case 0x70: out.text += " Gamma "; break;
            default: break;
        }
        if ((pre >> 4) != 0) out.text += Digit(pre >> 4);
        out.text += Digit(pre);
    } else {
        out.patchLevel = static_cast<std::uint16_t>(pre);
    }
    return out;
}

const VersionText& GetProgramVersionText() { return gVersion; }
void SetProgramVersionText(const VersionText& version) { gVersion = version; }
