// A replacement operator new that counts the allocations made while `counting` is set. Include
// it in exactly one source file of a test binary: it replaces the program's operators.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace pel::test {
inline std::atomic<bool> counting{false};
inline std::atomic<long> newCalls{0};
}  // namespace pel::test

// The replacement pairs malloc with free throughout; gcc cannot see that across the operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (pel::test::counting.load(std::memory_order_relaxed))
        pel::test::newCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
