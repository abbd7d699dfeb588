#pragma once

#include <cstdio>
#include <cstdlib>

namespace spotmira::fuzz {

// A fuzz target's check: a difference from the reference, or a broken promise, aborts so
// that libFuzzer keeps the input.
inline void require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "fast and reference differ: %s\n", what);
        std::abort();
    }
}

} // namespace spotmira::fuzz
