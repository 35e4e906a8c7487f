// The address a module is given for a host operation.
#pragma once

#include <cstdint>
#include <type_traits>

#include "callbacks/host_api_table.h"

namespace host_function_address_detail {

template <typename R>
struct Result {
    using Type = R;
};
template <typename R>
    requires std::is_enum_v<R>
struct Result<R> {
    using Type = std::underlying_type_t<R>;
};

// A module reads the whole result register, where an operation answering a
// bool, a byte or a 16-bit value leaves the upper bits undefined: such a
// result is handed over widened, signed values with their sign.
template <typename R>
constexpr bool kNarrow = std::is_integral_v<typename Result<R>::Type> && sizeof(R) < sizeof(std::uint32_t);

template <auto F, typename Signature>
struct Widened;
template <auto F, typename R, typename... A>
struct Widened<F, R (*)(A...)> {
    using Word = std::conditional_t<std::is_signed_v<typename Result<R>::Type>, std::int32_t, std::uint32_t>;
    static Word Call(A... arguments) {
        return static_cast<Word>(static_cast<typename Result<R>::Type>(F(static_cast<A>(arguments)...)));
    }
};
template <auto F, typename R, typename... A>
struct Widened<F, R (*)(A...) noexcept> : Widened<F, R (*)(A...)> {};

template <typename Signature>
struct ReturnOf;
template <typename R, typename... A>
struct ReturnOf<R (*)(A...)> {
    using Type = R;
};
template <typename R, typename... A>
struct ReturnOf<R (*)(A...) noexcept> {
    using Type = R;
};
template <typename R, typename... A>
struct ReturnOf<R (*)(A..., ...)> {
    using Type = void;
};

}  // namespace host_function_address_detail

template <auto F>
HostFunctionAddress HostAddress() {
    using namespace host_function_address_detail;
    using R = typename ReturnOf<decltype(F)>::Type;
    if constexpr (!std::is_void_v<R>) {
        if constexpr (kNarrow<R>) return reinterpret_cast<HostFunctionAddress>(&Widened<F, decltype(F)>::Call);
    }
    return reinterpret_cast<HostFunctionAddress>(F);
}
