#pragma once

#include "framework/gui/AudioDragAndDropContainer.h"
#include "framework/gui/LayoutSlotProvider.h"
#include "framework/gui/VeskCommandTarget.h"
#include "framework/objects/HelpRenderer.h"
#include "framework/objects/HistorySource.h"
#include "framework/objects/LockSource.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <utility>

namespace vesk
{
class VeskFrame;
class VeskHistory;

// The plug-in's editor. It stacks the product's toolbar, content view and help bar, adds a
// resize corner (shown in a window of its own, the Standalone's), sizes itself from the content view or from the size kept in the frame, and
// writes back to the frame the sizes a person gives it (telling the host when one changes the
// size kept): a drag of its corner, or of the window it sits in, once the editor has settled
// there. Every other size a host gives it (as it embeds it, or as it fits it to a window of its
// own that is larger) is laid out only. For
// the components below it, it is the lock source (the frame lock), the history source (the
// frame's history), the help renderer (hover help in the help bar after the product's help
// delay), the layout slot provider (the content view is the slot "product") and the command
// target for save, new, undo, redo, quit and full screen.
//
// It renders through OpenGL where the display offers it and paints in software otherwise.
class VeskFrameGUI : public juce::AudioProcessorEditor,
                     public juce::Button::Listener,
                     public juce::ChangeListener,
                     public AudioDragAndDropContainer,
                     public VeskCommandTarget,
                     public LayoutSlotProvider,
                     public HistorySource,
                     public LockSource,
                     public HelpRenderer
{
public:
    enum CommandIds
    {
        saveCommand = commandIds::save,
        saveAsCommand = commandIds::saveAs,
        newCommand = commandIds::blank,
        openCommand = commandIds::open,
        undoCommand = commandIds::undo,
        redoCommand = commandIds::redo,
        quitCommand = commandIds::quit,
        preferencesCommand = commandIds::preferences,
        fullScreenCommand = commandIds::toggleFullscreen
    };

    // Smallest size the corner and the frame's stored size give the editor.
    static constexpr int minimumWidth = 200;
    static constexpr int minimumHeight = 100;

    // Largest size the editor takes from the frame where no display is known (a 4K screen's);
    // otherwise the work area of its display is the limit.
    static constexpr int largestUnknownDisplayWidth = 3840;
    static constexpr int largestUnknownDisplayHeight = 2160;

    explicit VeskFrameGUI (VeskFrame& frame);
    ~VeskFrameGUI() override;

    // Whether editors made from now on try OpenGL (on by default). Tests that run without a
    // usable display switch it off.
    static void setOpenGLEnabled (bool enabled);
    static bool isOpenGLEnabled();

    // True while the editor renders through an OpenGL context.
    bool isUsingOpenGL() const;

    // Whether the editor has settled where it is shown: it has drawn itself once at a size of
    // at least its minimum since it took its size (as it opened, or from a restored state).
    // Until then a host is still embedding it, passing it through sizes of its own (1 x 1,
    // 1 x 10836, its window's), which are laid out but neither kept nor told to the host, even
    // while a person holds a button (the double click that opened the editor). Settling is an
    // event, not a time: whatever the machine's load, a size a host gives before the editor
    // first draws itself is the host's.
    bool hasSettled() const { return settled; }

    // Whether a size the editor is given now comes from a person: its resize corner is held, or,
    // while it is on screen, a pointer button is held (a person dragging the edge of the window
    // it sits in, the host's own or the window manager's frame around it). A host gives sizes of
    // its own after the editor has drawn itself too: it fits the editor to its window, which a
    // person may have made larger in an earlier session; no button is held then.
    bool isAPersonResizing() const;

    // The help bar's height for a content width: 18 per 600 / width rows, at least one row.
    static int getHelpHeightForWidth (int width);

    VeskFrame& getFrame() const { return frame; }
    juce::Component* getToolbar() const { return toolbar.get(); }
    juce::Component* getContentView() const { return content.get(); }
    juce::Component* getHelpBar() const { return helpBar.get(); }
    juce::ResizableCornerComponent& getResizeCorner() { return resizeCorner; }
    juce::DocumentWindow* getDesktopWindow() const { return desktopWindow.getComponent(); }

    void buttonClicked (juce::Button*) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    VeskHistory* getHistory() override;
    juce::CriticalSection& getLock() override;
    using LockSource::getLock;

    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    void componentBroughtToFront (juce::Component&) override;

    int getDelay() override;
    // Shows a line in the help bar until help replaces it: what a person must learn of, beside
    // the log (the Standalone's notice of what a listing could not show).
    void showNotice (const juce::String& text);

    void renderHelpFor (HelpCompSource* source) override;
    void renderHelpFor (juce::Component* component) override;
    void clearHelpDisplay() override;

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override {}
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

private:
    // Takes the frame's editor size, at least the minimum size and at most the work area of the
    // display the editor is on (the main display while it is not on screen): a state may ask
    // for any size.
    void takeSizeFromFrame();
    // Keeps the size in the frame, remembering what the frame then holds.
    void keepSize (int width, int height);
    int getHelpHeight() const;
    // The toolbar's height at that width (its own height when it is not the framework's); 0
    // without a toolbar.
    int getToolbarHeightForWidth (int width) const;
    void showInHelpBar (juce::Component* help);
    void saveWithChooser();

    juce::OpenGLContext openGLContext;
    VeskFrame& frame;
    std::unique_ptr<juce::Component> helpBar;
    // The corner, which knows while a person holds it.
    struct ResizeCorner : juce::ResizableCornerComponent
    {
        using juce::ResizableCornerComponent::ResizableCornerComponent;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        bool held = false;
    };

    juce::ComponentBoundsConstrainer constrainer;
    ResizeCorner resizeCorner { this, &constrainer };
    juce::Component::SafePointer<juce::DocumentWindow> desktopWindow;
    std::unique_ptr<juce::Component> toolbar;
    std::unique_ptr<juce::Component> content;
    std::unique_ptr<juce::FileChooser> chooser;
    bool openGLRequested = false;
    // True while the editor sizes itself: as it opens, and when it takes a size from the frame.
    bool sizingItself = true;
    // True while the content view's own size sets the editor's.
    bool followingContent = false;
    // See hasSettled; set by painting, which may run on the OpenGL render thread.
    std::atomic<bool> settled { false };
    // The size the editor last kept in the frame or took from it: a frame holding another has
    // been given a restored state the editor has not followed yet.
    std::pair<int, int> sizeInFrame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeskFrameGUI)
};
} // namespace vesk
