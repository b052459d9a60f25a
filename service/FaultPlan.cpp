/*
 * Keeps a map from path patterns to faults, picks the one that fits a request, and lets request
 * threads sleep in a way that can be ended early. One mutex guards the map, the release flag and a
 * generation counter. Set and Clear raise the counter and wake the sleepers, which is how Hold
 * notices a changed plan, while Wait goes back to sleep until its limit or Release.
 */
#include "service/FaultPlan.h"

#include "service/FormBody.h"

namespace service {

// A fault of mode None removes the entry for exactly this pattern. Waking happens after the lock
// is dropped, so sleepers can take the mutex at once.
void FaultPlan::Set(const std::string& path, const Fault& fault) {
    {
        std::lock_guard lock(m_mutex);
        if (fault.mode == FaultMode::None)
            m_faults.erase(path);
        else
            m_faults[path] = fault;
        ++m_generation;
    }
    m_wake.notify_all();
}

void FaultPlan::Clear() {
    {
        std::lock_guard lock(m_mutex);
        m_faults.clear();
        ++m_generation;
    }
    m_wake.notify_all();
}

// The caller must hold m_mutex for as long as it uses the iterator.
std::map<std::string, Fault>::iterator FaultPlan::Find(std::string_view path) {
    if (auto exact = m_faults.find(std::string(path)); exact != m_faults.end()) return exact;
    auto best = m_faults.end();
    size_t bestLength = 0;
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        const std::string& pattern = it->first;
        // A lone "*" is left out here, as it is the last resort below.
        if (pattern.size() < 2 || pattern.back() != '*') continue;
        std::string_view prefix(pattern.data(), pattern.size() - 1);
        if (path.substr(0, prefix.size()) == prefix && prefix.size() > bestLength) {
            best = it;
            bestLength = prefix.size();
        }
    }
    if (best != m_faults.end()) return best;
    return m_faults.find("*");
}

// Returns a copy, usable after the lock is gone. The cast is needed because Find hands out a
// changeable iterator for Take; nothing is changed here.
Fault FaultPlan::For(std::string_view path) const {
    std::lock_guard lock(m_mutex);
    auto found = const_cast<FaultPlan*>(this)->Find(path);
    return found == m_faults.end() ? Fault{} : found->second;
}

Fault FaultPlan::Take(std::string_view path) {
    std::lock_guard lock(m_mutex);
    auto found = Find(path);
    if (found == m_faults.end()) return {};
    Fault fault = found->second;
    // The copy is made before counting: with times 2 the first request leaves 1, the second
    // reaches 0 and removes the entry. Zero from the start means no limit. Later requests may then
    // match a less specific pattern.
    if (fault.times > 0 && --found->second.times == 0) m_faults.erase(found);
    return fault;
}

// The outputs are written along the way, so they mean nothing after a false return.
bool FaultPlan::Parse(std::string_view faultText, std::string& path, Fault& fault) {
    path.assign(1, '*');  // not = "*": GCC 12 reports a false -Wrestrict for that
    if (size_t at = faultText.find('@'); at != std::string_view::npos) {
        path = std::string(faultText.substr(at + 1));
        faultText = faultText.substr(0, at);
        if (path.empty() || (path != "*" && path.front() != '/')) return false;
    }
    std::string_view mode = faultText;
    fault = {};
    if (size_t colon = faultText.find(':'); colon != std::string_view::npos) {
        mode = faultText.substr(0, colon);
        std::optional<int> number = ParseDecimal(faultText.substr(colon + 1));
        if (!number || *number < 0) return false;
        // The number's meaning depends on the mode; modes without one refuse it, and "cut:0" is
        // refused too.
        if (mode == "delay" || mode == "slow") fault.delayMs = *number;
        else if ((mode == "cut" || mode == "error500") && *number > 0) fault.times = *number;
        else return false;
    }
    static const std::map<std::string_view, FaultMode> modes = {
        {"none", FaultMode::None},       {"delay", FaultMode::Delay}, {"slow", FaultMode::Slow},
        {"silent", FaultMode::Silent},   {"cut", FaultMode::Cut},
        {"error500", FaultMode::ServerError}, {"badjson", FaultMode::BadJson},
        {"redirect", FaultMode::Redirect}};
    auto found = modes.find(mode);
    if (found == modes.end()) return false;
    fault.mode = found->second;
    // Zero counts as not given: "delay" and "delay:0" both become 2000.
    if (fault.mode == FaultMode::Delay && fault.delayMs == 0) fault.delayMs = 2000;
    if (fault.mode == FaultMode::Slow && fault.delayMs == 0) fault.delayMs = 50;
    return true;
}

// The condition is tested again at every wake-up, so a plan change does not end this wait.
bool FaultPlan::Wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    return m_wake.wait_for(lock, limit, [this] { return m_released; });
}

void FaultPlan::Hold(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    // Read under the lock, so only changes made after this point end the hold.
    const unsigned long generation = m_generation;
    m_wake.wait_for(lock, limit, [&] { return m_released || m_generation != generation; });
}

void FaultPlan::Release() {
    {
        std::lock_guard lock(m_mutex);
        // Never set back, so later waits return at once.
        m_released = true;
    }
    m_wake.notify_all();
}

}  // namespace service
