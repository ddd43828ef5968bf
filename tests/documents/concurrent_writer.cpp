// A writer process for the tests of writers at the same time. It waits for a
// line on standard input (so that all start together), then:
//   concurrent_writer save DOCUMENT ROUNDS TAG
//     each round reads the document with its stamp, appends the line
//     "TAG <round>", takes a millisecond as an edit would, and saves it with
//     ReplaceIfUnchanged; prints
//     "applied TAG <round>" or "refused TAG <round>".
//   concurrent_writer add CATALOGUE COUNT TAG
//     adds COUNT entries "TAG <i>" to heading A; prints each number taken.
// Exits 0 when done, 1 (message on standard error) on an error.

#include "catalogue/catalogue_edits.h"
#include "documents/checked_replace.h"
#include "platform/file_error.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

using namespace zh;

namespace {

void Save(const QString& document, int rounds, const QByteArray& tag)
{
    for (int round = 0; round < rounds; ++round) {
        const StampedBytes read = ReadStampedFile(document);
        const QByteArray line = tag + ' ' + QByteArray::number(round);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const ReplaceResult result = ReplaceIfUnchanged(document, read.stamp, read.bytes + line + '\n');
        std::printf("%s %s\n", result.outcome == ReplaceOutcome::Replaced ? "applied" : "refused",
                    line.constData());
    }
}

void Add(const QString& catalogue, int count, const QByteArray& tag)
{
    for (int i = 0; i < count; ++i) {
        const QByteArray caption = tag + ' ' + QByteArray::number(i);
        const std::optional<int> number = AddEntry(catalogue, 'A', caption, caption + ".vl");
        std::printf("%d\n", number.value_or(-1));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    const std::string mode = argv[1];
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    const QByteArray tag = argv[4];
    std::string go;
    std::getline(std::cin, go);
    try {
        if (mode == "save")
            Save(path, count, tag);
        else if (mode == "add")
            Add(path, count, tag);
        else
            return 2;
    } catch (const FileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
