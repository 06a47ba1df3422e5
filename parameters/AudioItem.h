#pragma once

#include "framework/objects/TaggedItemBase.h"
#include "framework/objects/DraggableObject.h"
#include "framework/objects/LockSource.h"
#include "framework/objects/SimpleNamableObject.h"
#include "framework/objects/XmlAbleFactoryProduct.h"
#include "framework/objects/XmlAbleListItem.h"
#include "parameters/MuteSoloItem.h"
#include "parameters/OnOffParameter.h"

namespace vesk
{
class AudioItem;
class AudioItemList;
class VeskHistory;

// An object attached to one audio item, told when the item is attached to a list, trashed or
// deleted.
class AudioItemClient : public virtual juce::ChangeBroadcaster
{
public:
    static const juce::String ClassName;

    ~AudioItemClient() override = default;

    // Follows the item (null: follows none).
    virtual void attach (AudioItem* item, VeskHistory* history);
    // Hook run after the item has gone.
    virtual void detached() {}

    // The item is being deleted: forget it, run detached and send a change message.
    void detach();

    AudioItem* getItem() const noexcept;

private:
    juce::WeakReference<AudioItem> item;
};

// The unit a user arranges in lists: named, saveable, lockable (its "locked" parameter), with
// mute and solo, a menu to remove or duplicate it, replacement by a dropped copy, and clients
// that follow it. Routing nodes, ports and effect-chain elements derive from it.
class AudioItem : public virtual XmlAbleFactoryProduct,
                  public MuteSoloItem,
                  public XmlAbleListItem,
                  public virtual SimpleNamableObject,
                  public virtual juce::ChangeBroadcaster,
                  public TaggedItemSource,
                  public TaggedItemHandler,
                  public virtual DraggableObject,
                  public LockSource
{
public:
    static const juce::String ClassName;

    // The type text is not kept: the most derived class gives the type name through XmlAble.
    explicit AudioItem (const juce::String& typeText = {});
    ~AudioItem() override;

    // XmlAble: "muted", "soloed", "name", "id"; restoring reads "id" only in modes 0 and 2.
    juce::String getClassTag() const override;
    void restoreMembers (juce::XmlElement* element, int mode, VeskHistory* history) override;
    void saveMembers (juce::XmlElement* element, int mode) override;

    // List movements
    void movedToList (List* list) override;
    void aboutToBeTrashed (VeskHistory* history) override;
    void trashed (bool undoable, VeskHistory* history) override;
    virtual void attachClients (AudioItemList* list);

    juce::CriticalSection& getLock() override { return lock; }

    // The item's menu ("remove", "duplicate"), shown asynchronously for the event's component.
    void showContextMenu (const juce::MouseEvent& e) override;
    void showContextMenu (juce::Component* component);

    // Carries out a choice of the item's menu: 1 remove, 4 duplicate, each one undo transaction
    // in the history found above component (or the item's own).
    void handleMenuResult (int result, juce::Component* component);

    // Switches the item on or off: forwarded to activationChanged, which does nothing here.
    virtual void setActive (bool shouldBeActive) { activationChanged (shouldBeActive); }
    virtual void activationChanged (bool) {}

    // Processing classes prepare for playback here.
    virtual void prepare (int blockSize, double sampleRate) = 0;
    // Told when the item arrives in a trash list.
    virtual void onTrashed (bool undoable, VeskHistory* history) = 0;

    juce::String getIconName() const override { return "star"; }

    // Audio items describe themselves with no tagged item, and are interested in tags of their
    // own class tag (ignoring case), which they take no action on.
    TaggedItemBase* createTaggedItem() override { return nullptr; }
    bool isInterestedInTag (TaggedItemBase* tag) override;
    void handleTag (TaggedItemBase*) override {}
    virtual juce::String getDefaultTag() { return "star"; }

    // Drops: the item wants a payload carrying a tagged item of its tag name, and is replaced by
    // the item made from the first such tag's XML (see replaceWithDropped).
    bool isInterestedInDragSource (MarduneTreeItemDragAndDropComponent* payload) override;
    void itemDropped (int x, int y, MarduneTreeItemDragAndDropComponent* payload) override;

    // A copy of the item (name + " copy", a new id), appended to the list (the item's own when
    // null) inside the running transaction of history. Null when the list makes no item.
    virtual AudioItem* duplicate (AudioItemList* list, VeskHistory* history);

    // Replaces the item by one made from the dropped element, in one undo transaction "replace "
    // + name: the new item takes the element's members and id (a fresh id when another item of
    // the list already has that id) and the old item goes to the trash. Nothing changes when the
    // item may not be removed or the list makes no item of the element. Answers the new item.
    AudioItem* replaceWithDropped (const juce::XmlElement* dropped);

    virtual bool isCounterNonZero() const { return counter != 0; }

    // Views of the item, owned by the caller: the row (mute, solo, name, delete) by default.
    juce::Component* createComponent() override;
    virtual juce::Component* createAlternativeComponent() { return createComponent(); }
    virtual juce::Component* createSecondAlternativeComponent() { return createAlternativeComponent(); }

    // False while the item is locked.
    bool canBeRemoved() const override;

    // Whether removing the item now is allowed: not locked, and its list keeps more items than
    // its minimum count.
    bool isRemovable();

    AudioItemList* getAudioItemList() const;
    bool isSelectedInList() const;

    void setCreatedByTarget (bool created);
    bool isCreatedByTarget() const noexcept { return createdByTarget; }

    OnOffParameter& getLockedParameter() noexcept { return locked; }
    bool isLocked() const noexcept { return locked.getValue() > 0.0; }

    void addClient (AudioItemClient* client) { clients.addIfNotAlreadyThere (client); }
    void removeClient (AudioItemClient* client) { clients.removeAllInstancesOf (client); }

private:
    OnOffParameter locked;
    juce::Array<AudioItemClient*> clients;
    int counter = 1;
    bool createdByTarget = false;
    juce::CriticalSection lock;
    juce::WeakReference<AudioItemList> audioItemList;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioItem)
};
} // namespace vesk
