#include "callbacks/host_options.h"

#include <cstdlib>

namespace {

HostOptionRecord* gOptions = nullptr;
HostOptionHooks gHooks;

}  // namespace

bool CreateHostOptionRecord() {
    DisposeHostOptionRecord();
    gOptions = static_cast<HostOptionRecord*>(std::calloc(1, sizeof(HostOptionRecord)));
    if (!gOptions) return false;
    gOptions->cell0 = static_cast<std::uint16_t*>(std::calloc(1, 2));
    gOptions->cell1 = static_cast<std::uint16_t*>(std::calloc(1, 2));
    gOptions->cell2 = static_cast<std::uint8_t*>(std::calloc(1, 1));
    gOptions->cell3 = static_cast<std::uint8_t*>(std::calloc(1, 1));
    if (!gOptions->cell0 || !gOptions->cell1 || !gOptions->cell2 || !gOptions->cell3) {
        DisposeHostOptionRecord();
        return false;
    }
    *gOptions->cell0 = 100;
    return true;
}

void DisposeHostOptionRecord() {
    if (!gOptions) return;
    if (gHooks.returnCells) gHooks.returnCells();
    std::free(gOptions->cell0);
    std::free(gOptions->cell1);
    std::free(gOptions->cell2);
    std::free(gOptions->cell3);
    std::free(gOptions);
    gOptions = nullptr;
}

HostOptionRecord* GetHostOptionRecord() { return gOptions; }

void SetHostOptionHooks(const HostOptionHooks& hooks) { gHooks = hooks; }
