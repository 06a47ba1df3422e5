/*
 * Turns files dropped from outside into payloads, and implements the views that take drags.
 * AudioDragAndDropTarget keeps its registration with one container through a weak reference and
 * leaves that container when destroyed. MarduneDragAndDropTarget follows its component and
 * registers again with the outermost container each time the component's parents change. While a
 * drag runs, the container sets each target's interest; the Mardune target tracks the pointer over
 * it, repaints on each change and draws the highlight. A drop hands the shared payload, given the
 * component's history, to itemDropped (x, y, payload).
 */
#include "framework/gui/AudioDragAndDropTarget.h"

#include "framework/objects/AsciiNames.h"
#include "framework/gui/FrubelLook.h"
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"
#include "framework/objects/SavedPath.h"
#include "framework/objects/TaggedItemBase.h"
#include "framework/objects/VeskHistory.h"

namespace vesk
{

namespace
{
    juce::String descriptionOf (const juce::DragAndDropTarget::SourceDetails& details)
    {
        return details.description.toString();
    }
} // namespace

juce::String localPathOfDroppedFile (const juce::String& dropped)
{
    // Example: "localhost/a/b" begins with this 10-character prefix, and substring (9) gives
    // "/a/b", keeping the leading slash. The prefix matches with ASCII case ignored, so
    // "LOCALHOST/a" is stripped too.
    static const juce::String localHost ("localhost/");

    if (ascii::startsWithIgnoreCase (dropped, localHost))
        return dropped.substring (localHost.length() - 1);

    return dropped;
}

MarduneTreeItemDragAndDropComponent* beginPayloadOfDroppedFiles (const juce::StringArray& dropped, bool report)
{
    juce::StringArray paths;
    for (const auto& d : dropped)
        paths.add (localPathOfDroppedFile (d));
    // Paths too long to name a file are removed before the payload exists, so the payload never
    // holds them.
    paths = withoutTooLongPaths (paths, report ? "dropped file" : "");

    auto* payload = MarduneTreeItemDragAndDropComponent::beginNewPayload();
    // Added from the last index down, so the payload holds the paths reversed: a drop of a, b, c
    // gives c, b, a.
    for (int i = paths.size(); --i >= 0;)
        payload->addFile (paths[i]);

    return payload;
}

AudioDragAndDropTarget::AudioDragAndDropTarget() = default;

AudioDragAndDropTarget::~AudioDragAndDropTarget()
{
    // Leaving the container here keeps it from holding a pointer to a destroyed target.
    setContainer (nullptr);
}

void AudioDragAndDropTarget::setContainer (AudioDragAndDropContainer* newContainer)
{
    // Setting the same container again does nothing, so repeated hierarchy changes do not remove
    // and re-add the target.
    if (newContainer == container.get())
        return;

    // A container that has already been destroyed reads as null through the weak reference, so
    // nothing is removed from it.
    if (auto* old = container.get())
        old->removeTarget (this);

    container = newContainer;

    if (newContainer != nullptr)
        newContainer->addTarget (this);
}

void AudioDragAndDropTarget::itemDropped (const SourceDetails& details)
{
    // A dropped object ends this target's interest at once. Other descriptions keep the interest
    // until dragEnded.
    if (ascii::equalsIgnoreCase (descriptionOf (details), dragDescriptions::object))
        dragInterested = false;
}

void AudioDragAndDropTarget::filesDropped (const juce::StringArray& paths, int x, int y)
{
    // Unlike files entering the container, files dropped here report any paths that were left out.
    itemDropped (x, y, beginPayloadOfDroppedFiles (paths, true));
}

//==============================================================================
MarduneDragAndDropTarget::MarduneDragAndDropTarget (juce::Component* target)
    : targetComponent (target)
{
    // Listens so that componentParentHierarchyChanged can follow the component into a new
    // container.
    if (target != nullptr)
        target->addComponentListener (this);
}

MarduneDragAndDropTarget::~MarduneDragAndDropTarget()
{
    if (auto* target = targetComponent.getComponent())
        target->removeComponentListener (this);
}

void MarduneDragAndDropTarget::componentParentHierarchyChanged (juce::Component& c)
{
    // Events from other components are ignored. A component outside every container leaves its
    // registration, because findFor then gives null.
    if (&c == targetComponent.getComponent())
        setContainer (AudioDragAndDropContainer::findFor (&c));
}

bool MarduneDragAndDropTarget::isInterestedInDragSource (const SourceDetails& details)
{
    const auto description = descriptionOf (details);

    // A source drag carries no kind of its own, so the answer comes from the tags in the shared
    // payload.
    if (ascii::equalsIgnoreCase (description, dragDescriptions::source))
        return isInterestedInDragSource (MarduneTreeItemDragAndDropComponent::getInstance());

    return (ascii::equalsIgnoreCase (description, dragDescriptions::treeItem) && acceptsTreeItems())
           || (ascii::equalsIgnoreCase (description, dragDescriptions::chainElement) && acceptsChainElements());
}

bool MarduneDragAndDropTarget::isInterestedInDragSource (MarduneTreeItemDragAndDropComponent* payload)
{
    // Only a target that is also a TaggedItemHandler can want a payload. Other targets never do,
    // and no target wants a null payload.
    if (auto* handler = dynamic_cast<TaggedItemHandler*> (this))
        return payload != nullptr && payload->hasTagAcceptedBy (handler);

    return false;
}

void MarduneDragAndDropTarget::itemDragEnter (const SourceDetails&)
{
    dragOver = true;
    repaintTarget();
}

void MarduneDragAndDropTarget::itemDragExit (const SourceDetails&)
{
    dragOver = false;
    repaintTarget();
}

void MarduneDragAndDropTarget::itemDropped (const SourceDetails& details)
{
    const auto description = descriptionOf (details);
    const int x = details.localPosition.x, y = details.localPosition.y;

    auto* payload = MarduneTreeItemDragAndDropComponent::getInstance();
    // The payload gets the history found from the target's component before either drop path runs.
    payload->setHistory (VeskHistory::getHistory (targetComponent.getComponent()));

    // The two checks are separate: a source drag and a tree item both reach itemDropped (x, y,
    // payload). Every description except treeItem also goes to the base handler, which clears
    // interest only for an object drop.
    if (ascii::equalsIgnoreCase (description, dragDescriptions::source))
        itemDropped (x, y, payload);

    if (ascii::equalsIgnoreCase (description, dragDescriptions::treeItem))
        itemDropped (x, y, payload);
    else
        AudioDragAndDropTarget::itemDropped (details);

    // Clearing dragOver makes the next paint draw the highlight as it looks when the pointer is
    // not over the target.
    payload->notifyFirstTag();
    dragOver = false;
}

void MarduneDragAndDropTarget::dragStarted()
{
    repaintTarget();
}

void MarduneDragAndDropTarget::dragEnded()
{
    // The base clears the interest first, so the repaint draws no highlight.
    AudioDragAndDropTarget::dragEnded();
    repaintTarget();
}

void MarduneDragAndDropTarget::repaintTarget()
{
    if (auto* target = targetComponent.getComponent())
        target->repaint();
}

void MarduneDragAndDropTarget::paintDropHighlight (juce::Graphics& g, const juce::Rectangle<float>& area)
{
    if (! isDragInterested())
        return;

    // At most 2 pixels in from each side; a side shorter than 4 pixels widens instead.
    const auto insetX = (int) juce::jmin (2.0f, area.getWidth() - 4.0f);
    // For an area 3 pixels high, 3 - 4 gives an inset of -1, which grows the rectangle by a pixel
    // on each side. An area 10 pixels high gives 2.
    const auto insetY = (int) juce::jmin (2.0f, area.getHeight() - 4.0f);

    g.setColour (colourHighlight.withAlpha (dragOver ? 0.333f : 0.666f));
    g.fillRoundedRectangle (area.reduced ((float) insetX, (float) insetY), FrubelLook::getCornerSize());
}

} // namespace vesk
