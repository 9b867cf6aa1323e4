// std::bit_cast for the WebAssembly build, whose standard library (emscripten
// 3.1.6's libc++ 13) lacks it; force-included there, it is the compiler's own
// bit cast, as later libraries implement it. Elsewhere it adds nothing.
#pragma once

#include <bit>
#include <type_traits>
#include <version>

#ifndef __cpp_lib_bit_cast
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
