/*
 * Tests how an object saves itself as a child element of a parent and restores from one, plus the
 * id, name and name-label behaviour that saved objects share. Probe records the mode and number of
 * restores so each test can see what the base class passed and whether a child matched. parentWith
 * builds a parent from XML text. Tag naming is checked once here and again under a Turkish locale.
 */
#include <gtest/gtest.h>

#include "framework/objects/NamableObjectLabel.h"
#include "framework/objects/SimpleNamableObject.h"
#include "framework/objects/XmlAble.h"
#include "framework/objects/XmlNumbers.h"
#include "support/TurkishLocale.h"
#include "tests/framework/objects/ChangeCounter.h"

namespace
{
using vesk::test::ChangeCounter;

// A saved object with one number member, "gain".
class Probe : public vesk::XmlAble, public vesk::SimpleNamableObject
{
public:
    // The type given here is lowercased and cleaned into the front of the element tag; the default
    // "probe" gives the tag "probeprobe".
    explicit Probe (const juce::String& type = "probe") : vesk::XmlAble (type) {}

    // Appended after the cleaned type to form the element's tag, e.g. type "Scratcher" plus
    // "probe" gives "scratcherprobe".
    juce::String getClassTag() const override { return "probe"; }

    void saveMembers (juce::XmlElement* own, int mode) override
    {
        vesk::setXmlNumber (*own, "gain", gain);
        // Kept so tests can check which mode addToXml passed down.
        savedMode = mode;
    }

    void restoreMembers (juce::XmlElement* own, int mode, vesk::VeskHistory*) override
    {
        // Passing the current gain as the default leaves it unchanged when the element has no
        // "gain" attribute.
        gain = own->getDoubleAttribute ("gain", gain);
        restoredMode = mode;
        // Counts only calls that reached the members, so a test sees zero when no child matched.
        ++restores;
    }

    double gain = 0.0;
    int savedMode = -1, restoredMode = -1, restores = 0;
};

// The text must be well-formed XML; the returned element is a copy of the parsed root, so the
// parse result can be released.
juce::XmlElement parentWith (const juce::String& xmlOfChildren)
{
    auto parsed = juce::parseXML ("<root>" + xmlOfChildren + "</root>");
    return *parsed;
}

TEST (XmlAble, WritesTypeIdAndMembersInOrderAndRestoresTheSameObject)
{
    Probe saved ("Scratcher");
    saved.gain = (double) 1.7f;
    juce::XmlElement root ("root");
    saved.addToXml (&root, 0);

    auto* e = root.getFirstChildElement();
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->getTagName(), "scratcherprobe");
    // Three attributes, in this order: the base class's type and id first, then the members Probe
    // writes.
    ASSERT_EQ (e->getNumAttributes(), 3);
    EXPECT_EQ (e->getAttributeName (0), "type");
    // The type attribute carries "probe", the same value getClassTag returns, not the
    // constructor's "Scratcher".
    EXPECT_EQ (e->getAttributeValue (0), "probe");
    EXPECT_EQ (e->getAttributeName (1), "id");
    EXPECT_EQ (e->getAttributeValue (1), saved.getId().toString());
    // The id is written as 32 hex digits with no dashes.
    EXPECT_EQ (e->getAttributeValue (1).length(), 32);
    // 1.7f widened to double is 1.70000004768371582031..., so 20 significant digits give this text
    // and not "1.7".
    EXPECT_EQ (e->getAttributeValue (2), "1.7000000476837158203");
    EXPECT_EQ (saved.savedMode, 0);

    // Through the text form, as a host or preset file would carry it.
    auto reparsed = juce::parseXML (root.toString());
    Probe restored ("Scratcher");
    // Mode 1 here differs from the save's 0 to show that restore passes its own mode on to
    // restoreMembers.
    restored.restoreFromParent (reparsed.get(), 1, nullptr);
    EXPECT_EQ (restored.getId(), saved.getId());
    EXPECT_EQ (restored.gain, (double) 1.7f);
    EXPECT_EQ (restored.restoredMode, 1);
}

void expectValidElementNames()
{
    // Each row is type, class tag and expected tag: the type is lowercased, and a blank or
    // character not allowed in an XML name becomes '_'. "1st band" gives "_st_band" because a name
    // may not start with a digit, "-gain" likewise, and the two UTF-8 bytes of 'ä' become a single
    // '_'. An empty type and class tag give "_".
    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "scratcher", "scratcher", "scratcherscratcher" },
        { "DRIVE", "parameter", "driveparameter" },
        { "Input Gain", "parameter", "input_gainparameter" },
        { "", "quelix", "quelix" },
        { "helpDelay", "parameter", "helpdelayparameter" },
        { "x.y-z_w:v", "probe", "x.y-z_w:vprobe" },
        { "dry level", "parameter", "dry_levelparameter" },
        { "1st band", "parameter", "_st_bandparameter" },
        { "-gain", "parameter", "_gainparameter" },
        { "a/b<c>&\"d'", "probe", "a_b_c___d_probe" },
        { "Lautst\xc3\xa4rke", "parameter", "lautst_rkeparameter" },
        { "", "", "_" },
    };

    for (auto [type, classTag, expected] : cases)
    {
        const auto tag = vesk::XmlAble::makeTagName (juce::String::fromUTF8 (type), classTag);
        EXPECT_EQ (tag, juce::String::fromUTF8 (expected)) << type;
        // Checks every result against JUCE's own rule for element names, not just the expected
        // string.
        EXPECT_TRUE (juce::XmlElement::isValidXmlName (tag)) << type;
    }
}

