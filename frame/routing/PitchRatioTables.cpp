/*
 * Fills two process-wide float tables of powers of two exactly once under std::call_once, and
 * hands out pointers to them. Each caller learns whether its own call did the filling.
 */
#include "frame/routing/PitchRatioTables.h"

#include <cmath>
#include <mutex>

namespace vesk
{
namespace
{
float upTable[pitchRatioTableSize];
float downTable[pitchRatioTableSize];
std::once_flag tablesFilled;

void fillTable (float* table, float divisor)
{
    // The exponent is formed in single precision and raised in double, then narrowed.
    for (int i = 0; i < pitchRatioTableSize; ++i)
        table[i] = static_cast<float> (std::exp2 (static_cast<double> (static_cast<float> (i) / divisor)));
}
} // namespace

bool fillPitchRatioTables()
{
    bool filledNow = false;

    // call_once runs the lambda in one caller only, and concurrent callers block until it returns,
    // so both tables are full by the time any call returns.
    std::call_once (tablesFilled, [&filledNow]
    {
        fillTable (upTable, 12000.0f);
        // A negative divisor makes the table fall: entry 12000 is 2^-1, 0.5.
        fillTable (downTable, -12000.0f);
        filledNow = true;
    });

    return filledNow;
}

const float* getPitchRatioUpTable() noexcept { return upTable; }
const float* getPitchRatioDownTable() noexcept { return downTable; }
} // namespace vesk
