/*
 * Opens a file for audio readers: it returns openStreamInPlaceOf's stream when there is one, else
 * a file stream whose length is fixed at opening, wrapped in a 65536-byte read-ahead buffer; null
 * when the file can't be opened.
 */
#include "instrument/sample/BufferedFileStream.h"

#include "instrument/files/RegularFile.h"

namespace vesk
{
namespace
{
class FileOfKnownLength : public juce::FileInputStream
{
public:
    explicit FileOfKnownLength (const juce::File& file)
        : juce::FileInputStream (file),
          length (openedOk() ? juce::FileInputStream::getTotalLength() : 0)
    {
    }

    juce::int64 getTotalLength() override { return length; }
    // Compares against the length stored at opening, so no size is asked for per call.
    bool isExhausted() override { return getPosition() >= length; }

private:
    const juce::int64 length;
};

constexpr int bufferBytes = 1 << 16;
} // namespace

std::unique_ptr<juce::InputStream> openBufferedFile (const juce::File& file)
{
    if (auto stream = openStreamInPlaceOf (file))
        return stream;

    auto source = std::make_unique<FileOfKnownLength> (file);
    if (! source->openedOk())
        return nullptr;

    // The true hands ownership of the source to the buffer, which deletes it.
    return std::make_unique<juce::BufferedInputStream> (source.release(), bufferBytes, true);
}
} // namespace vesk
