/*
 * Checks lookups that walk up the JUCE component parent chain to find the lock of the nearest
 * LockSource, the nearest ParameterGroup, and the HelpRenderer above a component, each starting at
 * the parent rather than at the component itself. Where nothing is found, the lock and group
 * lookups answer a shared default, while help requests are dropped. Delayed help requests are held
 * one at a time and delivered when the renderer's timer fires, which these tests trigger by hand;
 * a source or component deleted in the meantime is skipped. The last test checks how a
 * PropertySource fills a PropertyPanel.
 */
#include <gtest/gtest.h>

#include "framework/objects/HelpRenderer.h"
#include "framework/objects/LockSource.h"
#include "framework/objects/ParameterGroup.h"
#include "framework/objects/PropertySource.h"

namespace
{
struct LockHolder : juce::Component, vesk::LockSource
{
    // Returns its own member, so the tests can compare lock addresses.
    juce::CriticalSection& getLock() override { return lock; }
    juce::CriticalSection lock;
};

struct PopupGroup : juce::Component, vesk::ParameterGroup
{
    // Answers true, so the group that is found can be told apart from the fallback, which answers
    // false.
    bool allowsPopups() const override { return true; }
};

TEST (ComponentTree, LockLookupTakesTheNearestParentNeverTheComponentItself)
{
    LockHolder outer, inner;
    juce::Component leaf;
    outer.addChildComponent (inner);
    inner.addChildComponent (leaf);
    auto& fallback = vesk::LockSource::getDefaultLock();

    EXPECT_EQ (&vesk::LockSource::getLock (&leaf), &inner.lock);
    // inner is itself a LockSource yet gets outer's lock because the search starts at the parent;
    // outer has no parent, so both it and null get the default lock.
    EXPECT_EQ (&vesk::LockSource::getLock (&inner), &outer.lock);
    EXPECT_EQ (&vesk::LockSource::getLock (&outer), &fallback);
    EXPECT_EQ (&vesk::LockSource::getLock (nullptr), &fallback);
}

TEST (ComponentTree, ParameterGroupLookupFallsBackToAGroupWithoutPopups)
{
    PopupGroup group;
    juce::Component slider;
    group.addChildComponent (slider);

    EXPECT_EQ (vesk::ParameterGroup::findParameterGroup (&slider), &group);
    EXPECT_TRUE (vesk::ParameterGroup::findParameterGroup (&slider)->allowsPopups());

    // group has no parent, so the lookup falls back to a group that is not null, allows no popups,
    // and is the same object that null yields.
    auto* fallback = vesk::ParameterGroup::findParameterGroup (&group);
    ASSERT_NE (fallback, nullptr);
    EXPECT_FALSE (fallback->allowsPopups());
    EXPECT_EQ (vesk::ParameterGroup::findParameterGroup (nullptr), fallback);
}

struct HelpSource : vesk::HelpCompSource
{
    juce::Component* createHelpComponent() override { return nullptr; }
};

// Records what it renders; the tests fire its timer by hand.
struct RecordingRenderer : juce::Component, vesk::HelpRenderer
{
    void renderHelpFor (vesk::HelpCompSource* s) override { rendered.push_back (s); }
    void renderHelpFor (juce::Component* c) override { renderedComponents.push_back (c); }
    void clearHelpDisplay() override { ++clears; }
    // A one-minute delay keeps the real timer from firing during a test, so timerCallback runs
    // only when a test calls it.
    int getDelay() override { return 60000; }

    std::vector<vesk::HelpCompSource*> rendered;
    std::vector<juce::Component*> renderedComponents;
    int clears = 0;
};

struct HelpFixture : ::testing::Test
{
    // view is the renderer's child, so lookups from view find the renderer, while lookups from the
    // renderer itself find nothing above it.
    HelpFixture() { renderer.addChildComponent (view); }

