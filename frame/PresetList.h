#pragma once

#include "frame/DataFolders.h"
#include "frame/PresetListBase.h"

namespace vesk
{
/** The concrete preset list: its presets are PresetType objects (a Preset or a kind of one).
    Once built it takes "init.xml" as its current preset when the factory folder has one. */
template <class PresetType>
class PresetList : public PresetListBase
{
public:
    /** The product's list: see PresetListBase (Product&). */
    explicit PresetList (Product& product)
        : PresetListBase (product)
    {
        loadInitPreset();
    }

    /** A list without a product: no name, no preset source, no listener, no history; its
        folders are the bare maker folders. */
    PresetList()
        : PresetListBase ({}, nullptr, nullptr, nullptr, getCommonDataFolder(), getUserDataFolder())
    {
        loadInitPreset();
    }

    PresetList (const juce::String& listName,
                PresetSource* source,
                PresetListListener* listener,
                VeskHistory* historyToFollow,
                const juce::File& factory,
                const juce::File& user)
        : PresetListBase (listName, source, listener, historyToFollow, factory, user)
    {
        loadInitPreset();
    }

    std::unique_ptr<Preset> createPresetFromFile (const juce::File& file) override
    {
        return std::make_unique<PresetType> (file);
    }

    std::unique_ptr<Preset> createPresetFromXml (const juce::XmlElement& element) override
    {
        return std::make_unique<PresetType> (element);
    }
};
} // namespace vesk
