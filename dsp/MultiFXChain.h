#pragma once

#include "parameters/AudioItemList.h"

namespace vesk
{
// A list of effect-chain elements in processing order. An element learns its chain when it enters
// one, and its row moves it one place up or down within it. Chains that render their elements
// and take drops build on this.
class MultiFXChain : public AudioItemList
{
public:
    using AudioItemList::AudioItemList;

    // The audio item that stands for the whole chain in drag payloads; none by default.
    virtual AudioItem* getChainItem() { return nullptr; }
};
} // namespace vesk
