#pragma once
// Enumerations of the navigation framework (one byte each).

#include <cstdint>

namespace CobaltNavigation::Models {

// How a popup request joins the waiting line: behind everything that waits, or in front of it.
enum class NavigationType : uint8_t { Queue = 0, Stack = 1 };

// Where a view slides from; carried for views, no operation of the framework reads it.
enum class LocationType : uint8_t { Bottom = 0, Left = 1, Top = 2, Right = 3 };

}  // namespace CobaltNavigation::Models
