#include <gtest/gtest.h>

#include "tests/support/LogCatcher.h"

#include "frame/PresetList.h"
#include "framework/objects/BoundedFile.h"
#include "tests/frame/FrameTestProduct.h"
#include "framework/objects/XmlNumbers.h"
#include "support/HostileXml.h"
#include "support/LogCatcher.h"
#include "support/MessagePump.h"

#include <atomic>
#include <regex>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesk;

namespace
{
// The product's part in the tests: it makes presets of its one value and applies presets by
// reading that value back, through the history when it is given one.
struct FakeInstrument : public PresetSource, public PresetListListener
{
    double value = 0.0;
    int applied = 0;
    bool wants = true;
    bool throwOnApply = false;

    Preset* createPreset() override
    {
        auto* p = new Preset ("Quelix", 1.7);
        setXmlNumber (*p->getElement().createNewChildElement ("state"), "value", value);
        return p;
    }

    void applyPreset (PresetListBase*, juce::XmlElement* preset, VeskHistory* history) override
    {
        ++applied;
        if (throwOnApply)
            throw std::runtime_error ("listener failed");
        if (auto* s = preset->getChildByName ("state"))
            setValue (s->getDoubleAttribute ("value"), history);
    }

    bool wantsPresets() const override { return wants; }

    struct Change : juce::UndoableAction
    {
        FakeInstrument& owner;
        double from, to;
        Change (FakeInstrument& o, double v) : owner (o), from (o.value), to (v) {}
        bool perform() override { owner.value = to; return true; }
        bool undo() override { owner.value = from; return true; }
    };

    void setValue (double v, VeskHistory* history)
    {
        if (history != nullptr)
            history->perform (new Change (*this, v));
        else
            value = v;
    }
};

juce::String presetText (const juce::String& name, double value, const juce::String& type = "Quelix")
{
    juce::XmlElement e ("preset");
    e.setAttribute ("type", type);
    e.setAttribute ("version", "1.7000000476837158203");
    e.setAttribute ("name", name);
    setXmlNumber (*e.createNewChildElement ("state"), "value", value);
    return e.toString();
}

struct PresetListTest : public ::testing::Test
{
    juce::TemporaryFile temp;
    juce::File root = temp.getFile();
    juce::File factory = root.getChildFile ("common/Vesk/Quelix/presets");
    juce::File user = root.getChildFile ("user/Vesk/Quelix/presets");
    VeskHistory history;
    FakeInstrument instrument;
    std::unique_ptr<PresetList<Preset>> list;

    PresetListTest()
    {
        factory.createDirectory();
        user.createDirectory();
    }

    ~PresetListTest() override
    {
        list.reset();
        root.setReadOnly (false, true);
        root.deleteRecursively();
    }

    juce::File write (const juce::File& folder, const juce::String& path, const juce::String& text)
    {
        auto f = folder.getChildFile (path);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text);
        return f;
    }

    juce::File writePreset (const juce::File& folder, const juce::String& path, const juce::String& name, double value)
    {
        return write (folder, path, presetText (name, value));
    }

    PresetList<Preset>& makeList()
    {
        list = std::make_unique<PresetList<Preset>> ("Quelix", &instrument, &instrument, &history, factory, user);
        return *list;
    }

    juce::StringArray paths (std::initializer_list<juce::File> files)
    {
        juce::StringArray result;
        for (auto& f : files)
            result.add (f.getFullPathName());
        return result;
    }

    std::unique_ptr<juce::XmlElement> stateOf (PresetListBase& l)
    {
        auto state = std::make_unique<juce::XmlElement> ("Quelix");
        l.addToXml (state.get(), 0);
        return state;
    }
};
} // namespace

TEST_F (PresetListTest, HostStateWithoutCurrentPreset)
{
    auto& l = makeList();
    instrument.value = 0.25;
    auto state = stateOf (l);

    auto* e = state->getChildByName ("presetlistbase");
    ASSERT_NE (e, nullptr);
    ASSERT_EQ (e->getNumAttributes(), 3);
    EXPECT_EQ (e->getAttributeName (0), "type");
    EXPECT_EQ (e->getAttributeName (1), "id");
    EXPECT_EQ (e->getAttributeName (2), "lastfile");
    EXPECT_EQ (e->getStringAttribute ("type"), "Quelix");
    EXPECT_EQ (e->getStringAttribute ("id"), l.getId().toString());
    EXPECT_EQ (e->getStringAttribute ("id").length(), 32);
    EXPECT_EQ (e->getStringAttribute ("lastfile"), "");

    ASSERT_EQ (e->getNumChildElements(), 1);
    auto* p = e->getChildElement (0);
    EXPECT_EQ (p->getTagName(), "preset");
    EXPECT_EQ (p->getStringAttribute ("name"), "(select preset)");
    EXPECT_EQ (p->getChildByName ("state")->getDoubleAttribute ("value"), 0.25);
}

