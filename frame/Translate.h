#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

namespace vesk
{
// The process-wide table of user-visible texts, read from the language file (JSON: an object of
// sections, each an object of keys, each value a text). Texts are looked up by section and key,
// the key a word or a number; an empty section name means the default section.
//
// A text missing under a word key reads "!! section.key !!" so that gaps in a language file show
// in the interface; one missing under a number key reads empty. "$name$" in a text is replaced by
// the value of the variable "name".
//
// Products fill the table while views may be reading it (a product can be built on a host
// thread), so filling and lookups are serialised by the table's own lock.
class Translate : public juce::DeletedAtShutdown
{
public:
    using Variables = juce::HashMap<juce::String, juce::String>;

    // The name of the section used when a lookup passes an empty section name.
    static const char* const defaultSection;

    // The name of the language file inside a product's folder.
    static const char* const languageFileName;

    Translate() = default;
    ~Translate() override;

    // The one table of the process; null only to a call made while it is being built.
    JUCE_DECLARE_SINGLETON (Translate, false)

    // Replaces the whole table. A value that is not a JSON object gives a void table.
    void setTable (const juce::var& newTable);

    // Largest language file read at all, deepest nesting of its objects and arrays, and most
    // texts (object members) it may hold: far beyond any real language file. JUCE's JSON reader
    // recurses once per level and adds each member by searching those before it, so a file past
    // these would crash or take minutes.
    static constexpr juce::int64 maxLanguageFileBytes = 4 * 1024 * 1024;
    static constexpr int maxLanguageFileDepth = 64;
    static constexpr int maxLanguageFileTexts = 10000;

    // Replaces the table with the parsed language file. A file that is not a regular file of at
    // most maxLanguageFileBytes is never opened; one that nests too deep, holds too many texts, holds
    // a number with more digits than the parser adds up or does not parse is refused before or by
    // the parser. Each gives a void table and, unless the
    // file is simply missing, a line saying why (reportIgnored). Answers whether a table was read.
    bool loadLanguageFile (const juce::File& file);

    // The same, once per file for the life of the table: every product of a process shares the
    // table, so only the first one built reads its language file. Answers whether this call read.
    bool loadLanguageFileOnce (const juce::File& file);

    // The text under section and key, with the variables substituted; the marker
    // "!! " + section + "." + key + " !!" when it is missing or empty.
    juce::String lookUp (const juce::String& section, const juce::String& key, const Variables* variables) const;

    // The text under section and number, with the variables substituted; empty when missing.
    juce::String lookUp (const juce::String& section, int number, const Variables* variables) const;

    static juce::String getText (const juce::String& section, const juce::String& key);
    static juce::String getText (const juce::String& section, const juce::String& key, const Variables& variables);
    static juce::String getText (const juce::String& section, int number);
    static juce::String getText (const juce::String& section, int number, const Variables& variables);

private:
    juce::String findText (const juce::String& section, const juce::String& key) const;

    juce::var table;
    juce::CriticalSection tableLock;

    // The language files already read (or tried), and the lock that makes a product built on
    // another thread meanwhile wait for that read instead of repeating it.
    juce::StringArray filesRead;
    juce::CriticalSection loadLock;

    JUCE_DECLARE_NON_COPYABLE (Translate)
};
} // namespace vesk
