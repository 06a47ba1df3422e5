#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

namespace vesk
{

// Keeper of the icon sheet compiled into the program: finds an icon by its id, parses its
// outline once and hands out copies of it or ready drawables.
class SVGIcon : public juce::DeletedAtShutdown
{
public:
    // Parses the program's own icon sheet.
    SVGIcon();
    // Parses the given SVG text in place of the program's sheet.
    explicit SVGIcon (const juce::String& sheetText);
    ~SVGIcon() override;

    // The outline of the icon in sheet coordinates; empty when the sheet has no such icon.
    // Ids are case-sensitive. An icon found once is cached; a missing one is not.
    juce::Path getPath (const juce::String& id);

    // The icon scaled into a square of rowHeight pixels, white or highlighted; null for an empty id.
    static std::unique_ptr<juce::Drawable> createDrawable (const juce::String& id, bool highlighted);

    // The ids of every icon on the sheet, in document order.
    juce::StringArray getIconIds() const;

    int getNumCachedPaths() const { return (int) cache.size(); }

    JUCE_DECLARE_SINGLETON (SVGIcon, false)

private:
    const juce::XmlElement* findIconLayer() const;

    std::unique_ptr<juce::XmlElement> document;
    std::map<juce::String, juce::Path> cache;

    JUCE_DECLARE_NON_COPYABLE (SVGIcon)
};

// The toolkit's button: one icon of the sheet on the rounded base box with a bevel.
class IconButton : public juce::ShapeButton,
                   public juce::Button::Listener
{
public:
    // An empty name names the button after its icon.
    IconButton (const juce::String& iconId, const juce::String& name);
    ~IconButton() override;

    // Enables or disables the button; a disabled one is dimmed and shows the normal cursor.
    void setEnabledState (bool enabled);
    void setIcon (const juce::String& id);
    const juce::String& getIcon() const { return iconId; }
    // Sets the toggle state without telling the button's listeners.
    void setToggled (bool on);

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override;

private:
    juce::String iconId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};

} // namespace vesk
