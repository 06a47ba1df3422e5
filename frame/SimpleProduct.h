#pragma once

#include "frame/PresetList.h"
#include "frame/Product.h"

namespace vesk
{
/** A product that keeps presets: it owns a PresetList of PresetType, built right after the
    product itself, with the product as its preset source and only listener. The list starts
    with the factory "init.xml" as its current preset when there is one, without applying it:
    the product keeps its constructed state. */
template <class PresetType>
class SimpleProduct : public Product
{
public:
    SimpleProduct (VeskFrame* frame, const juce::String& name)
        : Product (frame, name), presetList (*this)
    {
    }

    PresetListBase* getPresetList() override { return &presetList; }

protected:
    PresetList<PresetType> presetList;
};
} // namespace vesk
