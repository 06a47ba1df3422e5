/*
 * Gives the frame its editor: a new VeskFrameGUI bound to it.
 */
#include "frame/VeskFrame.h"

#include "frame/views/VeskFrameGUI.h"

namespace vesk
{
juce::AudioProcessorEditor* VeskFrame::createEditor()
{
    return new VeskFrameGUI (*this);
}
} // namespace vesk
