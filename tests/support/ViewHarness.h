#pragma once

#include "framework/objects/HistorySource.h"
#include "framework/objects/LockSource.h"
#include "framework/objects/VeskHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::test
{
// Stands in for the editor above the views under test: hands out its own lock and history.
struct EditorStandIn : public juce::Component, public LockSource, public HistorySource
{
    juce::CriticalSection& getLock() override { return lock; }
    VeskHistory* getHistory() override { return &history; }

    juce::CriticalSection lock;
    VeskHistory history { &lock };
};

// A mouse event on c at pos (in c's coordinates), pressed at the same place.
juce::MouseEvent mouseEventOn (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods,
                               bool draggedSinceDown = false);

// A left click (press and release at the centre) on c, with extra modifiers.
void click (juce::Component& c, juce::ModifierKeys extra = {});

// Whether another thread finds the lock taken (the calling thread may hold it any number of
// times: the lock is recursive).
bool isHeldByAnotherThread (juce::CriticalSection& lock);

// Paints c into QUELIX_TEST_OUTPUT_DIR/<fileName> as a PNG; false when nothing could be written.
bool writeSnapshot (juce::Component& c, const juce::String& fileName);
} // namespace vesk::test
