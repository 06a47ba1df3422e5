/*
 * Checks AlignedBuffer, an array of DoublePair elements, for construction, 16-byte alignment,
 * resizing with and without keeping contents, reserve, swap, move and copy. It also checks that
 * the pitch ratio tables fill only once and hold the expected end values. The helpers write the
 * counting pattern (i, -i) and read it back, so a test can tell whether contents survived a
 * resize.
 */
#include "frame/routing/AlignedBuffer.h"
#include "frame/routing/PitchRatioTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace vesk
{
namespace
{
// True when the address is a multiple of 16; a null pointer passes too, which the empty cases
// below rely on.
bool isAligned (const void* p) { return reinterpret_cast<std::uintptr_t> (p) % 16 == 0; }

void fillCounting (AlignedBuffer& b)
{
    for (int i = 0; i < b.size(); ++i)
        b[i] = DoublePair (i, -i);
}

void expectCounting (const AlignedBuffer& b, int count)
{
    ASSERT_GE (b.size(), count);
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ (b[i].first(), i);
        EXPECT_EQ (b[i].second(), -i);
    }
}
} // namespace

TEST (AlignedBuffer, ConstructionSizesAndAligns)
{
    struct Case { int count; int size; int capacity; bool hasData; };
    // Each case gives the requested count, the expected size and capacity, and whether storage
    // exists; a negative count is expected to act like zero.
    for (auto c : { Case { 1, 1, 1, true }, Case { 7, 7, 7, true }, Case { 0, 0, 0, false }, Case { -3, 0, 0, false } })
    {
        AlignedBuffer b (c.count);
        EXPECT_EQ (b.size(), c.size) << c.count;
        EXPECT_EQ (b.capacity(), c.capacity) << c.count;
        EXPECT_EQ (b.data() != nullptr, c.hasData) << c.count;
        EXPECT_TRUE (isAligned (b.data()));
        // For the empty cases size() is 0, so both helpers loop zero times.
        fillCounting (b); // every element is writable (the sanitiser build checks the bounds)
        expectCounting (b, c.size);
    }
}

TEST (AlignedBuffer, PairLanesKeepTheirOrderInMemory)
{
    AlignedBuffer b (2);
    b[0] = DoublePair (1.5, 2.5);
    // Worked through: (1.5, 2.5) swapped is (2.5, 1.5), doubled (5, 3), plus (1, 1) gives (6, 4),
    // minus (0, 1) gives (6, 3); raw[2] and raw[3] show the first lane stays first in memory.
    b[1] = b[0].swapped() * 2.0 + DoublePair::both (1.0) - DoublePair (0.0, 1.0);
    const auto* raw = reinterpret_cast<const double*> (b.data());
    EXPECT_EQ (raw[0], 1.5);
    EXPECT_EQ (raw[1], 2.5);
    EXPECT_EQ (raw[2], 6.0);
    EXPECT_EQ (raw[3], 3.0);
}

TEST (AlignedBuffer, SetSizeShrinksInPlaceAndGrowsWithoutKeeping)
{
    AlignedBuffer b (8);
    fillCounting (b);
    auto* storage = b.data();

    // Shrinking keeps both the storage pointer and the capacity of 8, so the first three elements
    // are untouched.
    b.setSize (3);
    EXPECT_EQ (b.size(), 3);
    EXPECT_EQ (b.capacity(), 8);
    EXPECT_EQ (b.data(), storage);
    expectCounting (b, 3);

    b.setSize (8); // within the capacity: same storage, contents kept
    EXPECT_EQ (b.data(), storage);
    expectCounting (b, 8);

    // Growing past the capacity reallocates to exactly the new size; the contents aren't checked
    // because this call doesn't keep them.
    b.setSize (20);
    EXPECT_EQ (b.size(), 20);
    EXPECT_EQ (b.capacity(), 20);
    EXPECT_TRUE (isAligned (b.data()));

    // A negative size clamps to 0 and leaves the capacity of 20 in place.
    b.setSize (-1);
    EXPECT_EQ (b.size(), 0);
    EXPECT_EQ (b.capacity(), 20);
}

