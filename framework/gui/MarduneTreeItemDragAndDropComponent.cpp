/*
 * Implements the process-wide drag payload. A drag source calls beginNewPayload, adds objects and
 * file paths, may set history and modifiers, and calls startDrag. Drop targets then ask the same
 * instance for its objects, tagged items and tag values. Objects are held as weak references, so
 * each query rebuilds the list from the ones still alive, in the order added. For the drag image,
 * the component is sized to one 64-pixel cell per entry and then painted into an image.
 */
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"

#include "framework/objects/AsciiNames.h"
#include "framework/objects/WholeXml.h"
#include "framework/gui/AudioDragAndDropContainer.h"
#include "framework/gui/FrubelLook.h"
#include "framework/gui/SVGIcon.h"
#include "framework/objects/TaggedItemBase.h"
#include "framework/objects/VeskHistory.h"

namespace vesk
{

JUCE_IMPLEMENT_SINGLETON (MarduneTreeItemDragAndDropComponent)

MarduneTreeItemDragAndDropComponent::MarduneTreeItemDragAndDropComponent() = default;

MarduneTreeItemDragAndDropComponent::~MarduneTreeItemDragAndDropComponent()
{
    // Clears the singleton pointer, so a later getInstance makes a new payload instead of
    // returning the deleted one.
    clearSingletonInstance();
}

MarduneTreeItemDragAndDropComponent* MarduneTreeItemDragAndDropComponent::beginNewPayload()
{
    auto* payload = getInstance();
    if (payload != nullptr)
        payload->clear();
    return payload;
}

void MarduneTreeItemDragAndDropComponent::clear()
{
    // Only clearing takes the lock; the adding and query methods run without it.
    const juce::ScopedLock sl (lock);
    objects.clear();
    files.clear();
}

void MarduneTreeItemDragAndDropComponent::addObject (DraggableObject* object)
{
    objects.add (object);
}

void MarduneTreeItemDragAndDropComponent::addFile (const juce::String& path)
{
    files.add (path);
}

void MarduneTreeItemDragAndDropComponent::setHistory (VeskHistory* h)
{
    history = h;
}

VeskHistory* MarduneTreeItemDragAndDropComponent::getHistory() const
{
    return history.get();
}

juce::Array<DraggableObject*> MarduneTreeItemDragAndDropComponent::getObjects() const
{
    juce::Array<DraggableObject*> alive;
    // Deleted objects drop out here, and every query built on getObjects sees only the living
    // ones.
    for (auto& object : objects)
        if (auto* o = object.get())
            alive.add (o);
    return alive;
}

juce::Array<TaggedItemBase*> MarduneTreeItemDragAndDropComponent::getTaggedItems() const
{
    juce::Array<TaggedItemBase*> tags;
    for (auto* object : getObjects())
        if (auto* tag = dynamic_cast<TaggedItemBase*> (object))
            tags.add (tag);
    return tags;
}

TaggedItemBase* MarduneTreeItemDragAndDropComponent::findTag (const juce::String& type) const
{
    // The first match in the order added wins; any later item with the same type, in any case, is
    // never reached.
    for (auto* tag : getTaggedItems())
        if (ascii::equalsIgnoreCase (tag->getTagType(), type))
            return tag;
    return nullptr;
}

bool MarduneTreeItemDragAndDropComponent::hasTagNamed (const juce::String& type) const
{
    return findTag (type) != nullptr;
}

juce::String MarduneTreeItemDragAndDropComponent::getTagValue (const juce::String& type) const
{
    auto* tag = findTag (type);
    // A missing tag gives an empty string, which a present tag with an empty value gives too.
    return tag != nullptr ? tag->getTagValue() : juce::String();
}

std::unique_ptr<juce::XmlElement> MarduneTreeItemDragAndDropComponent::createXmlOfTag (const juce::String& type) const
{
    auto* tag = findTag (type);
    if (tag == nullptr)
        return nullptr;

    // Dragged text is read like any other document from outside.
    return parseWholeXml (tag->getTagValue());
}

bool MarduneTreeItemDragAndDropComponent::hasTagAcceptedBy (TaggedItemHandler* handler) const
{
    if (handler == nullptr)
        return false;

    for (auto* tag : getTaggedItems())
        if (handler->isInterestedInTag (tag))
            return true;
    return false;
}

void MarduneTreeItemDragAndDropComponent::notifyFirstTag()
{
    auto tags = getTaggedItems();
    // With no tagged items nothing is notified; only the first one ever is.
    if (! tags.isEmpty())
        tags.getFirst()->dropFinished();
}

juce::Image MarduneTreeItemDragAndDropComponent::createDragImage()
{
    // Example: 2 files and 3 living objects make 5 cells, so the component becomes 320 x 64. paint
    // fills cells 0 to 2 with the object icons, and the two file cells stay transparent.
    const int cells = files.size() + getObjects().size();
    setSize (cells * imageCellSize, imageCellSize);

    // jmax keeps the image at least 1 pixel wide when there are no cells; the image starts cleared
    // to transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, getWidth()), imageCellSize, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

bool MarduneTreeItemDragAndDropComponent::startDrag (juce::Component* source)
{
    auto* container = AudioDragAndDropContainer::findFor (source);
    // A drag already in progress is never replaced: the call refuses and the payload stays as it
    // is.
    if (container == nullptr || container->isDragAndDropActive())
        return false;

    // Nothing to carry: no drag, and no image of no size.
    if (files.isEmpty() && getObjects().isEmpty())
        return false;

    // The fixed description marks the drag as one of this program's, and the payload component
    // itself is passed as the drag's source component; the false keeps the drag inside this
    // window.
    container->startDragging (dragDescriptions::source, this, juce::ScaledImage (createDragImage()), false, nullptr);
    return true;
}

void MarduneTreeItemDragAndDropComponent::paint (juce::Graphics& g)
{
    g.setColour (colourWhite);

    // The cell side follows the height, which createDragImage set to imageCellSize.
    const auto side = (float) getHeight();
    const auto dragged = getObjects();
    for (int i = 0; i < dragged.size(); ++i)
    {
        auto path = SVGIcon::getInstance()->getPath (dragged[i]->getIconName());
        // An object without a known icon leaves its cell empty but keeps its index, so later icons
        // stay in their own cells.
        if (path.isEmpty())
            continue;

        const juce::Rectangle<float> cell ((float) i * side, 0.0f, side, side);
        // With proportions kept, each icon is scaled to fit its square cell without stretching.
        g.fillPath (path, path.getTransformToScaleToFit (cell, true));
    }
}

} // namespace vesk
