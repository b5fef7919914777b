#pragma once
// The page's scene references: a missing one fails the operation that needs it.

#include <stdexcept>
#include <string>

namespace logpage {

template <class T>
T& require(T* reference, const char* name) {
    if (!reference) throw std::logic_error(std::string("the log page's ") + name + " is not set");
    return *reference;
}

}  // namespace logpage
