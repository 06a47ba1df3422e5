#pragma once

#include "framework/objects/XmlAble.h"

namespace vesk
{
class MuteSoloItem;

// A group of mute/solo items that works out which of them sound: while any member is soloed only
// the soloed, unmuted ones do, otherwise every unmuted one. It updates its members' active flags
// in its (asynchronous or immediate) update.
class MuteSoloSet : public juce::AsyncUpdater
{
public:
    MuteSoloSet() = default;
    ~MuteSoloSet() override;

    void handleAsyncUpdate() override;

    const juce::Array<MuteSoloItem*>& getMembers() const noexcept { return members; }

private:
    friend class MuteSoloItem;
    juce::Array<MuteSoloItem*> members;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MuteSoloSet)
};

// The muted and soloed flags of an item, their XML, and membership of a MuteSoloSet that is
// told whenever a flag changes.
class MuteSoloItem : public virtual XmlAble, public virtual juce::ChangeBroadcaster
{
public:
    static const juce::String ClassName;

    explicit MuteSoloItem (MuteSoloSet* set = nullptr);
    ~MuteSoloItem() override;

    bool isMuted() const noexcept { return muted; }
    bool isSoloed() const noexcept { return soloed; }
    // False while the item's set silences it.
    bool isActive() const noexcept { return active; }

    // Stores the flag when it changes, updates the set (at once when now is true, else later)
    // and sends a change message. An unchanged value does nothing.
    void setMuted (bool value, bool now);
    void setSoloed (bool value, bool now);

    // Leaves the current set (which updates at once) and joins the given one (null: none).
    void setMuteSoloSet (MuteSoloSet* set, bool now);
    MuteSoloSet* getMuteSoloSet() const noexcept { return muteSoloSet.get(); }

    // Whether the item takes part in its set's solo rule; an item answering false always sounds
    // unless muted.
    virtual bool takesPartInSolo() const { return true; }
    // Told after the set changed the active flag.
    virtual void activeChanged() {}

    juce::String getClassTag() const override;
    void restoreMembers (juce::XmlElement* element, int mode, VeskHistory* history) override;
    void saveMembers (juce::XmlElement* element, int mode) override;

private:
    friend class MuteSoloSet;

    bool muted = false;
    bool soloed = false;
    bool active = true;
    juce::WeakReference<MuteSoloSet> muteSoloSet;

    void updateSet (bool now);
    void setFlag (bool& flag, bool value, bool now);

    JUCE_DECLARE_WEAK_REFERENCEABLE (MuteSoloItem)
};
} // namespace vesk
