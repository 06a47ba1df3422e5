/*
 * Holds the compiled-in icon sheet as one parsed XML tree in a process-wide singleton and turns
 * its icons into paths. getPath finds an icon by id among the children of the sheet's first group
 * and caches the parsed outline. createDrawable and IconButton both go through that singleton.
 * IconButton recolours its shape from its toggle state and paints a background box under it and a
 * bevel over it.
 */
#include "framework/gui/SVGIcon.h"

#include "framework/gui/FrubelLook.h"

#include "BinaryData.h"

namespace vesk
{

JUCE_IMPLEMENT_SINGLETON (SVGIcon)

SVGIcon::SVGIcon()
    : SVGIcon (juce::String::fromUTF8 (QuelixBinaryData::iconSheet_svg, QuelixBinaryData::iconSheet_svgSize))
{
}

// Text that does not parse leaves document null, which every lookup below treats as a sheet
// without icons.
SVGIcon::SVGIcon (const juce::String& sheetText)
    : document (juce::XmlDocument (sheetText).getDocumentElement (false))
{
}

SVGIcon::~SVGIcon()
{
    // Clears the singleton pointer so that a later getInstance builds a fresh sheet instead of
    // returning this deleted one.
    clearSingletonInstance();
}

const juce::XmlElement* SVGIcon::findIconLayer() const
{
    if (document == nullptr)
        return nullptr;

    // Only the first group directly under the root counts; icons in later or nested groups are
    // never found.
    for (auto* child : document->getChildIterator())
        if (child->getTagName() == "g")
            return child;

    return nullptr;
}

juce::Path SVGIcon::getPath (const juce::String& id)
{
    // A hit returns a copy of the cached path; misses are not stored, so each lookup of an unknown
    // id rescans the layer.
    if (const auto cached = cache.find (id); cached != cache.end())
        return cached->second;

    auto* layer = findIconLayer();
    if (layer == nullptr)
        return {};

    // When ids repeat, the first child with a matching id wins.
    for (auto* icon : layer->getChildIterator())
    {
        if (! icon->hasAttribute ("id") || icon->getStringAttribute ("id") != id)
            continue;

        return cache.emplace (id, juce::Drawable::parseSVGPath (icon->getStringAttribute ("d"))).first->second;
    }

    return {};
}

juce::StringArray SVGIcon::getIconIds() const
{
    juce::StringArray ids;

    if (auto* layer = findIconLayer())
        for (auto* icon : layer->getChildIterator())
            if (icon->hasAttribute ("id"))
                ids.add (icon->getStringAttribute ("id"));

    return ids;
}

std::unique_ptr<juce::Drawable> SVGIcon::createDrawable (const juce::String& id, bool highlighted)
{
    if (id.isEmpty())
        return nullptr;

    // Goes through the singleton rather than an object, because the method is static.
    auto outline = getInstance()->getPath (id);
    // Proportions are kept, so a wide icon fills rowHeight in width and is centred vertically.
    outline.scaleToFit (0.0f, 0.0f, (float) rowHeight, (float) rowHeight, true);

    juce::DrawablePath drawable;
    drawable.setFill (highlighted ? colourHighlight : colourWhite);
    drawable.setPath (outline);
    // The local drawable ends at return, so the caller gets a heap copy.
    return drawable.createCopy();
}

//==============================================================================
IconButton::IconButton (const juce::String& icon, const juce::String& name)
    : juce::ShapeButton (name.isNotEmpty() ? name : icon, colourWhite, colourLightGrey, colourBlack),
      iconId (icon)
{
    // The shape keeps its proportions, does not resize the button and has a drop shadow.
    setShape (SVGIcon::getInstance()->getPath (iconId), false, true, true);
    addListener (this);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setBufferedToImage (true);
}

IconButton::~IconButton()
{
    removeListener (this);
}

void IconButton::setEnabledState (bool enabled)
{
    setEnabled (enabled);
    // Called by hand so the colours follow the current toggle state and the buffered image is
    // repainted.
    buttonStateChanged (this);
    setMouseCursor (enabled ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    setAlpha (enabled ? 1.0f : 0.3f);
}

void IconButton::setIcon (const juce::String& id)
{
    if (id == iconId)
        return;

    iconId = id;
    setShape (SVGIcon::getInstance()->getPath (iconId), false, true, true);
}

void IconButton::setToggled (bool on)
{
    setToggleState (on, juce::dontSendNotification);
    // With dontSendNotification the listeners are not told, so the colours are refreshed here
    // directly.
    buttonStateChanged (this);
}

void IconButton::paint (juce::Graphics& g)
{
    FrubelLook::fillBackgroundBox (g, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), -1.0f);
    juce::ShapeButton::paint (g);
}

void IconButton::paintOverChildren (juce::Graphics& g)
{
    // A negative depth while pressed turns the raised bevel into a sunken one.
    FrubelLook::drawBevel (g, colourBase, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(),
                           isDown() ? -10.0f : 10.0f, -1.0f);
}

void IconButton::buttonClicked (juce::Button*)
{
}

void IconButton::buttonStateChanged (juce::Button*)
{
    setColours (getToggleState() ? colourHighlight : colourWhite, colourLightGrey, colourBlack);
    repaint();
}

} // namespace vesk
