// Converts arbitrary bytes as an object of the old stream form into a
// storage, and loads the object made from it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "system/ole/ole.h"

namespace {

struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

bool Get(void* context, void* out, std::uint32_t n) {
    auto* b = static_cast<Bytes*>(context);
    if (b->size - b->at < n) return false;
    std::memcpy(out, b->data + b->at, n);
    b->at += n;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sys::LockBytes* bytes = nullptr;
    if (sys::CreateLockBytesOnGlobal(nullptr, true, &bytes) != sys::kResultOk) return 0;
    sys::Storage* storage = nullptr;
    if (sys::StgCreateDocfileOnLockBytes(bytes, sys::kStgReadWrite | sys::kStgShareExclusive | sys::kStgCreate, &storage) ==
        sys::kResultOk) {
        Bytes input{data, size};
        sys::OleStream stream{Get, &input};
        if (sys::OleConvertOleStreamToStorage(&stream, storage) == sys::kResultOk) {
            sys::OleObject* object = nullptr;
            if (sys::OleLoad(storage, sys::kIidOleObject, nullptr, reinterpret_cast<void**>(&object)) == sys::kResultOk)
                object->Release();
        }
        storage->Release();
    }
    bytes->Release();
    return 0;
}
