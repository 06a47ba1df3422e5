/*
 * Implements a named parameter with an atomic value, an optional clamp to its range, value text,
 * selectable options and XML. setValue stores a value, copies it for modulation, recalculates,
 * notifies and, with an undo manager, records an undoable change measured from the normalised
 * value remembered before it. beginDrag remembers the starting normalised value that nudge and
 * later undo items measure from. The context menu combines option items, numbered from 1, with the
 * modulation items of the target base, and one handler decodes both.
 */
#include "parameters/Parameter.h"

#include "framework/objects/AsciiNames.h"
#include "framework/gui/MenuPlacement.h"
#include "framework/gui/SVGIcon.h"
#include "framework/objects/LockSource.h"
#include "framework/objects/VeskHistory.h"
#include "framework/objects/XmlNumbers.h"
#include "parameters/ParameterChangeHistoryItem.h"
#include "parameters/ParameterInteractionListener.h"
#include "parameters/ParameterOption.h"
#include "parameters/UndoableParameterChange.h"

#include <cmath>

namespace vesk
{
namespace
{
// Reads a saved number. Text that holds no number, and values that are not finite, are not
// taken: a damaged file must not poison a parameter.
bool readFiniteNumber (const juce::XmlElement& element, const juce::String& attribute, double& result)
{
    const auto text = element.getStringAttribute (attribute);

    // Example: an empty or "abc" attribute is rejected instead of reading as 0.
    if (! text.containsAnyOf ("0123456789"))
        return false;

    const double v = text.getDoubleValue();

    if (! std::isfinite (v))
        return false;

    result = v;
    return true;
}
} // namespace

//==============================================================================
juce::String ParameterTextConverter::valueToText (Parameter* p)
{
    // Rounded to two decimals, e.g. 0.126 gives "0.13".
    return juce::String (p->getValue(), 2);
}

juce::String ParameterTextConverter::nameText (Parameter* p)
{
    return p->getDisplayName();
}

//==============================================================================
const juce::String Parameter::ClassName { "Parameter" };

// The text converter starts as the parameter itself, so getText uses its valueToText unless the
// converter is changed.
Parameter::Parameter (const juce::String& name)
    : textConverter (static_cast<ParameterTextConverter*> (this))
{
    bipolar = false;
    setName (name);
}

Parameter::~Parameter()
{
    masterReference.clear();

    // Options are owned: removing each with true deletes it.
    for (int i = options.size(); --i >= 0;)
        options.remove (i, true);
}

//==============================================================================
void Parameter::setName (const juce::String& newName)
{
    setName (newName, false);
}

void Parameter::setName (const juce::String& newName, bool force)
{
    // Both overloads also set the type name to the new name.
    setTypeName (newName);
    SimpleNamableObject::setName (newName, force);
}

juce::String Parameter::getDisplayName() const
{
    // An empty display name falls back to the name.
    return displayName.isNotEmpty() ? displayName : getName();
}

void Parameter::setDisplayName (const juce::String& newDisplayName)
{
    displayName = newDisplayName;
    sendChangeMessage();
}

void Parameter::setDescription (const juce::String& newDescription)
{
    description = newDescription;
}

juce::String Parameter::getDescription() const
{
    return description;
}

void Parameter::setIconName (const juce::String& newIconName)
{
    iconName = newIconName;
    sendChangeMessage();
}

juce::String Parameter::getIconName() const
{
    // The current option's own icon, when it has one, wins over the parameter's.
    if (auto* option = getCurrentOption())
        if (option->getIconName().isNotEmpty())
            return option->getIconName();

    return iconName;
}

//==============================================================================
void Parameter::setValue (juce::UndoManager* undoManager, bool notify, double v)
{
    setValue (undoManager, juce::String(), notify, v);
}

void Parameter::setValue (juce::UndoManager* undoManager, const juce::String& transactionName, bool notify, double v)
{
    // A NaN would poison the value and everything derived from it.
    if (std::isnan (v) || v == getValue())
        return;

    // Example with range 0 to 1: 1.5 becomes 1 and -0.2 becomes 0.
    if (clampToRange)
    {
        const double minimum = getMinimum();
        v = minimum > v ? minimum : juce::jmin (getMaximum(), v);
    }

    // The normalised value before the change is kept so createUndoableChange can compare against
    // it.
    if (undoManager != nullptr)
        rememberedNormalised = getNormalisedValue();

    value.store (v, std::memory_order_relaxed);
    // valueChanged keeps the float copy the modulation processing reads in step.
    valueChanged (v);

    if (auto* r = recalculator.get())
        r->recalculate (this);

    // Only value listeners depend on notify; the change message and the listeners below are always
    // told.
    if (notify)
        tellValueListeners();

    if (undoManager != nullptr)
    {
        // A name opens a new undo transaction; without one the item joins the current transaction.
        if (transactionName.isNotEmpty())
            undoManager->beginNewTransaction (transactionName);

        createUndoableChange (undoManager);
    }

    sendChangeMessage();

    for (int i = 0; i < listeners.size(); ++i)
        listeners.getUnchecked (i)->parameterChanged (this);
}

double Parameter::getNormalisedValue() const
{
    const double minimum = getMinimum();
    const double maximum = getMaximum();

    // An empty range returns the maximum itself rather than a 0 ... 1 value. Example: range 0 to
    // 10 at 2.5 gives 0.25.
    if (maximum == minimum)
        return maximum;

    return (getValue() - minimum) / (maximum - minimum);
}

void Parameter::setNormalisedValue (juce::UndoManager* undoManager, bool notify, double n)
{
    if (getNormalisedValue() == n)
        return;

    const double minimum = getMinimum();
    // Example: range 20 to 220 and n = 0.5 give 120.
    setValue (undoManager, notify, minimum + (getMaximum() - minimum) * n);
}

double Parameter::getRangeLength() const
{
    return getMaximum() - getMinimum();
}

void Parameter::valueChanged (double v)
{
    setValueCopy ((float) v);
}

void Parameter::beginDrag()
{
    rememberedNormalised = getNormalisedValue();
}

double Parameter::getDragStartNormalisedValue() const
{
    return rememberedNormalised;
}

void Parameter::nudge (double amount, double step)
{
    // Measured from the drag start, not the current value: start 0.5, amount 3, step 0.01 give
    // 0.53. The change notifies but records no undo.
    const double n = amount * step + rememberedNormalised;

    if (n != getNormalisedValue())
    {
        const double minimum = getMinimum();
        setValue (nullptr, true, minimum + (getMaximum() - minimum) * n);
    }
}

void Parameter::createUndoableChange (juce::UndoManager* undoManager)
{
    if (undoManager == nullptr)
        return;

    const double now = getNormalisedValue();

    // An unchanged value records nothing; the item carries the new normalised value.
    if (now == rememberedNormalised)
        return;

    undoManager->perform (new ParameterChangeHistoryItem (this, now));
}

//==============================================================================
void Parameter::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void Parameter::setRecalculator (ParamaterRecalculator* newRecalculator)
{
    recalculator = newRecalculator;
}

ParamaterRecalculator* Parameter::getRecalculator() const
{
    return recalculator.get();
}

void Parameter::setTextReader (ParameterTextReader* reader)
{
    textReader = reader;
}

ParameterTextReader* Parameter::getTextReader() const
{
    return textReader.get();
}

ParameterTextConverter* Parameter::getTextConverter() const
{
    return textConverter.get();
}

int Parameter::getNumInteractionListeners() const
{
    return interactionListeners.size();
}

ParameterInteractionListener* Parameter::getInteractionListener (int index) const
{
    return interactionListeners[index];
}

//==============================================================================
bool Parameter::hasEqualValue (double v) const
{
    return getValue() == v;
}

bool Parameter::isCurrentOption (const ParameterOption& option) const
{
    // An option with a non-zero id matches the selected id; any option also matches an equal
    // value, so options without an id match by value alone.
    return (option.getId() != 0 && option.getId() == selectedOptionId) || hasEqualValue (option.getValue());
}

juce::String Parameter::getText()
{
    auto valueText = [this]
    {
        if (auto* converter = getTextConverter())
            return converter->valueToText (this);

        return ParameterTextConverter::valueToText (this);
    };

    if (options.isEmpty())
        return valueText();

    // With exactly two options the second is named whenever the first doesn't match, even if the
    // second doesn't match either.
    if (options.size() == 2)
        return isCurrentOption (*options.getUnchecked (0)) ? options.getUnchecked (0)->getName()
                                                           : options.getUnchecked (1)->getName();

    // Otherwise the last matching option wins, and with none the value text is shown.
    for (int i = options.size(); --i >= 0;)
        if (isCurrentOption (*options.getUnchecked (i)))
            return options.getUnchecked (i)->getName();

    return valueText();
}

juce::Component* Parameter::createPopupExtension()
{
    return nullptr;
}

void Parameter::configureSlider (ParameterSlider*) {}

void Parameter::onInteractionStart() {}

//==============================================================================
void Parameter::addOption (ParameterOption* option)
{
    if (option != nullptr)
        options.add (option);
}

bool Parameter::canStepThroughOptions() const
{
    return stepThroughOptions && ! options.isEmpty();
}

void Parameter::setCanStepThroughOptions (bool canStep)
{
    stepThroughOptions = canStep;
}

juce::int64 Parameter::getSelectedOptionId() const
{
    return selectedOptionId;
}

void Parameter::setSelectedOptionId (juce::int64 id)
{
    selectedOptionId = id;
}

ParameterOption* Parameter::getCurrentOption() const
{
    for (auto* option : options)
        if (isCurrentOption (*option))
            return option;

    return nullptr;
}

int Parameter::addOptionsToMenu (juce::PopupMenu& menu, int firstId)
{
    // Items get ids firstId + 1 onward and the next free id is returned: firstId 0 with 3 options
    // gives 1, 2, 3 and returns 4. Without options firstId + 1 is returned too.
    if (options.isEmpty())
        return firstId + 1;

    auto* current = getCurrentOption();

    for (int i = 0; i < options.size(); ++i)
    {
        auto* option = options.getUnchecked (i);
        const bool isCurrent = option == current;
        // The current option is ticked.
        menu.addItem (firstId + 1 + i, option->getName(), true, isCurrent,
                      SVGIcon::createDrawable (option->getIconName(), isCurrent));
    }

    return firstId + options.size() + 1;
}

void Parameter::showContextMenu (juce::Component* control,
                                 juce::Point<int> clickOnScreen,
                                 const juce::Array<juce::WeakReference<Parameter>>& parameters,
                                 int modulationSlot)
{
    juce::PopupMenu menu;
    addOptionsToMenu (menu, 0);
    menu.addSeparator();

    // Several parameters get a header naming this one above the modulation items.
    if (parameters.size() >= 2)
        menu.addSectionHeader (getName() + ":");

    addModulationMenuItems (menu, modulationSlot);

    // The menu is asynchronous: the weak reference makes the callback do nothing once the
    // parameter is gone, and the safe pointer yields null for a deleted control.
    juce::WeakReference<Parameter> self (this);
    juce::Component::SafePointer<juce::Component> safeControl (control);

    menu.showMenuAsync (menuAt (control, clickOnScreen),
                        [self, safeControl, parameters, modulationSlot] (int result)
                        {
                            if (auto* p = self.get())
                                p->handleContextMenuResult (result, safeControl.getComponent(), parameters,
                                                            modulationSlot);
                        });
}

void Parameter::handleContextMenuResult (int result,
                                         juce::Component* control,
                                         const juce::Array<juce::WeakReference<Parameter>>& parameters,
                                         int modulationSlot)
{
    // Modulation ids are handled first; an option result then applies its value to all given
    // parameters, though only this one stores the selected option id.
    handleModulationMenuResult (result, control, modulationSlot);

    // Option items are 1 ... n, below the modulation ids.
    if (result <= 0 || result > options.size())
        return;

    auto* option = options.getUnchecked (result - 1);

    // Remembers each parameter's starting value so the undo items made below span the option
    // change.
    beginDragAll (parameters);
    setSelectedOptionId (option->getId());

    auto* listener = option->getListener();

    // A listener that answers true takes the choice over and no value is set.
    if (listener == nullptr || ! listener->parameterOptionQuery (this, option))
        setAllValues (parameters, control, option->getValue());

    createUndoableChanges (parameters, VeskHistory::getHistory (control));
}

void Parameter::beginDragAll (const juce::Array<juce::WeakReference<Parameter>>& parameters)
{
    for (int i = parameters.size(); --i >= 0;)
        if (auto* p = parameters.getReference (i).get())
            p->beginDrag();
}

void Parameter::setAllValues (const juce::Array<juce::WeakReference<Parameter>>& parameters,
                              juce::Component* control, double v)
{
    for (int i = parameters.size(); --i >= 0;)
    {
        if (auto* p = parameters.getReference (i).get())
        {
            // Each value is set under the control context's lock, without an undo manager; undo is
            // recorded afterwards.
            const juce::ScopedLock sl (LockSource::getLock (control));
            p->setValue (nullptr, true, v);
        }
    }
}

void Parameter::createUndoableChanges (const juce::Array<juce::WeakReference<Parameter>>& parameters,
                                       juce::UndoManager* undoManager)
{
    for (int i = 0; i < parameters.size(); ++i)
        if (auto* p = parameters.getReference (i).get())
            p->createUndoableChange (undoManager);
}

//==============================================================================
juce::String Parameter::getClassTag() const
{
    return ascii::toLowerCase (ClassName);
}

// The shared element rules: type, id, then the members (name, value, modulations).
void Parameter::addToXml (juce::XmlElement* parent, int mode)
{
    XmlAble::addToXml (parent, mode);
}

void Parameter::saveMembers (juce::XmlElement* element, int mode)
{
    writeToXml (element, mode);
}

void Parameter::restoreMembers (juce::XmlElement* element, int mode, VeskHistory* history)
{
    readFromXml (element, mode, history);
}

void Parameter::writeToXml (juce::XmlElement* element, int mode)
{
    if (element == nullptr)
        return;

    element->setAttribute ("name", getName());
    setXmlNumber (*element, "value", getValue());
    ModulationTarget::saveMembers (element, mode);
}

void Parameter::readFromXml (juce::XmlElement* element, int mode, VeskHistory* history)
{
    // A locked parameter ignores restoring except in host state; the saved "locked" attribute is
    // read before the value, keeping the current lock when absent.
    if (element == nullptr || (locked && mode != xmlMode::hostState))
        return;

    locked = element->getBoolAttribute ("locked", locked);

    double restored = 0.0;

    // Restored undoably through the history when one is given, and only when the saved text is a
    // finite number.
    if (readFiniteNumber (*element, "value", restored))
        setValue (history, true, restored);

    const auto restoredName = element->getStringAttribute ("name");

    // An empty saved name keeps the current name.
    if (restoredName.isNotEmpty())
        setName (restoredName);

    ModulationTarget::restoreMembers (element, mode, history);
}

juce::XmlElement* Parameter::createXml (const juce::String& suffix, int mode)
{
    auto* element = new juce::XmlElement ("parameter");
    writeToXml (element, mode);

    // The suffix replaces the plain name written above: name "gain" with suffix "2" is saved as
    // "gain2".
    if (suffix.isNotEmpty())
        element->setAttribute ("name", getName() + suffix);

    return element;
}

void Parameter::addToContainerXml (juce::XmlElement* container, int mode, const juce::String& suffix)
{
    // The container takes ownership of the new element.
    if (container != nullptr)
        container->addChildElement (createXml (suffix, mode));
}

juce::XmlElement* Parameter::findXmlElement (juce::XmlElement* element, const juce::String& suffix) const
{
    if (element == nullptr)
        return nullptr;

    const auto fullName = getName() + suffix;

    // Three shapes are accepted: the element itself as a "parameter" whose name matches ignoring
    // case; a "parameters" container, whose child of any tag is found by exact name; or a
    // "parameter" child with the exact name.
    if (element->getTagName() == "parameter" && ascii::equalsIgnoreCase (element->getStringAttribute ("name"), fullName))
        return element;

    if (ascii::equalsIgnoreCase (element->getTagName(), "parameters"))
        return element->getChildByAttribute ("name", fullName);

    for (auto* child : element->getChildWithTagNameIterator ("parameter"))
        if (child->getStringAttribute ("name") == fullName)
            return child;

    return nullptr;
}

void Parameter::restoreFromContainerXml (juce::XmlElement* element, int mode, VeskHistory* history,
                                         const juce::String& suffix)
{
    // Unlike readFromXml, a locked parameter ignores this even in host state.
    if (locked)
        return;

    auto* found = findXmlElement (element, suffix);

    if (found == nullptr)
        return;

    // An attribute named like the parameter wins over "value"; a "parameter" element without
    // either reads as 0.
    const auto fullName = getName() + suffix;
    const auto attribute = found->hasAttribute (fullName) ? fullName : juce::String ("value");
    double restored = 0.0;

    if (! found->hasAttribute (attribute) || readFiniteNumber (*found, attribute, restored))
    {
        // With a history the change is performed as an undoable action.
        if (history != nullptr)
            history->perform (new UndoableParameterChange (this, restored));
        else
            setValue (nullptr, true, restored);
    }

    ModulationTarget::restoreMembers (found, mode, history);
}
} // namespace vesk
