#pragma once
// Turns the echo of the terminal on standard input off for the lifetime of the
// object. The terminal is restored on every way out: the destructor (normal
// return, exceptions), and the signals that end or stop the program while a
// password is being typed (Ctrl+C, Ctrl+\, hang-up, termination, Ctrl+Z).

namespace zh {

class EchoOff {
public:
    EchoOff();
    ~EchoOff();
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
};

}  // namespace zh
