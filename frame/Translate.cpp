#include "frame/Translate.h"

namespace vesk
{
const char* const Translate::defaultSection = "general";
const char* const Translate::languageFileName = "language.json";

JUCE_IMPLEMENT_SINGLETON (Translate)

namespace
{
juce::String substitute (juce::String text, const Translate::Variables* variables)
{
    if (variables == nullptr)
        return text;

    for (Translate::Variables::Iterator i (*variables); i.next();)
        text = text.replace ("$" + i.getKey() + "$", i.getValue());

    return text;
}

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
    clearSingletonInstance();
}

void Translate::setTable (const juce::var& newTable)
{
    const juce::var parsed = newTable.isObject() ? newTable : juce::var();
    const juce::ScopedLock sl (tableLock);
    table = parsed;
}

bool Translate::loadLanguageFile (const juce::File& file)
{
    // Read and parse first; only the swap happens under the lock.
    juce::var parsed;
    if (file.existsAsFile())
        parsed = juce::JSON::parse (file.loadFileAsString());

    setTable (parsed);
    return parsed.isObject();
}

juce::String Translate::findText (const juce::String& section, const juce::String& key) const
{
    const auto sectionName = section.isEmpty() ? juce::String (defaultSection) : section;

    const juce::ScopedLock sl (tableLock);
    const auto value = propertyOf (propertyOf (table, sectionName), key);
    return value.isVoid() ? juce::String() : value.toString();
}

juce::String Translate::lookUp (const juce::String& section, const juce::String& key, const Variables* variables) const
{
    const auto text = findText (section, key);
    if (text.isEmpty())
        return "!! " + section + "." + key + " !!";

    return substitute (text, variables);
}

juce::String Translate::lookUp (const juce::String& section, int number, const Variables* variables) const
{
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
