#pragma once

#include "tests/support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::test
{
// The pop-up menu window showing on the desktop (JUCE names its menu windows "menu"); null
// when no menu is open.
inline juce::Component* findOpenMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
            return c;

    return nullptr;
}

// Where a menu opened by a click at a point on the screen shows: its top-left corner at the
// point, the menu just below the one-pixel area JUCE places it against.
inline juce::Point<int> menuCornerForClickAt (juce::Point<int> clickOnScreen)
{
    return clickOnScreen.translated (0, 1);
}

// Closes the open menus and waits until none shows.
inline bool closeMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
    return pumpUntil ([] { return findOpenMenu() == nullptr; });
}
} // namespace vesk::test