TEST_F (PresetListTest, HostStateRoundTripsWithInitPreset)
{
    const auto init = writePreset (factory, "init.xml", "init", 0.5);
    auto& l = makeList();
    EXPECT_EQ (l.getCurrentPresetName(), "init");
    EXPECT_EQ (instrument.applied, 0); // the product keeps its constructed state
    instrument.value = 0.75;

    auto state = stateOf (l);
    auto* e = state->getChildByName ("presetlistbase");
    EXPECT_EQ (e->getStringAttribute ("lastfile"), init.getFullPathName());
    EXPECT_EQ (e->getChildElement (0)->getStringAttribute ("name"), "init");

    // Restored into another product whose factory folder has no init file.
    FakeInstrument other;
    VeskHistory otherHistory;
    PresetList<Preset> restored ("Quelix", &other, &other, &otherHistory, root.getChildFile ("none"), user);
    EXPECT_EQ (restored.getCurrentPreset(), nullptr);

    restored.restoreFromParent (state.get(), 0, nullptr);
    EXPECT_EQ (restored.getId(), l.getId());
    EXPECT_EQ (other.applied, 1);
    EXPECT_EQ (other.value, 0.75);
    EXPECT_EQ (restored.getCurrentPresetName(), "init");
    EXPECT_EQ (restored.getCurrentPresetFile(), init);
    EXPECT_FALSE (otherHistory.canUndo());
}

TEST_F (PresetListTest, RestoreFindsItsOwnElement)
{
    auto& l = makeList();
    const auto old = l.getId();

    struct Case { const char* xml; double value; int applied; const char* name; };
    const Case cases[] = {
        // another product's element with no sibling of ours: the element itself is the preset
        { R"(<r><presetlistbase type="Other" lastfile=""><preset name="x"><state value="0.1"/></preset></presetlistbase></r>)",
          0.0, 1, "" },
        // a "presetlist" sibling carrying our name is used instead
        { R"(<r><presetlistbase type="Other"><preset name="x"><state value="0.1"/></preset></presetlistbase>
             <parameters/>
             <PresetList type="Quelix" lastfile=""><preset name="ours"><state value="0.2"/></preset></PresetList></r>)",
          0.2, 1, "ours" },
        // ours, without a child: only the current file changes
        { R"(<r><presetlistbase type="Quelix" lastfile="/tmp/elsewhere.xml"/></r>)", 0.2, 0, "ours" },
        // no element of ours at all: nothing happens
        { R"(<r><other type="Quelix"/></r>)", 0.2, 0, "ours" },
    };

    for (auto& c : cases)
    {
        instrument.applied = 0;
        auto state = juce::parseXML (juce::String (c.xml));
        l.restoreFromParent (state.get(), 0, nullptr);
        EXPECT_EQ (instrument.applied, c.applied) << c.xml;
        EXPECT_EQ (instrument.value, c.value) << c.xml;
        EXPECT_EQ (l.getCurrentPresetName(), c.name) << c.xml;
    }

    EXPECT_EQ (l.getCurrentPresetFile(), juce::File ("/tmp/elsewhere.xml"));
    EXPECT_EQ (l.getId(), old); // none of the elements had an id
}

TEST_F (PresetListTest, LastFileIsKeptButOnlyOpenedWhenItIsAPresetFile)
{
    auto& l = makeList();
    for (auto* path : { "/dev/zero", "/", "relative/path.xml", "" })
    {
        juce::XmlElement state ("Quelix");
        auto* e = state.createNewChildElement ("presetlistbase");
        e->setAttribute ("type", "Quelix");
        e->setAttribute ("lastfile", path);
        e->addChildElement (juce::parseXML (presetText ("p", 0.3)).release());

        l.restoreFromParent (&state, 0, nullptr);
        EXPECT_TRUE (l.isCurrentPresetUnchanged()) << path;
        EXPECT_FALSE (l.hasNextPreset()) << path;
        EXPECT_EQ (stateOf (l)->getChildByName ("presetlistbase")->getStringAttribute ("lastfile"),
                   juce::File::isAbsolutePath (path) ? juce::String (path) : juce::String()) << path;
    }
}

