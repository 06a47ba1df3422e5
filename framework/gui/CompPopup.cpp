/*
 * Keeps one pop-up window for the whole process, which shows a content component centred below a
 * target and fades in and out through the desktop's shared component animator. show creates the
 * instance and gives it content and a target. placeAndFadeIn then works out the screen bounds and
 * starts the fade-in, and fadeOut runs the reverse, hiding the window once the animator reports
 * that alpha has reached zero. The pop-up listens to its content for resizes and to its target for
 * moves and deletion, and a timer started on mouse exit delays the hide.
 */
#include "framework/gui/CompPopup.h"

#include "framework/gui/FrubelLook.h"
#include "framework/objects/VeskHistory.h"

namespace vesk
{

namespace
{
    // Every fade and placement runs on the desktop's single animator, which this file also listens
    // to for the end of a fade-out.
    juce::ComponentAnimator& animator()
    {
        return juce::Desktop::getInstance().getAnimator();
    }
} // namespace

JUCE_IMPLEMENT_SINGLETON (CompPopup)

CompPopup::CompPopup()
{
    // Starts transparent, not a focus container and letting clicks through, so the window takes
    // nothing until placeAndFadeIn turns these on.
    setAlpha (0.0f);
    setFocusContainerType (FocusContainerType::none);
    targetAlpha = 0.0f;
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
}

CompPopup::~CompPopup()
{
    // Detached from the animator first, so that neither a running fade nor its change broadcast
    // reaches a component being destroyed; clearing the singleton makes getInstanceWithoutCreating
    // return null from here on.
    animator().removeChangeListener (this);
    animator().cancelAnimation (this, false);
    clearSingletonInstance();

    if (auto* target = popupTarget.getComponent())
        target->removeComponentListener (this);

    // The pop-up owns its content, so the content is deleted with it.
    deleteAllChildren();
    popupTarget = nullptr;
}

void CompPopup::show (juce::Component* component, juce::Component* target)
{
    // Only show creates the instance; hideAfter and cancelHide act only on one that exists.
    auto* popup = getInstance();
    if (popup == nullptr)
        return;

    if (component != nullptr)
    {
        // New content deletes the old, and listening to it lets its resizes reach
        // componentMovedOrResized.
        popup->deleteAllChildren();
        popup->addAndMakeVisible (component);
        component->addComponentListener (popup);
    }

    if (target != nullptr)
    {
        // Only one target is followed at a time, so the old one stops reporting moves and
        // deletion.
        if (auto* old = popup->popupTarget.getComponent())
            old->removeComponentListener (popup);

        popup->popupTarget = target;
        target->addComponentListener (popup);
    }

    popup->placeAndFadeIn();
}

void CompPopup::hideAfter (int milliseconds)
{
    auto* popup = getInstanceWithoutCreating();
    if (popup == nullptr)
        return;

    // Any other delay goes to the timer, whose callback fades out once.
    if (milliseconds == 0)
        popup->fadeOut();
    else
        popup->startTimer (milliseconds);
}

void CompPopup::cancelHide()
{
    if (auto* popup = getInstanceWithoutCreating())
        popup->stopTimer();
}

juce::Component* CompPopup::getContent() const
{
    return getNumChildComponents() > 0 ? getChildComponent (0) : nullptr;
}

juce::Component* CompPopup::getTarget() const
{
    return popupTarget.getComponent();
}

void CompPopup::placeAndFadeIn()
{
    auto* target = popupTarget.getComponent();
    auto* content = getContent();

    // Nothing to place, or nothing to place it by: never show a stale pop-up.
    if (target == nullptr || content == nullptr)
    {
        fadeOut();
        return;
    }

    const auto targetBounds = target->getScreenBounds();
    const int cw = content->getWidth(), ch = content->getHeight();
    // Centred under the target with its top on the target's bottom edge: a content 200 wide under
    // a target at x 100 and 80 wide goes to x = 100 + (80 − 200) / 2 = 40.
    const juce::Rectangle<int> bounds (targetBounds.getX() + (targetBounds.getWidth() - cw) / 2,
                                       targetBounds.getBottom(), cw, ch);

    // A hidden pop-up jumps straight to its place instead of sliding there from where it last
    // stood.
    if (getAlpha() == 0.0f)
        setBounds (bounds);

    setFocusContainerType (FocusContainerType::focusContainer);
    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    setInterceptsMouseClicks (true, true);
    stopTimer();
    // The mouse over the content counts as over the pop-up.
    content->addMouseListener (this, true);

    // For a component that is not animating, this is its current bounds, so a pop-up already
    // standing at bounds matches too.
    const auto destination = animator().getComponentDestination (this);

    // Already shown or fading in at these bounds, so the fade-in is not restarted; an invisible
    // pop-up is left hidden.
    if (destination.getPosition() == bounds.getPosition() && destination.getWidth() == bounds.getWidth()
        && targetAlpha != 0.0f && destination.getHeight() == bounds.getHeight())
    {
        if (! isVisible())
            return;

        animator().animateComponent (this, bounds, getAlpha(), fadeMilliseconds, false, 0.0, 0.0);
        return;
    }

    targetAlpha = shownAlpha;
    animator().animateComponent (this, bounds, shownAlpha, fadeMilliseconds, false, 0.0, 0.0);
}

void CompPopup::fadeOut()
{
    setFocusContainerType (FocusContainerType::none);
    setInterceptsMouseClicks (false, false);

    // Already hidden or fading out, so no second fade and no second listener are started.
    if (targetAlpha == 0.0f)
        return;

    targetAlpha = 0.0f;
    animator().animateComponent (this, getBounds(), 0.0f, fadeMilliseconds, false, 0.0, 0.0);
    // The callback makes the window invisible once the fade ends.
    animator().addChangeListener (this);
}

void CompPopup::paint (juce::Graphics& g)
{
    g.fillAll (colourBlack);
}

void CompPopup::timerCallback()
{
    // Stopped after its first tick, so the timer acts as a one-shot.
    fadeOut();
    stopTimer();
}

void CompPopup::mouseExit (const juce::MouseEvent&)
{
    // Events from the content's children arrive here too, so leaving starts the hide delay and
    // coming back cancels it.
    startTimer (hideDelayMilliseconds);
}

void CompPopup::mouseEnter (const juce::MouseEvent&)
{
    stopTimer();
}

void CompPopup::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Only a finished fade-out hides the window; either way, the listener is dropped after one
    // broadcast.
    if (getAlpha() == 0.0f)
        setVisible (false);

