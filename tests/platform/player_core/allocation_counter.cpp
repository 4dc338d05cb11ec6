#include "allocation_counter.h"

#include <cstdlib>
#include <new>

thread_local bool t_countAllocations = false;
std::atomic<long> g_allocations{0};
std::atomic<long> g_releases{0};

namespace {
// The probe calls operator new and delete through volatile pointers: an
// optimiser may drop or merge a new-expression's allocation, but it cannot
// see through these calls, so the self-check never reads 0.
void* (*volatile g_allocate)(std::size_t) = &::operator new;
void (*volatile g_release)(void*) noexcept = &::operator delete;
} // namespace

long ProbeAllocations()
{
    t_countAllocations = true;
    void* probe = g_allocate(sizeof(int));
    t_countAllocations = false;
    g_release(probe);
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
namespace {
void Release(void* p)
{
    if (p && t_countAllocations)
        ++g_releases;
    std::free(p);
}
} // namespace

void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
