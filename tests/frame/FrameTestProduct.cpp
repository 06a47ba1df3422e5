/*
 * Implements the test product. It saves level as an attribute and note as a child element, and
 * restores each only when it is present. It records the rate and block size it was prepared with,
 * counts resets, and calls the optional hooks on reset and destruction.
 */
#include "tests/frame/FrameTestProduct.h"

#include "framework/objects/XmlNumbers.h"

namespace frame_test
{
TestProduct::TestProduct (vesk::VeskFrame* frame, const juce::String& name)
    : vesk::XmlAble ("testproduct"),
      vesk::Product (frame, name)
{
    frame->setEditorSize (800, 600);
}

TestProduct::~TestProduct()
{
    if (onDestroy)
        onDestroy (*this);
}

void TestProduct::saveMembers (juce::XmlElement* own, int)
{
    vesk::setXmlNumber (*own, "level", level);
    own->createNewChildElement ("note")->setAttribute ("text", note);
}

void TestProduct::restoreMembers (juce::XmlElement* own, int, vesk::VeskHistory*)
{
    level = own->getDoubleAttribute ("level", level);
    // A missing note child leaves note as it was.
    if (auto* child = own->getChildByName ("note"))
        note = child->getStringAttribute ("text", note);
}

void TestProduct::prepareToPlay (double sampleRate, int blockSize)
{
    preparedRate = sampleRate;
    preparedBlockSize = blockSize;
}

void TestProduct::reset()
{
    ++resets;
    if (onReset)
        onReset();
}
} // namespace frame_test
