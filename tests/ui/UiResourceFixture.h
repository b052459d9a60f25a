#pragma once
// Reads the program's compiled-in resources the way the toolkit names them.
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "toolkit/core/IResProvider.h"
#include "ui/UiResources.h"

namespace uitest {

// "LAYOUT", "XML_MAINWND" -> the file's bytes; empty when missing.
inline std::string ReadResource(const QString& type, const QString& name) {
    kzui::InitUiResources();
    QDirIterator it(QString(kzui::kUiResourceRoot) + "/" + type);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().completeBaseName().compare(name, Qt::CaseInsensitive) == 0) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return {};
            const QByteArray bytes = file.readAll();
            return std::string(bytes.constData(), bytes.size());
        }
    }
    return {};
}

// Every resource of the library in a provider of the toolkit core.
inline std::shared_ptr<soui::SResProviderMem> AllResources() {
    kzui::InitUiResources();
    auto provider = std::make_shared<soui::SResProviderMem>();
    QDirIterator it(kzui::kUiResourceRoot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!it.fileInfo().isFile())
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        provider->Add(it.fileInfo().dir().dirName().toStdString(), it.fileInfo().completeBaseName().toStdString(),
                      std::string(bytes.constData(), bytes.size()));
    }
    return provider;
}

inline bool LoadLayout(pugi::xml_document& doc, const char* name) {
    const std::string bytes = ReadResource("LAYOUT", name);
    return !bytes.empty() && doc.load_buffer(bytes.data(), bytes.size());
}

// The element named `name` anywhere below `root` (first in document order).
inline pugi::xml_node FindNamed(const pugi::xml_node& root, const std::string& name) {
    return root.find_node([&](const pugi::xml_node& n) { return name == n.attribute("name").value(); });
}

}  // namespace uitest
