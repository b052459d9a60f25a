// The support panel and the title bar's thank-you line, from the settings:
// the group number, the thank-you text and the QR code of the group's link.
// What a setting does not fill is hidden, so that no stand-in text ever shows:
// no thank-you line without thanks_text, no join button (nor the lines about
// it) without group_number, no QR code without group_url, and no panel at all
// when there is no group.
#include <QImage>

#include "mainwnd/CMainDlg.h"
#include "platform/Settings.h"
#include "toolkit/qt/SButton.h"
#include "toolkit/qt/SImageWnd.h"
#include "toolkit/qt/SQtBitmap.h"
#include "toolkit/qt/SStatic.h"
#ifdef KZ_WITH_QRCODE
#include "imagegen/QrCodeImage.h"
#endif

using namespace soui;

namespace {

void ShowNamed(SWindow& root, const char* name, bool visible) {
    if (auto* child = root.FindChildByName2<SWindow>(name)) child->SetVisible(visible);
}

}  // namespace

void CMainDlg::ShowSupportTexts() {
    const platform::Settings& settings = platform::Settings::Get();
    SWindow* root = GetRoot();
    if (!root) return;
    const bool haveNumber = !settings.group_number.empty();
    if (auto* number = FindChildByName2<SButton>("join_qqgroup"))
        number->SetWindowText(QString::fromStdString(settings.group_number));
    for (const char* name : {"join_qqgroup", "text_group_label", "text_group_hint"})
        ShowNamed(*root, name, haveNumber);

    if (auto* thanks = FindChildByName2<SStatic>("text_thanks"))
        thanks->SetWindowText(QString::fromStdString(settings.thanks_text));
    ShowNamed(*root, "text_thanks", !settings.thanks_text.empty());

    bool haveCode = false;
#ifdef KZ_WITH_QRCODE
    if (!settings.group_url.empty())
        if (auto* code = FindChildByName2<SImageWnd>("img_qrcode")) {
            // The size of the layout's picture, drawn smoothly into its 80 x 80 place.
            QImage image = imagegen::QrCode(settings.group_url, 307, 311);
            if (!image.isNull()) code->SetImage(SQtBitmap::FromImage(image));
            haveCode = !image.isNull();
        }
#endif
    for (const char* name : {"img_qrcode", "text_qrcode"}) ShowNamed(*root, name, haveCode);
    ShowNamed(*root, "wnd_support", haveNumber || haveCode);
}
