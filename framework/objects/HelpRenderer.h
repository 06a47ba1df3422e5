#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/objects/HelpCompSource.h"

namespace vesk
{
// Shows hover help, at once or after a delay. At most one request waits at a time: a new one
// replaces it and restarts the delay; a request whose source or component has gone is skipped.
class HelpRenderer : private juce::Timer
{
public:
    ~HelpRenderer() override;

    void timerCallback() override;
    virtual void renderHelpFor (HelpCompSource*) {}
    virtual void renderHelpFor (juce::Component*) {}
    virtual void clearHelpDisplay() {}
    virtual int getDelay() { return 500; }

    // The nearest HelpRenderer among the parents of c shows the source's help: at once, or
    // after its delay when delayed (a null source then cancels the waiting request).
    static void showHelp (HelpCompSource* source, juce::Component* c, bool delayed);

    // The nearest HelpRenderer among the parents of c clears its display; a waiting request
    // stays and is still rendered when its delay runs out.
    static void clearHelp (juce::Component* c);

    // Makes the source (or component) the waiting request; null stops waiting.
    void setHelpSource (HelpCompSource* source);
    void setHelpComp (juce::Component* component);

    bool isWaitingForHelp() const { return isTimerRunning(); }

private:
    void waitFor (bool somethingPending);

    juce::WeakReference<HelpCompSource> pendingSource;
    juce::Component::SafePointer<juce::Component> pendingComponent;
};
} // namespace vesk
