// Arbitrary bytes as a plug-in set image (a set resource or a set file):
// either it is refused, or every entry it holds lies within its block, and
// the image built again from what was read reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plugins/module_sets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ModuleSet set;
    if (ParseSetImage(data, size, &set) != 0) return 0;
    if (set.block.size() + 49 != size || set.name.size() > 31) std::abort();
    std::vector<SetModuleEntry> entries;
    if (!ReadSetEntries(set.block, set.count, &entries) || entries.size() != set.count) std::abort();
    std::vector<std::uint8_t> image;
    if (BuildSetImage(set, &image) || image.size() != size) std::abort();
    ModuleSet again;
    if (ParseSetImage(image.data(), image.size(), &again) != 0 || !SetsAreEqual(set, again)) std::abort();
    return 0;
}
