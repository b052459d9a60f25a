// The support panel and the title bar's thank-you line, from the settings:
// the group number, the thank-you text and the QR code of the group's link.
// An empty setting keeps the layout's own text or picture.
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

void CMainDlg::ShowSupportTexts() {
    const platform::Settings& settings = platform::Settings::Get();
    if (!settings.group_number.empty())
        if (auto* number = FindChildByName2<SButton>("join_qqgroup"))
            number->SetWindowText(QString::fromStdString(settings.group_number));
    if (!settings.thanks_text.empty())
        if (auto* thanks = FindChildByName2<SStatic>("text_thanks"))
            thanks->SetWindowText(QString::fromStdString(settings.thanks_text));
#ifdef KZ_WITH_QRCODE
    if (!settings.group_url.empty())
        if (auto* code = FindChildByName2<SImageWnd>("img_qrcode")) {
            // The size of the built-in picture, drawn smoothly into its 80 x 80 place.
            QImage image = imagegen::QrCode(settings.group_url, 307, 311);
            if (!image.isNull()) code->SetImage(SQtBitmap::FromImage(image));
        }
#endif
}
