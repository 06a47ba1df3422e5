// The fuzz harness: mutated inputs fed to every reader of bytes from outside, in processes of its
// own, each input written to a file before it is fed, so that a crash or a hang leaves the input
// that caused it on disk and names it. See the README's test section for how it is run.
#include "tests/fuzz/FindingSignature.h"
#include "tests/fuzz/FuzzReaders.h"
#include "tests/fuzz/harness/Mutations.h"
#include "tests/fuzz/harness/Seeds.h"
#include "tests/support/HangWatchdog.h"
#include "tests/support/MessagePump.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <map>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

// Crashes of every kind end the process with a report and its stack; leaks are not looked for
// (the processes end without tearing down).
extern "C" const char* __asan_default_options()
{
    // Abort, illegal-instruction and floating-point signals also produce a sanitizer report,
    // allocation and deallocation mismatches are not reported, and max_allocation_size_mb caps any
    // one allocation at 2048 MB so that a huge size read from an input is reported instead of
    // attempted.
    return "handle_abort=1:handle_sigill=1:handle_sigfpe=1:detect_leaks=0:alloc_dealloc_mismatch=0:max_allocation_size_mb=2048";
}

extern "C" const char* __ubsan_default_options()
{
    // Undefined behaviour prints its stack and halts at once, so it ends the feeding process the
    // same way as a crash and its report lands in the reader's log.
    return "print_stacktrace=1:halt_on_error=1";
}

