#include "ImageCatalog.h"

#include "ButtonImages.h"
#include "IconImages.h"
#include "PanelImages.h"
#include "QrCodeImage.h"
#include "platform/Settings.h"

namespace imagegen {

namespace {

ImageSpec Mask(int size) {
    const QString name = size == 100 ? QStringLiteral("IDB_PNG_100MASK")
                                     : QStringLiteral("IDB_PNG_%1PMASK").arg(size);
    return {name, size, size, [size] { return RoundMask(size); }};
}

}  // namespace

const std::vector<ImageSpec>& ImageCatalog() {
    static const std::vector<ImageSpec> catalog = {
        {"IDB_PNG_LOGO", 76, 28, Logo},
        {"IDB_PNG_40MALE", 40, 40, MaleAvatar},
        {"IDB_PNG_TRIANGLE", 12, 16, SectionTriangle},
        {"IDB_PNG_ALPHA", 100, 100, Transparent},
        {"IDB_PNG_DOWNLOAD", 11, 10, DownloadIcon},
        {"IDB_PNG_COLLECT", 12, 12, CollectIcon},
        {"IDB_PNG_TOTAL", 9, 11, SizeIcon},
        {"IDB_PNG_BKG", 200, 200, TilePlaceholder},
        {"IDB_PNG_TAMSEL", 48, 48, RowPlaceholder},
        {"IDB_PNG_DEFVSCROLL", 12, 32, ScrollBar},
        {"IDB_PNG_CBXBTN", 102, 42, ComboDropButton},
        {"IDB_PNG_BTN_CLOSE", 112, 28, [] { return CaptionButton(CaptionGlyph::Close); }},
        {"IDB_PNG_BTN_MAX", 112, 28, [] { return CaptionButton(CaptionGlyph::Maximize); }},
        {"IDB_PNG_BTN_RESTORE", 112, 28, [] { return CaptionButton(CaptionGlyph::Restore); }},
        {"IDB_PNG_BTN_MIN", 112, 28, [] { return CaptionButton(CaptionGlyph::Minimize); }},
        {"IDB_PNG_BTNBKG", 1172, 56, WideButton},
        {"IDB_PNG_MOD_TURNOFF", 102, 16, [] { return SwitchButton(true); }},
        {"IDB_PNG_MOD_TURNON", 102, 16, [] { return SwitchButton(false); }},
        {"IDB_PNG_SEARCH", 64, 16, SearchButton},
        {"IDB_PNG_BTNHERO", 336, 28, TagButton},
        {"IDB_PNG_WARNNING", 45, 45, WarningIcon},
        {"IDB_PNG_SHADOW", 420, 420, Shadow},
        {"IDB_PNG_QRCODE", 307, 311,
         [] { return QrCode(platform::Settings::Defaults().group_url, 307, 311); }},
        {"IDB_PNG_MENUSKIN", 154, 56, MenuFrame},
        {"IDB_PNG_MENUSEP", 160, 20, MenuSeparator},
        {"IDB_PNG_MENUCHECK", 10, 10, MenuCheck},
        {"IDB_PNG_STATE", 30, 10, StateDots},
        {"IDB_MENUTRIANGLE", 40, 20, MenuArrow},
        {"IDB_PNG_MENUITEMSKIN", 320, 30, MenuItemBackground},
        {"IDB_PNG_PROGRESSCOK", 6, 6, ProgressBar},
        {"IDB_PNG_PROGRESSBKG", 6, 6, ProgressTrack},
        {"IDB_PNG_MESSAGECLOSE", 200, 30, MessageCloseButton},
        {"IDB_PNG_BTNPAGE", 80, 20, PageButton},
        Mask(20),
        Mask(30),
        Mask(40),
        Mask(50),
        Mask(60),
        Mask(100),
    };
    return catalog;
}

}  // namespace imagegen
