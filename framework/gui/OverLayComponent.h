#pragma once

#include "framework/gui/SVGIcon.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

class LayoutSlotProvider;
class LayoutSlotSource;

// The panel a layout slot source shows over its slot: a title row with the source's name and a
// close button, and the source's content below. It starts hidden; its close button only hides it.
class OverLayComponent : public juce::Component,
                         public juce::Button::Listener,
                         public juce::ChangeListener
{
public:
    // Takes ownership of the content.
    OverLayComponent (LayoutSlotProvider* provider, juce::Component* content, LayoutSlotSource* source);
    ~OverLayComponent() override;

    LayoutSlotProvider* getProvider() const;
    void setProvider (LayoutSlotProvider* provider);
    LayoutSlotSource* getSource() const;

    juce::Component* getContent() const { return content.get(); }
    IconButton& getCloseButton() { return closeButton; }
    juce::Label& getTitleLabel() { return titleLabel; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    // Sets the title to the source's current name.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    juce::WeakReference<LayoutSlotProvider> provider;
    juce::WeakReference<LayoutSlotSource> source;
    IconButton closeButton { "x", {} };
    juce::Label titleLabel;
    std::unique_ptr<juce::Component> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverLayComponent)
};

} // namespace vesk
