// PNG decoding through the Windows Imaging Component. The file is read into
// memory first, so only regular files are taken and the chunk layout is
// checked against the limits the libpng path keeps before WIC sees a byte;
// conversion to 32-bit BGRA keeps the stored sample values (WIC's PNG decoder
// applies no gAMA or colour profile).
#include <windows.h>
#include <wincodec.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/image.h"
#include "platform/image_limits.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

std::uint32_t bigEndian(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) |
           (std::uint32_t{at[2]} << 8) | at[3];
}

// What the libpng path refuses, refused before decoding: the shared limits,
// any chunk but image data longer than the chunk limit (libpng will not hold
// one, even one it would skip), and a file that ends without image data or
// without IEND.
bool plausiblePng(const std::uint8_t* data, std::size_t size) {
    if (!pngWithinLimits(data, size)) return false;
    std::size_t at = 8;
    bool sawData = false;
    while (at + 12 <= size) {
        const std::uint32_t length = bigEndian(data + at);
        const std::uint8_t* type = data + at + 4;
        const bool imageData = std::memcmp(type, "IDAT", 4) == 0;
        if (!imageData && length > kMaxPngChunkBytes) return false;
        if (imageData) sawData = true;
        if (std::memcmp(type, "IEND", 4) == 0) return sawData;
        at += 12 + static_cast<std::size_t>(length);
    }
    return false;
}

template <typename T>
struct Com {
    T* p = nullptr;
    ~Com() {
        if (p != nullptr) p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
};

// One factory for the process, made on the first picture: COM is started
// once and left running, since every start and stop under it costs
// milliseconds. A caller whose thread already has another apartment is
// served all the same.
IWICImagingFactory* imagingFactory() {
    static IWICImagingFactory* factory = [] {
        const HRESULT started = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (FAILED(started) && started != RPC_E_CHANGED_MODE) {
            return static_cast<IWICImagingFactory*>(nullptr);
        }
        IWICImagingFactory* made = nullptr;
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory, reinterpret_cast<void**>(&made)))) {
            return static_cast<IWICImagingFactory*>(nullptr);
        }
        return made;
    }();
    return factory;
}

bool decodeWic(const std::uint8_t* data, std::size_t size, Image& out) {
    if (!plausiblePng(data, size)) return false;
    IWICImagingFactory* const factory = imagingFactory();
    if (factory == nullptr) return false;
    Com<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.out())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size)))) {
        return false;
    }
    Com<IWICBitmapDecoder> decoder;
    // Only the PNG decoder: a file that merely names itself .png is not
    // opened as some other format.
    if (FAILED(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.out())) ||
        FAILED(decoder->Initialize(stream.p, WICDecodeMetadataCacheOnDemand))) {
        return false;
    }
    Com<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.out()))) return false;
    UINT width = 0, height = 0;
    if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0 ||
        width > kMaxImageSide || height > kMaxImageSide ||
        std::int64_t{width} * height > kMaxImagePixels) {
        return false;
    }
    Com<IWICBitmapSource> converted;
    if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.p, converted.out()))) {
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> pixels(stride * height);
    if (FAILED(converted->CopyPixels(nullptr, static_cast<UINT>(stride),
                                     static_cast<UINT>(pixels.size()), pixels.data()))) {
        return false;
    }
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const std::uint8_t blue = pixels[i];
        pixels[i] = pixels[i + 2];
        pixels[i + 2] = blue;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.rgba = std::move(pixels);
    return true;
}

}  // namespace

bool decodePngMemory(const std::uint8_t* data, std::size_t size, Image& out) {
    return decodeWic(data, size, out);
}

bool decodePngFile(const char* path, Image& out) {
    wchar_t wide[MAX_PATH];
    if (!widen(path, wide)) return false;
    const HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Regular files only: a pipe or device in a picture's place must not
    // hold up start-up.
    LARGE_INTEGER size{};
    const bool plain = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) != 0 &&
                       size.QuadPart > 0 &&
                       static_cast<std::uint64_t>(size.QuadPart) <= kMaxImageFileBytes;
    std::vector<std::uint8_t> bytes;
    bool read = false;
    if (plain) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD got = 0;
        read = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) != 0 &&
               got == bytes.size();
    }
    CloseHandle(file);
    return read && decodeWic(bytes.data(), bytes.size(), out);
}

}  // namespace platform
