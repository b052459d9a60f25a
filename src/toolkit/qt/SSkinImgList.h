#pragma once
// "imglist": an image holding its states side by side ("states", "vertical"),
// each state stretched over the target ("tile" 1 repeats it instead).
// "imgframe": the same with stretch margins ("margin" l,t,r,b or one/two
// numbers; "margin-x", "margin-y"): corners keep their size.
#include <QImage>

#include "toolkit/core/Geometry.h"
#include "toolkit/qt/ISkinObj.h"

namespace soui {

class SSkinImgList : public ISkinObj {
public:
    bool SetAttribute(const std::string& name, const std::string& value) override;
    void Draw(QPainter& painter, const QRect& rect, int state, int alpha = 255) const override;
    QSize GetSkinSize() const override;
    int GetStates() const override { return m_nStates; }
    const char* GetKind() const override { return "imglist"; }

    void SetImage(const QImage& image) { m_image = image; }
    const QImage& GetImage() const { return m_image; }
    void SetStates(int states) { m_nStates = states < 1 ? 1 : states; }
    QRect StateRect(int state) const;

protected:
    void DrawImagePart(QPainter& painter, const QRect& src, const QRect& dst) const;

    QImage m_image;
    int m_nStates = 1;
    bool m_bVertical = false;
    bool m_bTile = false;
    CRect m_margins;
};

class SSkinImgFrame : public SSkinImgList {
public:
    const char* GetKind() const override { return "imgframe"; }
};

}  // namespace soui
