// Names of link sources: a file moniker (a path), an item moniker (a part
// of what comes before it, after a delimiter such as "!"), and a generic
// composite of several. The display name of a composite is its parts'
// names in order; binding a name whose first part is an existing file
// gives a linked-file object of that file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "system/ole/ole.h"

namespace sys {

constexpr std::uint32_t kMonikerNone = 0;
constexpr std::uint32_t kMonikerGenericComposite = 1;
constexpr std::uint32_t kMonikerFile = 2;
constexpr std::uint32_t kMonikerItem = 4;

inline constexpr InterfaceId kIidMoniker = MakeInterfaceId(13);

class Moniker : public Unknown {
public:
    virtual HResult GetDisplayName(std::u16string* out) = 0;
    virtual HResult IsSystemMoniker(std::uint32_t* kind) = 0;
    // The parts from the first on, each with a reference (a simple moniker is its own one part).
    virtual HResult Components(std::vector<Moniker*>* out) = 0;
    virtual HResult BindToObject(const InterfaceId& iid, void** out) = 0;

protected:
    ~Moniker() = default;
};

HResult CreateFileMoniker(std::u16string_view path, Moniker** out);
HResult CreateItemMoniker(std::u16string_view delimiter, std::u16string_view item, Moniker** out);
HResult CreateGenericComposite(Moniker* first, Moniker* rest, Moniker** out);
// The longest leading part of the name that is an existing file becomes a
// file moniker, each "!" part after it an item moniker. eaten: the
// characters used (all of them on success).
HResult MkParseDisplayName(std::u16string_view name, std::uint32_t* eaten, Moniker** out);

}  // namespace sys
