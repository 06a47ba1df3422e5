// The checked copy of JUCE's key mappings: the differences from the default mappings are written as
// JUCE wrote them, though no second set of the defaults is built for the comparison any more.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
juce::ApplicationCommandInfo command (juce::CommandID id, std::initializer_list<juce::KeyPress> keys)
{
    juce::ApplicationCommandInfo info (id);
    info.setInfo ("command " + juce::String (id), "does " + juce::String (id), "edit", 0);
    for (const auto& key : keys)
        info.defaultKeypresses.add (key);
    return info;
}

juce::KeyPress ctrl (char c) { return juce::KeyPress (c, juce::ModifierKeys::ctrlModifier, 0); }
} // namespace

// Commands whose defaults share a key, repeat one and hold one that is not valid; the mappings
// then lose defaults and gain a key. Only the differences are written, in JUCE's order: the keys
// added, then the defaults taken away.
TEST (CheckedKeyMappings, DifferencesFromTheDefaultsAreWrittenAsJuceWroteThem)
{
    juce::ApplicationCommandManager manager;
    manager.registerCommand (command (1, { ctrl ('a') }));
    manager.registerCommand (command (2, { ctrl ('y') }));
    manager.registerCommand (command (3, { ctrl ('y'), ctrl ('y'), juce::KeyPress() }));
    manager.registerCommand (command (4, {}));
    auto& mappings = *manager.getKeyMappings();

    const auto defaults = mappings.createXml (true);
    ASSERT_NE (defaults, nullptr);
    EXPECT_EQ (defaults->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<KEYMAPPINGS basedOnDefaults=\"1\"/>");

    mappings.removeKeyPress (1, 0);
    mappings.removeKeyPress (2, 0);
    mappings.addKeyPress (4, ctrl ('b'));
    mappings.addKeyPress (3, ctrl ('c'));
    const auto changed = mappings.createXml (true);
    ASSERT_NE (changed, nullptr);
    EXPECT_EQ (changed->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<KEYMAPPINGS basedOnDefaults=\"1\">"
               "<MAPPING commandId=\"3\" description=\"does 3\" key=\"ctrl + C\"/>"
               "<MAPPING commandId=\"4\" description=\"does 4\" key=\"ctrl + B\"/>"
               "<UNMAPPING commandId=\"1\" description=\"does 1\" key=\"ctrl + A\"/>"
               "<UNMAPPING commandId=\"2\" description=\"does 2\" key=\"ctrl + Y\"/>"
               "</KEYMAPPINGS>");
}
