#pragma once
// One folder seen through two user-space mounts (bindfs on FUSE), as two
// clients of a share see it: each mount caches attributes on its own and
// grants record locks on its own, as some network mounts do. The mounts go
// again when the object goes, also when a test fails on the way. Where FUSE
// or bindfs is missing, error() says so and the test must fail.

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace zh::test {

class TwiceMounted {
public:
    TwiceMounted()
    {
        if (!root_.isValid() || !QDir().mkpath(folder()) || !QDir().mkpath(first()) || !QDir().mkpath(second())) {
            error_ = QStringLiteral("no temporary folder");
            return;
        }
        const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
        if (bindfs.isEmpty()) {
            error_ = QStringLiteral("bindfs is missing (scripts/deps.sh test installs bindfs and fuse3)");
            return;
        }
        for (const QString& mount : {first(), second()}) {
            QProcess run;
            run.start(bindfs, {folder(), mount});
            if (!run.waitForFinished(20000) || run.exitCode() != 0) {
                error_ = QStringLiteral("bindfs cannot mount (FUSE unavailable?): ") +
                    QString::fromLocal8Bit(run.readAllStandardError());
                return;
            }
            mounted_.append(mount);
        }
    }

    ~TwiceMounted()
    {
        for (const QString& mount : mounted_) {
            // -z: also while a killed helper still has a file open there.
            if (QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), QStringLiteral("-z"), mount}) != 0)
                QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mount});
        }
    }

    TwiceMounted(const TwiceMounted&) = delete;
    TwiceMounted& operator=(const TwiceMounted&) = delete;

    // Empty when both mounts stand.
    const QString& error() const { return error_; }
    // The folder itself, as a program on the server would see it.
    QString folder() const { return root_.filePath(QStringLiteral("folder")); }
    QString first() const { return root_.filePath(QStringLiteral("m1")); }
    QString second() const { return root_.filePath(QStringLiteral("m2")); }

private:
    QTemporaryDir root_;
    QStringList mounted_;
    QString error_;
};

}  // namespace zh::test
