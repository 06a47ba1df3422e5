#include <gtest/gtest.h>

#include "parameters/DeZipper.h"
#include "parameters/ParameterList.h"
#include "parameters/PercentageParameter.h"
#include "parameters/SimpleParameter.h"

using namespace vesk;

namespace
{
const juce::ModifierKeys none;
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys shiftAndLeft (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
} // namespace

TEST (StepSize, ModifierKeyStepsWithEmptyTables)
{
    struct Case
    {
        double minimum, maximum;
        juce::ModifierKeys mods;
        bool forWheel;
        double expected;
    };

    const Case cases[] = {
        { 0.0, 100.0, none, true, 1.0 / 100.0 },       // one unit of 100 per notch
        { 0.0, 100.0, shift, true, 1.0 / 1000.0 },     // a tenth of that with a modifier
        { 0.0, 1.0, none, true, 1.0 / 100.0 },         // small ranges step by a hundredth
        { 0.0, 2.0, none, true, 1.0 / 200.0 },         // 2 still counts as small: 0.01 per notch
        { 0.0, 2.5, none, true, 1.0 / 2.5 },           // above 2: one unit per notch
        { 0.0, 1.0, shift, true, 1.0 / 1000.0 },
        { 0.0, 100.0, none, false, 1.0 / 500.0 },      // drags: 1/500 of the range per pixel
        { 0.0, 100.0, shift, false, 1.0 / 5000.0 },
        { 0.0, 100.0, leftButton, false, 1.0 / 500.0 }, // a mouse button is no modifier
        { 0.0, 100.0, shiftAndLeft, false, 1.0 / 5000.0 },
    };

    for (const auto& c : cases)
    {
        SimpleParameter p ("p", c.minimum, c.maximum, c.minimum);
        EXPECT_DOUBLE_EQ (p.getStepSize (c.mods, c.forWheel), c.expected)
            << c.maximum << " flags " << c.mods.getRawFlags() << " wheel " << c.forWheel;
    }

    // With range 0 to 2, one notch moves the value by 0.01.
    SimpleParameter p ("p", 0.0, 2.0, 0.0);
    p.beginDrag();
    p.nudge (1.0, p.getStepSize (none, true));
    EXPECT_DOUBLE_EQ (p.getValue(), 0.01);
}

TEST (StepSize, CodedTableAndPercentageSteps)
{
    PercentageParameter p ("p", 0.0, 0.0, 1.0);
    EXPECT_DOUBLE_EQ (p.getStepSize (none, true), 0.1);
    // Only the entry for no modifiers exists: shift uses divisor 10 * 10.
    EXPECT_DOUBLE_EQ (p.getStepSize (shift, true), 0.01);

    p.setStepSize (shift, 40.0);
    EXPECT_DOUBLE_EQ (p.getStepSize (shift, true), 1.0 / 40.0);

    // A divisor of 0 counts as absent.
    p.setStepSize (none, 0.0);
    EXPECT_DOUBLE_EQ (p.getStepSize (none, true), 0.01);
}

TEST (StepSize, SavedStepsComeFromTheListElementAndGoBack)
{
    auto element = juce::parseXML (R"(<parameters name="l">
        <parameter name="a" value="0.5"/>
        <stepsize flags="0" value="100"/>
        <stepsize flags="1" value="300"/>
        <stepsize flags="0" value="250"/>
    </parameters>)");

    SimpleParameter a ("a", 0.0, 1.0, 0.0), b ("b", 0.0, 1.0, 0.0);
    ParameterList list;
    list.setName ("l");
    list.addParameter (&a, {});
    list.addParameter (&b, {});
    list.restoreFromXml (element.get(), 1, nullptr);

    for (auto* p : { &a, &b })
    {
        EXPECT_DOUBLE_EQ (p->getStepSize (none, false), 1.0 / 250.0);
        EXPECT_DOUBLE_EQ (p->getStepSize (shift, false), 1.0 / 300.0);
        // The left button changes the flags: no entry for them, so the default drag step.
        EXPECT_DOUBLE_EQ (p->getStepSize (leftButton, false), 1.0 / 500.0);
        // Wheel steps don't use the saved table.
        EXPECT_DOUBLE_EQ (p->getStepSize (none, true), 0.01);
    }
    EXPECT_EQ (a.getValue(), 0.5);

    juce::XmlElement saved ("root");
    list.createXml (&saved, 1);
    auto* written = saved.getChildByName ("parameters");
    ASSERT_NE (written, nullptr);

    // Each parameter writes both saved entries back beside its own element.
    EXPECT_EQ (written->getNumChildElements(), 6);
    int stepElements = 0;
    for (auto* step : written->getChildWithTagNameIterator ("stepsize"))
    {
        ++stepElements;
        EXPECT_EQ (step->getDoubleAttribute ("value"), step->getIntAttribute ("flags") == 0 ? 250.0 : 300.0);
    }
    EXPECT_EQ (stepElements, 4);
    list.clearWithoutDeleting();
}

TEST (DeZipper, CoefficientsFollowTheSpeedAndTheRate)
{
    DeZipper smoother;
    EXPECT_EQ (smoother.coefficient, 0.0);
    EXPECT_EQ (smoother.oneMinusCoefficient, 1.0);
    EXPECT_EQ (smoother.state, 0.0);
    EXPECT_EQ (smoother.speed.getIconName(), "clock");

    smoother.speed.setValue (nullptr, true, 0.5);
    EXPECT_DOUBLE_EQ (smoother.coefficient, 0.25);
    EXPECT_DOUBLE_EQ (smoother.oneMinusCoefficient, 0.75);

    smoother.computeCoefficients (0.9966);
    EXPECT_NEAR (smoother.coefficient, 0.99321156, 1e-8);

    // At twice the rate a sample moves half as far.
    smoother.sampleRate = 88200.0;
    smoother.speed.setValue (nullptr, true, 0.8);
    EXPECT_DOUBLE_EQ (smoother.coefficient, 0.32);
    EXPECT_DOUBLE_EQ (smoother.oneMinusCoefficient, 0.68);
}
