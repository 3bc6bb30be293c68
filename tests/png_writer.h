// Writes small PNGs for tests, optionally with a gAMA chunk.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace test {

// rgb: width * height * 3 bytes.
inline bool writePng(const std::string& path, int width, int height,
                     const std::vector<std::uint8_t>& rgb, double gamma = 0.0) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so a failure in a call below ends in this
    // branch, which frees both structures and closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Must precede png_write_info, which writes the chunk out; the default gamma of 0 leaves it
    // out.
    if (gamma > 0.0) png_set_gAMA(png, info, gamma);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // The cast makes the product a size_t before it can overflow an int. With a width of 10,
        // row 2 starts at byte 60.
        png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * width * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what is still buffered, so a full disk may show only here.
    return std::fclose(file) == 0;
}

// A file that cannot be opened gives the same empty result as an empty one.
inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(file);
    return bytes;
}

// A file in the test temporary folder, removed when it goes out of scope.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& name)
        : path_(std::string(::testing::TempDir()) + "vantrelle_" + name) {}
    ~ScratchFile() { std::remove(path_.c_str()); }
    // A copy would remove the same file a second time.
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace test
