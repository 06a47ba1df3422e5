#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What a host saves for the plug-in, taken apart and put back together the way each format
// wraps it:
// - VST3: an XML document "VST3PluginState" (in JUCE's binary XML block) whose "IComponent"
//   child holds the component state in base 64: the plug-in's own state, followed by the
//   wrapper's private data, which ends with its size and the text "JUCEPrivateData";
// - VST2: a bank chunk ("CcnK" ... "FBCh"), a 160-byte header whose last four bytes are the
//   chunk size (big-endian), then the plug-in's own state.
// The plug-in's own state is its XML in JUCE's binary XML block.
namespace hosted_state
{
namespace detail
{
constexpr size_t bankHeaderSize = 160;
constexpr char privateDataMark[] = "JUCEPrivateData";

inline bool isBank (const juce::MemoryBlock& saved)
{
    return saved.getSize() >= bankHeaderSize && std::memcmp (saved.getData(), "CcnK", 4) == 0
        && std::memcmp (static_cast<const char*> (saved.getData()) + 8, "FBCh", 4) == 0;
}

// The component state split into the plug-in's own part and the wrapper's private data.
inline std::pair<juce::MemoryBlock, juce::MemoryBlock> splitComponent (const juce::MemoryBlock& component)
{
    const size_t markSize = std::strlen (privateDataMark);
    const auto* bytes = static_cast<const char*> (component.getData());
    const size_t size = component.getSize();

    if (size >= markSize + 16 && std::memcmp (bytes + size - markSize, privateDataMark, markSize) == 0)
    {
        juce::int64 privateSize = 0;
        std::memcpy (&privateSize, bytes + size - markSize - 8, 8);
        const size_t trailer = (size_t) privateSize + markSize + 16;
        if (privateSize >= 0 && trailer <= size)
            return { juce::MemoryBlock (bytes, size - trailer), juce::MemoryBlock (bytes + size - trailer, trailer) };
    }
    return { component, {} };
}
} // namespace detail

// What the format itself hands the plug-in to restore: the VST2 chunk, or the VST3 component
// state whole (the plug-in's own state with the wrapper's data behind it); empty when the blob has
// neither shape.
inline juce::MemoryBlock formatBlock (const juce::MemoryBlock& saved)
{
    if (detail::isBank (saved))
        return juce::MemoryBlock (static_cast<const char*> (saved.getData()) + detail::bankHeaderSize,
                                  saved.getSize() - detail::bankHeaderSize);

    if (auto outer = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()))
        if (auto* component = outer->getChildByName ("IComponent"))
        {
            juce::MemoryBlock block;
            if (block.fromBase64Encoding (component->getAllSubText().trim()))
                return block;
        }

    return {};
}

// The plug-in's own state inside what the host saved; empty when the blob has neither shape.
inline juce::MemoryBlock pluginBlock (const juce::MemoryBlock& saved)
{
    const auto block = formatBlock (saved);
    return detail::isBank (saved) ? block : detail::splitComponent (block).first;
}

// What the host saved, with the plug-in's own state replaced by block (any bytes at all). The
// VST3 wrapper's private data stays behind it unless keepWrapperData is false.
inline juce::MemoryBlock rewrap (const juce::MemoryBlock& saved, const juce::MemoryBlock& block, bool keepWrapperData = true)
{
    if (detail::isBank (saved))
    {
        juce::MemoryBlock result (saved.getData(), detail::bankHeaderSize);
        const auto size = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) block.getSize());
        result.copyFrom (&size, (int) detail::bankHeaderSize - 4, 4);
        result.append (block.getData(), block.getSize());
        return result;
    }

    if (auto outer = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()))
        if (auto* component = outer->getChildByName ("IComponent"))
        {
            juce::MemoryBlock old;
            old.fromBase64Encoding (component->getAllSubText().trim());
            juce::MemoryBlock fresh (block);
            if (keepWrapperData)
            {
                const auto trailer = detail::splitComponent (old).second;
                fresh.append (trailer.getData(), trailer.getSize());
            }

            component->deleteAllChildElements();
            component->addTextElement (fresh.toBase64Encoding());
            juce::MemoryBlock result;
            juce::AudioProcessor::copyXmlToBinary (*outer, result);
            return result;
        }

    return {};
}

// The instrument's own state XML inside what the host saved, or null.
inline std::unique_ptr<juce::XmlElement> instrumentState (const juce::MemoryBlock& saved)
{
    const auto block = pluginBlock (saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return xml != nullptr && xml->hasTagName ("Quelix") ? std::move (xml) : nullptr;
}

// What the host saved, with the instrument's state replaced by xml.
inline juce::MemoryBlock withInstrumentState (const juce::MemoryBlock& saved, const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return rewrap (saved, block);
}

// The engine's elements of a state: the one in the preset, which a restore reads, and the
// product's own copy beside it.
inline juce::Array<juce::XmlElement*> engineElements (juce::XmlElement& state)
{
    juce::Array<juce::XmlElement*> found;
    if (auto* list = state.getChildByName ("presetlistbase"))
        if (auto* preset = list->getChildByName ("preset"))
            if (auto* engine = preset->getChildByName ("scratcherscratcher"))
                found.add (engine);
    if (auto* engine = state.getChildByName ("scratcherscratcher"))
        found.add (engine);
    return found;
}

// The sample a state names and how the engine plays it.
struct EngineSettings
{
    juce::File sample;
    juce::String md5;
    double startPosition;
    double timeSeconds;
    double speed;
};

inline void setEngine (juce::XmlElement& state, const EngineSettings& s)
{
    for (auto* engine : engineElements (state))
    {
        engine->setAttribute ("startpos", s.startPosition);
        engine->setAttribute ("speed", s.speed);
        if (auto* time = engine->getChildByName ("timeparameter"))
            time->setAttribute ("value", s.timeSeconds);
        if (auto* loop = engine->getChildByName ("audioloop"))
            if (auto* client = loop->getChildByName ("audiodataclient"))
            {
                client->setAttribute ("path", s.sample.getFullPathName());
                client->setAttribute ("md5", s.md5);
            }
    }
}

// The editor size the instance's saved state keeps ("guiw" x "guih"); 0 x 0 when it cannot be read.
inline juce::Point<int> editorSizeInState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);
    auto state = instrumentState (saved);
    if (state == nullptr)
        return {};
    return { state->getIntAttribute ("guiw"), state->getIntAttribute ("guih") };
}

// The instance's saved state with its editor size set to width x height; empty when it cannot be
// read.
inline juce::MemoryBlock stateWithEditorSize (juce::AudioPluginInstance& instance, int width, int height)
{
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);
    auto state = instrumentState (saved);
    if (state == nullptr)
        return {};
    state->setAttribute ("guiw", width);
    state->setAttribute ("guih", height);
    return withInstrumentState (saved, *state);
}
} // namespace hosted_state
