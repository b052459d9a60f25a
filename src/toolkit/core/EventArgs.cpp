/*
 * Records the sender's id and name at construction, when there is a sender, and implements the
 * event's reference counting.
 */
#include "toolkit/core/EventArgs.h"

namespace soui {

EventArgs::EventArgs(IObject* pSender) : sender(pSender) {
    if (pSender) {
        idFrom = pSender->GetID();
        nameFrom = pSender->GetName();
    }
}

long EventArgs::AddRef() { return ++m_nRef; }

long EventArgs::Release() {
    // The result is kept in a local because the object may be deleted before the return.
    long left = --m_nRef;
    if (left == 0) delete this;
    return left;
}

}  // namespace soui
