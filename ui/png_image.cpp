/*
 * Loads a PNG resource through WIC: ResourceBytes finds the bytes, and a factory, memory stream,
 * decoder, converter to premultiplied BGRA and Fant scaler produce width x height pixels. Flatten
 * lays them onto an opaque background, and the result is copied into a new top-down 32-bit DIB
 * section. Any failed step returns an empty UniqueBitmap.
 */
#include "ui/png_image.h"

#include <wincodec.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gridmate/core/automation/win/com_ptr.h"

namespace gridmate::ui {
namespace {

using win::ComPtr;

// The resource's bytes, which live as long as the module.
bool ResourceBytes(HMODULE module, int id, const BYTE*& data, DWORD& size) {
    // A missing resource leaves data null or size 0, and the function then reports false.
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    const HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
    data = loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    size = resource != nullptr ? SizeofResource(module, resource) : 0;
    return data != nullptr && size > 0;
}

// Premultiplied BGRA pixels laid over an opaque colour.
void Flatten(std::vector<std::uint8_t>& pixels, COLORREF background) {
    const std::uint8_t backdrop[3] = {GetBValue(background), GetGValue(background),
                                      GetRValue(background)};
    // The i + 3 bound stops before a trailing partial pixel.
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const unsigned alpha = pixels[i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            // Premultiplied colour already holds colour times alpha, so only the backdrop's share
            // is added, rounded by +127; e.g. backdrop 200 under alpha 64 adds (200*191+127)/255 =
            // 150, alpha 0 gives the backdrop and alpha 255 keeps the pixel.
            pixels[i + c] = static_cast<std::uint8_t>(pixels[i + c] +
                                                      (backdrop[c] * (255 - alpha) + 127) / 255);
        }
        // Every pixel ends up opaque, so the bitmap can be drawn without alpha blending.
        pixels[i + 3] = 255;
    }
}

}  // namespace

UniqueBitmap LoadPngResource(HMODULE module, int id, int width, int height, COLORREF background) {
    const BYTE* data = nullptr;
    DWORD size = 0;
    // Non-positive sizes are rejected before any COM work, since they are cast to UINT below.
    if (width <= 0 || height <= 0 || !ResourceBytes(module, id, data, size)) {
        return {};
    }
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    ComPtr<IWICBitmapScaler> scaler;
    // The || chain stops at the first failing call; only frame 0 of the image is read.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.Receive()))) ||
        FAILED(factory->CreateStream(stream.Receive())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), size)) ||
        FAILED(factory->CreateDecoderFromStream(
            stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Receive())) ||
        FAILED(decoder->GetFrame(0, frame.Receive())) ||
        FAILED(factory->CreateFormatConverter(converter.Receive())) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(factory->CreateBitmapScaler(scaler.Receive())) ||
        FAILED(scaler->Initialize(converter.Get(), static_cast<UINT>(width),
                                  static_cast<UINT>(height), WICBitmapInterpolationModeFant))) {
        return {};
    }
    // Rows are packed at 4 bytes a pixel, e.g. 16 wide gives a 64-byte stride and 1024 bytes for
    // 16 rows.
    const UINT stride = static_cast<UINT>(width) * 4;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * static_cast<UINT>(height));
    if (FAILED(
            scaler->CopyPixels(nullptr, stride, static_cast<UINT>(pixels.size()), pixels.data()))) {
        return {};
    }
    Flatten(pixels, background);

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down, as WIC gives the rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || bits == nullptr) {
        return {};
    }
    // A 32-bit DIB row is exactly width * 4 bytes, matching the stride, so one memcpy copies every
    // row.
    std::memcpy(bits, pixels.data(), pixels.size());
    return bitmap;
}

}  // namespace gridmate::ui
