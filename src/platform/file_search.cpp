#include "platform/file_search.h"

#include "platform/locale_compare.h"
#include "platform/paths.h"

#include <QDir>

#include <algorithm>
#include <vector>

namespace zh {
namespace {

enum class Kind {
    Literal,
    Star,
    Question,
    StarBeforeDot,
    Dot
};

struct Token {
    Kind kind;
    QChar c;
};

// The pattern as the Windows file search reads it: "?" may match nothing
// before a dot or at the end; "*" before "." stops at the last dot; "." before
// a wildcard or at the end also matches the end of the name.
std::vector<Token> Tokens(QStringView pattern)
{
    std::vector<Token> tokens;
    tokens.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        const QChar next = i + 1 < pattern.size() ? pattern[i + 1] : QChar();
        if (c == u'?')
            tokens.push_back({Kind::Question, c});
        else if (c == u'*')
            tokens.push_back({next == u'.' ? Kind::StarBeforeDot : Kind::Star, c});
        else if (c == u'.' && (next.isNull() || next == u'?' || next == u'*'))
            tokens.push_back({Kind::Dot, c});
        else
            tokens.push_back({Kind::Literal, c});
    }
    return tokens;
}

bool IsStar(Kind kind)
{
    return kind == Kind::Star || kind == Kind::StarBeforeDot;
}

// The tokens as a name of `length` characters can need them: stars in a row
// match as one star (a "*" before the last one lets it pass the dot), and a
// run of "?" longer than the name acts as one of length + 1. A hand-written
// pattern of thousands of wildcards then costs what a short one does.
std::vector<Token> Condensed(const std::vector<Token>& tokens, qsizetype length)
{
    std::vector<Token> condensed;
    condensed.reserve(tokens.size());
    qsizetype questions = 0;
    for (const Token& token : tokens) {
        questions = token.kind == Kind::Question ? questions + 1 : 0;
        if (questions > length + 1)
            continue;
        if (IsStar(token.kind) && !condensed.empty() && IsStar(condensed.back().kind)) {
            condensed.back().kind = Kind::Star;
            continue;
        }
        condensed.push_back(token);
    }
    return condensed;
}

bool SameCharacter(QChar a, QChar b)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return a.toCaseFolded() == b.toCaseFolded();
#else
    return a == b;
#endif
}

bool IsFolderSeparator(QChar c)
{
#ifdef Q_OS_WIN
    return c == u'\\' || c == u'/';
#else
    return c == DirSeparator();
#endif
}

}  // namespace

bool WildcardMatches(QStringView pattern, QStringView name)
{
    // The literal characters the pattern begins with each match one character
    // of the name, in place: most names fail there, before any table is made.
    for (qsizetype i = 0;
         i < pattern.size() && pattern[i] != u'*' && pattern[i] != u'?' && pattern[i] != u'.'; ++i) {
        if (i >= name.size() || !SameCharacter(name[i], pattern[i]))
            return false;
    }
    const qsizetype n = name.size();
    const std::vector<Token> tokens = Condensed(Tokens(pattern), n);
    const auto t = static_cast<qsizetype>(tokens.size());
    const qsizetype lastDot = name.lastIndexOf(u'.');
    // Each literal takes one character of the name.
    if (std::count_if(tokens.begin(), tokens.end(),
                      [](const Token& token) { return token.kind == Kind::Literal; }) > n)
        return false;
    // Where each run of "?" ends, which a "?" at a dot or the end jumps to.
    std::vector<qsizetype> runEnd(std::size_t(t) + 1, t);
    for (qsizetype i = t - 1; i >= 0; --i)
        runEnd[std::size_t(i)] =
            tokens[std::size_t(i)].kind == Kind::Question ? runEnd[std::size_t(i) + 1] : i;

    // match[i * (n + 1) + j]: tokens from i match the name from j. Filled from
    // the end, so the work is bounded by pattern length times name length.
    std::vector<char> match(static_cast<std::size_t>((t + 1) * (n + 1)), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> char& { return match[std::size_t(i * (n + 1) + j)]; };
    at(t, n) = 1;
    for (qsizetype i = t - 1; i >= 0; --i) {
        const Token& token = tokens[std::size_t(i)];
        for (qsizetype j = n; j >= 0; --j) {
            const bool more = j < n;
            bool result = false;
            switch (token.kind) {
            case Kind::Literal: result = more && SameCharacter(name[j], token.c) && at(i + 1, j + 1); break;
            case Kind::Star: result = at(i + 1, j) || (more && at(i, j + 1)); break;
            case Kind::StarBeforeDot: result = at(i + 1, j) || (more && j != lastDot && at(i, j + 1)); break;
            case Kind::Question:
                if (more && name[j] != u'.') {
                    result = at(i + 1, j + 1);
                } else {
                    result = at(runEnd[std::size_t(i)], j);
                }
                break;
            case Kind::Dot: result = more ? name[j] == u'.' && at(i + 1, j + 1) : at(i + 1, j); break;
            }
            at(i, j) = result;
        }
    }
    return at(0, 0);
}

namespace {

QStringList ReadEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::NoSort);
}

}  // namespace

const QStringList& FolderEntries::in(const QString& folder)
{
    auto found = read_.find(folder);
    if (found == read_.end())
        found = read_.insert(folder, ReadEntries(folder));
    return *found;
}

QStringList FindMatchingFiles(const QString& folder, const QString& pattern, FolderEntries* entries)
{
    qsizetype split = pattern.size() - 1;
    while (split >= 0 && !IsFolderSeparator(pattern[split]))
        --split;
    const QString namePattern = pattern.mid(split + 1);
    if (namePattern.isEmpty())
        return {};
    const QString searched = folder + pattern.left(split + 1);
    const QStringList read = entries ? QStringList() : ReadEntries(searched);
    QStringList names;
    for (const QString& entry : entries ? entries->in(searched) : read)
        if (WildcardMatches(namePattern, entry))
            names.append(entry);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return CompareCaptions(QStringView(a), QStringView(b)) < 0;
    });
    return names;
}

}  // namespace zh
