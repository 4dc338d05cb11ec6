#include "allocation_counter.h"

#include <cstdlib>
#include <new>

thread_local bool t_countAllocations = false;
std::atomic<long> g_allocations{0};

namespace {
// The probe escapes through a volatile pointer, so an optimiser cannot drop
// the new/delete pair and leave the self-check reading 0.
int* volatile g_probe = nullptr;
} // namespace

long ProbeAllocations()
{
    t_countAllocations = true;
    g_probe = new int(1);
    t_countAllocations = false;
    delete g_probe;
    g_probe = nullptr;
    return g_allocations.exchange(0);
}

namespace {
void* Allocate(std::size_t n)
{
    if (t_countAllocations)
        ++g_allocations;
    return std::malloc(n ? n : 1);
}
} // namespace

void* operator new(std::size_t n)
{
    if (void* p = Allocate(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    if (void* p = Allocate(n))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
