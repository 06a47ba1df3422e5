#include "instrument/sample/SampleDigests.h"

namespace vesk
{
JUCE_IMPLEMENT_SINGLETON (SampleDigests)

SampleDigests::~SampleDigests()
{
    // The instances' clients have told their digests to stop by now.
    worker.finish (DetachableWorker::letGoAfterMs);
    clearSingletonInstance();
}
} // namespace vesk
