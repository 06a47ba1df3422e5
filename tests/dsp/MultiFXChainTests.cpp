/*
 * Checks how chain elements relate to the MultiFXChain that holds them: getChain across moves,
 * trash and undo; removal through the element menu down to the chain's minimum;
 * position-by-position restore of a saved EQ chain; parameter grouping; dependent notification;
 * and dropping elements between chains. ChainDrops gives each drop test two AcceptingChains
 * holding a, b, c and x, y, a shared history, and a drag payload cleared at teardown.
 */
#include "dsp/EQBand.h"
#include "dsp/MultiFXChain.h"
#include "dsp/TestChainElements.h"
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"
#include "framework/objects/TaggedItemBase.h"
#include "framework/objects/VeskHistory.h"
#include "parameters/TestAudioItems.h"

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

    // Moving to the trash with undo detaches the chain, and undoing restores it.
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
    // The chain is built with 1. The checks below show that with two elements one can be removed
    // and the last cannot.
    MultiFXChain chain (&history, 1);
    auto* a = new ParameterElement (1, "a");
    auto* b = new ParameterElement (1, "b");
    a->moveToList (&chain, -1, false, nullptr);
    b->moveToList (&chain, -1, false, nullptr);

    ASSERT_TRUE (a->isRemovable());
    // Menu result 1 removes the element through the history, under the description "remove a".
    a->handleMenuResult (1, nullptr);
    EXPECT_EQ (chain.size(), 1);
    EXPECT_EQ (history.getUndoDescription(), "remove a");

    EXPECT_FALSE (b->isRemovable()) << "the chain keeps its last element";
    history.clear();
}

// Each band of a saved chain comes back from its own element, in order, in a host state and in a
// preset: its name, gain, mute flag and id. A fourth band that was not saved keeps what it had.
TEST (MultiFXChain, EachBandComesBackFromItsOwnElement)
{
    struct Band
    {
        const char* name;
        double gain;
        bool muted;
    };
    const Band bands[] = { { "low", 0.25, false }, { "mid", -0.75, true }, { "high", 0.5, false } };

    MultiFXChain saved;
    for (const auto& b : bands)
    {
        auto* band = new EQBand();
        band->setName (b.name);
        band->getGainParameter().setValue (nullptr, false, b.gain);
        band->setMuted (b.muted, false);
        band->moveToList (&saved, -1, false, nullptr);
    }
    juce::XmlElement root ("state");
    // The three bands are saved once in host-state form; both restore modes below read that same
    // element.
    saved.addToXml (&root, xmlMode::hostState);

    for (int mode : { xmlMode::hostState, xmlMode::preset })
    {
        MultiFXChain restored;
        // Four fresh bands. The restore matches saved elements to them by position, so only the
        // first three take saved data.
        for (int i = 0; i < 4; ++i)
            (new EQBand())->moveToList (&restored, -1, false, nullptr);
        const auto unsavedId = restored.getAudioItem (3)->getId();

        restored.restoreFromParent (&root, mode, nullptr);

        for (int i = 0; i < 3; ++i)
        {
            auto& band = dynamic_cast<EQBand&> (*restored.getAudioItem (i));
            SCOPED_TRACE (juce::String (bands[i].name) + ", mode " + juce::String (mode));
            EXPECT_EQ (band.getName(), bands[i].name);
            EXPECT_DOUBLE_EQ (band.getGainParameter().getValue(), bands[i].gain);
            EXPECT_EQ (band.isMuted(), bands[i].muted);
            EXPECT_EQ (band.getId(), saved.getAudioItem (i)->getId());
        }
        auto& unsaved = dynamic_cast<EQBand&> (*restored.getAudioItem (3));
        // The fourth band keeps its default name "EQBand", gain 0 and the id it had before the
        // restore.
        EXPECT_EQ (unsaved.getName(), "EQBand");
        EXPECT_EQ (unsaved.getGainParameter().getValue(), 0.0);
        EXPECT_EQ (unsaved.getId(), unsavedId);
    }
}

TEST (MultiFXChainElement, GroupsItsParametersInOneUnnamedGroup)
{
    // Counts 0, 1 and 7 each give one unnamed group holding all of the element's parameters in
    // order, including the case with none.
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
    // Adding first again does not register a second entry or move it. The notification order stays
    // second, then first, with one entry each.
    element.addDependent (&first);

    element.notifyDependents();
    EXPECT_EQ (log, juce::StringArray ("second", "first"));

    // An oversampler's forwarded notification reaches them the same way.
    log.clear();
    element.removeDependent (&second);
    // Notification forwarded through the oversampler listener base reaches the dependents still
    // registered.
    static_cast<MultiOverSampler::Listener&> (element).forwardNotification();
    EXPECT_EQ (log, juce::StringArray ("first"));
}
} // namespace
} // namespace vesk

