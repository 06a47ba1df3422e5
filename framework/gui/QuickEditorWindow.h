#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{
class NamedObject;

// A small resizable window showing an editor component for an object, its owner. The window is
// titled prefix + the owner's name + suffix and follows renames of the owner. It sits over the
// layout-slot provider above the view that asked for it, or on the desktop when there is none.
// Callers bring an owner's open window forward instead of opening a second one, and an owner
// closes its windows when it goes.
class QuickEditorWindow : public juce::ResizableWindow,
                          public juce::ChangeListener,
                          public juce::ComponentListener,
                          public juce::Button::Listener
{
public:
    // Opens a window for the owner showing the content (which the window deletes when it goes;
    // content without a size gets 100 x 100). The window is kept in the list of open windows.
    static QuickEditorWindow* show (NamedObject* owner, juce::Component* content, juce::Component* anchor,
                                    const juce::String& prefix, const juce::String& suffix);
    // Shows and brings forward the owner's last opened window; false when it has none.
    static bool bringToFrontFor (const NamedObject* owner);
    // Deletes every window of the owner, the last opened first.
    static void closeAllFor (const NamedObject* owner);
    // Deletes every open window, the last opened first (when the last frame goes, and at the
    // end of the program, before JUCE's windowing shuts down).
    static void closeAll();

    static int getNumOpenWindows();
    static QuickEditorWindow* getOpenWindow (int index);

    ~QuickEditorWindow() override;

    NamedObject* getOwner() const noexcept { return owner; }
    // The command id of the last button of an alert-window content that was clicked; -1 before.
    int getLastCommandId() const noexcept { return lastCommandId; }

    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void componentBeingDeleted (juce::Component&) override;
    void buttonClicked (juce::Button*) override;

private:
    QuickEditorWindow (const juce::String& title, bool onDesktop);

    void attach (NamedObject* owner, juce::Component* content, juce::Component* anchor,
                 const juce::String& prefix, const juce::String& suffix);
    juce::String makeTitle() const;

    juce::String titlePrefix, titleSuffix;
    NamedObject* owner = nullptr;
    juce::ChangeBroadcaster* ownerBroadcaster = nullptr;
    int lastCommandId = -1;

    JUCE_DECLARE_NON_COPYABLE (QuickEditorWindow)
};

} // namespace vesk
