/*
 * Draws one state's cell of an image that holds several, either in one piece or, when margins are
 * set, as the parts NineSlice returns. Draw picks the cell with StateRect and hands each source
 * and target pair to DrawImagePart, which tiles or stretches it. The base skin's attribute
 * handling is defined here too, and ends the chain for names that are not recognised.
 */
#include "toolkit/qt/SSkinImgList.h"

#include "toolkit/core/AttrParse.h"
#include "toolkit/core/SkinGeometry.h"
#include "toolkit/qt/SApplication.h"

namespace soui {

bool ISkinObj::SetAttribute(const std::string& name, const std::string& value) {
    if (name == "name") {
        SetName(value);
        return true;
    }
    return false;
}

bool SSkinImgList::SetAttribute(const std::string& name, const std::string& value) {
    int n = 0;
    if (name == "src") {
        m_image = SApplication::LoadImage(value);
        return true;
    }
    if (name == "states") {
        // A number that does not parse keeps the earlier count, yet the attribute still counts as
        // handled.
        if (ParseInt(value, n)) SetStates(n);
        return true;
    }
    if (name == "vertical") {
        m_bVertical = ParseBool(value);
        return true;
    }
    if (name == "tile") {
        m_bTile = ParseBool(value);
        return true;
    }
    if (name == "margin") {
        ParseRect4(value, m_margins);
        return true;
    }
    if (name == "margin-x" || name == "margin_x") {
        if (ParseInt(value, n)) m_margins.left = m_margins.right = n;
        return true;
    }
    if (name == "margin-y" || name == "margin_y") {
        if (ParseInt(value, n)) m_margins.top = m_margins.bottom = n;
        return true;
    }
    // For these four sides a number that does not parse falls through to the base class, which
    // returns false.
    if (name == "left" && ParseInt(value, n)) return m_margins.left = n, true;
    if (name == "top" && ParseInt(value, n)) return m_margins.top = n, true;
    if (name == "right" && ParseInt(value, n)) return m_margins.right = n, true;
    if (name == "bottom" && ParseInt(value, n)) return m_margins.bottom = n, true;
    return ISkinObj::SetAttribute(name, value);
}

QRect SSkinImgList::StateRect(int state) const {
    CRect r = SkinStateRect({m_image.width(), m_image.height()}, m_nStates, m_bVertical, state);
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// State 0 stands for the size of the whole skin.
QSize SSkinImgList::GetSkinSize() const { return StateRect(0).size(); }

void SSkinImgList::DrawImagePart(QPainter& painter, const QRect& src, const QRect& dst) const {
    if (m_bTile) {
        // The cell is copied out first because tiling repeats an entire pixmap; tiling the full
        // image would bring in the other states.
        QImage part = m_image.copy(src);
        painter.drawTiledPixmap(dst, QPixmap::fromImage(part));
    } else {
        painter.drawImage(dst, m_image, src);
    }
}

void SSkinImgList::Draw(QPainter& painter, const QRect& rect, int state, int alpha) const {
    if (m_image.isNull() || rect.isEmpty()) return;
    QRect src = StateRect(state);
    painter.save();
    painter.setOpacity(painter.opacity() * alpha / 255.0);
    // Smooth when the screen's factor (1.25, 1.5, 2) or a stretch scales the image.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_margins == CRect{}) {
        DrawImagePart(painter, src, rect);
    } else {
        // Right and bottom are computed as left + width and top + height, because QRect::right()
        // is one less: left 10 and width 20 give 30 here, not 29.
        CRect s{src.left(), src.top(), src.left() + src.width(), src.top() + src.height()};
        CRect d{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
        for (const auto& part : NineSlice(s, d, m_margins))
            DrawImagePart(painter, QRect(part.src.left, part.src.top, part.src.Width(), part.src.Height()),
                          QRect(part.dst.left, part.dst.top, part.dst.Width(), part.dst.Height()));
    }
    painter.restore();
}

}  // namespace soui
