#include "cli/CCliInstall.h"

#include <chrono>

#include "download/CDownloadModule.h"
#include "download/EventKZDownFileProgress.h"
#include "download/EventKZDownloadSuccess.h"
#include "toolkit/core/SNotifyCenter.h"

namespace {

constexpr int kBarWidth = 30;
constexpr auto kPumpInterval = std::chrono::milliseconds(10);

std::string Bar(int32_t percent) {
    int32_t clamped = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    // Division rounds down: 50 percent fills 15 of 30 cells and 99 fills 29, so a full bar means
    // 100.
    int filled = clamped * kBarWidth / 100;
    return "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kBarWidth - filled), '.') + "]";
}

}  // namespace

CCliInstall::CCliInstall(CliConsole& console, CDownloadModule& engine)
    : m_console(console), m_engine(engine), m_installer(this, this, engine) {
    auto& center = soui::SNotifyCenter::getSingleton();
    center.addEvent<EventKZDownFileProgress>();
    center.addEvent<EventKZDownloadSuccess>();
    center.RegisterEventMap(soui::Subscriber(&CCliInstall::OnEvent, this));
}

CCliInstall::~CCliInstall() {
    soui::SNotifyCenter::getSingleton().UnregisterEventMap(soui::Subscriber(&CCliInstall::OnEvent, this));
}

bool CCliInstall::Run() {
    auto& center = soui::SNotifyCenter::getSingleton();
    // An event wakes the loop at once: a package's next step waits for no tick.
    center.SetDispatcher([this] {
        std::lock_guard<std::mutex> guard(m_wakeLock);
        m_wakeAsked = true;
        m_woken.notify_one();
    });
    m_engine.start();
    m_installer.StartInstall();
    while (!m_finished && !m_cancelled) {
        // Idle first, then pump: every event of the finished work is queued by then.
        bool idle = m_engine.is_idle() && m_installer.IsIdle();
        center.RunPending();
        if (m_finished || m_cancelled || (idle && m_installer.IsIdle())) break;
        std::unique_lock<std::mutex> guard(m_wakeLock);
        m_woken.wait_for(guard, kPumpInterval, [this] { return m_wakeAsked; });
        m_wakeAsked = false;
    }
    center.SetDispatcher(nullptr);
    m_console.EndStatus();
    return m_finished;
}

bool CCliInstall::OnEvent(soui::EventArgs* e) {
    if (auto* progress = dynamic_cast<EventKZDownFileProgress*>(e)) {
        m_installer.OnDownloadProgress(progress->nProgress);
        return true;
    }
    if (auto* success = dynamic_cast<EventKZDownloadSuccess*>(e)) {
        // Successes of other kinds are consumed without reaching the installer.
        if (success->strKind == kKindPackage) m_installer.OnDownloadSuccess(success->nId, success->nInstallId);
        return true;
    }
    return false;
}

void CCliInstall::SetStatusText(const std::u16string& text) {
    m_status = text;
    Draw();
}

void CCliInstall::SetProgressValue(int32_t percent, bool) {
    m_percent = percent;
    Draw();
}

void CCliInstall::Draw() {
    std::string status = CliConsole::EscapeForTerminal(CliConsole::FromWide(m_status));
    std::string line = Bar(m_percent) + " " + status;
    if (line == m_lastDrawn) return;
    if (!m_console.IsTerminal()) {
        // A pipe gets a line per package step and per quarter, not one per progress call.
        size_t open = status.rfind('(');
        // The step is the text from the last "(": "name (2/5)" gives "(2/5)". Within one step, 30
        // and 49 percent share quarter 1, so only the first is printed.
        std::string step = open == std::string::npos ? status : status.substr(open);
        int32_t quarter = m_percent / 25;
        if (step == m_lastStep && quarter == m_lastQuarter) return;
        m_lastStep = step;
        m_lastQuarter = quarter;
    }
    m_lastDrawn = line;
    m_console.Status(line);
}
