/*
 * Replaces global operator new and delete, and without a sanitizer also malloc, calloc, realloc
 * and free, so that each heap allocation or release on a thread adds one to a counter kept for
 * that thread. Without a sanitizer the count is taken in the replaced malloc family, which
 * operator new and delete reach through std::malloc and std::free; with one, allocate and release
 * count for themselves. ScopedAllocationCounter and the begin/end pair read the counter at two
 * moments and report the difference.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Only ever grows, and is never reset; each reader keeps its own starting value, so nested or
// overlapping counters don't disturb each other. Work on other threads never touches it.
thread_local std::size_t allocationsOnThisThread = 0;
// Set by beginOnThisThread and read by endOnThisThread, one pair at a time per thread.
thread_local std::size_t threadStart = 0;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer owns malloc and free; operator new and delete count for themselves.
constexpr bool mallocCounts = false;
#else
constexpr bool mallocCounts = true;
#endif

void release (void* p) noexcept
{
    // A null pointer releases nothing, so it is not counted, as in the replaced free.
    if (! mallocCounts && p != nullptr)
        ++allocationsOnThisThread;
    std::free (p);
}

void* allocate (std::size_t size)
{
    if (! mallocCounts)
        ++allocationsOnThisThread;
    // A request for 0 bytes asks malloc for 1, so operator new still returns a distinct, non-null
    // pointer.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    // Counted here in both builds, because aligned_alloc is not one of the replaced functions.
    ++allocationsOnThisThread;
    const auto a = static_cast<std::size_t> (alignment);
    // aligned_alloc takes a size that is a multiple of the alignment: 100 bytes at 64 rounds to
    // (100 + 63) / 64 * 64 = 128, and 0 becomes one whole alignment (64).
    const auto rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc (a, rounded == 0 ? a : rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
// The malloc family is replaced as well: JUCE's heap blocks (audio buffers, MIDI buffers,
// arrays) take and give back their memory there directly, not through operator new and delete.
extern "C"
{
// The C library's own entry points, so the replacements below can pass each call on without
// calling themselves.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    ++allocationsOnThisThread;
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    ++allocationsOnThisThread;
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    ++allocationsOnThisThread;
    return __libc_realloc (p, size);
}

void free (void* p)
{
    if (p != nullptr)
        ++allocationsOnThisThread;
    __libc_free (p);
}
}
#endif

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn the bad_alloc that allocate throws into a null result.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }

// Nothing is counted until this moment; count() is the counter's growth since then.
ScopedAllocationCounter::ScopedAllocationCounter() : start (allocationsOnThisThread) {}
ScopedAllocationCounter::~ScopedAllocationCounter() = default;
std::size_t ScopedAllocationCounter::count() const noexcept { return allocationsOnThisThread - start; }

namespace allocation_counting
{
void beginOnThisThread() noexcept { threadStart = allocationsOnThisThread; }
std::size_t endOnThisThread() noexcept { return allocationsOnThisThread - threadStart; }
} // namespace allocation_counting
