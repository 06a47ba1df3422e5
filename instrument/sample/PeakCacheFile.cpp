#include "instrument/sample/PeakCacheFile.h"

#include "framework/objects/FileDescriptor.h"
#include "instrument/files/RegularFile.h"
#include "instrument/sample/SampleFileCheck.h"
#include "instrument/sample/PeakScanner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace vesk
{
PeakCacheFile::PeakCacheFile (const juce::File& audio)
    : audioFile (audio),
      cacheFile (audio.withFileExtension ("wpk"))
{
}

namespace
{
// A cache is read as a sample is: our own check of its layout first (a WAV, whose INFO list
// alone of its metadata is read, up to a bound), then JUCE's decoder on the checked view.
std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
{
    if (! isRegularFile (file))
        return nullptr;

    const auto checked = checkSampleFile (file, SampleFileUse::peakCache);
    if (checked.isRefused())
        return nullptr;

    auto stream = checked.view.open (file);
    if (stream == nullptr)
        return nullptr;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.get(), false));
    if (reader != nullptr)
        stream.release();

    return reader;
}

const char* const cacheMark = "Quelix peak cache 1";

bool isPeakCache (const juce::AudioFormatReader& reader)
{
    return reader.metadataValues[juce::WavAudioFormat::riffInfoSoftware] == cacheMark;
}
} // namespace

juce::String PeakCacheFile::describeAudioFile() const
{
    return "size=" + juce::String (audioFile.getSize())
         + ";modified=" + juce::String (audioFile.getLastModificationTime().toMilliseconds());
}

std::unique_ptr<juce::AudioFormatReader> PeakCacheFile::openCache() const
{
    return openWav (cacheFile);
}

bool PeakCacheFile::read (juce::AudioBuffer<float>& peaks) const
{
    juce::AudioBuffer<float> loaded;
    if (peaks.getNumChannels() <= 0
        || read (loaded, peaks.getNumChannels(), std::numeric_limits<juce::int64>::max()) < 0
        || loaded.getNumSamples() != peaks.getNumSamples())
        return false;

    peaks.makeCopyOf (loaded, true);
    return true;
}

juce::int64 PeakCacheFile::read (juce::AudioBuffer<float>& peaks, int numChannels, juce::int64 maxFrames) const
{
    auto reader = openCache();
    if (reader == nullptr || ! isPeakCache (*reader) || numChannels <= 0
        || reader->metadataValues[juce::WavAudioFormat::riffInfoSource] != audioFile.getFileName()
        || reader->metadataValues[juce::WavAudioFormat::riffInfoComment] != describeAudioFile()
        || (int) reader->numChannels != numChannels
        || reader->bitsPerSample != 16 || reader->usesFloatingPointData)
        return -1;

    // The frames it covers decide its length, and the file must hold that many peak frames. A
    // count of more digits than a sample's frames take is none.
    const auto count = reader->metadataValues[juce::WavAudioFormat::riffInfoLength];
    if (count.isEmpty() || count.length() > 10 || ! count.containsOnly ("0123456789"))
        return -1;
    const auto frames = count.getLargeIntValue();
    const auto peakFrames = PeakScanner::getNumPeakFrames (frames);
    if (frames > maxFrames || reader->lengthInSamples != peakFrames
        || peakFrames > std::numeric_limits<int>::max()
        || cacheFile.getSize() < peakFrames * numChannels * 2)
        return -1;

    juce::AudioBuffer<float> loaded (numChannels, (int) peakFrames);
    if (! reader->read (loaded.getArrayOfWritePointers(), numChannels, 0, loaded.getNumSamples()))
        return -1;

    peaks = std::move (loaded);
    return frames;
}

namespace
{
// A file JUCE's TemporaryFile named for the cache: "." + the cache's name + "_temp" + hex digits
// (and digits added when that was taken) + ".wpk".
bool isTemporaryNameFor (const juce::String& name, const juce::File& cache)
{
    const auto prefix = "." + cache.getFileNameWithoutExtension() + "_temp";
    const auto suffix = cache.getFileExtension();
    if (! name.startsWith (prefix) || ! name.endsWith (suffix) || name.length() <= prefix.length() + suffix.length())
        return false;
    return name.substring (prefix.length(), name.length() - suffix.length()).containsOnly ("0123456789abcdef");
}

// Whether the file is what a write of a cache leaves when it is cut off: nothing, or the start
// of a cache, whose header holds the mark.
bool isLeftOverCache (int fd)
{
    char start[4096] {};
    const auto n = ::pread (fd, start, sizeof (start), 0);
    if (n == 0)
        return true;
    const auto markLength = std::strlen (cacheMark);
    return n > 12 && std::memcmp (start, "RIFF", 4) == 0
        && std::search (start, start + n, cacheMark, cacheMark + markLength) != start + n;
}
} // namespace

