#pragma once
// A patch's details, opened from its tile's picture: the big picture, the
// title, the name, score, use count and size, the patches it conflicts with,
// and its web page as a link. The owner gives the texts ready to show and
// opens the link; a picture still being fetched is handed in when it arrives
// (SetPicture). Modal; UI thread only.
#include <QString>
#include <QStringList>
#include <functional>

#include "toolkit/core/IBitmap.h"
#include "toolkit/qt/SHostDialog.h"

class CToolDetailDlg : public soui::SHostDialog {
public:
    struct Details {
        QString title;     // toolTitle
        QString name;      // toolName
        QString score, count, size;  // as the tiles show them ("9.9分", "113次", "31.9M")
        QStringList conflicts;       // names of the patches it conflicts with
        QString url;                 // toolUrl; empty: no link
        IBitmapPtr picture;          // null: the layout's picture until SetPicture
    };
    using LinkOpener = std::function<void(const QString& url)>;

    CToolDetailDlg(Details details, LinkOpener openLink);

    void SetPicture(IBitmapPtr picture);
    const Details& GetDetails() const { return m_details; }
    // The line naming the conflicts, as shown.
    static QString ConflictText(const QStringList& conflicts);

    bool _HandleEvent(soui::EventArgs* evt) override;

protected:
    bool OnInitDialog() override;

private:
    void SetText(const char* name, const QString& text);

    Details m_details;
    LinkOpener m_openLink;
};
