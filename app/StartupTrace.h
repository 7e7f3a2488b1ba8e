#pragma once

#include <string>

// Where start-up's milliseconds go: phase marks on a monotonic clock, kept only when the
// environment asks for them (VARNOTH_STARTUP_TRACE set, read once by begin()); otherwise
// each mark costs one test of a flag. The program prints the table at its first paint.
namespace startupTrace {

// Reads the environment; the first mark is the time the process started.
void begin();
bool isOn();
// The end of the phase named (a text that lives as long as the program).
void mark(const char *phase);
// Time spent in a phase that is done in pieces between other marks (the working copies,
// made one after each record): the ms go to the named share, not a phase of its own.
void addTo(const char *share, double milliseconds);
// The table: each phase, its milliseconds and its share of the whole; then the shares.
std::string table();

} // namespace startupTrace
