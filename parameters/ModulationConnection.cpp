/*
 * Implements a connection between one source and one target, holding both ends weakly. The
 * connection registers itself with both ends while it sits in a list that is not a trash, and
 * leaves them when it moves out, is trashed or is destroyed. Flag changes run through refresh,
 * which renews the cached source flag, runs the hooks and notifies the source's owner and the
 * target's modulation list. Both createXml and saveMembers store the index and the amount.
 */
#include "parameters/ModulationConnection.h"

#include "framework/objects/AsciiNames.h"
#include "framework/objects/TrashList.h"
#include "parameters/ModulationList.h"
#include "parameters/ModulationSource.h"
#include "parameters/ModulationTarget.h"

namespace vesk
{
namespace
{
// A connection is in use while it sits in a list other than a trash.
bool isInUse (List* list)
{
    // A null list (not yet placed) and a TrashList both count as not in use.
    return list != nullptr && dynamic_cast<TrashList*> (list) == nullptr;
}
} // namespace

const juce::String ModulationConnection::ClassName { "ModulationConnection" };

ModulationConnection::ModulationConnection (ModulationSource* connectionSource, ModulationTarget* connectionTarget,
                                            int connectionIndex)
    : index (connectionIndex), target (connectionTarget), source (connectionSource)
{
    // The source flag is cached here and renewed only by refresh.
    if (connectionSource != nullptr)
        sourceFlag = connectionSource->getSourceFlag();
}

ModulationConnection::~ModulationConnection()
{
    masterReference.clear();
    // Detaching here keeps the target and the source from holding a pointer to a deleted
    // connection in their connection arrays.
    detachFromEnds();
}

ModulationSource* ModulationConnection::getSource() const
{
    return source.get();
}

ModulationTarget* ModulationConnection::getTarget() const
{
    return target.get();
}

const double* ModulationConnection::getSignal() const
{
    if (auto* s = source.get())
        return s->getValues();

    return nullptr;
}

void ModulationConnection::setHighlighted (bool shouldBeHighlighted)
{
    // Returning early when nothing changes avoids sending three change messages for nothing.
    if (shouldBeHighlighted == isHighlighted())
        return;

    ListItem::setHighlighted (shouldBeHighlighted);

    if (auto* s = source.get())
        s->sendChangeMessage();

    if (auto* t = target.get())
        t->sendChangeMessage();

    sendChangeMessage();
}

void ModulationConnection::setConnectionFlag (bool value)
{
    connectionFlag = value;
    // refresh runs before the change message, so listeners already see the renewed source flag.
    refresh (value);
    sendChangeMessage();
}

void ModulationConnection::refresh (bool value)
{
    connectionFlagChanged (value);

    auto* s = source.get();
    // If the source has been deleted since construction, the flag ends up false.
    sourceFlag = s != nullptr && s->getSourceFlag();

    // activated runs only when every isActive condition holds, and always after
    // connectionFlagChanged.
    if (isActive())
        activated();

    if (s != nullptr)
    {
        if (auto* sourceOwner = s->getSourceOwner())
        {
            sourceOwner->sourceRefreshed (s);
            sourceOwner->connectionRefreshed (this);
        }
    }

    if (auto* t = target.get())
        if (auto* list = t->getModulationList())
            list->sendListChanged();
}

bool ModulationConnection::isActive() const
{
    auto* s = source.get();

    // For example, an amount of exactly 0, or a connection sitting in a trash, gives false even
    // when both ends are alive.
    return isInUse (getList()) && amount.getValue() != 0.0 && MuteSoloItem::isActive()
        && s != nullptr && s->MuteSoloItem::isActive()
        && target.get() != nullptr;
}

juce::XmlElement* ModulationConnection::createXml (int mode)
{
    // Without a living source, no sourceid attribute is written.
    auto* element = new juce::XmlElement ("connection");

    if (auto* s = source.get())
        element->setAttribute ("sourceid", s->getIdText());

    element->setAttribute ("index", index);
    amount.addToContainerXml (element, mode, {});
    return element;
}

void ModulationConnection::restoreFromXml (juce::XmlElement* element, int mode, VeskHistory* history)
{
    // Only the amount is restored here; the sourceid and the index are left to the caller.
    if (element != nullptr)
        amount.restoreFromContainerXml (element, mode, history, {});
}

juce::Component* ModulationConnection::createEditor()
{
    return nullptr;
}

void ModulationConnection::connectionFlagChanged (bool) {}

void ModulationConnection::activated() {}

void ModulationConnection::movedToList (List* list)
{
    AudioItem::movedToList (list);

    // Moving to a trash or to no list takes the connection out of both ends. Moving to any other
    // list registers it with the target first, then with the source.
    if (! isInUse (list))
    {
        detachFromEnds();
        return;
    }

    if (auto* t = target.get())
        t->addConnection (this);

    if (auto* s = source.get())
        s->addConnection (this);
}

void ModulationConnection::detachFromEnds()
{
    if (auto* t = target.get())
        t->removeConnection (this);

    if (auto* s = source.get())
        s->removeConnection (this);
}

void ModulationConnection::aboutToBeTrashed (VeskHistory* history)
{
    AudioItem::aboutToBeTrashed (history);
    // Takes the connection out of both ends as it heads for a trash, after the base class
    // handling.
    detachFromEnds();
}

void ModulationConnection::prepare (int, double) {}

void ModulationConnection::onTrashed (bool, VeskHistory*) {}

juce::String ModulationConnection::getClassTag() const
{
    return ascii::toLowerCase (ClassName);
}

void ModulationConnection::saveMembers (juce::XmlElement* element, int mode)
{
    // A null element returns before the base class sees it.
    if (element == nullptr)
        return;

    AudioItem::saveMembers (element, mode);
    element->setAttribute ("index", index);
    // Unlike createXml, no sourceid is saved here.
    amount.addToContainerXml (element, mode, {});
}

void ModulationConnection::restoreMembers (juce::XmlElement* element, int mode, VeskHistory* history)
{
    if (element == nullptr)
        return;

    AudioItem::restoreMembers (element, mode, history);
    amount.restoreFromContainerXml (element, mode, history, {});
}
} // namespace vesk
