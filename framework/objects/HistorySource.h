#pragma once

namespace vesk
{
class VeskHistory;

// Hands out the undo history for the components below it (the editor window, pop-ups).
class HistorySource
{
public:
    virtual VeskHistory* getHistory() = 0;
    virtual ~HistorySource() = default;
};
} // namespace vesk
