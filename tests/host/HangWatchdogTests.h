#pragma once

#include <string>

// A program that hangs on purpose, for the test of the watchdog that makes a hung test readable:
// "--hang-for-the-watchdog test" hangs with a thread waiting on a lock its main thread holds and
// a process of its own ("... child") hung too.
namespace hung_test
{
constexpr const char* option = "--hang-for-the-watchdog";

int run (const std::string& what);
} // namespace hung_test
