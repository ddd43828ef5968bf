#pragma once
// A program folder in a temporary directory with a key file (passwords
// "lesen", "autor", "admin") and a main window started on it through the
// scripted login, for the benchmarks that measure the whole program.

#include "access/key_file.h"
#include "access/ui/security_dialog.h"
#include "app/main_window.h"
#include "crypto/document.h"
#include "scripted_dialogs.h"

#include <QByteArray>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zh::bench {

class ProgramFolderBase {
public:
    ProgramFolderBase()
    {
        Tpass pass;
        pass.slot(1) = "lesen";
        pass.slot(2) = "autor";
        pass.slot(3) = "admin";
        keySequence = WriteKeyFile(path("zettelhort.ovl"), pass, {}, true);
    }

    QString path(const char* name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }

    void put(const char* name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write the fixture");
    }

    // Encrypts Windows-1252 text into a document; returns the file's size.
    qint64 encryptInto(const char* name, const QByteArray& plain) const
    {
        const std::string bytes =
            EncryptPlainText(std::string_view(plain.constData(), std::size_t(plain.size())),
                             std::string_view(keySequence.constData(), std::size_t(keySequence.size())));
        put(name, QByteArray(bytes.data(), qsizetype(bytes.size())));
        return qint64(bytes.size());
    }

    // Creates the main window and runs its start-up, logging in with the password.
    std::unique_ptr<TFmain> start(ScriptedDialogs& dialogs, const QByteArray& password) const
    {
        dialogs.modalAnswers.push_back([password](QDialog& dialog) {
            auto& login = static_cast<TFSecurity&>(dialog);
            login.pwAutor->setText(QString::fromLatin1(password));
            login.Button1->click();
            return login.result();
        });
        StartOptions options;
        options.programPath = path("zettelhort");
        auto window = std::make_unique<TFmain>(dialogs, options);
        if (!window->FormCreate())
            throw std::runtime_error("start-up failed");
        return window;
    }

    QTemporaryDir dir;
    QByteArray keySequence;
};

}  // namespace zh::bench
