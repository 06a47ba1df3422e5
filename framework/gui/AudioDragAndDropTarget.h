#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/gui/AudioDragAndDropContainer.h"

namespace vesk
{
class MarduneTreeItemDragAndDropComponent;

// The local path of a file dropped from outside the program. A file manager may name a file by
// its URI with the host "localhost" ("file://localhost/a/b"); JUCE's X11 drop code strips only
// "file://", so such a file arrives as "localhost/a/b". Other paths stay as they are.
juce::String localPathOfDroppedFile (const juce::String& dropped);

// A new payload holding the files dropped from outside (the last first), as local paths. A path
// longer than any path to a file can be names none and is left out; with report set, one line
// says how many were.
MarduneTreeItemDragAndDropComponent* beginPayloadOfDroppedFiles (const juce::StringArray& dropped, bool report = false);

// A view that takes drops: registered with a drag container, which marks it interested while a
// drag it wants is under way. External files dropped on it arrive as a payload of paths.
class AudioDragAndDropTarget : public juce::DragAndDropTarget,
                               public juce::FileDragAndDropTarget,
                               public juce::ComponentListener
{
public:
    AudioDragAndDropTarget();
    // Leaves its container.
    ~AudioDragAndDropTarget() override;

    bool isInterestedInDragSource (const SourceDetails&) override { return false; }
    void itemDropped (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    // An external drop: a new payload with the paths (last first), dropped at (x, y).
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray&, int, int) override {}

    virtual bool acceptsChainElements() { return true; }
    // A payload dropped at (x, y) in the target's coordinates.
    virtual void itemDropped (int x, int y, MarduneTreeItemDragAndDropComponent* payload) = 0;
    virtual void dragStarted() {}
    virtual void dragEnded() { dragInterested = false; }

    // Moves the registration to another container (null: none).
    void setContainer (AudioDragAndDropContainer* container);
    AudioDragAndDropContainer* getContainer() const { return container.get(); }

    bool isDragInterested() const noexcept { return dragInterested; }
    void setDragInterested (bool interested) noexcept { dragInterested = interested; }

private:
    juce::WeakReference<AudioDragAndDropContainer> container;
    bool dragInterested = false;

    JUCE_DECLARE_NON_COPYABLE (AudioDragAndDropTarget)
};

// The drop target of a view component: registers with the outermost container above the
// component whenever the component's parents change, tracks the mouse over it and draws the
// highlight. A target that is also a TaggedItemHandler wants the payloads holding a tag it
// takes.
class MarduneDragAndDropTarget : public AudioDragAndDropTarget
{
public:
    explicit MarduneDragAndDropTarget (juce::Component* target);
    // Stops listening to its component.
    ~MarduneDragAndDropTarget() override;

    using AudioDragAndDropTarget::itemDropped;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override { return true; }
    void itemDropped (int, int, MarduneTreeItemDragAndDropComponent*) override {}
    void dragStarted() override;
    void dragEnded() override;

    void componentParentHierarchyChanged (juce::Component&) override;
    void componentMovedOrResized (juce::Component&, bool, bool) override {}

    virtual bool isInterestedInDragSource (MarduneTreeItemDragAndDropComponent* payload);
    virtual bool acceptsTreeItems() { return true; }

    // The highlight while a drag this target wants runs, stronger while it is over the target.
    // Views call it at the end of their own painting.
    void paintDropHighlight (juce::Graphics& g, const juce::Rectangle<float>& area);

    juce::Component* getTargetComponent() const { return targetComponent.getComponent(); }
    bool isDragOver() const noexcept { return dragOver; }

private:
    void repaintTarget();

    juce::Component::SafePointer<juce::Component> targetComponent;
    bool dragOver = false;

    JUCE_DECLARE_NON_COPYABLE (MarduneDragAndDropTarget)
};

} // namespace vesk