TEST (XmlAble, TagsAreValidElementNames)
{
    expectValidElementNames();
}

// In a Turkish locale, where 'I' lowers to a dotless i: the same tags as everywhere, and a tag
// written in capitals is found.
TEST (XmlAble, TagsAreTheSameInATurkishLocale)
{
    // Passes without checking anything when the machine has no Turkish locale.
    if (! vesk::test::runsInTurkishLocale())
        return;

    expectValidElementNames();

    auto parent = parentWith ("<INPUTPROBE gain='0.5'/>");
    Probe restored ("Input");
    restored.restoreFromParent (&parent, 1, nullptr);
    EXPECT_EQ (restored.restores, 1);
    EXPECT_EQ (restored.gain, 0.5);
}

// The blank in "dry level" becomes "dry_levelprobe" on saving, and restoring must compute the same
// tag to find its element again.
TEST (XmlAble, ObjectWithBlankInItsTypeNameRoundTripsThroughText)
{
    Probe saved ("dry level");
    saved.gain = 0.25;
    juce::XmlElement root ("root");
    saved.addToXml (&root, 0);

    auto reparsed = juce::parseXML (root.toString());
    ASSERT_NE (reparsed, nullptr);

    Probe restored ("dry level");
    restored.restoreFromParent (reparsed.get(), 0, nullptr);
    EXPECT_EQ (restored.restores, 1);
    EXPECT_EQ (restored.gain, 0.25);
    EXPECT_EQ (restored.getId(), saved.getId());
}

TEST (XmlAble, FindsFirstMatchingChildIgnoringCase)
{
    // Two children differ only in case; the first in document order, with gain 1, must win.
    auto root = parentWith ("<other gain='9'/><SCRATCHERProbe gain='1'/><scratcherprobe gain='2'/>");

    Probe a ("scratcher"), b ("scratcher");
    a.restoreFromParent (&root, 0, nullptr);
    b.restoreFromParent (&root, 0, nullptr);
    EXPECT_EQ (a.gain, 1.0);
    // Restoring does not use up the child, so a second object with the same tag finds the same
    // one.
    EXPECT_EQ (b.gain, 1.0);

    // Its tag is "other_typeprobe", which does not match "other".
    Probe c ("other type");
    c.restoreFromParent (&root, 0, nullptr);
    EXPECT_EQ (c.restores, 0);
    // A null parent is allowed and restores nothing.
    c.restoreFromParent (nullptr, 0, nullptr);
    EXPECT_EQ (c.restores, 0);
}

TEST (XmlAble, RestoreWithoutMatchingChildChangesNothingAndSendsNothing)
{
    Probe p;
    ChangeCounter changes (p);
    const auto id = p.getId();
    auto root = parentWith ("<otherprobe gain='3'/>");
    p.restoreFromParent (&root, 0, nullptr);
    EXPECT_EQ (p.getId(), id);
    EXPECT_EQ (p.restores, 0);
    // A restore that finds no child sends no change message, and the id stays as it was.
    EXPECT_EQ (changes.flush(), 0);
}

TEST (XmlAble, IdIsAdoptedOnlyWhenWellFormed)
{
    const juce::Uuid known ("00112233445566778899aabbccddeeff");
    // The id is adopted only as 32 hex digits, in either case and with surrounding spaces trimmed.
    // Empty, 31 or 33 digits, the dashed form, and a non-hex 'g' all keep the old id.
    const std::pair<const char*, bool> cases[] = {
        { "id='00112233445566778899aabbccddeeff'", true },
        { "id='00112233445566778899AABBCCDDEEFF'", true },
        { "id=' 00112233445566778899aabbccddeeff '", true },
        { "", false },
        { "id=''", false },
        { "id='xyz'", false },
        { "id='00112233445566778899aabbccddeef'", false },
        { "id='00112233445566778899aabbccddeeff0'", false },
        { "id='00112233-4455-6677-8899-aabbccddeeff'", false },
        { "id='0011223344556677889gaabbccddeeff'", false },
    };

    for (auto [attribute, adopted] : cases)
    {
        Probe p;
        const auto before = p.getId();
        auto root = parentWith ("<probeprobe gain='5' " + juce::String (attribute) + "/>");
        p.restoreFromParent (&root, 0, nullptr);
        EXPECT_EQ (p.getId(), adopted ? known : before) << attribute;
        // The members are restored whether or not the id was adopted.
        EXPECT_EQ (p.gain, 5.0) << attribute;
    }
}

