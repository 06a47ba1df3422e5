#include "framework/gui/MenuPlacement.h"

namespace vesk
{
juce::PopupMenu::Options menuAtClick (const juce::MouseEvent& click)
{
    return menuAt (click.eventComponent, click.getScreenPosition());
}

juce::PopupMenu::Options menuAt (juce::Component* component, juce::Point<int> screenPosition)
{
    // The target component sets the screen area to its own bounds: the point comes after it. A
    // one-pixel area (not an empty one) makes JUCE put the menu's corner at it.
    return juce::PopupMenu::Options()
        .withTargetComponent (component)
        .withTargetScreenArea (juce::Rectangle<int> (screenPosition.x, screenPosition.y, 1, 1));
}
} // namespace vesk
