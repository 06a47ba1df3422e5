#pragma once

#include <juce_core/juce_core.h>

// Makes calls on the files of one folder fail, or meet another program's work, as they would on
// other file systems: the unit-test program defines flock and write itself (FailingCalls.cpp),
// passing each call on to the system unless the one FailingCalls alive says otherwise for the
// file the call is made on. Calls on files elsewhere go on as ever.
class FailingCalls
{
public:
    explicit FailingCalls (const juce::File& folder);
    ~FailingCalls();

    // flock on a file in the folder fails with the error (ENOLCK: a file system that takes no
    // locks); 0 passes it on again.
    void failLocks (int error);
    // write to a file in the folder fails with the error (ENOSPC: a full disk); 0 passes it on
    // again.
    void failWrites (int error);
    // Before the next flock on a file in the folder, that file's name is removed and a new empty
    // file made under it, as another program could do between the file's opening and its lock.
    void replaceBeforeNextLock();

    // How many calls failed, and how many files were replaced, so far.
    int getFailedLocks() const;
    int getFailedWrites() const;
    int getReplacedFiles() const;

    FailingCalls (const FailingCalls&) = delete;
    FailingCalls& operator= (const FailingCalls&) = delete;
};
