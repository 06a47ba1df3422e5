/*
 * Gives each audio item its row view: createComponent returns a new AudioItemComp bound to the
 * item.
 */
#include "parameters/AudioItem.h"

#include "parameters/views/AudioItemComp.h"

namespace vesk
{
juce::Component* AudioItem::createComponent()
{
    return new AudioItemComp (this);
}
} // namespace vesk