int PeakCacheFile::removeLeftovers() const
{
    int removed = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (cacheFile.getParentDirectory(), false, "*" + cacheFile.getFileExtension(),
                                                            juce::File::findFiles))
    {
        // A write under way, of this program or another, holds its temporary file locked.
        const auto file = entry.getFile();
        FileDescriptor held;
        if (isTemporaryNameFor (file.getFileName(), cacheFile) && holdLeftover (held, file.getFullPathName())
            && isLeftOverCache (held.fd) && ::unlink (file.getFullPathName().toRawUTF8()) == 0)
            ++removed;
    }
    return removed;
}

bool PeakCacheFile::mayWrite() const
{
    if (! cacheFile.exists() && ! cacheFile.isSymbolicLink())
        return true;

    auto reader = openCache();
    return reader != nullptr && isPeakCache (*reader);
}

bool PeakCacheFile::write (const juce::AudioBuffer<float>& peaks, double sampleRate, juce::int64 audioFrames) const
{
    if (audioFrames < 0)
        audioFrames = (juce::int64) peaks.getNumSamples() / 2 * PeakScanner::framesPerBlock;

    // The writer is handed only what a cache may hold: the channels of a sample read, at a rate
    // read.
    if (peaks.getNumChannels() <= 0 || peaks.getNumChannels() > SampleBounds::maxChannels || peaks.getNumSamples() <= 0
        || ! (sampleRate >= SampleBounds::minSampleRate && sampleRate <= SampleBounds::maxSampleRate) || ! mayWrite())
        return false;

    // The temporary file is held locked until it is renamed or removed, so that a removal of
    // leftovers (of this program or another) never takes it while it is written. Where the file
    // system takes no locks, it is written unlocked.
    FileDescriptor held;
    std::unique_ptr<juce::TemporaryFile> made;
    for (int tries = 0; held.fd < 0 && tries < 100; ++tries)
    {
        made = std::make_unique<juce::TemporaryFile> (cacheFile, juce::TemporaryFile::useHiddenFile);
        const auto path = made->getFile().getFullPathName();
        held.fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
        if (held.fd < 0 && errno != EEXIST)
            return false;
        if (held.fd < 0 || lockWhileNamed (held.fd, path, true))
            continue;

        const auto error = errno;
        if (isNamedBy (held.fd, path))
        {
            // A file system that takes no locks: the cache is written without one. No removal of
            // leftovers takes a file it cannot lock, so none takes this one meanwhile.
            if (locksAreRefused (error))
                break;
            // A lock that failed otherwise: no cache is written. The temporary file, as any a
            // failed write made, is removed when `made` goes.
            return false;
        }
        // Removed as a leftover before the lock took it: another name is made.
        ::close (std::exchange (held.fd, -1));
    }
    if (held.fd < 0)
        return false;
    const auto& temp = *made;

    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile(), 16384);
        if (! stream->openedOk())
            return false;

        juce::StringPairArray header;
        header.set (juce::WavAudioFormat::riffInfoSoftware, cacheMark);
        header.set (juce::WavAudioFormat::riffInfoSource, audioFile.getFileName());
        header.set (juce::WavAudioFormat::riffInfoComment, describeAudioFile());
        header.set (juce::WavAudioFormat::riffInfoLength, juce::String (audioFrames));

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) peaks.getNumChannels(), 16, header, 0));
        if (writer == nullptr)
            return false;

        stream.release();
        if (! writer->writeFromAudioSampleBuffer (peaks, 0, peaks.getNumSamples()))
            return false;
    }

    // A full disk or a failed stream leaves a short file behind; only a complete cache
    // replaces the old one.
    if (auto check = openWav (temp.getFile()); check == nullptr || check->lengthInSamples != (juce::int64) peaks.getNumSamples())
        return false;

    return temp.overwriteTargetFileWithTemporary();
}
} // namespace vesk
