#pragma once

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define VESK_DOUBLE_PAIR_SSE2 1
#else
 #define VESK_DOUBLE_PAIR_SSE2 0
#endif

namespace vesk
{
// Two doubles side by side in 16 bytes: the stereo frame, filter-state slot and coefficient
// unit of the signal-processing code. On x86-64 the pair is one SSE2 register and every
// operation works on both lanes at once; elsewhere it is two plain doubles.
// "first" is the lane at the lower address.
struct alignas (16) DoublePair
{
    DoublePair() = default; // left uninitialised, like a plain double

    DoublePair (double first, double second) noexcept
#if VESK_DOUBLE_PAIR_SSE2
        : v (_mm_set_pd (second, first))
#else
        : v { first, second }
#endif
    {
    }

    // Both lanes hold value.
    static DoublePair both (double value) noexcept { return DoublePair (value, value); }
    static DoublePair zero() noexcept { return DoublePair (0.0, 0.0); }

    double first() const noexcept
    {
#if VESK_DOUBLE_PAIR_SSE2
        return _mm_cvtsd_f64 (v);
#else
        return v[0];
#endif
    }

    double second() const noexcept
    {
#if VESK_DOUBLE_PAIR_SSE2
        return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v));
#else
        return v[1];
#endif
    }

    friend DoublePair operator+ (DoublePair a, DoublePair b) noexcept
    {
#if VESK_DOUBLE_PAIR_SSE2
        return DoublePair (_mm_add_pd (a.v, b.v));
#else
        return DoublePair (a.v[0] + b.v[0], a.v[1] + b.v[1]);
#endif
    }

    friend DoublePair operator- (DoublePair a, DoublePair b) noexcept
    {
#if VESK_DOUBLE_PAIR_SSE2
        return DoublePair (_mm_sub_pd (a.v, b.v));
#else
        return DoublePair (a.v[0] - b.v[0], a.v[1] - b.v[1]);
#endif
    }

    friend DoublePair operator* (DoublePair a, DoublePair b) noexcept
    {
#if VESK_DOUBLE_PAIR_SSE2
        return DoublePair (_mm_mul_pd (a.v, b.v));
#else
        return DoublePair (a.v[0] * b.v[0], a.v[1] * b.v[1]);
#endif
    }

    friend DoublePair operator* (DoublePair a, double s) noexcept { return a * both (s); }
    friend DoublePair operator* (double s, DoublePair a) noexcept { return a * both (s); }

    DoublePair& operator+= (DoublePair b) noexcept { return *this = *this + b; }
    DoublePair& operator-= (DoublePair b) noexcept { return *this = *this - b; }
    DoublePair& operator*= (DoublePair b) noexcept { return *this = *this * b; }
    DoublePair& operator*= (double s) noexcept { return *this = *this * s; }

    // The pair with its lanes exchanged.
    DoublePair swapped() const noexcept
    {
#if VESK_DOUBLE_PAIR_SSE2
        return DoublePair (_mm_shuffle_pd (v, v, 1));
#else
        return DoublePair (v[1], v[0]);
#endif
    }

#if VESK_DOUBLE_PAIR_SSE2
    explicit DoublePair (__m128d value) noexcept : v (value) {}
    __m128d v;
#else
    double v[2];
#endif
};

static_assert (sizeof (DoublePair) == 16 && alignof (DoublePair) == 16, "a pair is one 16-byte unit");
} // namespace vesk
