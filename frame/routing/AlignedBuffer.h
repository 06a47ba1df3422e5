#pragma once

#include "frame/routing/DoublePair.h"

namespace vesk
{
// A 16-byte-aligned array of double pairs, as the SSE2 kernels load and store them. It has a
// size (the elements in use) and a capacity (the elements its storage holds); the elements are
// not initialised. Growth beyond the capacity takes new storage; shrinking the size keeps the
// storage, so a buffer sized once in prepare serves every smaller block without allocating.
class AlignedBuffer
{
public:
    // count elements, uninitialised; a count of 0 or below gives no storage.
    explicit AlignedBuffer (int count = 0);
    ~AlignedBuffer();

    AlignedBuffer (AlignedBuffer&& other) noexcept;
    AlignedBuffer& operator= (AlignedBuffer&& other) noexcept;
    AlignedBuffer (const AlignedBuffer&) = delete;
    AlignedBuffer& operator= (const AlignedBuffer&) = delete;

    int size() const noexcept { return numElements; }
    int capacity() const noexcept { return numAllocated; }
    bool isEmpty() const noexcept { return numElements == 0; }

    DoublePair* data() noexcept { return elements; }
    const DoublePair* data() const noexcept { return elements; }
    DoublePair& operator[] (int index) noexcept { return elements[index]; }
    const DoublePair& operator[] (int index) const noexcept { return elements[index]; }
    DoublePair* begin() noexcept { return elements; }
    DoublePair* end() noexcept { return elements + numElements; }
    const DoublePair* begin() const noexcept { return elements; }
    const DoublePair* end() const noexcept { return elements + numElements; }

    // Makes the buffer hold count elements. When the capacity is too small the old storage is
    // released and new storage taken, and the contents are lost; otherwise they stay.
    void setSize (int count);

    // Like setSize, but growth copies the elements in use into the new storage.
    void setSizeKeepingContents (int count);

    // Makes the capacity at least count without changing the size; the contents stay.
    void reserve (int count);

    // Exchanges storage, size and capacity with other.
    void swapContents (AlignedBuffer& other) noexcept;

    // Sets every element in use to (0, 0).
    void clear() noexcept;

    // Makes this buffer as large as source and copies source's elements into it.
    void copyFrom (const AlignedBuffer& source);

private:
    void reallocate (int newCapacity, bool keepContents);

    int numElements = 0;
    int numAllocated = 0;
    DoublePair* elements = nullptr;
};
} // namespace vesk
