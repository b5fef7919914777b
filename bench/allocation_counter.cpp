#include "allocation_counter.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

// g++ 12 mistakes the malloc/free pair of a replaced operator new for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long long> g_allocations{0};
}

long long allocationCount() { return g_allocations.load(); }

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
