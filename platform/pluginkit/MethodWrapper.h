#pragma once

#include "platform/pluginkit/ScriptError.h"
#include "platform/pluginkit/Variant.h"

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace pluginkit {

using MethodFunction = std::function<variant(const VariantList& args)>;
using PropertyGetter = std::function<variant()>;

namespace detail {

template <class T> T convertArgument(const variant& value) {
    try {
        return value.convert_cast<T>();
    } catch (const bad_variant_cast&) {
        throw invalid_arguments();
    }
}

template <class C, class R, class... A, std::size_t... I>
variant callConverted(C* object, R (C::*member)(A...), const VariantList& args, std::index_sequence<I...>) {
    // Every argument converts before the member is entered.
    std::tuple<std::remove_cvref_t<A>...> converted{convertArgument<std::remove_cvref_t<A>>(args[I])...};
    if constexpr (std::is_void_v<R>) {
        (object->*member)(std::get<I>(converted)...);
        return variant();
    } else {
        return variant((object->*member)(std::get<I>(converted)...));
    }
}

} // namespace detail

// A method of `object` callable from the page: the page passes exactly as many arguments as the
// member takes, each converting to the member's parameter type, or the call raises
// invalid_arguments without entering the member. The member's result, if any, is the call's value.
template <class C, class R, class... A> MethodFunction make_method(C* object, R (C::*member)(A...)) {
    return [object, member](const VariantList& args) -> variant {
        if (args.size() != sizeof...(A))
            throw invalid_arguments();
        return detail::callConverted(object, member, args, std::index_sequence_for<A...>{});
    };
}

// The getter of a read-only property.
template <class C, class R> PropertyGetter make_property(C* object, R (C::*getter)()) {
    return [object, getter] { return variant((object->*getter)()); };
}

} // namespace pluginkit
