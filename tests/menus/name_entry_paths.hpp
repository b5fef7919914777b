#pragma once
// The name entry scene's two fields, by their paths in the scene.

#include <string>

namespace menustest {

inline const std::string kEntry = "Canvas/Backdrop/NameEntry";
inline const std::string kStored = "Canvas/Backdrop/NameStored";

}  // namespace menustest
