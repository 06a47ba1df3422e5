/*
 * The help bar deletes the help components placed in it when destroyed.
 */
#include "frame/views/StatusBar.h"

namespace vesk
{
StatusBar::StatusBar() = default;

StatusBar::~StatusBar()
{
    deleteAllChildren();
}
} // namespace vesk
