/*
 * Picks one installed CJK family and uses it both for fonts built here and for Qt's own
 * substitution table. The choice is made once and shared by all callers; it queries QFontDatabase,
 * so the QGuiApplication must exist before the first call.
 */
#include "toolkit/qt/FontMap.h"

#include <QFontDatabase>
#include <QStringList>

namespace soui {

namespace {

QString CjkFamily() {
    // The first installed candidate in list order wins. An empty result is cached too, so a font
    // installed later is not noticed until a restart.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const char* candidate : {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Sans SC",
                                      "Source Han Sans SC", "Droid Sans Fallback"})
            if (families.contains(QString::fromUtf8(candidate))) return QString::fromUtf8(candidate);
        return QString();
    }();
    return family;
}

bool IsWindowsCjkFace(const QString& face) {
    static const QStringList faces{QStringLiteral("微软雅黑"), QStringLiteral("宋体"),
                                   QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"),
                                   QStringLiteral("新宋体"), QStringLiteral("NSimSun")};
    return faces.contains(face, Qt::CaseInsensitive);
}

}  // namespace

QString MapFontFace(const QString& face) {
    // An empty face is mapped as well; without a CJK family the face passes through unchanged.
    if ((face.isEmpty() || IsWindowsCjkFace(face)) && !CjkFamily().isEmpty()) return CjkFamily();
    return face;
}

QFont MakeFont(const FontDesc& desc) {
    QFont font(MapFontFace(QString::fromStdString(desc.face)));
    // Qt requires a pixel size above zero, hence the fallback to 12.
    font.setPixelSize(desc.size > 0 ? desc.size : 12);
    font.setBold(desc.bold);
    font.setItalic(desc.italic);
    font.setUnderline(desc.underline);
    font.setStrikeOut(desc.strike);
    return font;
}

void InstallFontSubstitutions() {
    static bool done = false;
    if (done || CjkFamily().isEmpty()) return;
    done = true;
    for (const char* face : {"微软雅黑", "宋体", "Microsoft YaHei", "SimSun", "新宋体", "NSimSun"})
        QFont::insertSubstitution(QString::fromUtf8(face), CjkFamily());
}

}  // namespace soui
