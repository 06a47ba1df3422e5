/*
 * Keeps the process-wide text table in one singleton. A language file is read with a size cap,
 * screened in one character scan for nesting depth, member count and overlong numbers, parsed by
 * JUCE's JSON reader, and swapped in under tableLock. A lookup resolves the section, with empty
 * meaning the default one, then the key, then replaces $name$ markers from the variables. The
 * static getText overloads go through the instance. loadLock and filesRead make each path read at
 * most once, even when products are built on several threads.
 */
#include "frame/Translate.h"

#include "framework/objects/BoundedFile.h"

#include <cstring>

namespace vesk
{
const char* const Translate::defaultSection = "general";
const char* const Translate::languageFileName = "language.json";

JUCE_IMPLEMENT_SINGLETON (Translate)

namespace
{
// Each variable replaces every occurrence of its $key$ marker: with product set to Tone,
// "$product$ ready" becomes "Tone ready".
juce::String substitute (juce::String text, const Translate::Variables* variables)
{
    if (variables == nullptr)
        return text;

    for (Translate::Variables::Iterator i (*variables); i.next();)
        text = text.replace ("$" + i.getKey() + "$", i.getValue());

    return text;
}

// A var that is not an object gives void, so a missing section makes the key lookup on it void as
// well.
juce::var propertyOf (const juce::var& object, const juce::String& name)
{
    // An empty name is no valid property name: nothing can be stored under it.
    if (name.isEmpty())
        return {};

    if (auto* dynamicObject = object.getDynamicObject())
        return dynamicObject->getProperty (juce::Identifier (name));

    return {};
}
} // namespace

Translate::~Translate()
{
    // Clears the singleton pointer when it refers to this table, so it does not keep pointing at a
    // deleted object.
    clearSingletonInstance();
}

void Translate::setTable (const juce::var& newTable)
{
    // Checked before the lock so only the assignment is held; anything but an object, including a
    // refused file's void, empties the table and every lookup then misses.
    const juce::var parsed = newTable.isObject() ? newTable : juce::var();
    const juce::ScopedLock sl (tableLock);
    table = parsed;
}

namespace
{
// The most digits JUCE's parser reads in a number's whole part and in its exponent: it adds them
// up in a 64-bit and a 32-bit integer, and one more digit can overflow them.
constexpr int maxWholeNumberDigits = 18;
constexpr int maxExponentDigits = 9;

// Why a JSON text must not reach JUCE's parser, or an empty text. One pass, no recursion.
juce::String findJsonRefusal (const char* p, const char* end)
{
    // texts counts colons outside strings, one per object member; depth counts openers not yet
    // closed.
    int depth = 0, texts = 0;
    enum class NumberPart { whole, fraction, exponent } part = NumberPart::whole;
    int digits = 0;
    // quote holds the open string's delimiter, 0 outside strings; previous is the byte before p,
    // used to spot an exponent's sign.
    char quote = 0, previous = 0;
    for (; p < end; previous = *p, ++p)
    {
        const char c = *p;
        // Digit runs are counted per number part: "123.45e+7" counts 3 whole digits, restarts at
        // '.' for 2 fraction digits, restarts at 'e', keeps the exponent part at the '+' that
        // follows it, then counts 1 exponent digit. Fraction digits have no cap.
        if (quote == 0 && c >= '0' && c <= '9')
        {
            ++digits;
            if (part == NumberPart::whole && digits > maxWholeNumberDigits)
                return "it holds a number of more than " + juce::String (maxWholeNumberDigits) + " digits";
            if (part == NumberPart::exponent && digits > maxExponentDigits)
                return "it holds a number whose exponent has more than " + juce::String (maxExponentDigits) + " digits";
            continue;
        }
        digits = 0;
        if (! ((c == '+' || c == '-') && (previous == 'e' || previous == 'E')))
            part = c == '.' ? NumberPart::fraction : (c == 'e' || c == 'E') ? NumberPart::exponent : NumberPart::whole;

        if (quote != 0)
        {
            // A backslash skips the escaped byte, so an escaped quote does not close the string.
            if (c == '\\')
                ++p;
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            // Either quote character opens a string, and only the same character closes it.
            quote = c;
        }
        else if (c == '{' || c == '[')
        {
            // Sixty-five '[' in a row are refused at the sixty-fifth.
            if (++depth > Translate::maxLanguageFileDepth)
                return "it nests deeper than " + juce::String (Translate::maxLanguageFileDepth) + " levels";
        }
        else if (c == '}' || c == ']')
        {
            --depth;
        }
        else if (c == ':' && ++texts > Translate::maxLanguageFileTexts)
        {
            return "it holds more than " + juce::String (Translate::maxLanguageFileTexts) + " texts";
        }
    }
    // Empty means the text may be parsed.
    return {};
}

juce::var readLanguageFile (const juce::File& file)
{
    juce::String text;
    // A file that cannot be read within the byte cap returns here, before any parse or report in
    // this function.
    if (! readBoundedTextFile (file, Translate::maxLanguageFileBytes, text))
        return {};

    // Brackets, quotes, colons and digits are single bytes in UTF-8, so scanning bytes up to the
    // first null finds them all.
    const auto* utf8 = text.toRawUTF8();
    auto why = findJsonRefusal (utf8, utf8 + std::strlen (utf8));
    if (why.isEmpty())
    {
        juce::var parsed;
        const auto result = juce::JSON::parse (text, parsed);
        // A top-level array or plain value parses but holds no sections, so it is refused too.
        if (result.wasOk() && parsed.getDynamicObject() != nullptr)
            return parsed;
        why = result.failed() ? "it is not well-formed JSON (" + result.getErrorMessage() + ")" : "it holds no object of sections";
    }

    reportIgnored (file.getFullPathName(), why);
    return {};
}
} // namespace

bool Translate::loadLanguageFile (const juce::File& file)
{
    // Read and parse first; only the swap happens under the table's lock.
    const auto parsed = readLanguageFile (file);
    setTable (parsed);
    // Answers from the parsed value rather than the table, so a load running at the same time
    // cannot change this answer.
    return parsed.isObject();
}

bool Translate::loadLanguageFileOnce (const juce::File& file)
{
    // Held through the whole load, so a product built at the same time waits and then finds the
    // path already listed.
    const juce::ScopedLock sl (loadLock);
    if (filesRead.contains (file.getFullPathName()))
        return false;

    // Recorded before loading, so a file that fails is not tried again either.
    filesRead.add (file.getFullPathName());
    loadLanguageFile (file);
    return true;
}

juce::String Translate::findText (const juce::String& section, const juce::String& key) const
{
    const auto sectionName = section.isEmpty() ? juce::String (defaultSection) : section;

    const juce::ScopedLock sl (tableLock);
    const auto value = propertyOf (propertyOf (table, sectionName), key);
    // A missing section or key gives empty; other values, such as numbers, are turned into text.
    return value.isVoid() ? juce::String() : value.toString();
}

juce::String Translate::lookUp (const juce::String& section, const juce::String& key, const Variables* variables) const
{
    const auto text = findText (section, key);
    // Empty texts count as missing: section "shared" and key "x" give "!! shared.x !!", and an
    // empty section shows as "!! .x !!".
    if (text.isEmpty())
        return "!! " + section + "." + key + " !!";

    return substitute (text, variables);
}

juce::String Translate::lookUp (const juce::String& section, int number, const Variables* variables) const
{
    // A number key is looked up as its decimal text, 3 as "3"; a miss stays empty after
    // substitution.
    return substitute (findText (section, juce::String (number)), variables);
}

namespace
{
template <typename Key>
juce::String lookUpInInstance (const juce::String& section, const Key& key, const Translate::Variables* variables)
{
    if (auto* instance = Translate::getInstance())
        return instance->lookUp (section, key, variables);

    // Only a lookup made while the table itself is being built gets here.
    return {};
}
} // namespace

juce::String Translate::getText (const juce::String& section, const juce::String& key)
{
    return lookUpInInstance (section, key, nullptr);
}

juce::String Translate::getText (const juce::String& section, const juce::String& key, const Variables& variables)
{
    return lookUpInInstance (section, key, &variables);
}

juce::String Translate::getText (const juce::String& section, int number)
{
    return lookUpInInstance (section, number, nullptr);
}

juce::String Translate::getText (const juce::String& section, int number, const Variables& variables)
{
    return lookUpInInstance (section, number, &variables);
}
} // namespace vesk
