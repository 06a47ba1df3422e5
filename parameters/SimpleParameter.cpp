/*
 * A ranged parameter that reads typed text as a number or an option name, can round to whole
 * numbers, and chooses drag and wheel steps by the modifier keys held. Wheel divisors are set in
 * code, while drag divisors travel in "stepsize" elements beside the parameter's own element.
 */
#include "parameters/SimpleParameter.h"

#include "framework/objects/AsciiNames.h"
#include "framework/objects/XmlNumbers.h"
#include "parameters/ParameterOption.h"

#include <cmath>

namespace vesk
{
namespace
{
// Shift, control, alt or command.
bool anyModifierHeld (int flags)
{
    return (flags & 0xF) != 0;
}
} // namespace

SimpleParameter::SimpleParameter (const juce::String& name, double min, double max, double defaultVal)
    : Parameter (name), defaultValue (defaultVal), minimum (min), maximum (max)
{
    setTextReader (this);
    setValue (nullptr, true, getDefaultValue());
}

SimpleParameter::~SimpleParameter() = default;

void SimpleParameter::valueChanged (double v)
{
    // Rounds before the base hook so that both stored copies hold the same whole number, so 2.6
    // becomes 3.
    if (wholeNumber)
        v = std::round (v);

    Parameter::valueChanged (v);
    storeValue (v);
}

juce::String SimpleParameter::getIconName() const
{
    if (iconName.isNotEmpty())
        return iconName;

    return Parameter::getIconName();
}

double SimpleParameter::textToValue (Parameter* p, const juce::String& text)
{
    double result = p->getValue();

    try
    {
        const auto& options = p->getOptions();

        // Without options the text is read as a number. With options, the last option whose name
        // matches wins, and text that matches no name keeps the current value.
        if (options.isEmpty())
            return text.getDoubleValue();

        for (auto* option : options)
            if (ascii::equalsIgnoreCase (option->getName(), text))
                result = option->getValue();
    }
    catch (...)
    {
    }

    return result;
}

void SimpleParameter::setStepSize (const juce::ModifierKeys& mods, double divisor)
{
    codedSteps.set (mods.getRawFlags(), divisor);
}

double SimpleParameter::getStepSize (const juce::ModifierKeys& mods, bool forWheel)
{
    const int flags = mods.getRawFlags();
    const double modifierFactor = anyModifierHeld (flags) ? 10.0 : 1.0;

    if (! forWheel)
    {
        // A saved divisor of 0 counts as unset, which falls back to 1/500 of the range per pixel,
        // or 1/5000 with a modifier held.
        if (savedSteps.contains (flags) && savedSteps[flags] != 0.0)
            return 1.0 / savedSteps[flags];

        return 1.0 / (500.0 * modifierFactor);
    }

    if (codedSteps.contains (flags) && codedSteps[flags] != 0.0)
        return 1.0 / codedSteps[flags];

    double divisor = 0.0;

    // Falls back to the divisor set for no modifiers, else to the range length scaled by 100 when
    // it is at most 2: a length of 1 gives 1/100 per notch, or 1/1000 with a modifier held.
    if (codedSteps.contains (0) && codedSteps[0] != 0.0)
    {
        divisor = codedSteps[0];
    }
    else
    {
        divisor = getRangeLength();

        if (divisor <= 2.0)
            divisor *= 100.0;
    }

    return 1.0 / (divisor * modifierFactor);
}

void SimpleParameter::addToContainerXml (juce::XmlElement* container, int mode, const juce::String& suffix)
{
    if (container == nullptr)
        return;

    Parameter::addToContainerXml (container, mode, suffix);

    for (juce::HashMap<int, double>::Iterator i (savedSteps); i.next();)
    {
        auto* step = container->createNewChildElement ("stepsize");
        step->setAttribute ("flags", i.getKey());
        setXmlNumber (*step, "value", i.getValue());
    }
}

void SimpleParameter::restoreFromContainerXml (juce::XmlElement* element, int mode, VeskHistory* history,
                                               const juce::String& suffix)
{
    if (element == nullptr)
        return;

    Parameter::restoreFromContainerXml (element, mode, history, suffix);

    // Missing attributes give flags 0 and divisor 0, and getStepSize treats a divisor of 0 as
    // unset.
    for (auto* step : element->getChildWithTagNameIterator ("stepsize"))
        savedSteps.set (step->getIntAttribute ("flags", 0), step->getDoubleAttribute ("value", 0.0));
}
} // namespace vesk
