#pragma once
// Standard input and output as the command line uses them: read straight from
// the descriptor, so that no copy of a secret stays in a library buffer, and
// written as bytes, never with line ends translated.

#include <QtGlobal>

namespace zh {

// Reads up to `count` bytes of standard input, retrying when a signal
// interrupts the read. Returns how many were read, 0 at the input's end,
// -1 when reading failed.
qint64 ReadStandardInputSome(char* buffer, qint64 count);

// Whether standard input is a terminal.
bool StandardInputIsTerminal();

// Makes standard output write bytes unchanged (on Windows it would otherwise
// turn LF into CR LF) and unbuffered.
void UseRawStandardOutput();

}  // namespace zh
