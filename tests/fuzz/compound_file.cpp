// Opens arbitrary bytes as a compound file, reads every stream, copies the
// whole tree into a new memory file and writes that out again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "system/ole/storage.h"

namespace {

void Walk(sys::Storage* storage, int depth) {
    std::vector<sys::ElementStat> elements;
    if (storage->EnumElements(&elements) != sys::kResultOk) return;
    for (const sys::ElementStat& e : elements) {
        if (e.type == sys::kElementStream) {
            sys::Stream* stream = nullptr;
            if (storage->OpenStream(e.name, sys::kStgRead | sys::kStgShareExclusive, &stream) != sys::kResultOk) continue;
            std::uint8_t buffer[256];
            std::uint32_t read = 0;
            while (stream->Read(buffer, sizeof buffer, &read) == sys::kResultOk && read) {
            }
            stream->Release();
        } else if (depth < 64) {
            sys::Storage* child = nullptr;
            if (storage->OpenStorage(e.name, sys::kStgRead | sys::kStgShareExclusive, &child) != sys::kResultOk) continue;
            Walk(child, depth + 1);
            child->Release();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sys::Storage* root = nullptr;
    if (sys::ReadCompoundFile(data, size, &root) != sys::kResultOk) return 0;
    Walk(root, 0);
    sys::LockBytes* bytes = nullptr;
    if (sys::CreateLockBytesOnGlobal(nullptr, true, &bytes) == sys::kResultOk) {
        sys::Storage* copy = nullptr;
        if (sys::StgCreateDocfileOnLockBytes(bytes, sys::kStgReadWrite | sys::kStgShareExclusive | sys::kStgCreate, &copy) ==
            sys::kResultOk) {
            root->CopyTo(copy);
            std::vector<std::uint8_t> image;
            sys::WriteCompoundFile(copy, &image);
            sys::Storage* again = nullptr;
            if (sys::ReadCompoundFile(image.data(), image.size(), &again) == sys::kResultOk) again->Release();
            copy->Release();
        }
        bytes->Release();
    }
    root->Release();
    return 0;
}
