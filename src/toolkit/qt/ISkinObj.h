#pragma once
// A skin: something a control paints from its state. States are 0 normal,
// 1 hover, 2 pushed (or checked), 3 disabled.
#include <QPainter>
#include <QRect>
#include <QSize>
#include <memory>
#include <string>

namespace soui {

class ISkinObj {
public:
    virtual ~ISkinObj() = default;
    // Attributes arrive in document order; false when the name is not known.
    virtual bool SetAttribute(const std::string& name, const std::string& value);
    // Called once all attributes are set.
    virtual void OnInitFinished() {}
    virtual void Draw(QPainter& painter, const QRect& rect, int state, int alpha = 255) const = 0;
    // The size of one state's picture; empty when the skin has no picture.
    virtual QSize GetSkinSize() const { return {}; }
    virtual int GetStates() const { return 1; }
    virtual const char* GetKind() const = 0;

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }

private:
    std::string m_name;
};

using ISkinObjPtr = std::shared_ptr<ISkinObj>;

}  // namespace soui
