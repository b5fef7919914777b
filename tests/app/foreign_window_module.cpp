// A window module of another build, which the program must refuse: its entry's interface and
// version are FOREIGN_INTERFACE and FOREIGN_VERSION; without them it has no entry at all.
#include "window_runner.hpp"

#ifdef FOREIGN_VERSION
namespace {
int runNothing(engine::Engine&, const WindowRun&) { return 0; }
}  // namespace

extern const WindowModuleEntry racer_window_module;
const WindowModuleEntry racer_window_module{FOREIGN_INTERFACE, FOREIGN_VERSION, &runNothing};
#endif
