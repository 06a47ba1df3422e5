#pragma once

#include "framework/gui/LayoutSlotProvider.h"
#include "framework/gui/LayoutStore.h"
#include "framework/objects/HistorySource.h"
#include "framework/objects/LockSource.h"
#include "framework/objects/VeskHistory.h"

namespace vesk::test
{
// An editor as views find it above them: a layout-slot provider, a lock source and a history
// source, 400 x 300, with one 60 x 20 view at (40, 30) that asks for windows and pop-ups.
struct EditorStore
{
    LayoutStore layoutStore;
};

// The store comes first among the bases: the provider uses it until its own destructor is done.
struct EditorFixture : EditorStore, juce::Component, LayoutSlotProvider, LockSource, HistorySource
{
    EditorFixture() : LayoutSlotProvider (&layoutStore, this)
    {
        view.setBounds (40, 30, 60, 20);
        addAndMakeVisible (view);
        setSize (400, 300);
    }

    juce::CriticalSection& getLock() override { return lock; }
    VeskHistory* getHistory() override { return &history; }

    juce::Component view;
    juce::CriticalSection lock;
    VeskHistory history;
};
} // namespace vesk::test
