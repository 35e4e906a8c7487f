#include "system/ole/com.h"

#include "system/ole/global_memory.h"
#include "system/ole/storage.h"

namespace sys {

void ReleaseStorageMedium(StorageMedium* medium) {
    if (!medium) return;
    if (medium->releaser) {
        medium->releaser->Release();
    } else {
        switch (medium->medium) {
        case kMediumGlobal:
        case kMediumGdi:
        case kMediumMetafilePict:
        case kMediumEnhMetafile:
            GlobalFree(medium->global);
            break;
        case kMediumStream:
            if (medium->stream) medium->stream->Release();
            break;
        case kMediumStorage:
            if (medium->storage) medium->storage->Release();
            break;
        default:
            break;
        }
    }
    medium->medium = kMediumNull;
    medium->pointer = nullptr;
    medium->releaser = nullptr;
}

}  // namespace sys