    RecordingRenderer renderer;
    juce::Component view;
    HelpSource first, second;
};

TEST_F (HelpFixture, ImmediateHelpIsRenderedAtOnceAndNeedsARendererAbove)
{
    vesk::HelpRenderer::showHelp (&first, &view, false);
    EXPECT_EQ (renderer.rendered, std::vector<vesk::HelpCompSource*> { &first });

    // None of these calls reaches a renderer: the renderer has no parent, the next call passes
    // null, and clearHelp also starts above the renderer, so nothing is rendered, cleared or left
    // waiting.
    vesk::HelpRenderer::showHelp (&first, &renderer, false);
    vesk::HelpRenderer::showHelp (&first, nullptr, true);
    vesk::HelpRenderer::clearHelp (&renderer);
    EXPECT_EQ (renderer.rendered.size(), 1u);
    EXPECT_EQ (renderer.clears, 0);
    EXPECT_FALSE (renderer.isWaitingForHelp());
}

TEST_F (HelpFixture, ALaterDelayedRequestReplacesTheWaitingOne)
{
    vesk::HelpRenderer::showHelp (&first, &view, true);
    vesk::HelpRenderer::showHelp (&second, &view, true);
    EXPECT_TRUE (renderer.rendered.empty());
    EXPECT_TRUE (renderer.isWaitingForHelp());

    renderer.timerCallback();
    EXPECT_EQ (renderer.rendered, std::vector<vesk::HelpCompSource*> { &second });
    EXPECT_FALSE (renderer.isWaitingForHelp());
}

TEST_F (HelpFixture, ANullRequestCancelsTheWaitingOne)
{
    vesk::HelpRenderer::showHelp (&first, &view, true);
    vesk::HelpRenderer::showHelp (nullptr, &view, true);
    EXPECT_FALSE (renderer.isWaitingForHelp());
}

TEST_F (HelpFixture, ClearingKeepsTheWaitingRequest)
{
    vesk::HelpRenderer::showHelp (&first, &view, true);
    // Clearing wipes the display but leaves the delayed request in place, and the timer still
    // renders it.
    vesk::HelpRenderer::clearHelp (&view);
    EXPECT_EQ (renderer.clears, 1);
    EXPECT_TRUE (renderer.isWaitingForHelp());

    renderer.timerCallback();
    EXPECT_EQ (renderer.rendered, std::vector<vesk::HelpCompSource*> { &first });
}

TEST_F (HelpFixture, AWaitingSourceOrComponentThatWentIsSkipped)
{
    auto source = std::make_unique<HelpSource>();
    vesk::HelpRenderer::showHelp (source.get(), &view, true);
    source.reset();
    renderer.timerCallback();
    EXPECT_TRUE (renderer.rendered.empty());

    auto hovered = std::make_unique<juce::Component>();
    // setHelpComp also starts a delayed request, this time for a component, which is rendered
    // through the component overload.
    renderer.setHelpComp (hovered.get());
    EXPECT_TRUE (renderer.isWaitingForHelp());
    renderer.timerCallback();
    EXPECT_EQ (renderer.renderedComponents, std::vector<juce::Component*> { hovered.get() });

    renderer.setHelpComp (hovered.get());
    hovered.reset();
    // hovered was deleted before the timer fired, so the count stays at one.
    renderer.timerCallback();
    EXPECT_EQ (renderer.renderedComponents.size(), 1u);
}

struct RowsSource : vesk::PropertySource
{
    juce::String getPropertySectionName() override { return "global settings"; }
    juce::Array<juce::PropertyComponent*> getPropertyComponents() override
    {
        juce::Array<juce::PropertyComponent*> rows;
        for (int i = 0; i < numRows; ++i)
            rows.add (new juce::TextPropertyComponent (juce::Value(), "row " + juce::String (i), 10, false));
        return rows;
    }
    int numRows = 0;
};

TEST (PropertySource, AddsOneOpenSectionOfStyledRowsOrNothing)
{
    juce::PropertyPanel panel;
    RowsSource source;

    // A source with no rows adds no section, and a null panel is accepted.
    source.addPropertiesToPanel (&panel);
    EXPECT_TRUE (panel.isEmpty());
    source.addPropertiesToPanel (nullptr);

    source.numRows = 2;
    source.addPropertiesToPanel (&panel);
    EXPECT_EQ (panel.getSectionNames(), juce::StringArray { "global settings" });
    EXPECT_TRUE (panel.isSectionOpen (0));
    EXPECT_EQ (panel.getTotalContentHeight(), 2 * 20 + 22); // rows plus the section header

    panel.setBounds (0, 0, 300, 200);
    int rows = 0;
    // The visitor is held in a std::function so the lambda can call itself on each child.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c) {
        if (auto* row = dynamic_cast<juce::PropertyComponent*> (&c))
        {
            ++rows;
            EXPECT_EQ (row->getPreferredHeight(), 20);
            EXPECT_FALSE (row->isOpaque());
            // Each row is 20 high, is not opaque and has white label text, and none of its direct
            // children is opaque.
            EXPECT_EQ (row->findColour (juce::PropertyComponent::labelTextColourId), juce::Colours::white);
            for (auto* child : row->getChildren())
                EXPECT_FALSE (child->isOpaque());
        }
        for (auto* child : c.getChildren())
            visit (*child);
    };
    visit (panel);
    EXPECT_EQ (rows, 2);
}
} // namespace