namespace vesk::fuzz
{
namespace
{
// A monotonic clock, so deadlines and hang timing ignore changes to the wall clock; 3 s and
// 250000000 ns give 3250.
long long nowMs()
{
    timespec t {};
    ::clock_gettime (CLOCK_MONOTONIC, &t);
    return (long long) t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Flushed at once, so progress shows while the run goes on and nothing sits in the buffer when the
// harness forks.
void say (const juce::String& line)
{
    std::fprintf (stdout, "%s\n", line.toRawUTF8());
    std::fflush (stdout);
}

// Parsed by main and used by the harness and by each process it forks, which gets its own copy of
// the settings at fork.
struct Options
{
    std::uint64_t seed = 1;
    std::vector<Reader> readers;
    double seconds = 60.0;
    // Becomes each slot's end, an exclusive limit on the input index.
    long long maxInputs = -1; // per reader; -1: as many as the time allows
    int jobs = 1;
    // An input, or the making or taking down of the fixture, running longer than this is treated
    // by watch as a hang.
    double hangSeconds = 30.0;
    // Compared with findingCount, which also counts inputs that found something already seen.
    int maxFindings = 10; // per reader, before it is stopped
    juce::File work;
};

// The input of a reader that the number makes: the seeds themselves first, then mutations of them.
Bytes inputFor (const std::vector<Bytes>& seeds, Reader reader, std::uint64_t seed, long long index)
{
    // No seeds give an empty input at every index.
    if (seeds.empty())
        return {};
    // With five seeds, indices 0 to 4 are the seeds unchanged and index 5 is the first mutation.
    if (index < (long long) seeds.size())
        return seeds[(size_t) index];

    // Chaining seed, reader and index through Random makes each input depend on those three alone,
    // so --make can rebuild any input and a restarted process can resume at any index.
    auto key = Random (seed).next();
    key = Random (key ^ (std::uint64_t) reader).next();
    key = Random (key ^ (std::uint64_t) index).next();
    Random random (key);

    // Of a reader whose seeds are of two families (states, and states carrying a sample), each
    // family half the time; a carried sample is mutated as the sample reader's are.
    std::vector<const Bytes*> plain, carrying;
    for (const auto& s : seeds)
        (attachedSampleAt (s) == std::string::npos ? plain : carrying).push_back (&s);
    // Both families present: chance (50) chooses between them; only one present: that one is used.
    const bool carried = ! carrying.empty() && (plain.empty() || random.chance (50));
    const auto& family = carried ? carrying : plain;
    auto bytes = *family[random.below (family.size())];
    if (! carried)
    {
        mutate (bytes, random, seeds);
        return bytes;
    }

    // Only the sample tail is mutated, with the other carried samples as splice sources, while the
    // state bytes before it are kept unchanged.
    const auto at = attachedSampleAt (bytes);
    std::vector<Bytes> samples;
    for (const auto* s : carrying)
        samples.push_back (s->substr (attachedSampleAt (*s)));
    auto sample = bytes.substr (at);
    mutate (sample, random, samples);
    return bytes.substr (0, at) + sample;
}

// Returns whether replaceWithData succeeded; makeInput turns this into its exit code.
bool writeFile (const juce::File& file, const Bytes& bytes)
{
    return file.replaceWithData (bytes.data(), bytes.size());
}

//==============================================================================
// What a process feeding one reader shares with the harness that watches it.
struct Shared
{
    // Read by watch after a fault, crash or hang to resume at the next index.
    std::atomic<long long> index { -1 };     // the input being fed, or last fed
    // Restamped when the fixture is being made, at each input and at teardown, so the hang timer
    // measures only the current phase.
    std::atomic<long long> startedMs { 0 };  // when it began
    std::atomic<int> feeding { 0 };          // whether an input is being fed now
    std::atomic<int> busy { 0 };             // whether the fixture is being made or taken down
    // Zero means no input ever began; tally then adds no feeding time.
    std::atomic<long long> firstMs { 0 };    // when the first input began
    std::atomic<long long> lastMs { 0 };     // when the last one ended
    std::atomic<long long> fed { 0 }, accepted { 0 }, refused { 0 };
};

// Each reader's files live in work/<name>: the current input, log.txt, stacks.txt and the fixture
// folder.
juce::File readerFolder (const Options& options, Reader reader) { return options.work.getChildFile (infoOf (reader).name); }
juce::File currentInput (const Options& options, Reader reader)
{
    return readerFolder (options, reader).getChildFile (juce::String ("current.") + infoOf (reader).extension);
}
juce::File logOf (const Options& options, Reader reader) { return readerFolder (options, reader).getChildFile ("log.txt"); }
juce::File stacksOf (const Options& options, Reader reader) { return readerFolder (options, reader).getChildFile ("stacks.txt"); }

// The process feeding inputs first to end - 1 of the reader until the deadline; its standard
// error (where the sanitizers report) goes to the reader's log, emptied before each input, so
// that after a crash it holds that input's report alone. A fault is reported there and ends it.
[[noreturn]] void feedInputs (const Options& options, Reader reader, long long first, long long end, long long deadlineMs, Shared& shared)
{
    // Both standard output and standard error go to the log; if it cannot be opened they stay on
    // the harness's own streams.
    const auto log = ::open (logOf (options, reader).getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log >= 0)
    {
        ::dup2 (log, 1);
        ::dup2 (log, 2);
        ::close (log);
    }
    // Lets the watching parent, which calls writeStacksOf on this process after a hang, read its
    // stacks.
    test::allowStackReadingBy (::getppid());

    int status = 0;
    shared.startedMs = nowMs();
    // Making the fixture is timed as a busy phase, so a hang while building seeds is caught too.
    shared.busy = 1;
    {
        // JUCE and the fixture live in this scope, so they are taken down, again as a timed busy
        // phase, before the process exits.
        juce::ScopedJuceInitialiser_GUI juce;
        ReaderFixture fixture (readerFolder (options, reader).getChildFile ("fixture"));
        const auto seeds = makeSeeds (reader, fixture);
        const auto input = currentInput (options, reader);
        shared.busy = 0;

        // first is 0 for a fresh start, or the index after the one that ended the previous
        // process.
        for (auto index = first; index < end && nowMs() < deadlineMs; ++index)
        {
            // ftruncate leaves the file offset where it was, so lseek rewinds it; without both,
            // the log would keep earlier inputs' output or leave a gap.
            [[maybe_unused]] const auto emptied = ::ftruncate (2, 0);
            ::lseek (2, 0, SEEK_SET);
            // Published before the input is built and written, so a crash anywhere in this input
            // names it.
            shared.index = index;
            const auto bytes = inputFor (seeds, reader, options.seed, index);
            // Written before it is fed, so after a crash the file on disk is the input that caused
            // it, and found copies it from there.
            writeFile (input, bytes);

            shared.startedMs = nowMs();
            if (shared.firstMs == 0)
                shared.firstMs = shared.startedMs.load();
            shared.feeding = 1;
            // Messages posted during the feed are pumped while feeding is still set, so a crash in
            // them is blamed on this input.
            const auto outcome = fixture.feed (reader, bytes.data(), bytes.size());
            test::pumpPending();
            shared.feeding = 0;
            shared.lastMs = nowMs();

            // A fault is not counted as fed; exit status 3 tells watch that it was a fault rather
            // than a crash.
            if (outcome.kind == Outcome::Kind::fault)
            {
                std::fprintf (stderr, "fault: %s\n", outcome.detail.toRawUTF8());
                std::fflush (stderr);
                status = 3;
                break;
            }
            ++shared.fed;
            ++(outcome.kind == Outcome::Kind::accepted ? shared.accepted : shared.refused);
        }
        shared.startedMs = nowMs();
        shared.busy = 1;
    }
    // _exit skips static destructors and atexit handlers, so nothing is torn down after the
    // fixture.
    std::fflush (nullptr);
    ::_exit (status);
}

//==============================================================================
// A line saying how a stack begins, after the text given; nothing for no stack.
juce::String stackLine (const juce::String& frames, const juce::String& before)
{
    // With frames "f1 f2" and before ", " this gives ", its stack begins f1 f2".
    return frames.isEmpty() ? juce::String() : before + "its stack begins " + frames;
}

// One per distinct signature of a reader; later inputs with the same signature only raise count.
struct Finding
{
    juce::String signature;
    juce::String frames; // of the first input that found it
    juce::File input;
    long long index = 0;
    double secondsIn = 0.0; // after the reader began
    int count = 0;
};

// A reader's totals, summed by tally over every process that fed it; seconds is its share of the
// time.
struct ReaderRun
{
    ReaderRun (Reader r, double s) : reader (r), seconds (s) {}

    Reader reader;
    double seconds;
    long long fed = 0, accepted = 0, refused = 0;
    // The sum over its processes of the span from the first input's start to the last input's end,
    // the basis of the inputs-per-second rate.
    long long feedingMs = 0;
    long long startMs = 0;
    std::vector<Finding> findings;
    // Counts every finding including repeats, so it can exceed findings.size().
    int findingCount = 0;
};

// One job: runs at most one process at a time, and pid is -1 while idle.
struct Slot
{
    ReaderRun* run = nullptr;
    pid_t pid = -1;
    Shared* shared = nullptr;
    long long deadlineMs = 0;
    long long end = 0;
};

class Harness
{
public:
    explicit Harness (const Options& o) : options (o) {}

    int runAll()
    {
        // The readers' shares of the time the jobs have together (the sample files, of five formats,
        // take four), none longer than the whole run.
        double weights = 0.0;
        // For the sample reader and two others with 2 jobs and 60 s, weights total 6; the sample
        // reader gets min (60, 60 * 2 * 4 / 6 = 80) = 60 s and each other reader 20 s.
        for (auto reader : options.readers)
            weights += weightOf (reader);
        for (auto reader : options.readers)
            runs.emplace_back (reader, std::min (options.seconds, options.seconds * options.jobs * weightOf (reader) / weights));

        std::deque<ReaderRun*> waiting;
        for (auto& run : runs)
            waiting.push_back (&run);
        // Longest runs first, so they start early and the short ones fill slots as they free up.
        std::sort (waiting.begin(), waiting.end(), [] (auto* a, auto* b) { return a->seconds > b->seconds; });

        const auto began = nowMs();
        // One shared mapping per slot, reused and reset for each process the slot starts.
        std::vector<Slot> slots ((size_t) options.jobs);
        for (auto& slot : slots)
            slot.shared = new (::mmap (nullptr, sizeof (Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)) Shared();

        // Polls every 20 ms: an idle slot takes the next waiting run, and each busy slot is
        // watched.
        for (;;)
        {
            bool busy = false;
            for (auto& slot : slots)
            {
                if (slot.pid < 0 && ! waiting.empty())
                {
                    slot.run = waiting.front();
                    waiting.pop_front();
                    slot.run->startMs = nowMs();
                    slot.deadlineMs = slot.run->startMs + (long long) (slot.run->seconds * 1000.0);
                    slot.end = options.maxInputs >= 0 ? options.maxInputs : std::numeric_limits<long long>::max();
                    start (slot, 0);
                }
                if (slot.pid >= 0)
                {
                    watch (slot);
                    busy = true;
                }
            }
            // Ends only when no process is running and no run is waiting.
            if (! busy && waiting.empty())
                break;
            ::usleep (20000);
        }

        report ((double) (nowMs() - began) / 1000.0);
        int findings = 0;
        for (const auto& run : runs)
            findings += run.findingCount;
        // Exits 1 when anything was found, hangs included.
        return findings == 0 ? 0 : 1;
    }

private:
    static double weightOf (Reader reader) { return reader == Reader::sample ? 4.0 : 1.0; }

    void start (Slot& slot, long long first)
    {
        // Created before the fork, so the child can open its log in the folder.
        readerFolder (options, slot.run->reader).createDirectory();
        // Resetting the counters keeps tally from adding a previous process's numbers twice.
        new (slot.shared) Shared();
        // Flushing first keeps buffered output from being written twice, once by each process.
        std::fflush (nullptr);
        const auto pid = ::fork();
        // The child never returns from feedInputs.
        if (pid == 0)
            feedInputs (options, slot.run->reader, first, slot.end, slot.deadlineMs, *slot.shared);
        slot.pid = pid;
    }

    void watch (Slot& slot)
    {
        int status = 0;
        // WNOHANG, so watching never blocks the loop over the other slots.
        const auto ended = ::waitpid (slot.pid, &status, WNOHANG) == slot.pid;
        auto& shared = *slot.shared;

        if (! ended)
        {
            // A live process is left alone between phases, or while the phase is younger than
            // hangSeconds; with 30 s, an input that began 31000 ms ago while feeding is a hang.
            if ((shared.feeding == 0 && shared.busy == 0) || nowMs() - shared.startedMs < (long long) (options.hangSeconds * 1000.0))
                return;

            // A hang: the stacks of its threads are written beside its log, then it is ended.
            const auto stacks = stacksOf (options, slot.run->reader);
            // Standard error is pointed at stacks.txt only while writeStacksOf writes, then
            // restored to the harness's own.
            const auto file = ::open (stacks.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const auto savedError = ::dup (2);
            if (file >= 0)
                ::dup2 (file, 2);
            test::writeStacksOf (slot.pid);
            ::dup2 (savedError, 2);
            ::close (savedError);
            if (file >= 0)
                ::close (file);
            ::kill (slot.pid, SIGKILL);
            ::waitpid (slot.pid, &status, 0);
            // The stacks are added to the log for the signature, since a hang leaves no sanitizer
            // report.
            found (slot, "hang", stacks.loadFileAsString());
        }
        else if (WIFEXITED (status) && WEXITSTATUS (status) == 0)
        {
            // A clean exit means the deadline or the end index was reached, so the slot simply
            // frees.
            tally (slot);
            slot.pid = -1;
            return;
        }
        else
        {
            // Exit status 3 is feedInputs's fault; any other exit or a signal counts as a crash.
            found (slot, WIFEXITED (status) && WEXITSTATUS (status) == 3 ? "fault" : "crash");
        }

        // The process after the input that ended this one goes on with the next.
        const auto next = shared.index + 1;
        tally (slot);
        slot.pid = -1;
        // Otherwise the reader stops; only a stop at the finding limit is announced.
        if (slot.run->findingCount < options.maxFindings && nowMs() < slot.deadlineMs && next < slot.end)
            start (slot, next);
        else if (slot.run->findingCount >= options.maxFindings)
            say ("  " + juce::String (infoOf (slot.run->reader).name) + ": stopped after " + juce::String (options.maxFindings) + " findings");
    }

    void tally (Slot& slot)
    {
        auto& run = *slot.run;
        const auto& shared = *slot.shared;
        run.fed += shared.fed;
        run.accepted += shared.accepted;
        run.refused += shared.refused;
        // The maximum covers a process that died mid-input, whose startedMs is later than lastMs:
        // first at 1000, last end at 5000, crash begun at 5010 gives 4010 ms.
        if (shared.firstMs > 0)
            run.feedingMs += std::max (shared.lastMs.load(), shared.startedMs.load()) - shared.firstMs;
    }

    void found (Slot& slot, const juce::String& kind, const juce::String& stacks = {})
    {
        auto& run = *slot.run;
        const auto& shared = *slot.shared;
        const auto* name = infoOf (run.reader).name;
        // A fault is always within an input; a crash or hang while not feeding happened in setup,
        // teardown or between inputs and is kept apart by a prefix.
        const bool inInput = shared.feeding != 0 || kind == "fault";
        // The log holds only this input's output, since it is emptied before each input; hangs add
        // their stacks.
        const auto report = logOf (options, run.reader).loadFileAsString() + stacks;
        const auto parsed = signatureOf (report, kind);
        const auto signature = (inInput ? juce::String() : juce::String ("(outside any input) ")) + parsed.key;
        ++run.findingCount;

        // A repeat is counted but not kept again; its stack is shown only when it differs from the
        // first one's.
        for (auto& finding : run.findings)
            if (finding.signature == signature)
            {
                ++finding.count;
                say ("  " + juce::String (name) + ": input " + juce::String (shared.index.load()) + " found again: " + signature
                     + (parsed.frames != finding.frames ? stackLine (parsed.frames, "\n    ") : juce::String()));
                return;
            }

        // The input and its report, kept under the input's number; outside any input, the report.
        const auto folder = options.work.getChildFile ("findings").getChildFile (name);
        folder.createDirectory();
        // Input 57 crashing keeps findings/<name>/57-crash.<ext> and 57-crash.txt; outside an
        // input only outside-57-crash.txt is written, and it is the kept file.
        const auto stem = (inInput ? juce::String() : juce::String ("outside-")) + juce::String (shared.index.load()) + "-" + kind;
        const auto kept = folder.getChildFile (inInput ? stem + "." + infoOf (run.reader).extension : stem + ".txt");
        if (inInput)
            currentInput (options, run.reader).copyFileTo (kept);
        folder.getChildFile (stem + ".txt").replaceWithText (report);

        Finding finding;
        finding.signature = signature;
        finding.frames = parsed.frames;
        finding.input = kept;
        finding.index = shared.index;
        // Counted from when this reader's first process started, not from the whole run's start.
        finding.secondsIn = (double) (nowMs() - run.startMs) / 1000.0;
        finding.count = 1;
        run.findings.push_back (finding);
        say ("  " + juce::String (name) + ": " + kind + " at input " + juce::String (finding.index) + " after "
             + juce::String (finding.secondsIn, 1) + " s: " + signature + stackLine (finding.frames, "\n    ") + "\n    kept in "
             + kept.getFullPathName() + (inInput ? " (its report beside it, .txt)" : ""));
    }

    void report (double wallSeconds)
    {
        long long all = 0;
        say ("fuzz: seed " + juce::String ((juce::int64) options.seed) + ", " + juce::String (options.jobs) + " jobs, "
             + juce::String (wallSeconds, 1) + " s of wall time");
        for (const auto& run : runs)
        {
            all += run.fed;
            // The rate is over feeding time, not wall time, and 0 when nothing was fed.
            const auto seconds = (double) run.feedingMs / 1000.0;
            say ("  " + juce::String (infoOf (run.reader).name).paddedRight (' ', 10) + juce::String (run.fed).paddedLeft (' ', 8)
                 + " inputs in " + juce::String (seconds, 1) + " s (" + juce::String (seconds > 0 ? (double) run.fed / seconds : 0.0, 1)
                 + " a second): " + juce::String (run.accepted) + " read, " + juce::String (run.refused) + " refused, "
                 + juce::String (run.findingCount) + " found");
            for (const auto& finding : run.findings)
                say ("      " + finding.signature + stackLine (finding.frames, "\n        ") + "\n        first at input "
                     + juce::String (finding.index) + ", " + juce::String (finding.secondsIn, 1) + " s and " + juce::String (finding.index + 1)
                     + " inputs after the reader began; found " + juce::String (finding.count) + " times; "
                     + finding.input.getFullPathName());
        }
        say ("  " + juce::String (all) + " inputs in all");
    }

    const Options& options;
    std::vector<ReaderRun> runs;
};

//==============================================================================
void usage()
{
    juce::StringArray names;
    for (const auto& info : allReaders())
        names.add (info.name);
    say ("quelix_fuzz [--seed N] [--seconds S] [--jobs J] [--readers " + names.joinIntoString (",")
         + "] [--inputs N] [--hang-seconds H] [--max-findings N] [--work FOLDER]\n"
           "    feeds mutated inputs to the readers for about S seconds of wall time (J at a time); crashes, hangs and\n"
           "    faults are kept with their reports in FOLDER/findings; exits 1 when anything was found.\n"
           "quelix_fuzz --run READER FILE... [--work FOLDER]\n"
           "    feeds the files to the reader in this process and says what it made of each, and in how long.\n"
           "quelix_fuzz --make READER INDEX FILE [--seed N] [--work FOLDER]\n"
           "    writes the input that number makes for the reader.");
}

// Feeds each file in this one process, with no fork or watching, so a crash here ends the whole
// run.
int runFiles (const Options& options, Reader reader, const juce::StringArray& files)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ReaderFixture fixture (readerFolder (options, reader).getChildFile ("fixture"));
    int faults = 0;
    for (const auto& path : files)
    {
        juce::MemoryBlock bytes;
        // Paths are taken relative to the current directory.
        juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (path)).loadFileAsData (bytes);
        const auto started = nowMs();
        const auto outcome = fixture.feed (reader, bytes.getData(), bytes.getSize());
        test::pumpPending();
        const char* kinds[] = { "read", "refused", "FAULT" };
        say (path + ": " + kinds[(int) outcome.kind] + ": " + outcome.detail + " (" + juce::String ((double) (nowMs() - started) / 1000.0, 2)
             + " s)");
        faults += outcome.kind == Outcome::Kind::fault ? 1 : 0;
    }
    // Only faults set the exit status; refused files do not.
    return faults == 0 ? 0 : 1;
}

int makeInput (const Options& options, Reader reader, long long index, const juce::File& out)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ReaderFixture fixture (readerFolder (options, reader).getChildFile ("fixture"));
    // Builds the seeds as feedInputs does and uses the same inputFor, so the file matches what
    // that index and seed make in a fuzz run.
    return writeFile (out, inputFor (makeSeeds (reader, fixture), reader, options.seed, index)) ? 0 : 1;
}
} // namespace
} // namespace vesk::fuzz

