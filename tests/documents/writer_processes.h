#pragma once
// Starting the concurrent_writer helper processes together and collecting
// what they print.

#include <QProcess>
#include <QStringList>

#include <memory>
#include <vector>

namespace zh::test {

struct WriterRun {
    QByteArray output;  // standard output
    QByteArray errors;  // standard error
    int exitCode = -1;
};

// Starts one helper per argument list, without releasing them yet.
inline std::vector<std::unique_ptr<QProcess>> StartWriters(const std::vector<QStringList>& argumentLists)
{
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const QStringList& arguments : argumentLists) {
        auto writer = std::make_unique<QProcess>();
        writer->setProgram(QStringLiteral(ZH_CONCURRENT_WRITER));
        writer->setArguments(arguments);
        writer->start();
        if (!writer->waitForStarted())
            qFatal("writer did not start");
        writers.push_back(std::move(writer));
    }
    return writers;
}

// Releases the helpers together.
inline void ReleaseWriters(const std::vector<std::unique_ptr<QProcess>>& writers)
{
    // Written out here: a QProcess writes its buffer only while it is waited on.
    for (const auto& writer : writers) {
        writer->write("\n");
        writer->waitForBytesWritten();
    }
    for (const auto& writer : writers)
        writer->closeWriteChannel();
}

inline WriterRun Finish(QProcess& writer)
{
    if (!writer.waitForFinished(120000) || writer.exitStatus() != QProcess::NormalExit)
        qFatal("writer did not end");
    return {writer.readAllStandardOutput(), writer.readAllStandardError(), writer.exitCode()};
}

// Runs the helpers together to their end.
inline std::vector<WriterRun> RunWriters(const std::vector<QStringList>& argumentLists)
{
    const std::vector<std::unique_ptr<QProcess>> writers = StartWriters(argumentLists);
    ReleaseWriters(writers);
    std::vector<WriterRun> runs;
    for (const auto& writer : writers)
        runs.push_back(Finish(*writer));
    return runs;
}

}  // namespace zh::test
