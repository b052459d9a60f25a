#pragma once
// The base of list adapters: reference counting and the views' data-set
// observers. An adapter is created with one reference; a view that shows it
// takes its own and releases it when it lets go; Release() deletes at zero.
// UI thread only.
#include <string>
#include <vector>

namespace pugi {
class xml_node;
}

namespace soui {

class SWindow;  // the Qt side's window class

class IDataSetObserver {
public:
    virtual ~IDataSetObserver() = default;
    virtual void onChanged() = 0;      // the items changed: ask for them again
    virtual void onInvalidated() = 0;  // the data is gone
};

class SAdapterBase {
public:
    SAdapterBase() = default;
    SAdapterBase(const SAdapterBase&) = delete;
    SAdapterBase& operator=(const SAdapterBase&) = delete;

    long AddRef();
    long Release();
    long RefCount() const { return m_nRef; }

    void registerDataSetObserver(IDataSetObserver* observer);
    void unregisterDataSetObserver(IDataSetObserver* observer);
    void notifyDataSetChanged();
    void notifyDataSetInvalidated();

    virtual int getCount() = 0;
    // Fills the item window for `position`; `xmlTemplate` is the view's item
    // template (build it into pItem when pItem has no children yet).
    virtual void getView(int position, SWindow* pItem, const pugi::xml_node& xmlTemplate) = 0;
    // The text of an item (a combo view shows it when the item is chosen).
    virtual std::u16string getItemText(int position);
    bool IsEmpty() { return getCount() == 0; }

protected:
    virtual ~SAdapterBase() = default;

private:
    long m_nRef = 1;
    std::vector<IDataSetObserver*> m_observers;
};

// Holds one reference to an adapter.
template <class T>
class SAutoRefPtr {
public:
    SAutoRefPtr() = default;
    explicit SAutoRefPtr(T* p) : m_p(p) { if (m_p) m_p->AddRef(); }
    SAutoRefPtr(const SAutoRefPtr& o) : SAutoRefPtr(o.m_p) {}
    SAutoRefPtr& operator=(const SAutoRefPtr& o) { reset(o.m_p); return *this; }
    ~SAutoRefPtr() { if (m_p) m_p->Release(); }
    void reset(T* p = nullptr) {
        if (p) p->AddRef();
        if (m_p) m_p->Release();
        m_p = p;
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

}  // namespace soui
