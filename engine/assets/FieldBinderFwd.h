#pragma once
// The field binder's declaration, for headers that only name it in a class's `Bind` member
// (FieldBinder.h holds the whole template).

namespace Engine {

template <class T>
class FieldBinder;

}  // namespace Engine
