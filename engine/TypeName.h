#pragma once

#include <string>
#include <typeinfo>

namespace Engine {

// The class name as the compiler prints it, with namespaces
// ("Engine::UI::Button").
std::string FullTypeName(const std::type_info& type);

// The class name without its namespaces ("Button"), as objects are named
// after their component class and as automation lists components.
std::string ShortTypeName(const std::type_info& type);

template <class T>
std::string TypeNameOf() {
    return ShortTypeName(typeid(T));
}

} // namespace Engine
