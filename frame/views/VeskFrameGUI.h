#pragma once

#include "framework/gui/AudioDragAndDropContainer.h"
#include "framework/gui/LayoutSlotProvider.h"
#include "framework/gui/VeskCommandTarget.h"
#include "framework/objects/HelpRenderer.h"
#include "framework/objects/HistorySource.h"
#include "framework/objects/LockSource.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <memory>

namespace vesk
{
class VeskFrame;
class VeskHistory;

// The plug-in's editor. It stacks the product's toolbar, content view and help bar, adds a
// resize corner, sizes itself from the content view or from the size kept in the frame, and
// writes every new size back to the frame (telling the host when the size changes while the
// editor shows, other than by sizing itself). For the components below it, it is the lock source
// (the frame lock), the history source (the frame's history), the help renderer (hover help in
// the help bar after the product's help delay), the layout slot provider (the content view is
// the slot "product") and the command target for save, new, undo, redo, quit and full screen.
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
    void renderHelpFor (HelpCompSource* source) override;
    void renderHelpFor (juce::Component* component) override;
    void clearHelpDisplay() override;

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override {}
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

private:
    // Takes the frame's editor size, at least the minimum size and at most the work area of the
    // display the editor is on (the main display while it is not on screen): a state may ask
    // for any size.
    void takeSizeFromFrame();
    int getHelpHeight() const;
    // The toolbar's height at that width (its own height when it is not the framework's); 0
    // without a toolbar.
    int getToolbarHeightForWidth (int width) const;
    void showInHelpBar (juce::Component* help);
    void saveWithChooser();

    juce::OpenGLContext openGLContext;
    VeskFrame& frame;
    std::unique_ptr<juce::Component> helpBar;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ResizableCornerComponent resizeCorner { this, &constrainer };
    juce::Component::SafePointer<juce::DocumentWindow> desktopWindow;
    std::unique_ptr<juce::Component> toolbar;
    std::unique_ptr<juce::Component> content;
    std::unique_ptr<juce::FileChooser> chooser;
    bool openGLRequested = false;
    // True while the editor sizes itself: as it opens, and when it takes a size from the frame.
    bool sizingItself = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeskFrameGUI)
};
} // namespace vesk
