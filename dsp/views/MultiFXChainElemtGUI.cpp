/*
 * Lays out and drives one effect-chain element's row. The constructor builds the buttons and the
 * parameter row, then listens to the element, the buttons and the modulation list. It then runs
 * changeListenerCallback once so the row starts at its wanted height, which is the list's height
 * plus the parameter row's. The move buttons reorder the element within one history transaction.
 * The icon and menu buttons hand the click to the element, and any other button goes to the base
 * row. The element is held weakly, and each use checks that it still exists.
 */
#include "dsp/views/MultiFXChainElemtGUI.h"

#include "dsp/MultiFXChain.h"
#include "dsp/MultiFXChainElement.h"
#include "framework/gui/FrubelLook.h"
#include "framework/objects/VeskHistory.h"

namespace vesk
{
namespace
{
juce::String tagIconOf (MultiFXChainElement* e)
{
    // Without an element, the icon falls back to the "star" tag.
    return e != nullptr ? e->getDefaultTag() : juce::String ("star");
}
} // namespace

MultiFXChainElemtGUI::MultiFXChainElemtGUI (MultiFXChainElement* e)
    : AudioItemComp (e),
      iconButton (tagIconOf (e), {}),
      element (e),
      modulationList (e)
{
    bottomButton.setName ({});
    topButton.setName ({});
    iconButton.setName ({});

    addAndMakeVisible (bottomButton);
    addAndMakeVisible (topButton);
    addAndMakeVisible (menuButton);
    addAndMakeVisible (iconButton);
    iconButton.addListener (this);
    menuButton.addListener (this);

    getMuteButton().setIcon (tagIconOf (e));

    addAndMakeVisible (modulationList);
    modulationList.addComponentListener (&listWatcher);

    if (e != nullptr)
    {
        // There is no old row to replace here; a null result leaves the row out of the height and
        // the layout.
        rowView.reset (e->createParameterRow (nullptr));
        if (rowView != nullptr)
            addAndMakeVisible (*rowView);
    }

    topButton.addListener (this);
    bottomButton.addListener (this);

    if (e != nullptr)
        e->addChangeListener (this);

    // This is called even when e is null: the callback ignores its source and only sizes and
    // repaints.
    changeListenerCallback (e);
}

MultiFXChainElemtGUI::~MultiFXChainElemtGUI()
{
    // The weak reference is null once the element is gone, and then there is nothing to
    // unregister.
    if (auto* e = element.get())
        e->removeChangeListener (this);

    modulationList.removeComponentListener (&listWatcher);
    for (auto* b : { (juce::Button*) &topButton, (juce::Button*) &bottomButton, (juce::Button*) &menuButton, (juce::Button*) &iconButton })
        b->removeListener (this);
}

int MultiFXChainElemtGUI::wantedHeight() const
{
    return modulationList.getHeight() + (rowView != nullptr ? rowView->getHeight() : 0);
}

void MultiFXChainElemtGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // setSize lays out again only when the size changes, so the repaint is still needed for
    // content changes.
    setSize (getWidth(), wantedHeight());
    repaint();
}

void MultiFXChainElemtGUI::modulationListMovedOrResized()
{
    // When the height already fits, setSize would not call resized, so the list is placed by
    // calling it directly.
    if (getHeight() != wantedHeight())
        setSize (getWidth(), wantedHeight());
    else
        resized();
}

void MultiFXChainElemtGUI::resized()
{
    const int w = getWidth();
    // Every control in the top band is a square of side h: the parameter row's height, or the
    // whole height when there is no row.
    const int h = rowView != nullptr ? rowView->getHeight() : getHeight();

    auto& mute = getMuteButton();
    auto& label = getNameLabel();
    mute.setBounds (0, 0, h, h);
    label.setBounds (mute.getWidth(), 0, 2 * columnUnit, h);

    // Top and bottom share one column of width h, two squares from the right, and the delete
    // button takes the last square. With w 400 and h 30, they sit at x 340 and the delete button
    // at 370.
    topButton.setBounds (w - 2 * h, 0, h, h / 2);
    bottomButton.setBounds (w - 2 * h, topButton.getHeight(), h, h - topButton.getHeight());
    getDeleteButton().setBounds (w - 2 * h + bottomButton.getWidth(), 0, h, h);

    // Solo, the editor's button and the menu button follow the name; the parameter row takes
    // what is left up to the move buttons.
    int x = label.getRight();
    for (juce::Component* b : { (juce::Component*) &getSoloButton(), (juce::Component*) &iconButton, (juce::Component*) &menuButton })
    {
        b->setBounds (x, 0, h, h);
        x += h;
    }

    if (rowView != nullptr)
        rowView->setBounds (x, 0, juce::jmax (0, topButton.getX() - x), rowView->getHeight());

    // The list is inset by 8 on each side and keeps its own height, which feeds wantedHeight.
    modulationList.setBounds (8, getDeleteButton().getBottom(), juce::jmax (0, w - 16), modulationList.getHeight());
}

void MultiFXChainElemtGUI::paint (juce::Graphics& g)
{
    AudioItemComp::paint (g);

    g.setColour (colourHighlight.withAlpha (0.5f));
    g.fillRect (getLocalBounds());
}

void MultiFXChainElemtGUI::moveWithinChain (int step)
{
    auto* e = element.get();
    auto* chain = e != nullptr ? e->getChain() : nullptr;
    if (chain == nullptr)
        return;

    const int n = chain->size();
    const int index = chain->indexOf (e);
    // An empty chain, or an element not found in it, is left alone; this also keeps the modulo
    // below away from zero.
    if (n == 0 || index < 0)
        return;

    auto* history = e->getHistory();
    if (history != nullptr)
        history->beginNewTransaction ("move fx");

    // Adding n keeps the value non-negative before the modulo. In a chain of 4, index 0 with step
    // -1 gives (0+4-1)%4 = 3, the last place, and index 3 with step 1 gives 0. The history may be
    // null.
    e->moveToList (chain, (index + n + step) % n, true, history);
}

void MultiFXChainElemtGUI::buttonClicked (juce::Button* button)
{
    auto* e = element.get();

    if (button == &iconButton)
    {
        if (e != nullptr)
            e->toggleSlot (this);
    }
    else if (button == &menuButton)
    {
        if (e != nullptr)
            e->showContextMenu (static_cast<juce::Component*> (this));
    }
    else if (button == &bottomButton)
    {
        moveWithinChain (1);
    }
    else if (button == &topButton)
    {
        moveWithinChain (-1);
    }
    else
    {
        AudioItemComp::buttonClicked (button);
    }
}
} // namespace vesk
