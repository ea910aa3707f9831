#pragma once
// The steps before the main window: the DOS world is laid out and this Tolvane becomes the one
// that uses it.
namespace app {

// Takes the prefix for this process (plat::lockPrefix), then lays it out (plat::ensurePrefix).
// When another Tolvane already runs on the same prefix, or the prefix cannot be prepared, a
// message says so and the answer is false: the program ends without touching the running one.
bool PrepareStart();

// For an unattended run, which works beside a window: lays the prefix out without taking it.
// False (after the message) when the prefix cannot be prepared.
bool PrepareUnattendedStart();

}  // namespace app
