#include "tests/fuzz/FindingSignature.h"

#include <gtest/gtest.h>

namespace vesk::fuzz
{
namespace
{
// A sanitizer's report of a crash in libvorbis, under our reader; its first frame named as the
// symboliser found it (a routine's name, or only the library's offset).
juce::String vorbisCrash (const juce::String& firstFrame, const juce::String& ownFrame)
{
    return "AddressSanitizer:DEADLYSIGNAL\n"
           "=================================================================\n"
           "==4711==ERROR: AddressSanitizer: FPE on unknown address 0x7f3a1c2142ad (pc 0x7f3a1c2142ad bp 0x7ffd sp 0x7ffd T0)\n"
           "    #0 0x7f3a1c2142ad " + firstFrame + "\n"
           "    #1 0x7f3a1c20f5a1  (/lib/x86_64-linux-gnu/libvorbis.so.0+0xf5a1)\n"
           "    #2 0x7f3a1c2304c2 in ov_read_float (/lib/x86_64-linux-gnu/libvorbisfile.so.3+0x64c2)\n"
           "    #3 0x55e0a1b2c3d4 in juce::OggVorbisAudioFormat::OggReader::readSamples(int* const*, int, int, long, int) "
           "/work/q/build-asan/checked-audio-formats/codecs/juce_OggVorbisAudioFormat.cpp:230:17\n"
           "    #4 0x55e0a1b2c3d5 in " + ownFrame + "(int* const*, int, int, long, int) /work/q/build-asan/../instrument/sample/SampleFileReader.cpp:310:9\n"
           "    #5 0x55e0a1b2c3d6 in vesk::fuzz::(anonymous namespace)::readEveryFrame(vesk::SampleFileReader&) "
           "/work/q/build-asan/../tests/fuzz/FuzzReaders.cpp:90:9\n"
           "AddressSanitizer can not provide additional info.\n"
           "SUMMARY: AddressSanitizer: FPE (/lib/x86_64-linux-gnu/libvorbis.so.0+0x142ad) in res2_inverse\n";
}

// A sanitizer's report of an overflow in JUCE's buffered stream, under a reader of ours.
juce::String streamOverflow (const juce::String& reader)
{
    return "==4712==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x602000000031 at pc 0x55 bp 0x7ffd sp 0x7ffd\n"
           "READ of size 1 at 0x602000000031 thread T0\n"
           "    #0 0x55e0a1000001 in __interceptor_memcpy ../../../../src/libsanitizer/sanitizer_common/sanitizer_common_interceptors.inc:827\n"
           "    #1 0x55e0a1000002 in bool juce::operator< <long>(long, long) /usr/share/juce/modules/juce_core/maths/juce_Range.h:40\n"
           "    #2 0x55e0a1000003 in juce::BufferedInputStream::doBufferedRead(void*, int) "
           "/work/q/build-asan/checked-core/streams/juce_BufferedInputStream.cpp:161:5\n"
           "    #3 0x55e0a1000004 in juce::BufferedInputStream::read(void*, int) "
           "/work/q/build-asan/checked-core/streams/juce_BufferedInputStream.cpp:190:12\n"
           "    #4 0x55e0a1000005 in " + reader + "(juce::InputStream&, long, unsigned int, vesk::sample_check::(anonymous namespace)::WavFormat&) "
           "/work/q/build-asan/../instrument/sample/SampleFileCheck.cpp:280:10\n"
           "    #5 0x55e0a1000006 in vesk::sample_check::checkSampleFile(juce::File const&, vesk::SampleFileUse) "
           "/work/q/build-asan/../instrument/sample/SampleFileCheck.cpp:700:10\n";
}

// gdb's stacks of a hung process's threads, the main thread last; another thread of ours is busy
// with something else meanwhile.
const char* const hungProcess =
    "Thread 2 (Thread 0x7f3a10bff640 (LWP 4714) \"loverviewimage\"):\n"
    "#0  0x00007f3a1c48e7f8 in __GI___clock_nanosleep (clockid=0, flags=0, req=0x7f3a10bfe, rem=0x0) at ../sysdeps/unix/sysv/linux/clock_nanosleep.c:78\n"
    "#1  0x000055e0a1200000 in vesk::PeakScanner::run (this=0x6110000) at ../instrument/sample/PeakScanner.cpp:120\n"
    "\n"
    "Thread 1 (Thread 0x7f3a1b9e2e40 (LWP 4713) \"quelix_fuzz\"):\n"
    "#0  0x00007f3a1c2a11b0 in ov_pcm_seek_page () from /lib/x86_64-linux-gnu/libvorbisfile.so.3\n"
    "#1  0x00007f3a1c2a2c51 in ov_pcm_seek () from /lib/x86_64-linux-gnu/libvorbisfile.so.3\n"
    "#2  0x000055e0a1300000 in juce::OggVorbisAudioFormat::OggReader::readSamples (this=0x6060000, destSamples=0x7ffd, numDestChannels=2, "
    "startOffsetInDestBuffer=0, startSampleInFile=1000, numSamples=1000) at /work/q/build-asan/checked-audio-formats/codecs/juce_OggVorbisAudioFormat.cpp:214\n"
    "#3  0x000055e0a1300001 in vesk::SampleFileReader::readSamples (this=0x6070000, destSamples=0x7ffd) at ../instrument/sample/SampleFileReader.cpp:310\n"
    "#4  0x000055e0a1300002 in vesk::fuzz::(anonymous namespace)::readEveryFrame (reader=...) at ../tests/fuzz/FuzzReaders.cpp:104\n";
} // namespace

// Findings are told apart by the error and the first frame of our own code on the stack of the
// thread it happened on, whatever lies under that frame.
TEST (FindingSignature, TellsAFaultByItsErrorAndTheFirstFrameOfOurCode)
{
    const auto named = signatureOf (vorbisCrash ("in res2_inverse (/lib/x86_64-linux-gnu/libvorbis.so.0+0x142ad)", "vesk::SampleFileReader::readSamples"),
                                    "crash");
    const auto unnamed = signatureOf (vorbisCrash (" (/lib/x86_64-linux-gnu/libvorbis.so.0+0x142ad)", "vesk::SampleFileReader::readSamples"), "crash");
    EXPECT_EQ (named.key, juce::String ("FPE in vesk::SampleFileReader::readSamples"));
    EXPECT_EQ (unnamed.key, named.key);
    // The stack as it begins stays for the reader of the report.
    EXPECT_EQ (named.frames, juce::String ("res2_inverse < libvorbis.so.0+0xf5a1 < ov_read_float"));

    const auto wav = signatureOf (streamOverflow ("vesk::sample_check::(anonymous namespace)::readWavFormat"), "crash");
    EXPECT_EQ (wav.key, juce::String ("heap-buffer-overflow in vesk::sample_check::{anonymous}::readWavFormat"));
    EXPECT_NE (signatureOf (streamOverflow ("vesk::sample_check::(anonymous namespace)::readAiffCommon"), "crash").key, wav.key);

    // A hang: the main thread's stack, not another thread's.
    EXPECT_EQ (signatureOf (hungProcess, "hang").key, juce::String ("hang in vesk::SampleFileReader::readSamples"));

    // A wrong result has no stack: it is told by what was wrong.
    EXPECT_EQ (signatureOf ("fault: a sample read at frame 0 is not finite or past the bound\n", "fault").key,
               juce::String ("fault: a sample read at frame 0 is not finite or past the bound"));
}
} // namespace vesk::fuzz
