#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/gui/Zoomer.h"
#include "framework/objects/ClassMessageListener.h"

#include <memory>

namespace vesk
{
class ZoomerNavigator;

// The rectangle in a navigator that marks the visible part of the target. Dragging it scrolls,
// resizing it by its border zooms, a right-button drag zooms by 1 % per pixel (up: horizontal,
// left: vertical) and a double click resets the zoom.
class ZoomerNavigatorRect : public juce::ComponentBoundsConstrainer,
                            public juce::Component
{
public:
    static constexpr int borderThickness = 5;

    explicit ZoomerNavigatorRect (ZoomerNavigator& navigator);
    ~ZoomerNavigatorRect() override;

    // Shows the visible part of the target; hidden without a zoomed target.
    void updateFromZoom();
    // Sets the zoom state from the rectangle.
    void applyToZoomer();

    juce::ResizableBorderComponent& getBorder() noexcept { return border; }

    // Never less than the largest zoom allows nor more than the whole navigator, and inside it.
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    juce::Point<int> positionInNavigator (const juce::MouseEvent&) const;

    int lastMouseY = 0, lastMouseX = 0;
    ZoomerNavigator& navigator;
    Zoomer& zoomer;
    juce::ResizableBorderComponent border { this, this };
    juce::ComponentDragger dragger;

    JUCE_DECLARE_NON_COPYABLE (ZoomerNavigatorRect)
};

// An overview strip along an edge of the view port: the target's picture (if it gives one),
// shaded outside the rectangle that marks the visible part. A click beside the rectangle
// centres it there.
class ZoomerNavigator : public juce::ChangeListener,
                        public juce::ChangeBroadcaster,
                        public juce::Component
{
public:
    explicit ZoomerNavigator (Zoomer& zoomer);
    ~ZoomerNavigator() override;

    Zoomer& getZoomer() noexcept { return zoomer; }
    ZoomerNavigatorRect& getRect() noexcept { return rect; }

    void refreshImage();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    juce::Image picture;
    Zoomer& zoomer;
    ZoomerNavigatorRect rect { *this };

    JUCE_DECLARE_NON_COPYABLE (ZoomerNavigator)
};

// A Zoomer with up to four navigator strips along its edges, each as thick as a scroll bar.
class ZoomerViewPort : public ClassMessageListener,
                       public juce::Component,
                       public juce::ChangeListener,
                       public juce::ComponentListener
{
public:
    enum NavigatorFlags
    {
        leftNavigator = 1,
        rightNavigator = 2,
        topNavigator = 4,
        bottomNavigator = 8
    };

    // Shows the top strip.
    ZoomerViewPort();
    ~ZoomerViewPort() override;

    // Hands the zoomed object to the Zoomer (owned: the Zoomer deletes it when replaced).
    void setZoomedComponent (Zoomed* zoomed, bool owned);
    // Each flagged strip is made when absent and removed when present; unflagged ones go.
    void switchNavigators (int flags);

    Zoomer& getZoomer() noexcept { return zoomer; }
    ZoomerNavigator* getNavigator (NavigatorFlags which) const;

    void handleClassMessage (ClassMessageBroadcaster*, int) override {}
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    std::unique_ptr<ZoomerNavigator>& slotFor (NavigatorFlags which);

    std::unique_ptr<ZoomerNavigator> top, left, right, bottom;
    juce::WeakReference<Zoomed> zoomedComponent;
    Zoomer zoomer;

    JUCE_DECLARE_NON_COPYABLE (ZoomerViewPort)
};

} // namespace vesk
