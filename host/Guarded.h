#pragma once

#include <exception>

namespace host {

// Wraps a handler taking Args so that no failure inside it goes further than onFailure:
// no exception ever crosses back into the event loop.
template <typename... Args, typename Handler, typename OnFailure>
auto guarded(Handler handler, OnFailure onFailure)
{
    return [handler = std::move(handler), onFailure = std::move(onFailure)](Args... args) {
        try {
            handler(args...);
        } catch (...) {
            onFailure(std::current_exception());
        }
    };
}

} // namespace host
