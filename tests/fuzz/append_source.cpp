// Files chosen as Append sources from anywhere: the source reader and the
// table readers behind it must refuse what does not fit together, leave no
// source open and hand back either every table or none; the Open dialogs'
// version line reads the same files' prefix and header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/append/append_request.h"
#include "files/file_kinds.h"
#include "files/open_dialog_version.h"
#include "fuzz_support.h"
#include "model/block_stream.h"
#include "model/scratch_file.h"

namespace {

std::string Input;
bool ChooseInput(const char*, FileDialogReply* reply) {
    *reply = FileDialogReply{};
    reply->good = 1;
    Input.copy(reply->path, sizeof reply->path - 1);
    reply->fileType = kKindDocument;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 18) return 0;
    fuzz::OpenProgramResources();
    static const bool scratch = CreateScratchFiles() == 0;
    (void)scratch;
    static const std::string input = fuzz::ScratchPath("append-source");
    Input = input;
    if (!fuzz::WriteFile(input, data, size)) return 0;
    SetAppendFileChooser(&ChooseInput);
    for (const AppendKind kind : {kAppendAllKinds, kAppendLists}) {
        AppendTableSet set;
        bool supplied = false;
        const std::int16_t result = LoadAppendSource(&set, kind, &supplied);
        if (CurrentDocumentFile != 0 || QuietDocumentRead) std::abort();  // the source left open
        const Handle tables[] = {set.fontList1, set.fontList2, set.paraStyles, set.charStyles, set.hjs, set.dashes, set.lists};
        if (result != 0)
            for (Handle h : tables)
                if (h != kNoHandle) std::abort();  // a refused source kept tables
        FreeTableSet(&set, false);
    }
    for (const FourCharCode type : {kKindDocument, kKindBook}) (void)BuildVersionLine(type, input.c_str());
    SetAppendFileChooser(nullptr);
    return 0;
}