TEST (AlignedBuffer, GrowthKeepingContentsCopiesTheElementsInUse)
{
    AlignedBuffer b (4);
    fillCounting (b);
    // Unlike setSize, this copies the 4 elements in use into the new storage before it grows to
    // 100.
    b.setSizeKeepingContents (100);
    EXPECT_EQ (b.size(), 100);
    EXPECT_EQ (b.capacity(), 100);
    EXPECT_TRUE (isAligned (b.data()));
    expectCounting (b, 4);

    AlignedBuffer empty;
    empty.setSizeKeepingContents (5);
    EXPECT_EQ (empty.size(), 5);

    AlignedBuffer reserved (3);
    fillCounting (reserved);
    // reserve raises only the capacity: the size stays 3 and the elements survive.
    reserved.reserve (50);
    EXPECT_EQ (reserved.size(), 3);
    EXPECT_EQ (reserved.capacity(), 50);
    expectCounting (reserved, 3);
}

TEST (AlignedBuffer, SwapExchangesStorageSizeAndCapacity)
{
    AlignedBuffer a (4), b (2);
    a.setSize (3);
    fillCounting (a);
    // clear() leaves the size at 2, as the swap checks below expect.
    b.clear();
    auto* aData = a.data();
    auto* bData = b.data();

    a.swapContents (b);
    EXPECT_EQ (a.data(), bData);
    EXPECT_EQ (a.size(), 2);
    EXPECT_EQ (a.capacity(), 2);
    EXPECT_EQ (b.data(), aData);
    EXPECT_EQ (b.size(), 3);
    EXPECT_EQ (b.capacity(), 4);
    expectCounting (b, 3);

    // Moving leaves the source with no storage and size 0.
    AlignedBuffer moved (std::move (b));
    EXPECT_EQ (moved.data(), aData);
    EXPECT_EQ (b.data(), nullptr);
    EXPECT_EQ (b.size(), 0);

    AlignedBuffer copy;
    // copyFrom gives the copy storage of its own while matching the source's size and elements.
    copy.copyFrom (moved);
    EXPECT_NE (copy.data(), moved.data());
    expectCounting (copy, 3);
    EXPECT_EQ (copy.size(), 3);
}

TEST (PitchRatioTables, EndValuesAndSecondFillDoesNothing)
{
    // The first fill's result is ignored because it depends on test order; any later fill must
    // report false.
    fillPitchRatioTables(); // may have been filled already by another test in this process
    EXPECT_FALSE (fillPitchRatioTables());

    const float* up = getPitchRatioUpTable();
    const float* down = getPitchRatioDownTable();
    EXPECT_EQ (up[0], 1.0f);
    // One octave is 12000 steps, so index 10 is one cent, and each index is a tenth of a cent.
    EXPECT_EQ (up[12000], 2.0f);
    EXPECT_EQ (up[24000], 4.0f);
    EXPECT_EQ (down[0], 1.0f);
    EXPECT_EQ (down[12000], 0.5f);
    EXPECT_EQ (down[24000], 0.25f);
    EXPECT_NEAR (up[10], 1.00057779, 1e-7); // one cent up: 2^(1/1200)
    // At the far end the up and down entries must still be reciprocals, within a relative
    // tolerance of 1e-6.
    EXPECT_NEAR (up[pitchRatioTableSize - 1], 1.0f / down[pitchRatioTableSize - 1], up[pitchRatioTableSize - 1] * 1e-6f);
    // The last entry is compared with 2^(1199999/12000), which is the value the i/12000 octave
    // rule gives at index 1199999.
    EXPECT_NEAR (up[pitchRatioTableSize - 1] / std::exp2 (1199999.0 / 12000.0), 1.0, 1e-6);
}
} // namespace vesk
