// A count of every allocation a test program makes through operator new:
// linking allocation_count.cpp into the program replaces the allocator with
// a counting one. A module's own heap is its business and is not counted.
#pragma once

namespace panelhost::testing {

// Allocations since the program started.
int allocations();

}  // namespace panelhost::testing
