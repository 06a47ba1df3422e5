/*
 * Implements AudioItem, the arrangeable list item, and its clients. Clients register with an item,
 * and the item attaches them whenever it is moved into an AudioItemList, attaches them to nothing
 * before it is trashed, and detaches them when it is deleted. The file saves and restores the
 * item's name and id, answers tag and drag queries, and runs its context menu asynchronously. It
 * also duplicates an item through the list's XML factory and replaces an item with one made from a
 * dropped XML element, in one undo transaction.
 */
#include "parameters/AudioItem.h"

#include "framework/objects/AsciiNames.h"
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"
#include "framework/objects/TrashList.h"
#include "framework/objects/VeskHistory.h"
#include "parameters/AudioItemList.h"

namespace vesk
{
const juce::String AudioItemClient::ClassName ("AudioItemClient");

void AudioItemClient::attach (AudioItem* newItem, VeskHistory*)
{
    // The history argument is ignored here; the client only follows the item.
    item = newItem;
}

void AudioItemClient::detach()
{
    // The reference is cleared before detached runs, so the hook and any listener of the change
    // message see getItem return null.
    item = nullptr;
    detached();
    sendChangeMessage();
}

AudioItem* AudioItemClient::getItem() const noexcept
{
    return item.get();
}

//==============================================================================
const juce::String AudioItem::ClassName ("AudioItem");

namespace
{
enum MenuItems
{
    // These values are the menu result codes that handleMenuResult checks.
    removeItem = 1,
    duplicateItem = 4
};
}

AudioItem::AudioItem (const juce::String&) : locked ("locked", false)
{
    locked.setIconName ("lock");
}

AudioItem::~AudioItem()
{
    // Weak references to the item are cleared before the clients are told, so none of them can
    // reach the half-destroyed item.
    masterReference.clear();
    // Goes from the end and bounds-checks with operator[], so a client that removes itself during
    // detach skips nothing.
    for (int i = clients.size(); --i >= 0;)
        if (auto* c = clients[i])
            c->detach();
}

juce::String AudioItem::getClassTag() const
{
    return ascii::toLowerCase (ClassName);
}

void AudioItem::saveMembers (juce::XmlElement* element, int mode)
{
    MuteSoloItem::saveMembers (element, mode);
    element->setAttribute ("name", getName());
    element->setAttribute ("id", getId().toString());
}

void AudioItem::restoreMembers (juce::XmlElement* element, int mode, VeskHistory* history)
{
    MuteSoloItem::restoreMembers (element, mode, history);
    // A missing "name" keeps the current name.
    setName (element->getStringAttribute ("name", getName()));

    // A missing or malformed "id" keeps the current one: the all-zero id would be shared by
    // every item restored that way.
    // Mode 2 keeps ids too; nothing saves in that mode today.
    if (mode == xmlMode::hostState || mode == 2)
        restoreId (*element);

    // Listeners hear about the restore once, after every member has been set.
    sendChangeMessage();
}

//==============================================================================
void AudioItem::movedToList (List* list)
{
    // The item is moved from a list it already belongs to into the trash: only the trash
    // notification runs, and the recorded AudioItemList and the clients are left as they were.
    if (getList() != nullptr && dynamic_cast<TrashList*> (list) != nullptr)
    {
        trashed (false, nullptr);
        return;
    }

    auto* itemList = dynamic_cast<AudioItemList*> (list);
    // A list that is not an AudioItemList records null, but the clients are still attached to the
    // item.
    audioItemList = itemList;
    attachClients (itemList);
}

void AudioItem::aboutToBeTrashed (VeskHistory* history)
{
    // Clients let go of the item before it is trashed, using the caller's history.
    for (int i = clients.size(); --i >= 0;)
        clients.getUnchecked (i)->attach (nullptr, history);
}

void AudioItem::trashed (bool undoable, VeskHistory* history)
{
    onTrashed (undoable, history);
}

void AudioItem::attachClients (AudioItemList*)
{
    for (int i = clients.size(); --i >= 0;)
        clients.getUnchecked (i)->attach (this, getHistory());
}

AudioItemList* AudioItem::getAudioItemList() const
{
    return audioItemList.get();
}

bool AudioItem::isSelectedInList() const
{
    auto* list = getAudioItemList();
    // The const_cast is there because the selection is queried with a non-const item.
    return list != nullptr && list->getSelection().isSelected (const_cast<AudioItem*> (this));
}

void AudioItem::setCreatedByTarget (bool created)
{
    createdByTarget = created;
    sendChangeMessage();
}

bool AudioItem::isInterestedInTag (TaggedItemBase* tag)
{
    // The tag type is compared with the class tag without regard to case, so "AudioItem" and
    // "audioitem" both match.
    return tag != nullptr && ascii::equalsIgnoreCase (tag->getTagType(), getClassTag());
}

bool AudioItem::isInterestedInDragSource (MarduneTreeItemDragAndDropComponent* payload)
{
    return payload != nullptr && payload->hasTagNamed (getTagName());
}

void AudioItem::itemDropped (int, int, MarduneTreeItemDragAndDropComponent* payload)
{
    if (payload == nullptr)
        return;

    const auto dropped = payload->createXmlOfTag (getTagName());
    replaceWithDropped (dropped.get());
}

bool AudioItem::canBeRemoved() const
{
    return ! isLocked();
}

bool AudioItem::isRemovable()
{
    // The list the item is in now: items whose own list handling is replaced (chain elements)
    // record no AudioItemList of their own.
    auto* list = dynamic_cast<AudioItemList*> (getList());
    // Example: a list of 4 items with a minimum of 3 gives 1, so the item is removable; a list of
    // 3 items gives 0, so it is not.
    return canBeRemoved() && list != nullptr && list->size() - list->getMinimumCount() > 0;
}

//==============================================================================
void AudioItem::showContextMenu (const juce::MouseEvent& e)
{
    showContextMenu (e.eventComponent);
}

void AudioItem::showContextMenu (juce::Component* component)
{
    juce::PopupMenu menu;
    // "remove" is greyed out while the item is not removable; "duplicate" is always enabled.
    menu.addItem (removeItem, "remove", isRemovable());
    menu.addItem (duplicateItem, "duplicate", true);

    // The menu is asynchronous, so the item and the component are held weakly: if the item is
    // deleted while the menu is open, the result is ignored, and a deleted component arrives as
    // null.
    juce::WeakReference<AudioItem> self (this);
    juce::Component::SafePointer<juce::Component> target (component);
    auto options = juce::PopupMenu::Options();
    if (component != nullptr)
        options = options.withTargetComponent (component);

    menu.showMenuAsync (options, [self, target] (int result)
    {
        if (auto* item = self.get())
            item->handleMenuResult (result, target.getComponent());
    });
}

void AudioItem::handleMenuResult (int result, juce::Component* component)
{
    // The history found from the component comes first; the item's own history is used only when
    // none is found there.
    auto* history = VeskHistory::getHistory (component);
    if (history == nullptr)
        history = getHistory();

    const auto name = getName();

    if (result == removeItem)
    {
        // Checked again: the item may have been locked, or the list shrunk, while the menu was open.
        if (! isRemovable())
            return;

        if (history != nullptr)
            history->beginNewTransaction ("remove " + name);
        // Moving to the trash inside the new transaction makes the removal undoable.
        moveToTrash (true, history);
    }
    else if (result == duplicateItem)
    {
        if (history != nullptr)
            history->beginNewTransaction ("duplicate " + name);
        // With no AudioItemList recorded, duplicate returns null and the transaction opened above
        // stays empty.
        duplicate (getAudioItemList(), history);
    }
}

AudioItem* AudioItem::duplicate (AudioItemList* list, VeskHistory* history)
{
    juce::XmlElement element (getTagName());
    // The members are saved in preset mode and read back in duplicate mode.
    saveMembers (&element, xmlMode::preset);

    if (list == nullptr)
        list = getAudioItemList();
    if (list == nullptr)
        return nullptr;

    auto* copy = dynamic_cast<AudioItem*> (list->createItemFromXml (&element));
    if (copy == nullptr)
        return nullptr;

    copy->setHistory (history);
    copy->restoreMembers (&element, xmlMode::duplicate, history);
    // Index -1 appends the copy to the end of the list.
    copy->moveToList (list, -1, true, history);
    // A new id is drawn after the restore, so the copy never keeps the original's id.
    copy->renewId();
    copy->setName (copy->getName() + " copy");
    return copy;
}

AudioItem* AudioItem::replaceWithDropped (const juce::XmlElement* dropped)
{
    auto* list = getAudioItemList();
    // Nothing is replaced unless the item is still in its recorded AudioItemList and may be
    // removed.
    if (list == nullptr || getList() != list || ! isRemovable())
        return nullptr;

    // The replacement is made first: a drop the list can't turn into an item removes nothing.
    std::unique_ptr<AudioItem> replacement (dynamic_cast<AudioItem*> (list->createItemFromXml (dropped)));
    if (replacement == nullptr)
        return nullptr;

    auto* history = getHistory();
    if (history != nullptr)
        history->beginNewTransaction ("replace " + getName());

    replacement->setHistory (history);
    // restoreMembers takes a non-const element, so a copy is passed. The hostState mode makes the
    // replacement take the dropped element's id.
    if (dropped != nullptr)
    {
        juce::XmlElement copy (*dropped);
        replacement->restoreMembers (&copy, xmlMode::hostState, nullptr);
    }

    // Two items of one list never share an id (the dropped item may still be in this list).
    for (int i = list->size(); --i >= 0;)
        if (auto* other = list->getAudioItem (i))
            if (other != this && other->getId() == replacement->getId())
                replacement->renewId();

    // The index is read before the move to the trash takes the item out of the list, so the
    // replacement takes the old item's place.
    const int index = list->indexOf (this);
    moveToTrash (true, history);

    // Inserted in the same transaction, so that undo takes the replacement out again.
    auto* inserted = replacement.release();
    inserted->moveToList (list, index, true, history);
    return inserted;
}
} // namespace vesk
