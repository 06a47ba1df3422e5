#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

// Root reads and writes any file: while it lives, the process runs as an unprivileged user, as a
// user's host or program would. switched says whether it did.
struct AsOrdinaryUser
{
    AsOrdinaryUser() : switched (::geteuid() == 0 && ::seteuid (65534) == 0) {}
    ~AsOrdinaryUser()
    {
        if (switched)
        {
            EXPECT_EQ (::seteuid (0), 0);
        }
    }
    const bool switched;
};
