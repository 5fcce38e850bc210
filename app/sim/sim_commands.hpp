// The one plant the page's and the command line's simulator commands work on.
#pragma once

#include "sim/sim.hpp"

namespace zf::sim {
Simulator& plant();
}  // namespace zf::sim
