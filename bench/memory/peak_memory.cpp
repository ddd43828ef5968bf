// The large inputs of the core, one per process, for run_memory_bench.sh to
// measure with the peak resident memory of the whole process:
//   peak_memory make FOLDER          a program folder (passwords "lesen",
//                                    "autor", "admin") with the documents
//                                    and the catalogue below
//   peak_memory decrypt FOLDER NAME  reads and decrypts one document
//   peak_memory catalogue FOLDER     reads the catalogue
// It uses only what the core offered before documents became offsets into
// one buffer, so that the same source measures both.

#include "access/key_file.h"
#include "catalogue/catalogue.h"
#include "crypto/document.h"
#include "crypto/rijndael.h"
#include "crypto/sha1.h"
#include "platform/read_file.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

using namespace zh;

constexpr qint64 kMiB = 1024 * 1024;

QString In(const char* folder, const char* name)
{
    return QString::fromLocal8Bit(folder) + u'/' + QLatin1String(name);
}

// Writes a document of plain lines made by nextLine(line) until the file
// holds `bytes`; the stream runs on across lines as in the document format.
template <class NextLine>
void WriteDocument(const QString& path, const QByteArray& keySequence, qint64 bytes, const char* lineBreak,
                   NextLine&& nextLine)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write");
    TZH_rijndael cipher;
    cipher.SetKeyFromText<TZH_sha1>(
        std::string_view(keySequence.constData(), std::size_t(keySequence.size())));
    std::string line, out;
    qint64 written = 0;
    while (written < bytes) {
        if (!nextLine(line, bytes - written))
            break;
        out += cipher.EncryptText(line);
        out += lineBreak;
        if (out.size() > 1 << 20) {
            written += file.write(out.data(), qint64(out.size()));
            out.clear();
        }
    }
    written += file.write(out.data(), qint64(out.size()));
}

void Make(const char* folder)
{
    Tpass pass;
    pass.slot(1) = "lesen";
    pass.slot(2) = "autor";
    pass.slot(3) = "admin";
    const QByteArray key = WriteKeyFile(In(folder, "zettelhort.ovl"), pass, {}, true);
    const auto empty = [](std::string& line, qint64) {
        line.clear();
        return true;
    };
    WriteDocument(In(folder, "crlf_empty.vl"), key, 100 * kMiB, "\r\n", empty);
    WriteDocument(In(folder, "lf_empty.vl"), key, 100 * kMiB, "\n", empty);
    bool once = true;
    WriteDocument(In(folder, "one_line.vl"), key, 100 * kMiB, "\r\n", [&](std::string& line, qint64 left) {
        line.assign(std::size_t(left / 4 * 3), 'x');
        return std::exchange(once, false);
    });
    std::size_t n = 0;
    WriteDocument(In(folder, "lines60.vl"), key, 100 * kMiB, "\r\n", [&](std::string& line, qint64) {
        line.assign(60, char('A' + n++ % 26));
        return true;
    });

    // A million sections of one key each, the catalogue's own ones first.
    QFile catalogue(In(folder, "content.txt"));
    if (!catalogue.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write");
    QByteArray text = "[Config]\r\nWidth=200\r\n[A]\r\nRoot=Rubrik\r\n0b=Dokument\r\n0d=lines60.vl\r\n";
    for (int i = 0; i < 1'000'000; ++i)
        text += "[S" + QByteArray::number(i) + "]\r\nk=1\r\n";
    catalogue.write(text);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string command = argc > 2 ? argv[1] : "";
    if (command == "make") {
        Make(argv[2]);
    } else if (command == "decrypt" && argc > 3) {
        const auto contents = ReadKeyFile(In(argv[2], "zettelhort.ovl"));
        const QByteArray bytes = ReadWholeFile(In(argv[2], argv[3]), kDocumentReadLimit);
        const QByteArray& key = contents->keySequence;
        const DocumentText plain =
            DecryptDocument(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                            std::string_view(key.constData(), std::size_t(key.size())));
        std::printf("%s\n", plain.endsWithLineBreak ? "ends with a line break" : "ends without a line break");
    } else if (command == "catalogue") {
        const Catalogue catalogue = ReadCatalogue(In(argv[2], "content.txt"));
        std::printf("%d nodes\n", catalogue.nodeCount());
    } else {
        std::fprintf(stderr, "usage: peak_memory make|decrypt|catalogue FOLDER [NAME]\n");
        return 2;
    }
    return 0;
}
