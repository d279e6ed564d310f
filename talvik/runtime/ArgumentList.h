#pragma once

#include <type_traits>

#include "runtime/Vector.h"

namespace talvik2d {

// The list forms of the creators, create(a, b, c) with an optional trailing nullptr. Every argument must be
// a T* (a subclass pointer or nullptr); anything else fails to compile. The list ends at its first null.
template <class T, class... Args> inline constexpr bool kIsArgumentListOf = (std::is_convertible_v<Args, T*> && ...);
// In a creator's template head: the creator takes part in overload resolution only for such a list.
template <class T, class... Args> using ArgumentListOf = std::enable_if_t<kIsArgumentListOf<T, Args...>>;

template <class T, class... Args> Vector<T*> argumentList(T* first, Args... rest) {
    static_assert(kIsArgumentListOf<T, Args...>, "every argument of this list must be a pointer of the list's kind");
    Vector<T*> items;
    for (T* item : {first, static_cast<T*>(rest)...}) {
        if (!item) break;
        items.pushBack(item);
    }
    return items;
}

} // namespace talvik2d
