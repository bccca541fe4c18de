#pragma once
// C++20 coroutines from whichever header the standard library has: <coroutine>, or the web
// build's libc++ 13, which still keeps them in <experimental/coroutine>. Clang finds the
// coroutine traits in std either way.

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>

namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
