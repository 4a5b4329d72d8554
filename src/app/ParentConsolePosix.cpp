// A POSIX program always has the standard streams it was started with.
#include "app/ParentConsole.h"

namespace rm9::app {

void UseParentConsole() {}

}  // namespace rm9::app
