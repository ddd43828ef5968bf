#pragma once
// Plain text for the benchmarks: lines of printable bytes, each 0 to
// 2 * average long, ended by CR LF, until the text holds `bytes`; and the
// documents of the search benchmarks' folders.

#include <QString>

#include <cstddef>
#include <random>
#include <string>

inline std::string PlainText(std::mt19937& rng, std::size_t bytes, std::size_t average)
{
    std::string text;
    text.reserve(bytes + 2 * average + 2);
    while (text.size() < bytes) {
        const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 2 * average)(rng);
        for (std::size_t i = 0; i < n; ++i)
            text += char(std::uniform_int_distribution<int>(' ', '~')(rng));
        text += "\r\n";
    }
    return text;
}

// Document `index` of the search benchmarks' folders: about `bytes` of text,
// every 50th holding the line they search for, in one of 100 name groups.
inline std::string SearchDocumentText(std::mt19937& rng, int index, std::size_t bytes)
{
    std::string plain = PlainText(rng, bytes, 60);
    if (index % 50 == 0)
        plain.insert(plain.size() / 2 - plain.size() / 2 % 2, "VPN-Zugang: vpn.example.org\r\n");
    return plain;
}

inline QString SearchDocumentName(int index)
{
    return QStringLiteral("g%1_%2.vl").arg(index % 100, 2, 10, QLatin1Char('0')).arg(index);
}
