#pragma once

namespace spotmira {

// Gives the memory freed since the last call back to the system where the allocator keeps
// it: glibc's malloc holds on to freed small blocks (a replay's millions of spot lines), so
// that a program that ran one large job would go on holding its peak.
void releaseFreedMemory();

} // namespace spotmira
