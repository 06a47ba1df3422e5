#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/objects/ClassMessageBroadcaster.h"

namespace vesk
{
class Zoomer;

// The rubber-band frame drawn while the target is dragged with Control held: a one-pixel outline
// in the colour the graphics context has.
class RectComp : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { g.drawRect (getLocalBounds(), 1); }
};

// Makes a component (the target) zoomable inside a Zoomer: holds the zoom limits (the fit
// values), hears the target's mouse (wheel zooms around the mouse, middle button or space drags
// pan) and lays the target out from the zoom state so that it always covers the viewport.
// An axis whose fit value is below 1 is not zoomed: the target keeps its own extent on it.
class Zoomed : public juce::MouseListener,
               public juce::ComponentListener,
               public juce::ChangeBroadcaster,
               public juce::ChangeListener,
               public ClassMessageBroadcaster,
               public juce::ComponentBoundsConstrainer
{
public:
    Zoomed (juce::Component* target, bool listenToMouse);
    // Leaves the target and its Zoomer.
    ~Zoomed() override;

    void setFitWidth (float fit);
    void setFitHeight (float fit);
    virtual float getFitWidth() const { return fitWidth; }
    virtual float getFitHeight() const { return fitHeight; }
    // The viewport's extent: the size of the target's parent (the Zoomer); 0 without one.
    virtual int getAvailableWidth() const;
    virtual int getAvailableHeight() const;
    // A picture of the target for navigators; none by default.
    virtual juce::Image getOverviewImage (int width, int height);

    // Zooms by the factors around (x, y), a point in the target's coordinates, which stays
    // where it is on screen; the zoom stays within [1, fit].
    void zoomBy (float x, float y, bool notify, float factorX, float factorY);
    // Zoom 1, position 0 on both axes.
    void resetZoom();
    // Lays the target out from the zoom state.
    void updateBounds();

    float getZoomX() const;
    float getZoomY() const;
    float getPositionX() const;
    float getPositionY() const;

    juce::Component* getTarget() const { return target.getComponent(); }
    Zoomer* getZoomer() const noexcept { return zoomer; }
    // The Zoomer's back link (set and cleared by the Zoomer).
    void setZoomer (Zoomer* z) noexcept { zoomer = z; }
    RectComp& getRubberBand() noexcept { return rubberBand; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    void componentMovedOrResized (juce::Component&, bool, bool) override { sendChangeMessage(); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    // Keeps the target covering the viewport: no gap on either side, never narrower than the
    // viewport on an axis that zooms.
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

private:
    void setZoomX (float z);
    void setZoomY (float z);
    void setPositionX (float p);
    void setPositionY (float p);
    bool isPanGesture (const juce::MouseEvent&) const;
    void dragTarget (const juce::MouseEvent&);

    float positionX = 0.0f, positionY = 0.0f, zoomX = 1.0f, zoomY = 1.0f;
    int rubberBandX = 0, rubberBandY = 0;
    RectComp rubberBand;
    juce::ComponentBoundsConstrainer minimumSize;
    juce::ComponentDragger dragger;
    juce::Component::SafePointer<juce::Component> target;
    Zoomer* zoomer = nullptr;
    float fitWidth = 0.0f, fitHeight = 0.0f;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Zoomed)
    JUCE_DECLARE_NON_COPYABLE (Zoomed)
};

// The viewport of a zoomed target: shows the target as its child and holds the zoom state.
// Class message 0 tells that the zoomed object changed.
class Zoomer : public juce::Component,
               public ClassMessageBroadcaster,
               public juce::ChangeListener,
               public juce::ChangeBroadcaster
{
public:
    Zoomer();
    // Clears the zoomed object's back link; the zoomed object's owner deletes it.
    ~Zoomer() override;

    // Shows the zoomed object's target (null: none). An owned object is deleted when replaced.
    void setZoomed (Zoomed* zoomed, bool owned);
    Zoomed* getZoomed() const noexcept { return zoomed; }
    // Forgets a zoomed object that is being deleted.
    void forgetZoomed (Zoomed* z);

    float getZoomX() const noexcept { return zoomX; }
    float getZoomY() const noexcept { return zoomY; }
    float getPositionX() const noexcept { return positionX; }
    float getPositionY() const noexcept { return positionY; }
    void setZoomX (float z) noexcept { zoomX = z; }
    void setZoomY (float z) noexcept { zoomY = z; }
    void setPositionX (float p) noexcept { positionX = p; }
    void setPositionY (float p) noexcept { positionY = p; }

    // Lays the target out again (when the Zoomer has a size).
    void updateZoomed();
    // Zooms the zoomed object around (x, y), with notification.
    void zoomBy (float x, float y, float factorX, float factorY);

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

private:
    float positionX = 0.0f, positionY = 0.0f, zoomY = 1.0f, zoomX = 1.0f;
    Zoomed* zoomed = nullptr;
    bool ownsZoomed = false;

    JUCE_DECLARE_NON_COPYABLE (Zoomer)
};

} // namespace vesk
