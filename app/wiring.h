// One place that registers every module's routines in the runtime, so that
// print actions and scripts can call them by name. Each module adds one line
// to registerStandardFunctions.
#pragma once

namespace orv::expr {
class Runtime;
}

namespace orv::app {

void registerStandardFunctions(expr::Runtime& rt);

}  // namespace orv::app
