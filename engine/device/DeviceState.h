#pragma once
// How the device facades (Application, AnalyticsSdk, SystemInfo) reach the state they keep in
// the current runtime. Included by their .cpp files only.
//
// A facade needs a runtime, as Time and Input do: what it sets (a reading fixed by a test, the
// quit request, subscriptions, recorded events) belongs to the runtime it was set in and goes
// with it, so a new runtime starts from the device's own readings. Called with no runtime alive,
// a facade ends the process with a message that names the call and the fix.

#include "engine/core/EngineContext.h"
#include "engine/core/Runtime.h"
#include "engine/core/SourceLocation.h"

namespace Engine::Device {

[[noreturn]] void NoRuntime(const SourceLocation& where) noexcept;

// T's state in the current runtime, made on first use.
template <class T>
[[nodiscard]] T& Current(SourceLocation where = SourceLocation::current()) {
    if (!Runtime::HasCurrent()) NoRuntime(where);
    return Runtime::Current().Context().Services.Get<T>();
}

// T's state in the current runtime when it was made, else none (polling what was never asked for).
template <class T>
[[nodiscard]] T* Find(SourceLocation where = SourceLocation::current()) {
    if (!Runtime::HasCurrent()) NoRuntime(where);
    return Runtime::Current().Context().Services.Find<T>();
}

}  // namespace Engine::Device
