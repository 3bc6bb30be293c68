// score.dat written out by hand for tests: tables as rows, and the file's
// bytes column by column, little-endian.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scores/ranking.h"

namespace test {

using Bytes = std::vector<unsigned char>;

// A row as (enemies, money, reserved).
struct Row {
    std::int32_t enemies, money, reserved;
};

// The rows from the top; the rest stay zero.
inline ScoreTable tableOf(const std::vector<Row>& rows) {
    ScoreTable t = {};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        t.enemiesSlain[i] = rows[i].enemies;
        t.money[i] = rows[i].money;
        t.reserved[i] = rows[i].reserved;
    }
    return t;
}

inline Bytes bytesOf(const ScoreTable& t) {
    Bytes out;
    auto put = [&out](std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<unsigned char>(u >> (8 * b)));
    };
    for (std::int32_t v : t.enemiesSlain) put(v);
    for (std::int32_t v : t.money) put(v);
    for (std::int32_t v : t.reserved) put(v);
    return out;
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace test
