/*
 * Checks the two XML paths a parameter's state takes, and how restore modes and locking act on
 * each. The object path writes one tagged element per parameter with addToXml and reads it back
 * with restoreFromParent or readFromXml. The list path has ParameterList write a "parameters"
 * element holding one "parameter" element per entry, and restore each entry by name. Mode 0 is the
 * host state, which may rename and unlock; mode 1 is a preset, which a locked parameter ignores.
 * ListOf wraps stack parameters in a list and empties it before they go out of scope.
 */
#include <gtest/gtest.h>

#include "parameters/DBParameter.h"
#include "parameters/OnOffParameter.h"
#include "parameters/ParameterList.h"
#include "parameters/PercentageParameter.h"
#include "parameters/SimpleParameter.h"

using namespace vesk;

namespace
{
std::unique_ptr<juce::XmlElement> parse (const char* text)
{
    auto element = juce::parseXML (text);
    // A failed parse records a test failure but still returns the null pointer to the caller.
    EXPECT_NE (element, nullptr);
    return element;
}

// A list over member parameters, emptied before they go.
struct ListOf
{
    // The fold adds every parameter in argument order, each with an empty name, so the list falls
    // back to the parameter's own name.
    template <typename... P>
    ListOf (const juce::String& name, P&... parameters)
    {
        list.setName (name);
        (list.addParameter (&parameters, {}), ...);
    }

    ~ListOf() { list.clearWithoutDeleting(); }

    ParameterList list;
};
} // namespace

// Checks the attribute order and content of the object-path element and a full round trip of value
// and id.
TEST (ParameterXml, ObjectPathWritesTypeIdNameValueAndEmptyModulationsAndRoundTrips)
{
    SimpleParameter time ("time", 0.01, 1.0, 0.14);
    time.setValue (nullptr, true, 0.2);

    juce::XmlElement parent ("owner");
    time.addToXml (&parent, 0);

    auto* element = parent.getChildByName ("timeparameter");
    ASSERT_NE (element, nullptr);
    ASSERT_EQ (element->getNumAttributes(), 4);
    EXPECT_EQ (element->getAttributeName (0), "type");
    EXPECT_EQ (element->getAttributeValue (0), "parameter");
    EXPECT_EQ (element->getAttributeName (1), "id");
    EXPECT_EQ (element->getAttributeValue (1), time.getId().toString());
    EXPECT_EQ (element->getAttributeName (2), "name");
    EXPECT_EQ (element->getAttributeValue (2), "time");
    EXPECT_EQ (element->getAttributeName (3), "value");
    // The value is written with enough digits to show the exact double nearest 0.2, so reading it
    // back gives the same double.
    EXPECT_EQ (element->getAttributeValue (3), "0.2000000000000000111");
    ASSERT_EQ (element->getNumChildElements(), 1);
    EXPECT_EQ (element->getChildElement (0)->getTagName(), "modulations");
    EXPECT_EQ (element->getChildElement (0)->getNumChildElements(), 0);

    SimpleParameter copy ("time", 0.01, 1.0, 0.14);
    // The copy finds its element by its "timeparameter" tag and takes both the value and the id.
    copy.restoreFromParent (&parent, 1, nullptr);
    EXPECT_EQ (copy.getValue(), 0.2);
    EXPECT_EQ (copy.getId(), time.getId());
}

// Checks that a list writes its entries in reverse order and that restore matches entries by name,
// so the registration order on reading does not matter.
TEST (ParameterXml, ListPathRoundTripsEveryKindInReverseOrder)
{
    SimpleParameter a ("a", 0.0, 10.0, 1.0);
    PercentageParameter b ("b", 0.5, 0.0, 1.0);
    DBParameter c ("c", -24.0, 24.0, 0.0);
    OnOffParameter d ("d", false);
    ListOf saved ("pluginParameters", a, b, c, d);

    a.setValue (nullptr, true, 7.25);
    b.setValue (nullptr, true, 0.1);
    c.setValue (nullptr, true, -6.5);
    d.setValue (nullptr, true, 1.0);

    juce::XmlElement root ("root");
    saved.list.createXml (&root, 1);
    auto* element = root.getChildByName ("parameters");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("name"), "pluginParameters");

    juce::StringArray order;
    for (auto* child : element->getChildWithTagNameIterator ("parameter"))
    {
        order.add (child->getStringAttribute ("name"));
        EXPECT_NE (child->getChildByName ("modulations"), nullptr);
    }
    EXPECT_EQ (order, juce::StringArray ({ "d", "c", "b", "a" }));

    SimpleParameter a2 ("a", 0.0, 10.0, 1.0);
    PercentageParameter b2 ("b", 0.5, 0.0, 1.0);
    DBParameter c2 ("c", -24.0, 24.0, 0.0);
    OnOffParameter d2 ("d", false);
    // Registered in a different order from the saved list, to show restore is not positional.
    ListOf restored ("pluginParameters", d2, b2, a2, c2);
    restored.list.restoreFromXml (&root, 1, nullptr);

    EXPECT_EQ (a2.getValue(), 7.25);
    EXPECT_EQ (b2.getValue(), 0.1);
    EXPECT_EQ (c2.getValue(), -6.5);
    // The dB float copy is recomputed from the restored value.
    EXPECT_FLOAT_EQ (c2.getValueCopy(), (float) std::pow (10.0, -6.5 / 20.0));
    EXPECT_EQ (d2.getText(), "on");
}

