#include "platform/terminal_echo.h"

#include "platform/file_error.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <iterator>
#include <termios.h>
#include <unistd.h>
#endif

namespace zh {

namespace {

SystemError TerminalError()
{
    return SystemError(QStringLiteral("Das Terminal lässt sich nicht einstellen."), 0);
}

}  // namespace

#ifdef _WIN32

namespace {

DWORD g_savedMode = 0;

// Ctrl+C, Ctrl+Break or closing the console: restore, then let the default handler end the program.
BOOL WINAPI RestoreOnControl(DWORD)
{
    SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), g_savedMode);
    return FALSE;
}

}  // namespace

EchoOff::EchoOff()
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!GetConsoleMode(input, &g_savedMode))
        throw TerminalError();
    SetConsoleCtrlHandler(RestoreOnControl, TRUE);
    SetConsoleMode(input, g_savedMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
}

EchoOff::~EchoOff()
{
    SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), g_savedMode);
    SetConsoleCtrlHandler(RestoreOnControl, FALSE);
}

#else

namespace {

// Shared with the signal handler, which may only use async-signal-safe calls.
termios g_saved{};
termios g_silent{};
constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP};
struct sigaction g_previous[std::size(kSignals)];

void InstallHandlers();

// Restores the terminal, then lets the signal act as it would without us
// (end, stop, or be ignored); when the program goes on, silences it again.
void RestoreAndForward(int signal)
{
    const int savedErrno = errno;  // the interrupted code may be about to read it
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    std::size_t index = 0;
    while (kSignals[index] != signal)
        ++index;
    sigaction(signal, &g_previous[index], nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    InstallHandlers();
    tcsetattr(STDIN_FILENO, TCSANOW, &g_silent);
    errno = savedErrno;
}

void InstallHandlers()
{
    struct sigaction action {};
    action.sa_handler = RestoreAndForward;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, nullptr);
}

}  // namespace

EchoOff::EchoOff()
{
    if (tcgetattr(STDIN_FILENO, &g_saved) != 0)
        throw TerminalError();
    g_silent = g_saved;
    g_silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    g_silent.c_lflag |= ECHONL;  // the Enter key still moves to the next line

    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], nullptr, &g_previous[i]);
    InstallHandlers();
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_silent) != 0) {
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &g_previous[i], nullptr);
        throw TerminalError();
    }
}

EchoOff::~EchoOff()
{
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
}

#endif

}  // namespace zh
