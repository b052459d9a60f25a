#pragma once
// Resources compiled in with the Qt resource system.
//
// A resource "TYPE:NAME" is the file <root>/<TYPE>/<NAME>[.ext] under one of
// the roots (default ":/kzres"); type and name match without case, and the
// extension is ignored. A library that ships resources in a .qrc adds them
// under that prefix and calls Q_INIT_RESOURCE before the provider is used, or
// adds a root of its own with AddRoot. Files on disk work as roots too.
#include <QHash>
#include <QString>
#include <QStringList>

#include "toolkit/core/IResProvider.h"

namespace soui {

class SResProviderQt : public IResProvider {
public:
    explicit SResProviderQt(const QStringList& roots = {QStringLiteral(":/kzres")});
    void AddRoot(const QString& root);  // rescans

    bool HasResource(const std::string& type, const std::string& name) const override;
    bool GetRawBuffer(const std::string& type, const std::string& name, std::string& out) const override;
    // The file behind a resource; empty when absent.
    QString FilePath(const std::string& type, const std::string& name) const;
    // Every resource of a type (lower-case names without extension).
    QStringList Names(const std::string& type) const;

private:
    void Scan() const;
    QStringList m_roots;
    mutable QHash<QString, QString> m_index;  // "type/name" lower case -> path
    mutable bool m_scanned = false;
};

}  // namespace soui
