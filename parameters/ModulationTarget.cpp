/*
 * Connects modulation sources to a target through the modulation list of its context, offers them
 * in a popup menu, and saves and restores the target's connections as XML. Every connecting path
 * ends in connectSource, which refuses duplicates, asks the source for a connection and moves it
 * into the list. Menu ids encode group or factory and item, so handleModulationMenuResult can
 * decode what addModulationMenuItems built.
 */
#include "parameters/ModulationTarget.h"

#include "framework/objects/AsciiNames.h"
#include "framework/gui/SVGIcon.h"
#include "framework/objects/LockSource.h"
#include "framework/objects/VeskHistory.h"
#include "parameters/ModulationConnection.h"
#include "parameters/ModulationList.h"
#include "parameters/ModulationSource.h"

namespace vesk
{
namespace
{
// Menu item ids: source i of group k is 100 * (k + 1) + i, kind i of factory k is
// 1000 * (k + 1) + i.
constexpr int groupItemBase = 100;
// Example: source 3 of group 1 is 203 and kind 2 of factory 0 is 1002.
constexpr int factoryItemBase = 1000;
} // namespace

const juce::String ModulationTarget::ClassName { "ModulationTarget" };

ModulationTarget::ModulationTarget()
{
    targetNode = true;
}

ModulationTarget::~ModulationTarget()
{
    // Weak references to the target read null from here on.
    masterReference.clear();
}

void ModulationTarget::setAdditive (bool additive)
{
    addModulation = additive;
    addToBase = additive;
}

void ModulationTarget::setFlagWithConnections (bool value)
{
    setConnectionFlag (value);

    // Walks a copy, so a connection that changes the array while re-evaluating cannot disturb the
    // loop.
    const auto current = connections;
    for (int i = current.size(); --i >= 0;)
        current.getUnchecked (i)->setConnectionFlag (value);
}

bool ModulationTarget::canBeModulatedBy (ModulationSource* source)
{
    auto* list = getModulationList();
    return list != nullptr && list->canConnect (source, this);
}

bool ModulationTarget::canBeModulatedByAll (const juce::Array<ModulationSource*>& sources, bool requireAll)
{
    for (int i = sources.size(); --i >= 0;)
    {
        const bool can = canBeModulatedBy (sources.getUnchecked (i));

        if (requireAll && ! can)
            return false;

        if (! requireAll && can)
            return true;
    }

    return requireAll;
}

juce::String ModulationTarget::getName() const
{
    return SimpleNamableObject::getName();
}

ModulationConnection* ModulationTarget::connectSource (ModulationSource* source, int index, VeskHistory* history)
{
    auto* list = getModulationList();

    if (list == nullptr || source == nullptr)
        return nullptr;

    // findConnection treats an index of -1 as any index, so a -1 here refuses a source already
    // connected at any index.
    if (findConnection (source, index) != nullptr)
        return nullptr;

    auto* connection = source->createConnection (this, index);

    if (connection == nullptr)
    {
        if (history != nullptr)
            history->undoCurrentTransactionOnly();

        return nullptr;
    }

    // A connection the list does not permit is left in no list.
    List* destination = nullptr;
    if (list->canConnect (connection->getSource(), connection->getTarget()))
        destination = list;
    // The third argument is true exactly when a history is given; the connection is returned even
    // when it went into no list.
    connection->moveToList (destination, -1, history != nullptr, history);
    return connection;
}

juce::Array<ModulationConnection*> ModulationTarget::connectSources (const juce::Array<ModulationSource*>& sources,
                                                                     int index, VeskHistory* history)
{
    juce::Array<ModulationConnection*> made;

    // Sources are tried from last to first; refused ones are left out of the result.
    for (int i = sources.size(); --i >= 0;)
        if (auto* connection = connectSource (sources.getUnchecked (i), index, history))
            made.add (connection);

    return made;
}

ModulationConnection* ModulationTarget::findConnection (ModulationSource* source, int index) const
{
    auto* list = getModulationList();

    if (list == nullptr)
        return nullptr;

    // Searches the list, not the target's own array, from the end down; null entries are skipped.
    for (int i = list->getNumConnections(); --i >= 0;)
        if (auto* connection = list->getConnection (i))
            if (connection->getSource() == source && connection->getTarget() == this
                && (index == -1 || connection->getIndex() == index))
                return connection;

    return nullptr;
}

void ModulationTarget::removeAllConnections (VeskHistory* history)
{
    // Works on a copy so that the loop ends even when a connection does not leave the array
    // by itself.
    const auto toRemove = connections;

    for (int i = toRemove.size(); --i >= 0;)
    {
        auto* connection = toRemove.getUnchecked (i);

        // A connection that already left the array while an earlier one was removed is skipped.
        if (! connections.contains (connection))
            continue;

        if (history != nullptr)
        {
            // With a history the connection goes through moveToTrash with it, then is removed from
            // the array here whether or not that move did so.
            connection->moveToTrash (true, history);
            connections.removeAllInstancesOf (connection);
        }
        else
        {
            // Without one, trashed is called on it and it is taken out of the list and the array
            // before it is deleted.
            connection->trashed (false, nullptr);

            if (auto* list = getModulationList())
                list->removeConnection (connection);

            connections.removeAllInstancesOf (connection);
            connections.minimiseStorageOverheads();
            delete connection;
        }
    }
}

void ModulationTarget::addModulationMenuItems (juce::PopupMenu& menu, int index)
{
    if (getModulationList() == nullptr || groups.isEmpty())
        return;

    // Several groups each get a submenu with the group's icon; a single group's items go straight
    // into the menu.
    if (groups.size() > 1)
    {
        menu.addSectionHeader ("modulation");

        for (int k = 0; k < groups.size(); ++k)
        {
            auto* group = groups.getUnchecked (k);
            juce::PopupMenu subMenu;
            group->fillMenu (subMenu, k, this, index);
            menu.addSubMenu (group->getName(), subMenu, true, SVGIcon::createDrawable (group->getIconName(), false),
                             false, 0);
        }
    }
    else
    {
        auto* group = groups.getFirst();
        menu.addSectionHeader (group->getName());
        group->fillMenu (menu, 1, this, index);
    }

    // One shared header comes before the first factory; each factory lists its kinds from last to
    // first, e.g. three kinds of factory 0 as 1002, 1001, 1000.
    for (int k = 0; k < factories.size(); ++k)
    {
        if (k == 0)
            menu.addSectionHeader ("create new source");

        auto* factory = factories.getUnchecked (k);

        for (int i = factory->getNumKinds(); --i >= 0;)
            menu.addItem (factoryItemBase * (k + 1) + i, factory->getKindName (i), true, false,
                          factory->createKindIcon (i));
    }
}

void ModulationTarget::handleModulationMenuResult (int result, juce::Component* component, int index)
{
    // Ids below 100 are not modulation items: 0 is a dismissed menu, and Parameter's option items
    // use 1 ... n.
    if (result < groupItemBase)
        return;

    if (result >= factoryItemBase)
    {
        // Example: 2001 gives factory 1 and kind 1; the bounds-checked [] gives null for a factory
        // index out of range.
        const int k = result / factoryItemBase - 1;
        const int kind = result % factoryItemBase;
        auto* factory = factories[k];

        if (factory == nullptr || getModulationList() == nullptr)
            return;

        // The transaction is begun before the source is made, so a failed connection can roll back
        // everything recorded since.
        auto* history = VeskHistory::beginNewTransaction ("add modulation", component);
        auto* source = factory->createSource (kind, this, component);

        if (source == nullptr)
            return;

        source->setCreatedByTarget (true);
        ModulationConnection* connection = nullptr;

        {
            // Connecting happens under the context's lock; selecting and the change message follow
            // after it is released.
            const juce::ScopedLock sl (LockSource::getLock (component));
            connection = connectSource (source, index, VeskHistory::getHistory (component));
        }

        if (connection != nullptr)
        {
            getModulationList()->selectConnectionsOfTarget (this);
            sendChangeMessage();
        }
        else if (history != nullptr)
        {
            history->undoCurrentTransactionOnly();
        }

        return;
    }

    // Example: 203 gives group 1 and source 3. An existing connection of that source at any index
    // makes the item a removal, otherwise a connection.
    const int k = result / groupItemBase - 1;
    const int i = result % groupItemBase;
    auto* group = groups[k];
    auto* list = getModulationList();

    if (group == nullptr || list == nullptr)
        return;

    auto* source = group->getSource (i);
    auto* existing = source != nullptr ? findConnection (source, -1) : nullptr;

    const juce::ScopedLock sl (LockSource::getLock (component));

    if (existing == nullptr)
    {
        auto* history = VeskHistory::beginNewTransaction ("add modulation", component);

        if (source != nullptr && connectSource (source, index, history) != nullptr)
        {
            list->selectConnectionsOfTarget (this);
            sendChangeMessage();
        }
        else if (history != nullptr)
        {
            history->undoCurrentTransactionOnly();
        }
    }
    else
    {
        auto* history = VeskHistory::beginNewTransaction ("remove modulation", component);
        existing->moveToTrash (history != nullptr, nullptr);
    }
}

juce::String ModulationTarget::getClassTag() const
{
    return ascii::toLowerCase (ClassName);
}

void ModulationTarget::writeModulations (juce::XmlElement& element, int mode)
{
    // The child is added even with no connection; connections are written from last to first, and
    // one whose createXml gives null is left out.
    auto* modulations = element.createNewChildElement ("modulations");

    for (int i = connections.size(); --i >= 0;)
        if (auto* connectionElement = connections.getUnchecked (i)->createXml (mode))
            modulations->addChildElement (connectionElement);
}

void ModulationTarget::addToXml (juce::XmlElement* parent, int mode)
{
    if (parent == nullptr)
        return;

    auto* element = createElement();
    element->setAttribute ("id", getId().toString());
    writeModulations (*element, mode);
    parent->addChildElement (element);
}

void ModulationTarget::saveMembers (juce::XmlElement* element, int mode)
{
    if (element != nullptr)
        writeModulations (*element, mode);
}

ModulationSource* ModulationTarget::findSourceForElement (juce::XmlElement& connectionElement, int mode,
                                                          VeskHistory* history)
{
    // Outside host state, a saved source is offered to each group from last to first and the first
    // group that makes one wins; it gets a renewed id and is marked as made by the target.
    if (mode != xmlMode::hostState)
    {
        if (auto* sourceElement = connectionElement.getChildByName ("source"))
        {
            if (auto* saved = sourceElement->getFirstChildElement())
            {
                for (int g = groups.size(); --g >= 0;)
                {
                    if (auto* made = groups.getUnchecked (g)->createSourceFromXml (saved, history))
                    {
                        made->renewId();
                        made->setCreatedByTarget (true);
                        return made;
                    }
                }
            }
        }
    }

    // Otherwise, or when no group made a source, an existing source is looked up by id text, the
    // last group searched first.
    const auto sourceId = connectionElement.getStringAttribute ("sourceid");

    for (int g = groups.size(); --g >= 0;)
    {
        auto* group = groups.getUnchecked (g);

        for (int s = group->getNumSources(); --s >= 0;)
            if (auto* source = group->getSource (s))
                if (source->getIdText() == sourceId)
                    return source;
    }

    return nullptr;
}

void ModulationTarget::restoreMembers (juce::XmlElement* element, int mode, VeskHistory* history)
{
    // Existing connections go first, even when nothing can be restored, so a missing "modulations"
    // child leaves the target unconnected.
    removeAllConnections (history);

    auto* modulations = element != nullptr ? element->getChildByName ("modulations") : nullptr;

    if (modulations == nullptr || getModulationList() == nullptr || groups.isEmpty())
        return;

    // Elements are read from last to first; each connects at index 0 and the connection then reads
    // its own settings. An element whose source is not found, or whose connection is refused, is
    // skipped.
    for (int c = modulations->getNumChildElements(); --c >= 0;)
    {
        auto* connectionElement = modulations->getChildElement (c);

        if (auto* source = findSourceForElement (*connectionElement, mode, history))
            if (auto* connection = connectSource (source, 0, history))
                connection->restoreFromXml (connectionElement, mode, history);
    }
}

void ModulationTarget::tellValueListeners()
{
    // Walking backward lets a listener remove itself during the call without the loop skipping
    // another.
    for (int i = valueListeners.size(); --i >= 0;)
        if (auto* listener = valueListeners[i])
            listener->targetValueChanged (this);
}
} // namespace vesk
