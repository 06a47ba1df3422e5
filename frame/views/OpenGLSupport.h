#pragma once

namespace vesk
{
// Whether the display the editor opens on can give it an OpenGL context (the display speaks
// GLX). Asked once per process; false without a display.
bool canUseOpenGL();
} // namespace vesk
