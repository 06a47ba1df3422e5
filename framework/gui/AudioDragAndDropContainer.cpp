/*
 * Tracks one drag at a time for the drop targets registered with it. startDragging records the
 * drag's description and source, asks each target whether it wants the drag, then starts JUCE's
 * drag. A 30 ms timer then polls JUCE until no drag is active, and clears the targets' interest at
 * that point. Files entering the window from outside become a payload dragged under the source
 * description. When JUCE asks for files to drop outside, a source drag supplies the payload's
 * files.
 */
#include "framework/gui/AudioDragAndDropContainer.h"

#include "framework/objects/AsciiNames.h"
#include "framework/gui/AudioDragAndDropTarget.h"
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"

namespace vesk
{

AudioDragAndDropContainer::AudioDragAndDropContainer() = default;

AudioDragAndDropContainer::~AudioDragAndDropContainer()
{
    stopTimer();
    targets.clear();
}

// Walks up through every parent and keeps the last match, so nested containers resolve to the
// outermost one. A null component gives null.
AudioDragAndDropContainer* AudioDragAndDropContainer::findFor (juce::Component* component)
{
    AudioDragAndDropContainer* outermost = nullptr;

    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* container = dynamic_cast<AudioDragAndDropContainer*> (c))
            outermost = container;

    return outermost;
}

// The allowExternal argument is ignored: false always goes to JUCE. The timer starts before the
// drag, so the drag's end is found only by polling.
void AudioDragAndDropContainer::startDragging (const juce::String& description, juce::Component* source,
                                               const juce::ScaledImage& image, bool, const juce::Point<int>* offset)
{
    currentDescription = description;
    currentSource = source;
    startTimer (watchMilliseconds);
    notifyDragStarted();
    juce::DragAndDropContainer::startDragging (description, source, image, false, offset);
}

// The container is not itself a Component, so the cursor goes on the component it is mixed into,
// if there is one.
void AudioDragAndDropContainer::setCursor (const juce::MouseCursor& cursor)
{
    if (auto* component = dynamic_cast<juce::Component*> (this))
        component->setMouseCursor (cursor);
}

void AudioDragAndDropContainer::notifyDragStarted()
{
    // A second start while one drag is already notified does nothing, so each target gets
    // dragStarted at most once per drag.
    if (dragNotified)
        return;

    dragNotified = true;
    setCursor (juce::MouseCursor::DraggingHandCursor);

    const juce::DragAndDropTarget::SourceDetails details (currentDescription, currentSource.getComponent(), {});
    // Walks from the end and checks the size again at each step, because a target's callback may
    // remove targets from the list. An index that has gone stale is skipped rather than read.
    for (int i = targets.size(); --i >= 0;)
    {
        if (i >= targets.size())
            continue;

        auto* target = targets.getUnchecked (i);
        target->setDragInterested (target->isInterestedInDragSource (details));
        if (target->isDragInterested())
            target->dragStarted();
    }
}

void AudioDragAndDropContainer::notifyDragEnded()
{
    // Clears the flag even when no start was notified. Only targets still interested get
    // dragEnded, and each gets it once, because its interest is cleared before the call.
    dragNotified = false;
    setCursor (juce::MouseCursor::NormalCursor);

    for (int i = targets.size(); --i >= 0;)
    {
        if (i >= targets.size())
            continue;

        auto* target = targets.getUnchecked (i);
        if (target->isDragInterested())
        {
            target->setDragInterested (false);
            target->dragEnded();
        }
    }
}

void AudioDragAndDropContainer::timerCallback()
{
    if (isDragAndDropActive())
        return;

    stopTimer();
    notifyDragEnded();
}

void AudioDragAndDropContainer::fileDragEnter (const juce::StringArray& paths, int, int)
{
    // Files from outside enter as a source drag, so targets that want tagged payloads highlight.
    // Unlike a drop on a target, nothing is reported here.
    startDragging (dragDescriptions::source, beginPayloadOfDroppedFiles (paths), {}, false, nullptr);
}

bool AudioDragAndDropContainer::shouldDropFilesWhenDraggedExternally (
    const juce::DragAndDropTarget::SourceDetails& details, juce::StringArray& files, bool& canMoveFiles)
{
    const auto description = details.description.isString() ? details.description.toString() : juce::String();

    // Only a source drag has files to give. They are taken from the shared payload, which is then
    // cleared. A held right button asks JUCE to move the files rather than copy them.
    if (ascii::equalsIgnoreCase (description, dragDescriptions::source))
    {
        auto* payload = MarduneTreeItemDragAndDropComponent::getInstance();
        files.addArray (payload->getAllFiles());
        payload->clear();
        payload->notifyFirstTag();
        canMoveFiles = payload->getModifiers().isRightButtonDown();
    }

    // Returns true for every description, including ones that added no files.
    return true;
}

void AudioDragAndDropContainer::addTarget (AudioDragAndDropTarget* target)
{
    // Registering a target twice leaves one entry.
    targets.addIfNotAlreadyThere (target);
}

void AudioDragAndDropContainer::removeTarget (AudioDragAndDropTarget* target)
{
    targets.removeAllInstancesOf (target);
}

} // namespace vesk
