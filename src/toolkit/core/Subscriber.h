#pragma once
// An event handler with an identity, so that subscribing the same handler
// twice is detected (a reused item window must not collect duplicates).
// Two subscribers are equal when their keys are equal: for a member function
// the key is the object pointer plus the member pointer's bytes; for a plain
// callable the caller may give a key, else the subscriber is never equal to another.
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "toolkit/core/EventArgs.h"

namespace soui {

class Subscriber {
public:
    using Fn = std::function<bool(EventArgs*)>;

    Subscriber() = default;
    explicit Subscriber(Fn fn, std::string key = {}) : m_fn(std::move(fn)), m_key(std::move(key)) {}

    template <class C>
    Subscriber(bool (C::*pmf)(EventArgs*), C* obj)
        : m_fn([pmf, obj](EventArgs* e) { return (obj->*pmf)(e); }), m_key(MakeKey(pmf, obj)) {}

    bool operator()(EventArgs* e) const { return m_fn ? m_fn(e) : false; }
    explicit operator bool() const { return static_cast<bool>(m_fn); }
    bool SameAs(const Subscriber& other) const { return !m_key.empty() && m_key == other.m_key; }
    const std::string& Key() const { return m_key; }

private:
    template <class P, class C>
    static std::string MakeKey(P pmf, C* obj) {
        std::string key(sizeof(obj) + sizeof(pmf), '\0');
        std::memcpy(key.data(), &obj, sizeof(obj));
        std::memcpy(key.data() + sizeof(obj), &pmf, sizeof(pmf));
        return key;
    }

    Fn m_fn;
    std::string m_key;
};

}  // namespace soui
