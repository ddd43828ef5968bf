#pragma once
// Small file helpers for the platform tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif

namespace zh::test {

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Every name in a folder, hidden ones included.
inline QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

#ifndef _WIN32
// Things other than a regular file that may lie where a file is expected.
enum class SpecialFile {
    Folder,
    Fifo,          // opening it for reading waits for a writer
    DevZeroLink,   // a link to /dev/zero, which never ends
    DanglingLink,  // a link to nothing
    Socket,        // cannot be opened at all
};

inline const char* SpecialFileName(SpecialFile kind)
{
    switch (kind) {
    case SpecialFile::Folder: return "folder";
    case SpecialFile::Fifo: return "FIFO";
    case SpecialFile::DevZeroLink: return "link to /dev/zero";
    case SpecialFile::DanglingLink: return "link to nothing";
    case SpecialFile::Socket: return "socket";
    }
    return "";
}

// Makes one at `path`; a socket's bound descriptor is left open so that it stays.
inline bool MakeSpecialFile(SpecialFile kind, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case SpecialFile::Folder: return QDir().mkdir(path);
    case SpecialFile::Fifo: return ::mkfifo(name.constData(), 0600) == 0;
    case SpecialFile::DevZeroLink: return ::symlink("/dev/zero", name.constData()) == 0;
    case SpecialFile::DanglingLink: return ::symlink((name + ".nirgends").constData(), name.constData()) == 0;
    case SpecialFile::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (std::size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        return fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    }
    return false;
}

inline constexpr SpecialFile kSpecialFiles[] = {SpecialFile::Folder, SpecialFile::Fifo,
                                                SpecialFile::DevZeroLink, SpecialFile::DanglingLink,
                                                SpecialFile::Socket};
#endif

}  // namespace zh::test
