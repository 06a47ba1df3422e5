#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/objects/HistorySource.h"
#include "framework/objects/LockSource.h"

namespace vesk
{

// The one pop-up of the process: shows a component centred just below a target component,
// fades in, follows the target when it moves and fades out a second after the mouse leaves it.
// Its content lives on the desktop, outside the target's tree, so the pop-up hands it the lock
// and the undo history of the target's tree.
//
// (On Linux the window system ignores window alpha, so the pop-up shows opaque; the fades still
// run and decide what takes clicks and when it hides.)
class CompPopup : public juce::DeletedAtShutdown,
                  public juce::Component,
                  public juce::Timer,
                  public juce::ChangeListener,
                  public juce::ComponentListener,
                  public LockSource,
                  public HistorySource
{
public:
    static constexpr float shownAlpha = 0.7f;
    static constexpr int fadeMilliseconds = 500;
    static constexpr int hideDelayMilliseconds = 1000;

    // Shows the component (which the pop-up takes over, deleting the content it had) below the
    // target. A null component keeps the present content, a null target the present target;
    // without a live target or without content the pop-up fades out instead.
    static void show (juce::Component* component, juce::Component* target);
    // Fades out after the given time (0: at once); nothing before the pop-up exists.
    static void hideAfter (int milliseconds);
    // Drops a pending hide.
    static void cancelHide();

    juce::Component* getContent() const;
    juce::Component* getTarget() const;
    // The alpha the pop-up is fading towards: shownAlpha while shown, 0 while hidden.
    float getTargetAlpha() const noexcept { return targetAlpha; }

    void placeAndFadeIn();
    void fadeOut();

    void paint (juce::Graphics&) override;
    void timerCallback() override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    // The target going (its editor closing) hides the pop-up at once, without a fade; the
    // content stays until another replaces it.
    void componentBeingDeleted (juce::Component&) override;

    // The lock and history of the target's tree; the default lock and none once it has gone.
    juce::CriticalSection& getLock() override;
    VeskHistory* getHistory() override;

    // Made and deleted through the singleton (getInstance, JUCE's shutdown) only.
    CompPopup();
    ~CompPopup() override;

    JUCE_DECLARE_SINGLETON (CompPopup, false)

private:
    float targetAlpha = 0.0f;
    juce::Component::SafePointer<juce::Component> popupTarget;

    JUCE_DECLARE_NON_COPYABLE (CompPopup)
};

// A container that draws the raised bevel over its children and lets every click through.
class BevelOverlayComp : public juce::Component
{
public:
    BevelOverlayComp();
    ~BevelOverlayComp() override;

    void paintOverChildren (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (BevelOverlayComp)
};

} // namespace vesk
