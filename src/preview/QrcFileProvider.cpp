/*
 * Parses a .qrc file as XML and copies the files it lists from disk into a provider held in
 * memory, noting the layout names when the caller wants them. File paths are taken relative to the
 * folder of the .qrc file, while type and name come from the alias. An entry that does not fit or
 * cannot be opened is passed over, and the load still succeeds.
 */
#include "preview/QrcFileProvider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <pugixml.hpp>

namespace soui {

bool LoadQrcFile(const QString& qrcPath, SResProviderMem& into, QStringList* layoutNames) {
    QFile qrc(qrcPath);
    if (!qrc.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = qrc.readAll();
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()))) return false;
    QDir base = QFileInfo(qrcPath).absoluteDir();
    for (auto res : doc.child("RCC").children("qresource")) {
        QString prefix = QString::fromUtf8(res.attribute("prefix").value());
        if (prefix != QLatin1String("/kzres") && prefix != QLatin1String("/kzres/")) continue;
        for (auto file : res.children("file")) {
            QString path = QString::fromUtf8(file.text().get()).trimmed();
            QString alias = QString::fromUtf8(file.attribute("alias").value());
            if (alias.isEmpty()) alias = path;
            int slash = alias.indexOf(QLatin1Char('/'));
            // "a.xml" gives -1 and "/a.xml" gives 0: neither has a type in front of the slash.
            if (slash <= 0) continue;
            QString type = alias.left(slash);
            QString name = alias.mid(slash + 1);
            // Only the last suffix goes: "LAYOUT/main.wnd.xml" becomes type "LAYOUT" and name
            // "main.wnd".
            if (name.contains(QLatin1Char('.'))) name = name.left(name.lastIndexOf(QLatin1Char('.')));
            QFile data(base.filePath(path));
            if (!data.open(QIODevice::ReadOnly)) continue;
            QByteArray content = data.readAll();
            into.Add(type.toStdString(), name.toStdString(), std::string(content.constData(), size_t(content.size())));
            if (layoutNames && type.compare(QLatin1String("LAYOUT"), Qt::CaseInsensitive) == 0) layoutNames->append(name);
        }
    }
    return true;
}

}  // namespace soui
