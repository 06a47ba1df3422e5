#pragma once

namespace vesk
{
// Process-wide tables of powers of two in steps of a tenth of a cent: up entry i is
// 2^(i / 12000), down entry i is 2^(-i / 12000), for i below pitchRatioTableSize.
constexpr int pitchRatioTableSize = 1200000;

// Fills both tables unless they are filled already; returns true when this call filled them.
bool fillPitchRatioTables();

// The tables (read them only after fillPitchRatioTables).
const float* getPitchRatioUpTable() noexcept;
const float* getPitchRatioDownTable() noexcept;
} // namespace vesk