TEST_F (PresetListTest, UserFilesThenFactoryFilesWithSteppingAndNoWrap)
{
    const auto ua = writePreset (user, "a.xml", "user a", 1);
    const auto ub = writePreset (user, "b.xml", "user b", 2);
    const auto fa = writePreset (factory, "a.xml", "factory a", 3);
    const auto init = writePreset (factory, "init.xml", "init", 4);
    const auto deep = writePreset (factory, "more/deeper/c.XML", "", 5);
    const auto foreign = write (factory, "foreign.xml", presetText ("other's", 6, "Other"));
    const auto broken = write (factory, "broken.xml", "no <xml here");
    write (factory, "notes.txt", presetText ("text", 7));
    root.getChildFile ("common/Vesk/Quelix/presets/empty/inner").createDirectory();
    write (factory, "own-tag.xml", "<quelix name=\"tagged\"/>");
    const auto tagged = factory.getChildFile ("own-tag.xml");

    // Files are listed by their names, unread: whether one is a preset of the product is found
    // out when it is chosen.
    auto& l = makeList();
    EXPECT_EQ (l.getPresetFiles(), paths ({ ua, ub, fa, broken, foreign, init, deep, tagged }));

    // The menu: "factory" above "user", user files taking the lower ids.
    juce::PopupMenu menu;
    juce::StringArray files;
    EXPECT_EQ (l.buildPresetMenu (menu, files, 1), juce::Range<int> (1, 10));
    EXPECT_EQ (files, paths ({ ua, ub, fa, broken, foreign, init, deep, tagged }));

    juce::PopupMenu::MenuItemIterator top (menu);
    ASSERT_TRUE (top.next());
    EXPECT_EQ (top.getItem().text, "factory");
    const auto* factoryMenu = top.getItem().subMenu.get();
    ASSERT_TRUE (top.next());
    EXPECT_EQ (top.getItem().text, "user");
    const auto* userMenu = top.getItem().subMenu.get();
    EXPECT_FALSE (top.next());

    juce::StringArray userTexts, factoryTexts, withIcon;
    juce::Array<int> userIds;
    for (juce::PopupMenu::MenuItemIterator it (*userMenu); it.next();)
    {
        userTexts.add (it.getItem().text);
        userIds.add (it.getItem().itemID);
    }
    for (juce::PopupMenu::MenuItemIterator it (*factoryMenu); it.next();)
        factoryTexts.add (it.getItem().text);
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().subMenu == nullptr && it.getItem().image != nullptr)
            withIcon.add (it.getItem().text);
    EXPECT_EQ (userTexts, juce::StringArray ({ "a", "b" }));
    EXPECT_EQ (userIds, juce::Array<int> ({ 1, 2 }));
    // "empty" holds no preset at any depth, so it has no sub-menu; "more" does.
    EXPECT_EQ (factoryTexts, juce::StringArray ({ "a", "broken", "foreign", "init", "more", "own-tag" }));
    EXPECT_EQ (withIcon, juce::StringArray ({ "init" })); // only the current preset file is marked

    // Stepping from "init" (current from the start) back to the first user file and on to the
    // end. Files that are no presets of the product are passed over, each saying so in the log.
    LogCatcher log;
    EXPECT_EQ (l.getCurrentPresetFile(), init);
    for (const auto& expected : { fa, ub, ua })
    {
        ASSERT_TRUE (l.hasPreviousPreset());
        l.previousPreset (nullptr);
        EXPECT_EQ (l.getCurrentPresetFile(), expected);
    }
    EXPECT_FALSE (l.hasPreviousPreset());
    EXPECT_EQ (instrument.value, 1.0);
    l.previousPreset (nullptr);
    EXPECT_EQ (l.getCurrentPresetFile(), ua);

    for (const auto& expected : { ub, fa, init, deep, tagged })
    {
        ASSERT_TRUE (l.hasNextPreset());
        l.nextPreset (nullptr);
        EXPECT_EQ (l.getCurrentPresetFile(), expected);
    }
    EXPECT_FALSE (l.hasNextPreset());
    l.nextPreset (nullptr);
    EXPECT_EQ (l.getCurrentPresetFile(), tagged);
    EXPECT_EQ (log.lines.indexOf ("Quelix: " + foreign.getFullPathName() + " was ignored: it is not a preset of Quelix."), 0)
        << log.lines.joinIntoString ("\n");
    for (const auto& line : log.lines)
        EXPECT_TRUE (line.contains (foreign.getFullPathName()) || line.contains (broken.getFullPathName())) << line;

    // A current file outside both folders has no neighbours.
    l.setCurrentPreset (std::make_unique<Preset> (write (root, "elsewhere.xml", presetText ("x", 0))), nullptr);
    EXPECT_FALSE (l.hasNextPreset());
    EXPECT_FALSE (l.hasPreviousPreset());
}