TEST (XmlAble, ApplyPresetRestoresFromTheElementItself)
{
    Probe p;
    const auto id = p.getId();
    juce::XmlElement preset ("preset");
    preset.setAttribute ("id", "00112233445566778899aabbccddeeff");
    preset.setAttribute ("gain", 0.5);
    // The preset element itself is read, not searched for a child. Restoring runs with mode 1, and
    // the preset's id is not adopted.
    p.applyPreset (nullptr, &preset, nullptr);
    EXPECT_EQ (p.gain, 0.5);
    EXPECT_EQ (p.restoredMode, 1);
    EXPECT_EQ (p.getId(), id);
    EXPECT_TRUE (p.wantsPresets());
}

TEST (XmlAble, TypeNameReplacementChangesTheTag)
{
    Probe p ("old");
    p.setTypeName ("new");
    EXPECT_EQ (p.getTagName(), "newprobe");
    auto root = parentWith ("<oldprobe gain='1'/>");
    // After the rename only "newprobe" matches, so the old element is ignored.
    p.restoreFromParent (&root, 0, nullptr);
    EXPECT_EQ (p.restores, 0);
}

TEST (IdObject, OnlyADifferentIdSendsAChange)
{
    Probe p;
    ChangeCounter changes (p);
    // Setting the id it already has sends nothing; renewId and a different id each send exactly
    // one change.
    p.setId (p.getId());
    EXPECT_EQ (changes.flush(), 0);

    const auto before = p.getId();
    p.renewId();
    EXPECT_NE (p.getId(), before);
    EXPECT_EQ (changes.flush(), 1);

    const juce::Uuid other;
    p.setId (other);
    EXPECT_EQ (p.getId(), other);
    EXPECT_EQ (changes.flush(), 1);
}

TEST (SimpleNamableObject, NameAndLockMessages)
{
    vesk::SimpleNamableObject o;
    ChangeCounter changes (o);
    EXPECT_EQ (o.getName(), "");

    o.setName ("A");
    EXPECT_EQ (changes.flush(), 1);
    o.setName ("A");
    EXPECT_EQ (changes.flush(), 0);
    // Passing true sends a change even though the name is the same; a change of case alone also
    // counts.
    o.setName ("A", true);
    EXPECT_EQ (changes.flush(), 1);
    o.setName ("a");
    EXPECT_EQ (o.getName(), "a");
    EXPECT_EQ (changes.flush(), 1);

    o.setNameLocked (false);
    EXPECT_EQ (changes.flush(), 1);
    o.setNameLocked (true);
    EXPECT_TRUE (o.isNameLocked());
    // The lock is not enforced by setName; the object is still renamed.
    o.setName ("still renamable");
    EXPECT_EQ (o.getName(), "still renamable");
}

TEST (NamableObjectLabel, ShowsEditsAndFollowsTheName)
{
    vesk::SimpleNamableObject o;
    o.setName ("first");
    vesk::NamableObjectLabel label (&o);
    EXPECT_EQ (label.getName(), "name");
    EXPECT_EQ (label.getText(), "first");
    EXPECT_TRUE (label.isEditableOnDoubleClick());
    EXPECT_FALSE (label.isEditableOnSingleClick());

    o.setName ("second");
    // The label follows the name only after the object's pending change messages are delivered.
    o.dispatchPendingMessages();
    EXPECT_EQ (label.getText(), "second");

    o.setNameLocked (true);
    o.dispatchPendingMessages();
    // Locking the name turns off double-click editing on the label.
    EXPECT_FALSE (label.isEditableOnDoubleClick());

    // A finished edit reaches the object.
    label.setText ("typed", juce::sendNotificationSync);
    EXPECT_EQ (o.getName(), "typed");
}

TEST (NamableObjectLabel, OpensTheRequestedEditOnceWhenShown)
{
    vesk::SimpleNamableObject o;
    vesk::NamableObjectLabel label (&o);
    o.requestNameEdit();
    label.setVisible (true);
    // A requested edit opens when the label is shown, and the request is then cleared so it opens
    // only once.
    EXPECT_TRUE (label.isBeingEdited());
    EXPECT_FALSE (o.isNameEditRequested());
}

TEST (NamableObjectLabel, IgnoresItsDeletedObject)
{
    auto o = std::make_unique<vesk::SimpleNamableObject>();
    o->setName ("gone");
    vesk::NamableObjectLabel label (o.get());
    o->requestNameEdit();
    o.reset();

    label.setVisible (true);
    // With its object deleted, the label opens no edit, keeps its text on a change callback, and
    // keeps an edit that can no longer reach the object.
    EXPECT_FALSE (label.isBeingEdited());
    label.changeListenerCallback (nullptr);
    EXPECT_EQ (label.getText(), "gone");

    // An edit finished after the object went is dropped.
    label.setText ("typed later", juce::sendNotificationSync);
    EXPECT_EQ (label.getText(), "typed later");
}
} // namespace
