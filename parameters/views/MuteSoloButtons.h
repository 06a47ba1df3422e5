#pragma once

#include "framework/gui/SVGIcon.h"

namespace vesk
{
class MuteSoloItem;

// An icon button bound to one flag of a MuteSoloItem. Releasing the mouse switches the flag under
// the lock found up the component tree; the click (only when released over the button) reaches
// the button's listeners while that lock is still held, so a row can pass the new state on to
// the other selected items in the same step.
class MuteSoloFlagButton : public IconButton, public juce::ChangeListener
{
public:
    MuteSoloFlagButton (const juce::String& iconId, MuteSoloItem* item);
    ~MuteSoloFlagButton() override;

    void mouseUp (const juce::MouseEvent& e) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    MuteSoloItem* getItem() const;

protected:
    // Inverts the bound flag, leaving the set's update for later.
    virtual void switchFlag (MuteSoloItem& item) = 0;
    // The toggle state that shows the item's flag.
    virtual bool isLit (const MuteSoloItem& item) const = 0;

    // Sets the toggle state from the item; called by derived constructors once they are complete.
    void showItemState();

private:
    juce::WeakReference<MuteSoloItem> item;

    JUCE_DECLARE_NON_COPYABLE (MuteSoloFlagButton)
};

// Shows and switches an item's soloed flag: lit while soloed.
class SoloButton : public MuteSoloFlagButton
{
public:
    explicit SoloButton (MuteSoloItem* item);

protected:
    void switchFlag (MuteSoloItem& item) override;
    bool isLit (const MuteSoloItem& item) const override;
};

// Shows and switches an item's muted flag: lit while the item is not muted, and under a
// half-transparent highlight while it is muted and soloed at once.
class MuteButton : public MuteSoloFlagButton
{
public:
    explicit MuteButton (MuteSoloItem* item);

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void paintOverChildren (juce::Graphics& g) override;

protected:
    void switchFlag (MuteSoloItem& item) override;
    bool isLit (const MuteSoloItem& item) const override;
};
} // namespace vesk