// However many files that are no presets stand between two presets, a step reaches the next
// preset, and the arrows say whether there is one. Each file passed over is said once in the log,
// not again at the steps after, until it changes.
TEST_F (PresetListTest, StepsReachTheNextPresetPastAnyNumberOfFilesThatAreNotPresets)
{
    const auto a = writePreset (user, "a.xml", "a", 0.1);
    juce::StringArray refused;
    for (int i = 0; i < 100; ++i)
    {
        const auto name = "b" + juce::String (i).paddedLeft ('0', 3) + ".xml";
        refused.add (i % 2 == 0 ? write (user, name, presetText ("other", 0.5, "Other")).getFullPathName()
                                : write (user, name, "not xml").getFullPathName());
    }
    const auto c = writePreset (user, "c.xml", "c", 0.3);
    auto& l = makeList();
    l.setCurrentPreset (std::make_unique<Preset> (a), nullptr);

    LogCatcher log;
    EXPECT_TRUE (l.hasNextPreset());
    EXPECT_EQ (l.getNextPresetFile(), c);
    EXPECT_TRUE (log.lines.isEmpty()) << "the arrows say nothing";

    ASSERT_TRUE (l.nextPreset (&history));
    EXPECT_EQ (l.getCurrentPresetFile(), c);
    EXPECT_EQ (instrument.value, 0.3);
    ASSERT_EQ (log.lines.size(), refused.size());
    for (int i = 0; i < refused.size(); ++i)
        EXPECT_TRUE (log.lines[i].startsWith ("Quelix: " + refused[i] + " was ignored: it ")) << log.lines[i];

    // Back and forth: nothing more is said.
    ASSERT_TRUE (l.previousPreset (&history));
    EXPECT_EQ (l.getCurrentPresetFile(), a);
    ASSERT_TRUE (l.nextPreset (&history));
    EXPECT_EQ (l.getCurrentPresetFile(), c);
    EXPECT_EQ (log.lines.size(), refused.size());

    // A file that changes is looked at again, and said again when it is still no preset.
    write (user, "b050.xml", presetText ("b50", 0.7));
    write (user, "b051.xml", "still not xml, but longer");
    ASSERT_TRUE (l.previousPreset (&history));
    EXPECT_EQ (l.getCurrentPresetFile(), user.getChildFile ("b050.xml"));
    EXPECT_EQ (log.lines.size(), refused.size() + 1);
    EXPECT_TRUE (log.lines[log.lines.size() - 1].startsWith ("Quelix: " + refused[51] + " was ignored: ")) << log.lines[log.lines.size() - 1];

    // With no preset after it, the arrow says so and a step goes nowhere.
    ASSERT_TRUE (c.deleteFile());
    for (int i = 51; i < refused.size(); ++i)
        juce::File (refused[i]).deleteFile();
    write (user, "z.xml", "not xml");
    l.setCurrentPreset (std::make_unique<Preset> (user.getChildFile ("b050.xml")), nullptr);
    EXPECT_FALSE (l.hasNextPreset());
    EXPECT_FALSE (l.nextPreset (&history));
    EXPECT_EQ (l.getCurrentPresetFile(), user.getChildFile ("b050.xml"));
    EXPECT_TRUE (l.hasPreviousPreset());
}

// A preset file or folder whose name holds line breaks or tabs shows in the menu on one line.
TEST_F (PresetListTest, NamesHoldingLineBreaksShowInTheMenuOnOneLine)
{
    writePreset (user, "two\nlines.xml", "n", 1);
    writePreset (user, "tab\tbed.xml", "t", 2);
    writePreset (user, juce::String::fromUTF8 ("sub\r\nfolder/inner\xe2\x80\xa8line.xml"), "s", 3);

    juce::PopupMenu menu;
    juce::StringArray files;
    makeList().buildPresetMenu (menu, files, 1);
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        texts.add (it.getItem().text);
    EXPECT_EQ (texts.joinIntoString ("|"), "factory|user|sub folder|inner line|tab bed|two lines");
}

