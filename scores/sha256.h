// SHA-256 in plain C++, so that every build (Linux, MinGW, emscripten) hashes
// alike without a system library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Sha256 {
    std::uint32_t state[8];
    std::uint64_t length = 0;  // bytes taken so far
    unsigned char block[64];
    std::size_t blockUsed = 0;
};

void sha256Start(Sha256& hash);
void sha256Add(Sha256& hash, const void* data, std::size_t size);
void sha256Finish(Sha256& hash, unsigned char (&digest)[32]);

// The digest of `text` as 64 lower-case hexadecimal digits.
std::string sha256Hex(const std::string& text);