namespace vesk
{
namespace
{
// A chain that takes drops when told to, with an item of its own standing for it.
struct AcceptingChain : MultiFXChain
{
    using MultiFXChain::MultiFXChain;
    // accepts lets a test make this chain refuse a drag; getChainItem gives the chain an item
    // whose tag its elements also accept.
    bool isInterestedInDragSource (MarduneTreeItemDragAndDropComponent*) override { return accepts; }
    AudioItem* getChainItem() override { return &item; }
    bool accepts = true;
    test::TestItem item { "chain" };
};

struct ChainDrops : ::testing::Test
{
    ChainDrops()
    {
        for (auto* name : { "a", "b", "c" })
            add (chain, name);
        add (other, "x");
        add (other, "y");
    }

    // Clears the shared payload so it keeps no pointers to this fixture's elements once they are
    // gone.
    ~ChainDrops() override { payload->clear(); }

    static ParameterElement* add (MultiFXChain& to, const char* name)
    {
        auto* e = new ParameterElement (1, name);
        e->moveToList (&to, -1, false, nullptr);
        return e;
    }

    static juce::StringArray names (const MultiFXChain& c)
    {
        juce::StringArray n;
        for (int i = 0; i < c.size(); ++i)
            n.add (c.getAudioItem (i)->getName());
        return n;
    }

    MultiFXChainElement* element (MultiFXChain& c, int i) { return dynamic_cast<MultiFXChainElement*> (c.getAudioItem (i)); }

    VeskHistory history;
    AcceptingChain chain { &history };
    AcceptingChain other { &history };
    MarduneTreeItemDragAndDropComponent* payload = MarduneTreeItemDragAndDropComponent::beginNewPayload();
};

TEST_F (ChainDrops, TheLastDroppedElementTakesThePlaceOfTheOneDroppedOn)
{
    // y is added first and x last.
    payload->addObject (element (other, 1));
    payload->addObject (element (other, 0));
    // Only the last object added, x, moves. It takes b's index 1, pushing b to 2, while y stays in
    // other. The move records no undo step.
    element (chain, 1)->itemDropped (0, 0, payload);

    EXPECT_EQ (names (chain), juce::StringArray ("a", "x", "b", "c"));
    EXPECT_EQ (names (other), juce::StringArray ("y"));
    EXPECT_EQ (element (chain, 1)->getChain(), &chain);
    EXPECT_FALSE (history.canUndo()) << "the move is made without undo";
}

TEST_F (ChainDrops, DropsThatMoveNothing)
{
    ParameterElement loose (1, "loose");
    test::TestItem plainItem ("plain");

    struct Case { const char* what; DraggableObject* dragged; bool chainAccepts; };
    const Case cases[] = {
        { "no chain element in the payload", &plainItem, true },
        { "the chain refuses the payload", element (other, 0), false },
        { "an element no list owns", &loose, true },
    };

    // Each case drops onto a; none of them may change chain, and the loose element must stay in no
    // list.
    for (const auto& c : cases)
    {
        payload->clear();
        payload->addObject (c.dragged);
        chain.accepts = c.chainAccepts;
        element (chain, 0)->itemDropped (0, 0, payload);
        EXPECT_EQ (names (chain), juce::StringArray ("a", "b", "c")) << c.what;
        EXPECT_EQ (loose.getList(), nullptr) << c.what;
    }

    // An element outside any chain takes no drop either.
    payload->clear();
    payload->addObject (element (other, 0));
    loose.itemDropped (0, 0, payload);
    EXPECT_EQ (names (other), juce::StringArray ("x", "y"));
}

TEST_F (ChainDrops, AnElementWantsItsOwnKindOrWhatItsChainsItemTakes)
{
    auto* a = element (chain, 0);
    const auto interestIn = [&] (const juce::String& tagType, MultiFXChainElement* e)
    {
        payload->clear();
        // A tagged item of the given tag type is the only object in the payload for each query.
        SimpleTaggedItem tag ({}, tagType, "tag");
        payload->addObject (&tag);
        return e->isInterestedInDragSource (payload);
    };

    ParameterElement loose (1);
    // An element accepts its own tag and its chain item's tag. A loose element, with no chain,
    // refuses the chain item's tag, and "preset" is refused either way.
    EXPECT_TRUE (interestIn (a->getTagName(), a));
    EXPECT_TRUE (interestIn (chain.item.getTagName(), a)) << "the chain's own item's tag";
    EXPECT_FALSE (interestIn (chain.item.getTagName(), &loose));
    EXPECT_FALSE (interestIn ("preset", a));
}
} // namespace
} // namespace vesk