int main (int argc, char** argv)
{
    using namespace vesk::fuzz;
    Options options;
    options.work = juce::File::getCurrentWorkingDirectory().getChildFile ("fuzz");
    juce::StringArray positional;
    juce::String mode;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // Consumes the next argument; when it is missing, the value is empty and parses as 0.
        const auto value = [&] { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };
        if (arg == "--seed")
            options.seed = (std::uint64_t) value().getLargeIntValue();
        else if (arg == "--seconds")
            options.seconds = value().getDoubleValue();
        else if (arg == "--jobs")
            options.jobs = juce::jmax (1, value().getIntValue());
        else if (arg == "--inputs")
            options.maxInputs = value().getLargeIntValue();
        else if (arg == "--hang-seconds")
            options.hangSeconds = value().getDoubleValue();
        else if (arg == "--max-findings")
            options.maxFindings = value().getIntValue();
        else if (arg == "--work")
            options.work = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else if (arg == "--readers")
        {
            // Any unknown name in the list prints usage and exits 2.
            for (const auto& name : juce::StringArray::fromTokens (value(), ",", {}))
                if (auto reader = readerNamed (name.trim()))
                    options.readers.push_back (*reader);
                else
                {
                    usage();
                    return 2;
                }
        }
        else if (arg == "--run" || arg == "--make")
            mode = arg;
        else if (arg == "--help")
        {
            usage();
            return 0;
        }
        else if (arg.startsWith ("--"))
        {
            usage();
            return 2;
        }
        else
            positional.add (arg);
    }

    // No --readers means every reader.
    if (options.readers.empty())
        for (const auto& info : allReaders())
            options.readers.push_back (info.reader);
    options.work.createDirectory();

    if (mode.isNotEmpty())
    {
        // The first positional is the reader; --make also needs exactly an index and an output
        // file.
        const auto reader = positional.isEmpty() ? std::nullopt : readerNamed (positional[0]);
        if (! reader || (mode == "--make" && positional.size() != 3))
        {
            usage();
            return 2;
        }
        // After the reader is removed, --run feeds the remaining positionals as files, and --make
        // takes the index and output path.
        positional.remove (0);
        if (mode == "--run")
            return runFiles (options, *reader, positional);
        return makeInput (options, *reader, positional[0].getLargeIntValue(),
                          juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]));
    }

    return Harness (options).runAll();
}
