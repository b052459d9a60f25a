/*
 * Finds resource files through a hash from lower-case "type/name" to path, filled by walking the
 * roots at the first lookup. HasResource and GetRawBuffer both go through FilePath, so they share
 * its case folding and its second scan after a miss. The index is mutable because these const
 * lookups build it.
 */
#include "toolkit/qt/SResProviderQt.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace soui {

namespace {

QString Key(const std::string& type, const std::string& name) {
    return QString::fromStdString(type).toLower() + QLatin1Char('/') + QString::fromStdString(name).toLower();
}

}  // namespace

SResProviderQt::SResProviderQt(const QStringList& roots) : m_roots(roots) {}

void SResProviderQt::AddRoot(const QString& root) {
    m_roots.append(root);
    // Only marks the index stale; the next lookup does the walk.
    m_scanned = false;
}

void SResProviderQt::Scan() const {
    m_index.clear();
    for (const QString& root : m_roots) {
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QString path = it.next();
            // Drops the root and the slash after it, so a root must not end in a slash:
            // ":/kzres/img/a.png" becomes "img/a.png".
            QString rel = path.mid(root.size() + 1);
            int slash = rel.indexOf(QLatin1Char('/'));
            // Files directly under a root have no type folder and are skipped.
            if (slash <= 0) continue;
            QString type = rel.left(slash).toLower();
            QString file = rel.mid(slash + 1);
            // Only the last extension goes: "a.b.png" is indexed as "a.b".
            QString base = file.contains(QLatin1Char('.')) ? file.left(file.lastIndexOf(QLatin1Char('.'))) : file;
            // Insert replaces an equal key, so a later root overrides an earlier one.
            m_index.insert(type + QLatin1Char('/') + base.toLower(), path);
        }
    }
    m_scanned = true;
}

// A name that does not exist costs a full walk on each call.
QString SResProviderQt::FilePath(const std::string& type, const std::string& name) const {
    if (!m_scanned) Scan();
    QString path = m_index.value(Key(type, name));
    if (path.isEmpty()) {
        // Resources registered after the first scan (a library initialised late).
        Scan();
        path = m_index.value(Key(type, name));
    }
    return path;
}

bool SResProviderQt::HasResource(const std::string& type, const std::string& name) const {
    return !FilePath(type, name).isEmpty();
}

bool SResProviderQt::GetRawBuffer(const std::string& type, const std::string& name, std::string& out) const {
    QString path = FilePath(type, name);
    if (path.isEmpty()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.readAll();
    out.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

QStringList SResProviderQt::Names(const std::string& type) const {
    if (!m_scanned) Scan();
    QString prefix = QString::fromStdString(type).toLower() + QLatin1Char('/');
    QStringList names;
    for (auto it = m_index.constBegin(); it != m_index.constEnd(); ++it)
        if (it.key().startsWith(prefix)) names << it.key().mid(prefix.size());
    names.sort();
    return names;
}

}  // namespace soui
