/*
 * Supplies the Windows parts that MakeShortcutPlatform hands the shared shortcut code: a keyboard
 * naming keys in the user's layout and reading held modifiers, command-bar visuals giving
 * accessible descriptions and button images, and a progress-window factory. All images go into one
 * process-wide list sized by ImageSize.
 */
#include "gridmate/shortcuts/win/shortcut_platform.h"

#include <oleacc.h>
#include <olectl.h>

#include <memory>

#include "gridmate/core/automation/win/com_ptr.h"
#include "gridmate/core/automation/win/dispatch_bridge.h"
#include "gridmate/core/automation/win/this_module.h"
#include "ui/progress_dialog.h"

namespace gridmate::win {

namespace {

constexpr int kCommandIcon = 384;

// The side of the catalogue's images: 16 pixels at 96 DPI, scaled to the system's DPI.
int ImageSize() {
    // Computed once, on the first call; e.g. at 144 DPI MulDiv gives 16 * 144 / 96 = 24 pixels.
    static const int size = MulDiv(16, static_cast<int>(GetDpiForSystem()), 96);
    return size;
}

// The bitmap of a picture object (IPictureDisp of a command bar button); null when it has none.
HBITMAP PictureBitmap(const DispatchRef& picture) {
    const auto dispatch = ComPtr<IDispatch>::Adopt(UnwrapDispatch(picture));
    const ComPtr<IPicture> image = dispatch.As<IPicture>(IID_IPicture);
    if (!image) {
        return nullptr;
    }
    // Only a bitmap picture gives an image: other picture types and failed reads give null.
    short type = PICTYPE_NONE;
    OLE_HANDLE handle = 0;
    if (FAILED(image->get_Type(&type)) || type != PICTYPE_BITMAP ||
        FAILED(image->get_Handle(&handle))) {
        return nullptr;
    }
    // A copy of our own: the picture keeps its bitmap.
    return static_cast<HBITMAP>(CopyImage(reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(handle)),
                                          IMAGE_BITMAP, ImageSize(), ImageSize(), 0));
}

class Win32CommandBarVisuals final : public ICommandBarVisuals {
  public:
    std::u16string BarDescription(const DispatchRef& bar) override {
        const auto dispatch = ComPtr<IDispatch>::Adopt(UnwrapDispatch(bar));
        // Command bars that answer for IAccessible give their accessible description; others give
        // an empty text.
        const ComPtr<IAccessible> accessible = dispatch.As<IAccessible>(IID_IAccessible);
        if (!accessible) {
            return {};
        }
        VARIANT self;
        VariantInit(&self);
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR text = nullptr;
        if (FAILED(accessible->get_accDescription(self, &text))) {
            return {};
        }
        const UniqueBstr owned(text);
        // A null BSTR reads as empty; otherwise the text is copied while owned still holds it,
        // with SysStringLen giving its length.
        return text == nullptr
                   ? std::u16string()
                   : std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
    }

    int AddButtonImage(const DispatchRef& picture, const DispatchRef& mask) override {
        HBITMAP image = PictureBitmap(picture);
        if (image == nullptr) {
            return -1;
        }
        HBITMAP maskImage = PictureBitmap(mask);
        const int index = ImageList_Add(CommandImageList(), image, maskImage);
        // ImageList_Add copies the bitmaps, so both copies made by PictureBitmap are deleted here;
        // the returned index is -1 when adding fails.
        DeleteObject(image);
        if (maskImage != nullptr) {
            DeleteObject(maskImage);
        }
        return index;
    }
};

}  // namespace

std::u16string Win32Keyboard::KeyName(std::uint8_t virtualKey, bool extended) const {
    // GetKeyNameTextW takes the scan code in bits 16 to 23 and the extended flag in bit 24;
    // without it an arrow's scan code names a keypad key.
    const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    LONG lParam = static_cast<LONG>(scan << 16);
    if (extended) {
        lParam |= 1L << 24;
    }
    wchar_t name[64] = {};
    const int length = scan != 0 ? GetKeyNameTextW(lParam, name, 64) : 0;
    // A key with no scan code or no name falls back to the English names.
    if (length <= 0) {
        return PortableKeyboard().KeyName(virtualKey, extended);
    }
    return std::u16string(reinterpret_cast<const char16_t*>(name),
                          static_cast<std::size_t>(length));
}

std::uint8_t Win32Keyboard::HeldModifiers() const {
    std::uint8_t held = 0;
    // GetKeyState is negative while the key is down in the state of the thread's message queue.
    if (GetKeyState(VK_SHIFT) < 0) {
        held |= hotkey::kShift;
    }
    if (GetKeyState(VK_CONTROL) < 0) {
        held |= hotkey::kControl;
    }
    if (GetKeyState(VK_MENU) < 0) {
        held |= hotkey::kAlt;
    }
    return held;
}

HIMAGELIST CommandImageList() {
    // Built once, on the first call; the icon from this module goes in first, at index 0, before
    // any button picture, and is destroyed after ImageList_AddIcon has copied it.
    static HIMAGELIST list = [] {
        const int size = ImageSize();
        HIMAGELIST made = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 1, 4);
        if (made != nullptr) {
            HICON icon = static_cast<HICON>(LoadImageW(ThisModule(), MAKEINTRESOURCEW(kCommandIcon),
                                                       IMAGE_ICON, size, size, 0));
            if (icon != nullptr) {
                ImageList_AddIcon(made, icon);
                DestroyIcon(icon);
            }
        }
        return made;
    }();
    return list;
}

ShortcutPlatform MakeShortcutPlatform() {
    ShortcutPlatform platform;
    platform.keyboard = std::make_shared<Win32Keyboard>();
    platform.visuals = std::make_shared<Win32CommandBarVisuals>();
    platform.progress = [] { return std::make_unique<ui::CProgressDialog>(); };
    return platform;
}

}  // namespace gridmate::win
