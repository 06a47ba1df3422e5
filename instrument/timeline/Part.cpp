#include "instrument/timeline/Part.h"

namespace vesk
{
Part::~Part()
{
    masterReference.clear();
}
} // namespace vesk