    animator().removeChangeListener (this);
}

void CompPopup::componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized)
{
    // A resized content sets the pop-up's size, and a target that moves while the pop-up is shown
    // places it again.
    if (&component == getContent() && wasResized)
        setSize (component.getWidth(), component.getHeight());
    else if (wasMoved && isVisible() && &component == popupTarget.getComponent())
        placeAndFadeIn();
}

void CompPopup::componentBeingDeleted (juce::Component& component)
{
    if (&component != popupTarget.getComponent())
        return;

    // The pop-up is cleared at once, with no pending hide, no animation, zero alpha and no
    // visibility, so nothing stays where the target was.
    component.removeComponentListener (this);
    stopTimer();
    animator().removeChangeListener (this);
    animator().cancelAnimation (this, false);
    targetAlpha = 0.0f;
    setAlpha (0.0f);
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

juce::CriticalSection& CompPopup::getLock()
{
    // Looked up from the target, if it still lives.
    return LockSource::getLock (popupTarget.getComponent());
}

VeskHistory* CompPopup::getHistory()
{
    return VeskHistory::getHistory (popupTarget.getComponent());
}

//==============================================================================
BevelOverlayComp::BevelOverlayComp()
{
    // Lets clicks fall through to the children, and caches itself and its children in an image
    // that is redrawn only when something repaints.
    setInterceptsMouseClicks (false, false);
    setBufferedToImage (true);
}

BevelOverlayComp::~BevelOverlayComp() = default;

void BevelOverlayComp::paintOverChildren (juce::Graphics& g)
{
    // A raised bevel, 10 deep, with the standard corner over the whole component, drawn over the
    // children.
    FrubelLook::drawBevel (g, colourBase, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), 10.0f, -1.0f);
}

} // namespace vesk
