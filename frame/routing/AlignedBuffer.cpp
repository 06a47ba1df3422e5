/*
 * Holds a heap array of DoublePair, allocated with that type's alignment, with a size
 * (numElements) kept within a capacity (numAllocated). A failed allocation never throws: the
 * constructor then leaves an empty buffer, and growth keeps the old storage and clips the size to
 * it. Moves and swaps exchange the pointer, size and capacity.
 */
#include "frame/routing/AlignedBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace vesk
{
namespace
{
DoublePair* allocatePairs (int count) noexcept
{
    // bad_alloc is caught so callers get null instead of an exception, which lets the noexcept
    // callers stay noexcept.
    try
    {
        return static_cast<DoublePair*> (::operator new (static_cast<std::size_t> (count) * sizeof (DoublePair),
                                                         std::align_val_t { alignof (DoublePair) }));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void releasePairs (DoublePair* pairs) noexcept
{
    ::operator delete (pairs, std::align_val_t { alignof (DoublePair) });
}
} // namespace

AlignedBuffer::AlignedBuffer (int count)
    : numElements (std::max (count, 0))
{
    if (numElements > 0)
    {
        elements = allocatePairs (numElements);

        // Without storage the buffer is an empty one rather than one whose elements would fault.
        if (elements == nullptr)
            numElements = 0;
        else
            numAllocated = numElements;
    }
}

AlignedBuffer::~AlignedBuffer()
{
    releasePairs (elements);
}

AlignedBuffer::AlignedBuffer (AlignedBuffer&& other) noexcept
{
    swapContents (other);
}

AlignedBuffer& AlignedBuffer::operator= (AlignedBuffer&& other) noexcept
{
    if (this != &other)
    {
        // The old contents move into a local, so they are released when this block ends rather
        // than handed to other.
        AlignedBuffer gone (std::move (*this));
        swapContents (other);
    }
    return *this;
}

void AlignedBuffer::reallocate (int newCapacity, bool keepContents)
{
    auto* fresh = allocatePairs (newCapacity);

    if (fresh == nullptr)
    {
        // Out of memory: keep the old storage and clip the size to it.
        numElements = std::min (numElements, numAllocated);
        return;
    }

    // Only the elements in use are copied, not the whole old capacity.
    if (keepContents && numElements > 0)
        std::memcpy (static_cast<void*> (fresh), elements, static_cast<std::size_t> (numElements) * sizeof (DoublePair));

    releasePairs (elements);
    elements = fresh;
    numAllocated = newCapacity;
}

void AlignedBuffer::setSize (int count)
{
    count = std::max (count, 0);

    if (count > numAllocated)
    {
        numElements = 0;
        reallocate (count, false);
    }

    // After a failed growth the size ends at the old capacity: with a capacity of 64, setSize
    // (128) that fails leaves 64 elements.
    numElements = std::min (count, numAllocated);
}

void AlignedBuffer::setSizeKeepingContents (int count)
{
    count = std::max (count, 0);

    if (count > numAllocated)
        reallocate (count, true);

    numElements = std::min (count, numAllocated);
}

void AlignedBuffer::reserve (int count)
{
    if (count > numAllocated)
        reallocate (count, true);
}

void AlignedBuffer::swapContents (AlignedBuffer& other) noexcept
{
    std::swap (numElements, other.numElements);
    std::swap (numAllocated, other.numAllocated);
    std::swap (elements, other.elements);
}

void AlignedBuffer::clear() noexcept
{
    // Zeroes only the elements in use; size and capacity stay.
    std::fill (begin(), end(), DoublePair::zero());
}

void AlignedBuffer::copyFrom (const AlignedBuffer& source)
{
    setSize (source.size());
    // Copies only as many elements as setSize provided, so a failed growth truncates the copy
    // instead of overrunning.
    std::copy (source.begin(), source.begin() + numElements, begin());
}
} // namespace vesk