TEST_F (PresetListTest, LinkLoopsAndSpecialFilesEndTheScan)
{
    const auto a = writePreset (factory, "a.xml", "a", 1);
    ASSERT_EQ (::symlink (factory.getFullPathName().toRawUTF8(), factory.getChildFile ("loop").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("/dev/zero", factory.getChildFile ("zero.xml").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::mkfifo (factory.getChildFile ("fifo.xml").getFullPathName().toRawUTF8(), 0600), 0);

    auto& l = makeList();
    EXPECT_EQ (l.getPresetFiles(), paths ({ a }));
}

// Preset texts that took JUCE's reader past the earlier guard into unbounded recursion (a closing
// tag holding a quote; "<!-->" opening a comment of stray closing tags), as the factory "init.xml"
// read at every instance creation and as a user preset reached with "previous": each is refused
// with a line naming the file, and the list and the instrument stay as they were.
TEST_F (PresetListTest, HostilePresetFilesAreRefusedWithTheirLogLine)
{
    for (const auto& trick : hostile_xml::tricks())
    {
        SCOPED_TRACE (trick.name);
        const auto text = "<preset type=\"Quelix\" name=\"hostile\">" + trick.inner + "</preset>";
        instrument.applied = 0;
        const auto init = write (factory, "init.xml", text);
        {
            LogCatcher log;
            auto& l = makeList();
            EXPECT_EQ (l.getCurrentPreset(), nullptr);
            EXPECT_EQ (instrument.applied, 0);
            const auto logged = log.lines.joinIntoString ("\n");
            EXPECT_TRUE (logged.contains (init.getFullPathName() + " was ignored: ") && logged.contains (trick.reason)) << logged;
        }

        writePreset (factory, "init.xml", "init", 0.5);
        const auto hostile = write (user, "hostile.xml", text);
        LogCatcher log;
        auto& l = makeList();
        ASSERT_EQ (l.getCurrentPresetFile(), init);
        l.previousPreset (&history);
        EXPECT_EQ (l.getCurrentPresetFile(), init);
        EXPECT_EQ (l.getCurrentPreset()->getElement().getStringAttribute ("name"), "init");
        EXPECT_EQ (instrument.applied, 0);
        EXPECT_FALSE (history.canUndo());
        const auto logged = log.lines.joinIntoString ("\n");
        EXPECT_TRUE (logged.contains (hostile.getFullPathName() + " was ignored: ") && logged.contains (trick.reason)) << logged;
        list.reset();
        hostile.deleteFile();
    }
}

// What the plug-in reads at start and from the host and then refuses says so, in one line that
// names what was ignored and why; nothing is taken from it.
TEST_F (PresetListTest, RefusedStatesAndInitPresetsSayWhyOnce)
{
    const auto init = factory.getChildFile ("init.xml");
    const auto stateOfRoot = [] (const char* root) {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement (root), block);
        return block;
    };
    const auto restoreInto = [] (const juce::MemoryBlock& block) {
        frame_test::Instance<VeskFrame> instance;
        instance.product->level = 0.125;
        instance.frame->setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (instance.product->level, 0.125);
    };

    struct Case
    {
        const char* name;
        std::function<void()> act;
        juce::String what, why;
    };
    const Case cases[] = {
        { "host state of another product", [&] { restoreInto (stateOfRoot ("Other")); },
          "the host's state", "its root element is <Other>, not <Testrument>" },
        { "host state with a long root", [&] { restoreInto (stateOfRoot (juce::String::repeatedString ("x", 5000).toRawUTF8())); },
          "the host's state", "its root element is <" + juce::String::repeatedString ("x", maxQuotedLength) + "... (5000 characters)>, not <Testrument>" },
        { "init.xml of another product", [&] { write (factory, "init.xml", presetText ("init", 0.5, "Other")); makeList(); },
          init.getFullPathName(), "it is not a preset of Quelix" },
        { "init.xml over the size limit",
          [&] {
              writePreset (factory, "init.xml", "init", 0.5);
              ASSERT_EQ (::truncate (init.getFullPathName().toRawUTF8(), maxPresetFileBytes + 1), 0);
              makeList();
          },
          init.getFullPathName(), "it is larger than " + juce::String (maxPresetFileBytes) + " bytes" },
        { "init.xml that is a folder", [&] { init.createDirectory(); makeList(); }, init.getFullPathName(), "it is not a regular file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        init.deleteRecursively();
        LogCatcher log;
        c.act();
        if (list != nullptr)
        {
            EXPECT_EQ (list->getCurrentPreset(), nullptr);
            EXPECT_EQ (instrument.applied, 0);
            list->isCurrentPresetUnchanged(); // may read the file again, but says nothing more
        }
        ASSERT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
        EXPECT_EQ (log.lines[0], "Quelix: " + c.what + " was ignored: " + c.why + ".");
        list.reset();
    }
}

TEST_F (PresetListTest, LoadingIsOneUndoStep)
{
    writePreset (factory, "init.xml", "init", 0.5);
    const auto b = writePreset (user, "b.xml", "b", 0.9);
    const auto broken = write (user, "broken.xml", "no <xml here");
    auto& l = makeList();
    const auto init = l.getCurrentPresetFile();
    instrument.value = 0.6; // edited since init was loaded

    history.beginNewTransaction ("change preset");
    EXPECT_TRUE (history.perform (new PresetListBase::UndoablePresetChange (l, b)));
    EXPECT_EQ (instrument.value, 0.9);
    EXPECT_EQ (l.getCurrentPresetFile(), b);
    EXPECT_EQ (l.getCurrentPresetName(), "b");

    // A file that doesn't load changes nothing and records nothing.
    history.beginNewTransaction ("change preset");
    EXPECT_FALSE (history.perform (new PresetListBase::UndoablePresetChange (l, broken)));
    EXPECT_EQ (l.getCurrentPresetFile(), b);
    EXPECT_EQ (history.getNumActionsInCurrentTransaction(), 0);

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (instrument.value, 0.6);
    EXPECT_EQ (l.getCurrentPresetFile(), init);
    EXPECT_EQ (l.getCurrentPresetName(), "init");
    EXPECT_FALSE (history.canUndo());

    ASSERT_TRUE (history.redo());
    EXPECT_EQ (instrument.value, 0.9);
    EXPECT_EQ (l.getCurrentPresetFile(), b);
}

TEST_F (PresetListTest, SavingAppendsTheExtension)
{
    auto& l = makeList();
    struct Case { juce::String chosen, written, name; };
    const Case cases[] = {
        { "plain", "plain.xml", "plain" },
        { "v1.2", "v1.2.xml", "v1.2" },
        { "My Sound.txt", "My Sound.txt.xml", "My Sound.txt" },
        { "Upper.XML", "Upper.XML", "Upper" },
        { "new/folders/deep.xml", "new/folders/deep.xml", "deep" },
    };
    // The longest name a file may have: written all the same, though a temporary file beside it
    // can't have a name longer still.
    const auto longest = juce::String::repeatedString ("n", PresetListBase::maxFileNameBytes - 4);
    const Case longestCase { longest, longest + ".xml", longest };

    for (auto& c : { cases[0], cases[1], cases[2], cases[3], cases[4], longestCase })
    {
        instrument.value += 1;
        const int applied = instrument.applied;
        auto* saved = l.savePresetToFile (user.getChildFile (c.chosen));
        ASSERT_NE (saved, nullptr) << c.chosen;

        const auto target = user.getChildFile (c.written);
        EXPECT_EQ (l.getCurrentPresetFile(), target);
        EXPECT_EQ (l.getCurrentPresetName(), c.name);
        EXPECT_EQ (saved->getFile(), target);
        EXPECT_EQ (instrument.applied, applied); // the state already is the preset

        Preset back (target);
        EXPECT_EQ (back.getName(), c.name);
        EXPECT_EQ (back.getElement().getChildByName ("state")->getDoubleAttribute ("value"), instrument.value);
        EXPECT_TRUE (l.isCurrentPresetUnchanged());
    }
    EXPECT_FALSE (user.getChildFile ("v1.xml").exists());
    EXPECT_FALSE (user.getChildFile ("My Sound.xml").exists());
}

TEST_F (PresetListTest, FailedSaveChangesNothing)
{
    const auto init = writePreset (factory, "init.xml", "init", 0.5);
    auto& l = makeList();

    const auto notAFolder = write (root, "file", "x");
    juce::Array<juce::File> targets { notAFolder.getChildFile ("p.xml"), juce::File ("/proc/no-such-folder/p.xml") };
    if (::geteuid() != 0) // permissions don't stop root
    {
        const auto readOnly = root.getChildFile ("read-only");
        readOnly.createDirectory();
        ::chmod (readOnly.getFullPathName().toRawUTF8(), 0555);
        targets.add (readOnly.getChildFile ("p.xml"));
    }

    for (auto& target : targets)
    {
        juce::String why;
        EXPECT_EQ (l.savePresetToFile (target, &why), nullptr) << target.getFullPathName();
        EXPECT_TRUE (why.startsWith ("its folder could not be made (") || why.startsWith ("it could not be written (")) << why;
        EXPECT_FALSE (target.exists());
        EXPECT_EQ (l.getCurrentPresetFile(), init);
        EXPECT_EQ (l.getCurrentPresetName(), "init");
    }

    // A name longer than a file's may be says so.
    juce::String why;
    const auto tooLong = user.getChildFile (juce::String::repeatedString ("n", 252));
    EXPECT_EQ (l.savePresetToFile (tooLong, &why), nullptr);
    EXPECT_EQ (why, "its file name would take 256 bytes, and a file name may take at most 255");
    EXPECT_EQ (l.getCurrentPresetFile(), init);
    EXPECT_EQ (user.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 0);

    // Without anything to make a preset of the state there is nothing to save.
    PresetList<Preset> bare ("Quelix", nullptr, nullptr, nullptr, factory, user);
    EXPECT_EQ (bare.savePresetToFile (user.getChildFile ("x.xml")), nullptr);
    EXPECT_FALSE (user.getChildFile ("x.xml").exists());
}

TEST_F (PresetListTest, Snapshots)
{
    writePreset (factory, "init.xml", "init", 0.5);
    auto& l = makeList();
    const auto file = l.getCurrentPresetFile();

    for (double v : { 1.0, 2.0, 3.0 })
    {
        instrument.value = v;
        l.takeSnapshot();
    }
    l.removeSnapshot (0);
    l.removeSnapshot (7);
    ASSERT_EQ (l.getSnapshots().size(), 2);

    const juce::String times[] = { l.getSnapshots()[0]->getElement().getStringAttribute ("time"),
                                   l.getSnapshots()[1]->getElement().getStringAttribute ("time") };
    for (auto& t : times)
        EXPECT_TRUE (std::regex_match (t.toStdString(), std::regex ("(1[0-2]|[1-9]):[0-5][0-9]:[0-5][0-9](am|pm)"))) << t;

    l.applySnapshot (0, nullptr);
    EXPECT_EQ (instrument.value, 2.0);
    l.applySnapshot (5, nullptr);
    EXPECT_EQ (instrument.value, 2.0);
    EXPECT_EQ (l.getCurrentPresetName(), "init");
    EXPECT_EQ (l.getCurrentPresetFile(), file);

    // A snapshot of the current preset's state counts as that preset, its time aside.
    l.setCurrentPreset (std::unique_ptr<Preset> (instrument.createPreset()), nullptr);
    EXPECT_TRUE (l.getSnapshots()[0]->isSamePreset (*l.getCurrentPreset()));
    EXPECT_FALSE (l.getSnapshots()[1]->isSamePreset (*l.getCurrentPreset()));
}

TEST_F (PresetListTest, UnchangedFollowsHistoryAndCurrentFile)
{
    writePreset (factory, "init.xml", "init", 0.5);
    const auto other = writePreset (user, "other.xml", "other", 0.8);
    instrument.value = 0.5;
    auto& l = makeList();
    EXPECT_TRUE (l.isCurrentPresetUnchanged());

    history.beginNewTransaction ("edit");
    instrument.setValue (0.7, &history);
    history.dispatchPendingMessages();
    EXPECT_FALSE (l.isCurrentPresetUnchanged());

    history.undo();
    history.dispatchPendingMessages();
    EXPECT_TRUE (l.isCurrentPresetUnchanged());

    // A new current preset is compared afresh at once, even when nobody applied it.
    instrument.wants = false;
    l.setCurrentPreset (std::make_unique<Preset> (other), nullptr);
    EXPECT_FALSE (l.isCurrentPresetUnchanged());
    instrument.value = 0.8;
    l.setCurrentPreset (std::make_unique<Preset> (other), nullptr);
    EXPECT_TRUE (l.isCurrentPresetUnchanged());

    // The file rewritten on disk is read again at the next test.
    writePreset (user, "other.xml", "other", 0.9);
    history.clear();
    history.dispatchPendingMessages();
    EXPECT_FALSE (l.isCurrentPresetUnchanged());
    instrument.value = 0.9;
    history.clear();
    history.dispatchPendingMessages();
    EXPECT_TRUE (l.isCurrentPresetUnchanged());
}

// Saving aims at the user folder: a preset from the factory folder (shared by every user, and
// usually not writable) is offered under its own name there.
TEST_F (PresetListTest, SavingStartsInTheUserFolder)
{
    writePreset (factory, "init.xml", "init", 0.5);
    const auto deep = writePreset (factory, "more/deep.xml", "deep", 0.5);
    const auto mine = writePreset (user, "mine.xml", "mine", 0.5);
    auto& l = makeList();
    EXPECT_EQ (l.getSaveDialogStart(), user.getChildFile ("init.xml"));

    struct Case
    {
        const char* what;
        std::unique_ptr<Preset> preset;
        juce::File start;
    };
    Case cases[] = {
        { "a factory preset in a sub-folder", std::make_unique<Preset> (deep), user.getChildFile ("deep.xml") },
        { "a user preset", std::make_unique<Preset> (mine), mine },
        { "a preset of no file", std::make_unique<Preset> (*juce::parseXML (presetText ("x", 0.1))), user },
        { "a file gone since", std::make_unique<Preset> (write (user, "gone.xml", presetText ("gone", 0.2))), user },
    };
    user.getChildFile ("gone.xml").deleteFile();
    for (auto& c : cases)
    {
        l.setCurrentPreset (std::move (c.preset), nullptr);
        EXPECT_EQ (l.getSaveDialogStart(), c.start) << c.what;
    }
}

TEST_F (PresetListTest, ListenersAndFailures)
{
    auto& l = makeList();
    FakeInstrument second, refusing;
    refusing.wants = false;
    l.addListener (&second);
    l.addListener (&second);
    l.addListener (&refusing);

    auto* element = l.setCurrentPreset (std::make_unique<Preset> (*juce::parseXML (presetText ("p", 0.4))), nullptr);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element, &l.getCurrentPreset()->getElement());
    EXPECT_EQ (instrument.applied, 1);
    EXPECT_EQ (second.applied, 1);
    EXPECT_EQ (refusing.applied, 0);

    // A failing listener ends the notification quietly.
    second.throwOnApply = true;
    EXPECT_EQ (l.setCurrentPreset (std::make_unique<Preset> (*juce::parseXML (presetText ("q", 0.6))), nullptr), nullptr);
    EXPECT_EQ (instrument.applied, 1);

    l.removeListener (&second);
    l.setCurrentPreset (std::make_unique<Preset> (*juce::parseXML (presetText ("r", 0.7))), nullptr);
    EXPECT_EQ (instrument.applied, 2);
    EXPECT_EQ (instrument.value, 0.7);
}

TEST_F (PresetListTest, ChosenPresets)
{
    const auto good = writePreset (user, "good.xml", "good", 0.3);
    const auto broken = write (user, "broken.xml", "not xml");
    auto& l = makeList();

    Preset* answered = nullptr;
    juce::String answeredName;
    auto remember = [&] (Preset* p) { answered = p; answeredName = p != nullptr ? p->getName() : "-"; };

    l.presetChosen (good, nullptr, remember);
    EXPECT_EQ (answeredName, "good");
    EXPECT_EQ (l.getCurrentPreset(), nullptr); // without a history it is only answered
    EXPECT_EQ (instrument.applied, 0);

    l.presetChosen (broken, &history, remember);
    EXPECT_EQ (answered, nullptr);
    EXPECT_EQ (l.getCurrentPreset(), nullptr);

    history.beginNewTransaction ("change preset");
    l.presetChosen (good, &history, remember);
    EXPECT_EQ (answered, l.getCurrentPreset());
    EXPECT_EQ (l.getCurrentPresetFile(), good);
    EXPECT_EQ (instrument.value, 0.3);
    EXPECT_TRUE (history.canUndo());
}

TEST_F (PresetListTest, TaggedItemsNameTheCurrentPreset)
{
    auto& l = makeList();
    EXPECT_EQ (l.createTaggedItem(), nullptr);

    const auto f = writePreset (user, "t.xml", "tagged", 0.1);
    l.setCurrentPreset (std::make_unique<Preset> (f), nullptr);
    std::unique_ptr<TaggedItemBase> item (l.createTaggedItem());
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->getTagValue(), f.getFullPathName());
    EXPECT_EQ (item->getTagType(), "Quelix");
    EXPECT_EQ (item->getName(), "tagged");

    SimpleTaggedItem upper ("x", "QUELIX", ""), other ("x", "Other", "");
    EXPECT_TRUE (l.isInterestedInTag (item.get()));
    EXPECT_TRUE (l.canHandleTag (&upper));
    EXPECT_FALSE (l.isInterestedInTag (&other));
    EXPECT_FALSE (l.isInterestedInTag (nullptr));
}

