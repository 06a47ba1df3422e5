/*
 * Checks how setValue stores a number and tells the outside world about it, plus several value
 * features. Those are the normalised view of the range, drag nudges, range changes, whole-number
 * rounding and the starting state of each kind. A change is clamped to the range, stored both as a
 * double and in the float returned by getValueCopy, and then announced. The recalculator hears
 * first, then each listener, then one change message that arrives only when pending messages are
 * dispatched. ChangeRecorder registers on all three channels, so a test can see their order and
 * count.
 */
#include <gtest/gtest.h>

#include "parameters/DBParameter.h"
#include "parameters/OnOffParameter.h"
#include "parameters/PercentageParameter.h"
#include "parameters/SimpleParameter.h"

#include <limits>

using namespace vesk;

namespace
{
// Records every way a parameter tells the outside world of a change.
struct ChangeRecorder : public Parameter::Listener, public ParamaterRecalculator, public juce::ChangeListener
{
    explicit ChangeRecorder (Parameter& p)
    {
        p.addListener (this);
        p.setRecalculator (this);
        p.addChangeListener (this);
        p.dispatchPendingMessages();
    }

    // The text is recorded at the moment of the call, so the log shows the value each party saw.
    void parameterChanged (Parameter* p) override { events.add ("listener " + p->getText()); }
    void recalculate (Parameter* p) override { events.add ("recalculate " + p->getText()); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changeMessages; }

    juce::StringArray events;
    int changeMessages = 0;
};
} // namespace

TEST (ParameterValue, SetValueClampsStoresAndTellsOnce)
{
    struct Case
    {
        double start, requested, expected;
        bool told;
    };

    // The row starting at 2.0 still announces a change although clamping 9.0 leaves the value at
    // 2.0. NaN is dropped entirely, while infinity clamps to the maximum.
    const Case cases[] = {
        { 0.5, 0.25, 0.25, true },  // within the range
        { 0.5, -3.0, 0.0, true },   // below: the minimum
        { 0.5, 7.0, 2.0, true },    // above: the maximum
        { 0.5, 0.5, 0.5, false },   // unchanged: nothing at all
        { 2.0, 9.0, 2.0, true },    // clamped to the value it had: still one change sequence
        { 0.5, std::numeric_limits<double>::quiet_NaN(), 0.5, false },
        { 0.5, std::numeric_limits<double>::infinity(), 2.0, true },
    };

    for (const auto& c : cases)
    {
        SimpleParameter p ("p", 0.0, 2.0, c.start);
        ChangeRecorder recorder (p);

        p.setValue (nullptr, true, c.requested);
        // The change message is delivered asynchronously; dispatching here makes it countable now.
        p.dispatchPendingMessages();

        EXPECT_EQ (p.getValue(), c.expected) << c.requested;
        EXPECT_FLOAT_EQ (p.getValueCopy(), (float) c.expected);

        if (c.told)
        {
            const auto text = juce::String (c.expected, 2);
            // The recalculator must come before the listeners.
            EXPECT_EQ (recorder.events, juce::StringArray ("recalculate " + text, "listener " + text));
            EXPECT_EQ (recorder.changeMessages, 1);
        }
        else
        {
            EXPECT_TRUE (recorder.events.isEmpty()) << c.requested;
            EXPECT_EQ (recorder.changeMessages, 0);
        }
    }
}

// Checks that a listener added twice is called twice, in the order listeners were added.
TEST (ParameterValue, ListenersAreToldInOrderAndEveryTimeTheyWereAdded)
{
    struct Named : public Parameter::Listener
    {
        Named (juce::String n, juce::StringArray& l) : name (n), log (l) {}
        void parameterChanged (Parameter*) override { log.add (name); }
        juce::String name;
        juce::StringArray& log;
    };

    juce::StringArray log;
    Named first ("first", log), second ("second", log);
    SimpleParameter p ("p", 0.0, 1.0, 0.0);
    p.addListener (&first);
    p.addListener (&second);
    p.addListener (&first);

    // Listeners are still called when false is passed.
    p.setValue (nullptr, false, 1.0);

    EXPECT_EQ (log, juce::StringArray ({ "first", "second", "first" }));
}

