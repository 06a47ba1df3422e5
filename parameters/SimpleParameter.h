#pragma once

#include "parameters/Parameter.h"

namespace vesk
{
// A parameter with a stored range and default that reads typed text and answers the step sizes
// by which controls move it, from two tables keyed by the held modifier keys: the saved table
// (drags; read from and written to "stepsize" elements of a parameter list) and the coded table
// (wheel steps; filled by setStepSize).
class SimpleParameter : public virtual ParameterTextReader, public Parameter
{
public:
    SimpleParameter (const juce::String& name, double minimum, double maximum, double defaultValue);
    ~SimpleParameter() override;

    double getMinimum() const override { return minimum; }
    double getMaximum() const override { return maximum; }
    double getDefaultValue() const override { return defaultValue; }

    // Store only: the value is not clamped again until it next changes.
    virtual void setMinimum (double newMinimum) { minimum = newMinimum; }
    virtual void setMaximum (double newMaximum) { maximum = newMaximum; }

    // Whole-number parameters round every value before storing it.
    void setWholeNumber (bool shouldBeWholeNumber) { wholeNumber = shouldBeWholeNumber; }
    bool isWholeNumber() const { return wholeNumber; }

    // Stores the value (rounded for a whole-number parameter) and its single-precision copy.
    void valueChanged (double v) override;

    // The parameter's own icon when it has one, else the icon of the current option.
    juce::String getIconName() const override;

    // Without options: the leading number of the text (0 when there is none). With options:
    // the value of the option named by the text, ignoring case (the current value when none is).
    double textToValue (Parameter* p, const juce::String& text) override;

    // Sets the wheel-step divisor used while exactly these modifiers are held.
    virtual void setStepSize (const juce::ModifierKeys& mods, double divisor);

    // A fraction of the range: per pixel of a drag (saved table; else 1/500, 1/5000 with a
    // modifier) or per wheel notch (coded table; else by the range length, a tenth of that with
    // a modifier).
    double getStepSize (const juce::ModifierKeys& mods, bool forWheel) override;

    juce::Component* createPopupExtension() override { return nullptr; }

    // The "parameter" element, then one "stepsize" element per saved step entry beside it.
    void addToContainerXml (juce::XmlElement* container, int mode, const juce::String& suffix) override;

    // The value, then every "stepsize" element of the container into the saved table.
    void restoreFromContainerXml (juce::XmlElement* element, int mode, VeskHistory* history,
                                  const juce::String& suffix) override;

private:
    juce::HashMap<int, double> savedSteps;
    juce::HashMap<int, double> codedSteps;
    double defaultValue;
    double minimum;
    double maximum;
    bool wholeNumber = false;

    JUCE_DECLARE_NON_COPYABLE (SimpleParameter)
};
} // namespace vesk
