#pragma once
// Plain text for the benchmarks: lines of printable bytes, each 0 to
// 2 * average long, ended by CR LF, until the text holds `bytes`.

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