// Checks that with clamping off any value is stored, and that a destroyed recalculator is dropped
// rather than called.
TEST (ParameterValue, ClampingOffStoresAnyValueAndAGoneRecalculatorIsSkipped)
{
    SimpleParameter p ("p", 0.0, 1.0, 0.0);
    p.setClampToRange (false);
    p.setValue (nullptr, true, 5.0);
    EXPECT_EQ (p.getValue(), 5.0);

    {
        struct Counter : public ParamaterRecalculator
        {
            void recalculate (Parameter*) override {}
        } recalculator;
        p.setRecalculator (&recalculator);
        EXPECT_EQ (p.getRecalculator(), &recalculator);
    }
    // The recalculator was destroyed when the block ended, and the parameter now reports none.
    EXPECT_EQ (p.getRecalculator(), nullptr);
    p.setValue (nullptr, true, -5.0);
    EXPECT_EQ (p.getValue(), -5.0);
}

// (15 - 10) / (20 - 10) = 0.5, and the normalised 0.25 maps back to 10 + 0.25 * 10 = 12.5.
TEST (ParameterValue, NormalisedValueAndAnEmptyRange)
{
    SimpleParameter p ("p", 10.0, 20.0, 15.0);
    EXPECT_DOUBLE_EQ (p.getNormalisedValue(), 0.5);
    p.setNormalisedValue (nullptr, true, 0.25);
    EXPECT_DOUBLE_EQ (p.getValue(), 12.5);

    // An empty range answers the maximum itself; any other n sets the minimum.
    SimpleParameter flat ("flat", 3.0, 3.0, 3.0);
    // With minimum equal to maximum the division would be by zero, so the maximum itself, 3.0, is
    // returned instead of a fraction.
    EXPECT_EQ (flat.getNormalisedValue(), 3.0);
    flat.setNormalisedValue (nullptr, true, 0.7);
    EXPECT_EQ (flat.getValue(), 3.0);
}

// Checks that a nudge is measured from the drag start, so repeating the same offset does not add
// up.
TEST (ParameterValue, NudgeMeasuresFromTheDragStart)
{
    SimpleParameter p ("p", 0.0, 1.0, 0.5);
    p.beginDrag();

    p.nudge (0.0, 0.002);
    EXPECT_EQ (p.getValue(), 0.5);

    for (int i = 0; i < 3; ++i)
    {
        p.nudge (-10.0, 0.002);
        // -10 * 0.002 = -0.02 from the start of 0.5 gives 0.48 each time, not 0.46 and then 0.44.
        EXPECT_DOUBLE_EQ (p.getNormalisedValue(), 0.48);
    }

    p.nudge (1000.0, 0.002);
    // 1000 * 0.002 = 2 is far past the top of the range, so the result clamps to 1.0.
    EXPECT_EQ (p.getValue(), 1.0);
}

TEST (ParameterValue, RangeMovesWithoutReclampingUntilTheNextChange)
{
    SimpleParameter p ("p", 0.0, 10.0, 2.0);
    // Moving the minimum above the value does not move the value yet.
    p.setMinimum (5.0);
    EXPECT_EQ (p.getValue(), 2.0);
    p.setValue (nullptr, true, 3.0);
    // The next change clamps 3.0 to the new minimum of 5.
    EXPECT_EQ (p.getValue(), 5.0);
}

TEST (ParameterValue, KindsStartAtTheirDefaults)
{
    PercentageParameter percentage ("p", 0.25, 0.0, 1.0);
    EXPECT_EQ (percentage.getValue(), 0.25);
    EXPECT_TRUE (percentage.isBipolar());

    DBParameter gain ("g", -24.0, 24.0, 0.0);
    EXPECT_EQ (gain.getValue(), 0.0);
    // For a dB parameter the float copy is the linear gain, and 0 dB gives 1.0.
    EXPECT_FLOAT_EQ (gain.getValueCopy(), 1.0f);
    EXPECT_TRUE (gain.isBipolar());
    EXPECT_FALSE (gain.addsModulations());
    EXPECT_FALSE (gain.addsToBase());
    EXPECT_EQ (gain.getIconName(), "volume");

    gain.setValue (nullptr, true, 6.0);
    // 6 dB gives 10^(6/20), about 1.995.
    EXPECT_FLOAT_EQ (gain.getValueCopy(), (float) std::pow (10.0, 6.0 / 20.0));

    OnOffParameter locked ("locked", false);
    EXPECT_EQ (locked.getValue(), 0.0);
    EXPECT_FALSE (locked.isOn());
    EXPECT_TRUE (locked.addsModulations());
}

TEST (ParameterValue, WholeNumberParametersRound)
{
    SimpleParameter p ("p", 0.0, 10.0, 0.0);
    p.setWholeNumber (true);
    p.setValue (nullptr, true, 3.6);
    // 3.6 rounds to 4, and the float copy is rounded too.
    EXPECT_EQ (p.getValue(), 4.0);
    EXPECT_EQ (p.getValueCopy(), 4.0f);
}
