#pragma once
// The shell completion of zettelhort-cli, made from the command table. The
// completion script calls the hidden mode "zettelhort-cli --complete N WORD…"
// and offers what it prints, one candidate a line. It logs in nowhere and
// reads no key file: document names come from the data folder as the
// settings (or --program-dir and --data-dir on the line) name it.

#include <QStringList>

namespace zh::cli {

// What the script completes itself: files or folders of the current folder.
inline constexpr char kCompleteFiles[] = "@files";
inline constexpr char kCompleteFolders[] = "@folders";

// words: the line after the program name; current: the index of the word
// being completed (it may be one past the end, for an empty word).
QStringList CompletionCandidates(const QStringList& words, qsizetype current);

}  // namespace zh::cli
