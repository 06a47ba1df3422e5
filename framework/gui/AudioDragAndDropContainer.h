#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{
class AudioDragAndDropTarget;

// The drag-and-drop container of an editor window. Drop targets below it register with the
// outermost container above them; it tells them when a drag starts (so that those interested
// highlight) and, watching JUCE's drag every 30 ms, when it has ended. A drag leaving the
// program's windows exports the payload's files.
class AudioDragAndDropContainer : public juce::DragAndDropContainer,
                                  public juce::Timer,
                                  public juce::FileDragAndDropTarget
{
public:
    static constexpr int watchMilliseconds = 30;

    AudioDragAndDropContainer();
    // Forgets its targets without telling them.
    ~AudioDragAndDropContainer() override;

    // Of the component and its parents, the outermost container; null when there is none.
    static AudioDragAndDropContainer* findFor (juce::Component* component);

    // Remembers the drag, tells the targets, then starts JUCE's drag (only within this window).
    void startDragging (const juce::String& description, juce::Component* source, const juce::ScaledImage& image,
                        bool allowExternal, const juce::Point<int>* offset);

    void notifyDragStarted();
    void notifyDragEnded();
    // True from notifyDragStarted to notifyDragEnded.
    bool isDragNotified() const noexcept { return dragNotified; }

    void timerCallback() override;

    // External files go to the target views, not to the container.
    bool isInterestedInFileDrag (const juce::StringArray&) override { return false; }
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void filesDropped (const juce::StringArray&, int, int) override {}

    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details,
                                               juce::StringArray& files, bool& canMoveFiles) override;

    // Registration, for AudioDragAndDropTarget::setContainer.
    void addTarget (AudioDragAndDropTarget* target);
    void removeTarget (AudioDragAndDropTarget* target);
    const juce::Array<AudioDragAndDropTarget*>& getTargets() const noexcept { return targets; }

private:
    void setCursor (const juce::MouseCursor& cursor);

    juce::String currentDescription;
    juce::Component::SafePointer<juce::Component> currentSource;
    juce::Array<AudioDragAndDropTarget*> targets;
    bool dragNotified = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioDragAndDropContainer)
    JUCE_DECLARE_NON_COPYABLE (AudioDragAndDropContainer)
};

} // namespace vesk
