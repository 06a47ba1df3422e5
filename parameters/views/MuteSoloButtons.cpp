/*
 * Implements the mute and solo buttons. Each listens to its item and sets its toggle state through
 * the derived isLit whenever the item changes. On mouse release it flips the flag through the
 * derived switchFlag before the normal button handling. MuteButton also repaints on every change,
 * because its overlay depends on both flags.
 */
#include "parameters/views/MuteSoloButtons.h"

#include "framework/gui/FrubelLook.h"
#include "framework/objects/LockSource.h"
#include "parameters/MuteSoloItem.h"

namespace vesk
{
namespace
{
juce::ChangeBroadcaster* broadcasterOf (MuteSoloItem* item)
{
    // The cast reaches the ChangeBroadcaster base of the item, the same broadcaster the callback
    // compares against.
    return static_cast<juce::ChangeBroadcaster*> (item);
}
} // namespace

MuteSoloFlagButton::MuteSoloFlagButton (const juce::String& iconId, MuteSoloItem* itemToShow)
    : IconButton (iconId, {}), item (itemToShow)
{
    setName ({});

    if (itemToShow != nullptr)
        broadcasterOf (itemToShow)->addChangeListener (this);
}

MuteSoloFlagButton::~MuteSoloFlagButton()
{
    if (auto* i = item.get())
        broadcasterOf (i)->removeChangeListener (this);
}

MuteSoloItem* MuteSoloFlagButton::getItem() const
{
    return item.get();
}

void MuteSoloFlagButton::showItemState()
{
    if (auto* i = item.get())
        changeListenerCallback (broadcasterOf (i));
}

void MuteSoloFlagButton::mouseUp (const juce::MouseEvent& e)
{
    auto* i = item.get();
    if (i == nullptr)
        return;

    // The lock spans both the flag switch and Button::mouseUp, so a click listener extending the
    // change to other items works under the same lock.
    const juce::ScopedLock sl (LockSource::getLock (this));
    switchFlag (*i);
    // The base runs after the switch, so a click listener reads the flag's new value.
    juce::Button::mouseUp (e);
}

void MuteSoloFlagButton::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* i = item.get();
    // Only changes from the bound item update the toggle; other broadcasters are ignored.
    if (i != nullptr && source == broadcasterOf (i))
        setToggled (isLit (*i));
}

//==============================================================================
SoloButton::SoloButton (MuteSoloItem* itemToShow) : MuteSoloFlagButton ("solo", itemToShow)
{
    // This is called here rather than in the base constructor, because there the virtual isLit
    // would not yet reach this class.
    showItemState();
}

void SoloButton::switchFlag (MuteSoloItem& i)
{
    i.setSoloed (! i.isSoloed(), false);
}

bool SoloButton::isLit (const MuteSoloItem& i) const
{
    return i.isSoloed();
}

//==============================================================================
MuteButton::MuteButton (MuteSoloItem* itemToShow) : MuteSoloFlagButton ("power", itemToShow)
{
    showItemState();
}

void MuteButton::switchFlag (MuteSoloItem& i)
{
    i.setMuted (! i.isMuted(), false);
}

bool MuteButton::isLit (const MuteSoloItem& i) const
{
    return ! i.isMuted();
}

void MuteButton::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    MuteSoloFlagButton::changeListenerCallback (source);
    // A change to the soloed flag alone leaves the toggle state as it was, so this repaint is what
    // redraws the soloed-and-muted overlay.
    repaint();
}

void MuteButton::paintOverChildren (juce::Graphics& g)
{
    if (auto* i = getItem())
    {
        if (i->isSoloed() && i->isMuted())
        {
            g.setColour (colourHighlight.withAlpha (0.5f));
            g.fillRect (getLocalBounds());
        }
    }

    IconButton::paintOverChildren (g);
}
} // namespace vesk
