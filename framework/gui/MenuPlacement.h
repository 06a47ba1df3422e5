#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{
// Where a pop-up menu opened by a click goes: at the pointer, its corner on the click's screen
// position (or turned back from the screen's edge as JUCE does), in the look of the component
// clicked. Placed against the whole component instead, a menu would open at the component's
// corner, which for a view zoomed far wider than its window lies off the window altogether.
juce::PopupMenu::Options menuAtClick (const juce::MouseEvent& click);

// The same for a click at a position on the screen over the component (null: no component).
juce::PopupMenu::Options menuAt (juce::Component* component, juce::Point<int> screenPosition);
} // namespace vesk
