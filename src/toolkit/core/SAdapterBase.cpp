/*
 * Counts the references to an adapter and relays its data-set notices to the registered observers.
 * Observers are held as plain pointers that the adapter does not own, so each must unregister
 * before it is destroyed.
 */
#include "toolkit/core/SAdapterBase.h"

#include <algorithm>

namespace soui {

long SAdapterBase::AddRef() { return ++m_nRef; }

long SAdapterBase::Release() {
    long left = --m_nRef;
    // The count is returned from a local because m_nRef no longer exists once the object has
    // deleted itself.
    if (left == 0) delete this;
    return left;
}

void SAdapterBase::registerDataSetObserver(IDataSetObserver* observer) {
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void SAdapterBase::unregisterDataSetObserver(IDataSetObserver* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void SAdapterBase::notifyDataSetChanged() {
    // Copy: an observer may unregister while it is told.
    auto observers = m_observers;
    for (auto* o : observers) o->onChanged();
}

void SAdapterBase::notifyDataSetInvalidated() {
    // Walks a copy for the same reason as notifyDataSetChanged.
    auto observers = m_observers;
    for (auto* o : observers) o->onInvalidated();
}

std::u16string SAdapterBase::getItemText(int) { return {}; }

}  // namespace soui