// A host restoring on a thread of its own far faster than the message thread turns: every
// restore replaces the current preset, which is let go on the message thread. The presets
// replaced go in one message, not one message each: the message that lets the first one go takes
// all that were replaced before it ran, and none is left to the messages behind it.
TEST_F (PresetListTest, PresetsReplacedOnAHostThreadGoInOneMessage)
{
    // The count outlives the test's body: the list, which the fixture deletes after it, still
    // holds the last preset.
    struct CountedPreset : Preset
    {
        explicit CountedPreset (std::shared_ptr<std::atomic<int>> c) : Preset ("Quelix", 1.7), count (std::move (c)) { ++*count; }
        ~CountedPreset() override { --*count; }
        std::shared_ptr<std::atomic<int>> count;
    };

    auto& l = makeList();
    test::pumpPending();
    const auto counted = std::make_shared<std::atomic<int>> (0);
    auto& alive = *counted;
    int stillHeldAfterTheFirstLetGo = -1;

    constexpr int restores = 1000;
    std::thread host ([&] {
        for (int i = 0; i < restores; ++i)
        {
            l.setCurrentPreset (std::make_unique<CountedPreset> (counted), nullptr);
            // Behind the message that lets the first replaced preset go.
            if (i == 1)
                juce::MessageManager::callAsync ([&] { stillHeldAfterTheFirstLetGo = alive.load() - 1; });
        }
    });
    host.join();
    EXPECT_EQ (alive.load(), restores) << "a replaced preset went on the host's thread";

    test::pumpPending();
    EXPECT_EQ (stillHeldAfterTheFirstLetGo, 0);
    EXPECT_EQ (alive.load(), 1);
}
