#include "framework/objects/WrittenXml.h"

#include "framework/objects/WholeXml.h"

namespace vesk
{
namespace
{
// A stream that only counts what is written to it.
class CountingStream final : public juce::OutputStream
{
public:
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return count; }

    bool write (const void*, size_t numBytes) override
    {
        count += (juce::int64) numBytes;
        return true;
    }

private:
    juce::int64 count = 0;
};

// Room for what the plug-in adds to a preset's settings in a state: its own attributes, the key
// mappings, the current preset file's path and numbers written in full.
constexpr juce::int64 stateRoomBytes = 64 * 1024;
} // namespace

juce::int64 writtenXmlBytes (const juce::XmlElement& element)
{
    CountingStream out;
    element.writeTo (out, juce::XmlElement::TextFormat().singleLine());
    return out.getPosition();
}

bool presetFitsInState (const juce::XmlElement& preset, juce::String* why)
{
    const auto written = writtenXmlBytes (preset);
    if (2 * written + stateRoomBytes <= maxBinaryXmlBytes)
        return true;

    if (why != nullptr)
        *why = "written back it takes " + juce::String (written) + " bytes, and a state holding it would be larger than "
             + juce::String (maxBinaryXmlBytes) + " bytes";
    return false;
}
} // namespace vesk
