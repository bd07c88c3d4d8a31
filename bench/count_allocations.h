#pragma once
// Counts every allocation of the program, so a benchmark can show what a frame or a pass allocates.
// Include it in exactly one file of a benchmark program: it replaces the global operator new.
#include <cstdlib>
#include <new>

inline long long g_allocations = 0;

// The replacements below pair malloc with free; GCC's pairing check cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
