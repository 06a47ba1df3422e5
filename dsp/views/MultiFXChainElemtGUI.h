#pragma once

#include "parameters/views/AudioItemComp.h"
#include "parameters/views/ContextModulationConnectionsListGUI.h"

namespace vesk
{
class MultiFXChainElement;

// An effect-chain element's row: the audio item row with the element's parameter row, buttons
// that move the element one place up or down its chain ("move fx"), a menu button, a button that
// shows the element's editor in its layout slot, and the element's modulation connections
// below. Its height follows the parameter row and the connections list.
class MultiFXChainElemtGUI : public AudioItemComp
{
public:
    explicit MultiFXChainElemtGUI (MultiFXChainElement* element);
    ~MultiFXChainElemtGUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    // The modulation list moved or changed size: take the height it needs, else lay out again.
    void modulationListMovedOrResized();

    juce::Component* getRowView() const noexcept { return rowView.get(); }
    IconButton& getTopButton() noexcept { return topButton; }
    IconButton& getBottomButton() noexcept { return bottomButton; }
    juce::TextButton& getMenuButton() noexcept { return menuButton; }
    IconButton& getIconButton() noexcept { return iconButton; }
    ContextModulationConnectionsListGUI& getModulationList() noexcept { return modulationList; }

private:
    int wantedHeight() const;
    // Moves the element by one place within its chain, wrapping at either end.
    void moveWithinChain (int step);

    std::unique_ptr<juce::Component> rowView;
    IconButton bottomButton { "bottom", {} };
    IconButton topButton { "top", {} };
    juce::TextButton menuButton { "P" };
    IconButton iconButton;
    juce::WeakReference<MultiFXChainElement> element;
    ContextModulationConnectionsListGUI modulationList;

    // The row's drop target already listens to the row itself; the list gets a listener of its own.
    struct ListWatcher : juce::ComponentListener
    {
        explicit ListWatcher (MultiFXChainElemtGUI& r) : row (r) {}
        void componentMovedOrResized (juce::Component&, bool, bool) override { row.modulationListMovedOrResized(); }
        MultiFXChainElemtGUI& row;
    };
    ListWatcher listWatcher { *this };

    JUCE_DECLARE_NON_COPYABLE (MultiFXChainElemtGUI)
};
} // namespace vesk
