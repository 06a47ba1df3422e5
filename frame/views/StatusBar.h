#pragma once

#include "framework/gui/CompPopup.h"
#include "framework/objects/HelpRenderer.h"

namespace vesk
{
// The help bar at the bottom of the editor, under a bevel. It shows whatever help the editor
// puts into it (a label with a tooltip text, or a help component), owns it, and has no
// behaviour of its own.
class StatusBar : public HelpRenderer,
                  public BevelOverlayComp
{
public:
    StatusBar();
    ~StatusBar() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusBar)
};
} // namespace vesk
