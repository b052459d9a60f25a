#pragma once
// The toolkit's object base: anything that can be the sender of an event.
// An object has a numeric id (0 = none) and a name (UTF-8, empty = none);
// windows take both from their layout, other senders set them if they like.
#include <string>

namespace soui {

class IObject {
public:
    virtual ~IObject() = default;
    virtual int GetID() const = 0;
    virtual const std::string& GetName() const = 0;
    virtual void SetID(int id) = 0;
    virtual void SetName(const std::string& name) = 0;
};

// Default storage for an object's id and name; derive as SObjectImpl<IObject>
// (or SObjectImpl<SomeInterface> where SomeInterface derives from IObject).
template <class T = IObject>
class SObjectImpl : public T {
public:
    int GetID() const override { return m_nID; }
    const std::string& GetName() const override { return m_strName; }
    void SetID(int id) override { m_nID = id; }
    void SetName(const std::string& name) override { m_strName = name; }

protected:
    int m_nID = 0;
    std::string m_strName;
};

}  // namespace soui
