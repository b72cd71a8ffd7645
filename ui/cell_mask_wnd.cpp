/*
 * Paints a layered overlay over worksheet cells from a list of MaskRects, each either a tinted
 * rectangle or a blue or red flag icon in the cell's top-right corner. ShowTint replaces the list
 * with one tint covering a cell. Render draws the list into a pixel buffer, shifting each
 * rectangle by the buffer's origin. Flag icons are read from the icon module at 16, 24 or 32
 * pixels on first use and cached as pixel arrays per kind and size.
 */
#include "ui/cell_mask_wnd.h"

#include "gridmate/core/automation/win/this_module.h"

namespace gridmate::ui {
namespace {

constexpr int kSizes[3] = {16, 24, 32};

int SizeIndex(int size) {
    // Maps a size to the smallest stock size not below it, capped at 32: 20 gives index 1 (24),
    // and 40 gives index 2 (32).
    return size <= 16 ? 0 : size <= 24 ? 1 : 2;
}

// The colour pixels of an icon with their alpha, size x size, top-down.
std::vector<std::uint32_t> IconPixels(HICON icon, int size) {
    std::vector<std::uint32_t> pixels;
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info)) {
        return pixels;
    }
    UniqueBitmap colour(info.hbmColor);
    UniqueBitmap mask(info.hbmMask);
    if (!colour) {
        return pixels;
    }
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(header.bmiHeader);
    header.bmiHeader.biWidth = size;
    // A negative height makes GetDIBits return top-down rows, so element 0 is the icon's top-left
    // pixel.
    header.bmiHeader.biHeight = -size;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    pixels.resize(static_cast<std::size_t>(size) * size);
    const HDC screen = GetDC(nullptr);
    const int lines =
        GetDIBits(screen, colour.Get(), 0, size, pixels.data(), &header, DIB_RGB_COLORS);
    bool hasAlpha = false;
    for (const std::uint32_t p : pixels) {
        hasAlpha = hasAlpha || (p >> 24) != 0;
    }
    if (lines == size && !hasAlpha && mask) {
        // An icon without alpha: its mask says which pixels are drawn.
        std::vector<std::uint32_t> bits(pixels.size());
        GetDIBits(screen, mask.Get(), 0, size, bits.data(), &header, DIB_RGB_COLORS);
        // A zero mask pixel marks a drawn pixel, which gets full alpha. Without this, every pixel
        // of such an icon keeps alpha 0 and Render skips them all.
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] |= (bits[i] & 0xFFFFFFu) == 0 ? 0xFF000000u : 0;
        }
    }
    ReleaseDC(nullptr, screen);
    // A partial read yields an empty vector, which Flag caches and Render then skips.
    if (lines != size) {
        pixels.clear();
    }
    return pixels;
}

}  // namespace

CCellMaskWnd::CCellMaskWnd(HMODULE iconModule)
    : iconModule_(iconModule != nullptr ? iconModule : win::ThisModule()) {}

bool CCellMaskWnd::Create(HWND owner, const wchar_t* name) {
    SetOpacity(30);
    return CLayeredOverlay::Create(owner, name);
}

int CCellMaskWnd::FlagSize(int width, int height) {
    const int side = width < height ? width : height;
    // The shorter side picks the icon: a 20 x 40 cell gets 16, a 25 x 25 cell gets 24, and
    // anything from 30 up gets 32.
    return side < 22 ? 16 : side < 30 ? 24 : 32;
}

void CCellMaskWnd::ShowTint(const RECT& cell, COLORREF colour, int opacity) {
    MoveTo(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top);
    rects_.clear();
    rects_.push_back(
        MaskRect{cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top, 0, colour});
    SetOpacity(opacity);
    Show();
    Repaint();
}

const std::vector<std::uint32_t>& CCellMaskWnd::Flag(int kind, int size) {
    const int k = kind == kRedFlag ? 1 : 0;
    const int s = SizeIndex(size);
    if (!loaded_[k][s]) {
        // Marked as loaded before the load, so a missing icon is not looked for again and its slot
        // stays empty.
        loaded_[k][s] = true;
        const int id = k == 1 ? kRedFlagIcon : kBlueFlagIcon;
        const auto icon = static_cast<HICON>(
            LoadImageW(iconModule_, MAKEINTRESOURCEW(id), IMAGE_ICON, kSizes[s], kSizes[s], 0));
        if (icon != nullptr) {
            flags_[k][s] = IconPixels(icon, kSizes[s]);
            DestroyIcon(icon);
        }
    }
    return flags_[k][s];
}

void CCellMaskWnd::Render(std::uint32_t* pixels, int width, int height, POINT origin) {
    for (const MaskRect& rect : rects_) {
        const int left = rect.left - origin.x;
        const int top = rect.top - origin.y;
        if (rect.kind != kBlueFlag && rect.kind != kRedFlag) {
            Fill(pixels, width, height, RECT{left, top, left + rect.width, top + rect.height},
                 rect.colour);
            continue;
        }
        const int size = FlagSize(rect.width, rect.height);
        const std::vector<std::uint32_t>& flag = Flag(rect.kind, size);
        if (flag.empty()) {
            continue;
        }
        // In the cell's top-right corner, one pixel in. Half-covered pixels of the artwork's
        // edges are drawn whole or not at all: a blend with the key colour would show as a
        // coloured fringe.
        const int x0 = left + rect.width - size - 1;
        const int y0 = top + 1;
        for (int y = 0; y < size; ++y) {
            const int py = y0 + y;
            if (py < 0 || py >= height) {
                continue;
            }
            for (int x = 0; x < size; ++x) {
                const int px = x0 + x;
                const std::uint32_t p = flag[static_cast<std::size_t>(y) * size + x];
                if (px < 0 || px >= width || (p >> 24) < 128) {
                    continue;
                }
                pixels[static_cast<std::size_t>(py) * width + px] = p & 0xFFFFFFu;
            }
        }
    }
}

}  // namespace gridmate::ui
