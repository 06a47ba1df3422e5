#pragma once

#include "framework/objects/NamableObject.h"
#include "framework/objects/XmlAble.h"

namespace vesk
{
// A maker of saved objects, known to what it made by its name and icon.
class XmlAbleFactory : public virtual NamedObject
{
public:
    ~XmlAbleFactory() override = default;
    virtual juce::String getIconName() const = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (XmlAbleFactory)
};

// A saved object that remembers (weakly) the factory that made it.
class XmlAbleFactoryProduct : public virtual XmlAble, public virtual NamableObject
{
public:
    explicit XmlAbleFactoryProduct (XmlAbleFactory* madeBy = nullptr) : factory (madeBy) {}
    ~XmlAbleFactoryProduct() override = default;

    // The factory's icon name; empty when there is no factory (any more).
    virtual juce::String getIconName() const
    {
        return factory != nullptr ? factory->getIconName() : juce::String();
    }

    XmlAbleFactory* getFactory() const { return factory.get(); }
    void setFactory (XmlAbleFactory* newFactory) { factory = newFactory; }

private:
    juce::WeakReference<XmlAbleFactory> factory;
};
} // namespace vesk