// Checks how a list chooses the element to read from and how a single value is picked out of it.
TEST (ParameterXml, ListFindsItsOwnParametersElement)
{
    struct Case
    {
        const char* xml;
        double expected;
    };

    const Case cases[] = {
        // The "parameters" child named like the list.
        { R"(<r><parameters name="y"><parameter name="v" value="1"/></parameters>
               <parameters name="x"><parameter name="v" value="2"/></parameters></r>)", 2.0 },
        // An unnamed one comes first.
        { R"(<r><parameters><parameter name="v" value="3"/></parameters>
               <parameters name="x"><parameter name="v" value="2"/></parameters></r>)", 3.0 },
        // No "parameters" child: the parameter's element sits in the element itself.
        { R"(<r><parameter name="v" value="4"/></r>)", 4.0 },
        // An attribute named like the parameter wins over "value".
        { R"(<r><parameter name="v" v="6" value="5"/></r>)", 6.0 },
        // A "parameter" element without "value" reads 0.
        { R"(<r><parameter name="v"/></r>)", 0.0 },
        // No element for the parameter: the value stays.
        { R"(<r><parameter name="w" value="4"/></r>)", 9.0 },
        // Restored values are clamped like typed ones.
        { R"(<r><parameter name="v" value="50"/></r>)", 10.0 },
        // Non-finite and unreadable values keep the current one.
        { R"(<r><parameter name="v" value="nan"/></r>)", 9.0 },
        { R"(<r><parameter name="v" value="inf"/></r>)", 9.0 },
    };

    for (const auto& c : cases)
    {
        // The value starts at 9, so rows that restore nothing still show 9.
        SimpleParameter v ("v", -10.0, 10.0, 9.0);
        ListOf x ("x", v);
        auto element = parse (c.xml);
        x.list.restoreFromXml (element.get(), 1, nullptr);
        EXPECT_EQ (v.getValue(), c.expected) << c.xml;
    }
}

// Checks what each mode and path does to a locked parameter.
TEST (ParameterXml, RestoreModesAndLocking)
{
    auto element = parse (R"(<p name="renamed" value="0.75" locked="0"/>)");

    // A locked parameter restores from presets (mode 1) nothing at all.
    SimpleParameter p ("p", 0.0, 1.0, 0.25);
    auto lockElement = parse (R"(<p name="p" value="0.25" locked="1"/>)");
    p.readFromXml (lockElement.get(), 0, nullptr);
    ASSERT_TRUE (p.isLocked());

    // Mode 1 on a locked parameter changes nothing: not the value, not the name and not the locked
    // flag.
    p.readFromXml (element.get(), 1, nullptr);
    EXPECT_EQ (p.getValue(), 0.25);
    EXPECT_EQ (p.getName(), "p");
    EXPECT_TRUE (p.isLocked());

    // The list path leaves it alone in every mode.
    auto list = parse (R"(<parameters><parameter name="p" value="0.5"/></parameters>)");
    p.restoreFromContainerXml (list.get(), 0, nullptr, {});
    EXPECT_EQ (p.getValue(), 0.25);

    // The host state (mode 0) restores it and may unlock it.
    p.readFromXml (element.get(), 0, nullptr);
    EXPECT_EQ (p.getValue(), 0.75);
    EXPECT_EQ (p.getName(), "renamed");
    EXPECT_FALSE (p.isLocked());
    EXPECT_EQ (p.getTagName(), "renamedparameter");
}

// Checks that the object path keeps what an element lacks or cannot supply. One parameter serves
// every row, so each row starts from the previous row's result.
TEST (ParameterXml, ObjectPathKeepsWhatAnElementLacks)
{
    SimpleParameter p ("gain", 0.0, 1.0, 0.25);

    struct Case
    {
        const char* xml;
        double value;
        const char* name;
    };

    const Case cases[] = {
        { R"(<p/>)", 0.25, "gain" },
        { R"(<p value="0.5"/>)", 0.5, "gain" },
        { R"(<p value="nan" name="gain"/>)", 0.5, "gain" },
        { R"(<p value="-inf" name="gain"/>)", 0.5, "gain" },
        { R"(<p value="2" name="gain"/>)", 1.0, "gain" },
    };

    for (const auto& c : cases)
    {
        auto element = parse (c.xml);
        p.readFromXml (element.get(), 1, nullptr);
        EXPECT_EQ (p.getValue(), c.value) << c.xml;
        EXPECT_EQ (p.getName(), juce::String (c.name)) << c.xml;
    }
}

// Checks that one parameter can be listed twice under another name, and how names and pointers are
// looked up by index.
TEST (ParameterXml, ListRegistrationAndLookups)
{
    SimpleParameter a ("a", 0.0, 1.0, 0.0), b ("b", 0.0, 1.0, 0.0);
    b.setDisplayName ("Bee");
    ListOf l ("l", a, b);
    l.list.addParameter (&a, "again");

    EXPECT_EQ (l.list.size(), 3);
    EXPECT_EQ (l.list.getParameterName (0), "a");
    // A display name, when set, is what the list reports.
    EXPECT_EQ (l.list.getParameterName (1), "Bee");
    EXPECT_EQ (l.list.getParameterName (2), "again");
    // Out-of-range indices give an empty name or a null pointer instead of failing.
    EXPECT_EQ (l.list.getParameterName (3), "");
    EXPECT_EQ (l.list.getParameter (2), &a);
    EXPECT_EQ (l.list.getParameter (3), nullptr);
    EXPECT_EQ (l.list.getParameter (-1), nullptr);
    EXPECT_EQ (l.list.getParameters(), juce::Array<Parameter*> ({ &a, &b, &a }));

    l.list.clearWithoutDeleting();
    EXPECT_EQ (l.list.getNumParameters(), 0);
    // Clearing empties the parameters, but the name lookup still answers for index 0.
    EXPECT_EQ (l.list.getParameterName (0), "a");
}
