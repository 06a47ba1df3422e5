#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/gui/AudioDragAndDropTarget.h"
#include "framework/gui/CompPopup.h"
#include "framework/objects/HelpCompSource.h"

namespace vesk
{
class ModulationSource;
class Parameter;

// The control through which the user edits a parameter: a label that paints its own face (a
// value bar with the name, the value text or the parameter's icon), turns vertical drags and
// wheel notches into relative changes, opens its text editor on a double click and shows the
// parameter's menu. Every gesture is one named undo transaction in the history found up the
// component tree, and every value change holds the lock found up the tree, only around the
// change itself.
class ParameterSlider : public juce::Label,
                        public juce::Slider::Listener,
                        public juce::ChangeListener,
                        public juce::Timer,
                        public HelpCompSource
{
public:
    // The style selects nothing: every slider looks and behaves the same. With alwaysShowValue
    // the face shows the value text and never the icon.
    ParameterSlider (int style, Parameter* parameter, const juce::String& undoName, bool alwaysShowValue);
    ~ParameterSlider() override;

    // The main parameter while it exists, else the first controlled one, else null.
    Parameter* getParameter() const;
    juce::Array<juce::WeakReference<Parameter>> getParameters() const { return controlledParameters; }

    // The undo name given at construction; when empty, the parameter's name text.
    juce::String getUndoName() const;
    int getModulationSlot() const { return modulationSlot; }

    // Loads the icon of the sheet with this id onto the face; an empty id removes the icon.
    void setIcon (const juce::String& id);
    const juce::String& getIconName() const { return iconName; }
    bool hasIcon() const { return ! iconPath.isEmpty(); }

    void setPopupEnabled (bool enabled) { popupDisabled = ! enabled; }

    // Whether a press opens the parameter pop-up: only in a container that allows pop-ups, for
    // an icon slider whose pop-up is not disabled.
    virtual bool usesPopup();

    // Drag start of every controlled parameter, last to first.
    void beginDragAll();
    // Sets every controlled parameter, last to first, each under the lock.
    void setAllValues (double v);
    // One undo item per controlled parameter that moved since its drag start.
    void createUndoableChanges();

    // The slider's help: a new analyser of its parameter, owned by the caller.
    virtual juce::Component* createAnalyzer();
    juce::Component* createHelpComponent() override { return createAnalyzer(); }

    // True for 500 ms after each change notification; the face then shows the value text.
    bool isShowingRecentChange() const { return recentChange; }
    bool isInWheelSeries() const { return wheelSeries != 0; }
    // The text the face shows now; empty when the face shows the icon.
    juce::String getFaceText();

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    // Drawn by paint over the face; nothing by default.
    virtual void paintExtras (juce::Graphics&) {}

private:
    bool shouldSkipForOptions (Parameter* p) const;
    void highlightConnections (bool highlighted);
    void tellInteractionStarted (const juce::MouseEvent&);
    void tellInteractionEnded (const juce::MouseEvent&);

    BevelOverlayComp bevel;
    bool recentChange = false;
    bool popupDisabled = false;
    bool alwaysShowValue = false;
    int modulationSlot = 0;
    juce::String undoName;
    int wheelSeries = 0;
    juce::Path iconPath;
    juce::String iconName;
    juce::WeakReference<Parameter> mainParameter;
    juce::Array<juce::WeakReference<Parameter>> controlledParameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterSlider)
};

// The slider of toolbars and parameter grids (callers pass alwaysShowValue false). It takes drops
// of modulation sources and connects them to its parameter.
class ToolbarSlider : public ParameterSlider,
                      public MarduneDragAndDropTarget
{
public:
    ToolbarSlider (int style, Parameter* parameter, const juce::String& undoName, bool alwaysShowValue);
    ~ToolbarSlider() override;

    using MarduneDragAndDropTarget::isInterestedInDragSource;
    using MarduneDragAndDropTarget::itemDropped;

    // Wants a drag holding at least one modulation source that may modulate the parameter.
    bool isInterestedInDragSource (MarduneTreeItemDragAndDropComponent* payload) override;
    // Connects the dragged sources at connection index 0, as one transaction "add modulation".
    void itemDropped (int x, int y, MarduneTreeItemDragAndDropComponent* payload) override;

    // The dragged objects that are modulation sources, last dragged first.
    static juce::Array<ModulationSource*> getModulationSources (MarduneTreeItemDragAndDropComponent* payload);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolbarSlider)
};
} // namespace vesk
