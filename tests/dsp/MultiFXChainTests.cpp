#include "dsp/MultiFXChain.h"
#include "dsp/TestChainElements.h"
#include "framework/objects/VeskHistory.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{
using test::ParameterElement;

TEST (MultiFXChain, AnElementKnowsItsChainOnlyWhileItStandsInOne)
{
    VeskHistory history;
    MultiFXChain chain (&history);
    AudioItemList plainList (&history);

    auto* element = new ParameterElement (1);
    EXPECT_EQ (element->getChain(), nullptr);

    element->moveToList (&chain, -1, false, nullptr);
    EXPECT_EQ (element->getChain(), &chain);

    element->moveToTrash (true, &history);
    EXPECT_EQ (element->getChain(), nullptr) << "a trash is no chain";

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (element->getChain(), &chain);

    element->moveToList (&plainList, -1, false, nullptr);
    EXPECT_EQ (element->getChain(), nullptr) << "a list that is no chain";

    element->moveToList (&chain, -1, false, nullptr);
    history.clear();
}

TEST (MultiFXChain, ItsElementsCanBeRemovedFromTheirMenuDownToTheChainsMinimum)
{
    VeskHistory history;
    MultiFXChain chain (&history, 1);
    auto* a = new ParameterElement (1, "a");
    auto* b = new ParameterElement (1, "b");
    a->moveToList (&chain, -1, false, nullptr);
    b->moveToList (&chain, -1, false, nullptr);

    ASSERT_TRUE (a->isRemovable());
    a->handleMenuResult (1, nullptr);
    EXPECT_EQ (chain.size(), 1);
    EXPECT_EQ (history.getUndoDescription(), "remove a");

    EXPECT_FALSE (b->isRemovable()) << "the chain keeps its last element";
    history.clear();
}

TEST (MultiFXChainElement, GroupsItsParametersInOneUnnamedGroup)
{
    for (int n : { 0, 1, 7 })
    {
        ParameterElement element (n);
        const auto groups = element.getParameterGroups();
        ASSERT_EQ (groups.size(), 1u);
        EXPECT_TRUE (groups[0].name.isEmpty());
        EXPECT_EQ (groups[0].parameters, element.getParameters()) << n;
        EXPECT_EQ (groups[0].parameters.size(), n);
    }
}

struct LoggingDependent : MultiFXChainElement::Dependent
{
    LoggingDependent (juce::StringArray& l, const char* n) : log (l), name (n) {}
    void elementChanged() override { log.add (name); }
    juce::StringArray& log;
    juce::String name;
};

TEST (MultiFXChainElement, TellsItsDependentsLastAddedFirst)
{
    ParameterElement element (1);
    juce::StringArray log;
    LoggingDependent first (log, "first"), second (log, "second");
    element.addDependent (&first);
    element.addDependent (&second);
    element.addDependent (&first);

    element.notifyDependents();
    EXPECT_EQ (log, juce::StringArray ("second", "first"));

    // An oversampler's forwarded notification reaches them the same way.
    log.clear();
    element.removeDependent (&second);
    static_cast<MultiOverSampler::Listener&> (element).forwardNotification();
    EXPECT_EQ (log, juce::StringArray ("first"));
}
} // namespace
} // namespace vesk
