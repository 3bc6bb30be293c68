// PNG decoding with libpng's progressive-free low-level reader: it applies no
// gamma unless asked, so stored sample values arrive unchanged.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/image.h"

namespace platform {
namespace {

// A read cursor over borrowed bytes. offset never exceeds size, which readFromMemory relies on
// when it subtracts the two.
struct MemorySource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    // png_error does not return: it ends in raiseError and from there in decode's setjmp, so the
    // copy below runs only when enough bytes are left.
    if (length > source->size - source->offset) png_error(png, "truncated");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// libpng reports through longjmp; keep the warnings quiet like the rest.
void ignoreWarning(png_structp, png_const_charp) {}
// libpng requires that an error handler never returns. The value 1 makes setjmp in decode yield
// non-zero, which turns the error into a false result.
void raiseError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Frees the libpng structures on each way out of decodeWith, including the one where the info
// structure could not be created and info is still null.
struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~Reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Everything with a non-trivial destructor lives outside the setjmp frame.
bool decode(Reader& reader, Image& out, std::vector<png_bytep>& rows) {
    png_structp png = reader.png;
    png_infop info = reader.info;
    // Must come before the first libpng call that can fail, as the jump needs a live frame to land
    // in.
    if (setjmp(png_jmpbuf(png))) return false;

    // Set before png_read_info, which parses the header and applies these limits.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(png, 8U << 20);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) return false;

    // These requests bring each PNG colour type to four 8-bit channels. A 4-bit grey picture
    // without transparency is widened to 8 bits, tripled to RGB, then given a filler byte.
    if (bitDepth == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    // Adds an opaque alpha byte only where the pixels have no alpha yet; alpha from the file or
    // from tRNS stays.
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Guards the buffer below, whose rows are exactly width * 4 bytes: 100 pixels must give 400.
    // Any other size would make libpng write across row borders.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4U) return false;

    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.rgba.assign(static_cast<std::size_t>(width) * height * 4U, 0);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        // The row pointers lead into rgba, so it must not be resized until reading is over.
        rows[y] = out.rgba.data() + static_cast<std::size_t>(y) * width * 4U;
    }
    png_read_image(png, rows.data());
    // Reads on to the end of the file, so damage that libpng reports as an error after the last
    // pixel row still fails the decode.
    png_read_end(png, nullptr);
    return true;
}

bool decodeWith(const std::uint8_t* data, std::size_t size, Image& out) {
    // The size is tested first because png_sig_cmp reads eight bytes; it returns 0 on a match.
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    Reader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, raiseError, ignoreWarning);
    if (reader.png == nullptr) return false;
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr) return false;
    // libpng keeps only a pointer to this, so it has to outlive the decode call.
    MemorySource source{data, size, 0};
    png_set_read_fn(reader.png, &source, readFromMemory);
    std::vector<png_bytep> rows;
    Image image;
    if (!decode(reader, image, rows)) return false;
    // The caller's image is replaced only after a full success; on failure it keeps its old
    // contents.
    out = std::move(image);
    return true;
}

// A PNG of the largest accepted size compresses far below this.
constexpr long kMaxFileBytes = 64L << 20;

}  // namespace

bool decodePngMemory(const std::uint8_t* data, std::size_t size, Image& out) {
    return decodeWith(data, size, out);
}

bool decodePngFile(const char* path, Image& out) {
    if (path == nullptr) return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file) return false;
    // Seeking to the end gives the size, so an empty or oversized file is refused before memory is
    // taken for it.
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file.get());
    if (size <= 0 || size > kMaxFileBytes) return false;
    std::rewind(file.get());
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
    return decodeWith(bytes.data(), bytes.size(), out);
}

bool cutTiles(int sheetWidth, int sheetHeight, int total, int perRow, int tileWidth,
              int tileHeight, TileRect* out) {
    if (out == nullptr || total <= 0 || perRow <= 0 || tileWidth <= 0 || tileHeight <= 0 ||
        sheetWidth <= 0 || sheetHeight <= 0) {
        return false;
    }
    // With a 100 x 50 sheet, three 40 x 40 tiles per row, tile 2 starts at x = 80 and is cut to 20
    // wide, and tile 3 starts at (0, 40) and is cut to 10 high. Tile 6 would start at y = 80 and
    // makes the call fail, with the earlier rectangles already written.
    for (int i = 0; i < total; ++i) {
        const long left = static_cast<long>(i % perRow) * tileWidth;
        const long top = static_cast<long>(i / perRow) * tileHeight;
        if (left >= sheetWidth || top >= sheetHeight) return false;
        const long right = left + tileWidth < sheetWidth ? left + tileWidth : sheetWidth;
        const long bottom = top + tileHeight < sheetHeight ? top + tileHeight : sheetHeight;
        out[i] = TileRect{static_cast<int>(left), static_cast<int>(top),
                          static_cast<int>(right - left), static_cast<int>(bottom - top)};
    }
    return true;
}

}  // namespace platform
