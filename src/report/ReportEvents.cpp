#include "report/ReportEvents.h"

#include <cstring>
#include <vector>

#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "report/CReportSender.h"
#include "report/MachineIdentity.h"
#include "report/ReportSubmission.h"

namespace {

constexpr char16_t kVersion[] = u"v1.0.0.1";
constexpr int32_t kProductNumber = 36;
constexpr char16_t kProductName[] = u"TamselDNF单端";
constexpr char16_t kGameName[] = u"地下城与勇士";

// These numbers are sent as they are, in the tenth field, so changing one changes what the
// receiver reads.
enum Action : int32_t { kResult = 0, kUserAction = 1, kStart = 6, kExit = 7, kGroupClick = 8 };

std::u16string Number(int64_t value) { return platform::Utf8ToWide(std::to_string(value)); }

// "1、" and the patch name, both in the ANSI code page, widened together.
std::u16string PatchDetail(const std::string& toolName) {
    return platform::AnsiToWide(platform::WideToAnsi(u"1\u3001") + toolName);
}

void ReportGameEvent(int32_t action, int32_t code, const std::u16string& detail = {}) {
    ReportEvent(action, code, kGameName, detail);
}

}  // namespace

std::u16string BuildReportLine(const std::string& cafeId, const std::string& machineId, const std::string& macAddress,
                               int32_t action, int32_t code, const std::u16string& gameName,
                               const std::u16string& detail) {
    using platform::AnsiToWide;
    // The receiver can tell fields only by their position, so the empty ones must stay. Action is
    // the tenth, code the eleventh and detail the thirteenth of the 17.
    const std::u16string fields[] = {kVersion,  Number(kProductNumber), AnsiToWide(cafeId),
                                     AnsiToWide(machineId), AnsiToWide(macAddress), u"",
                                     u"0",      u"0",                   u"",
                                     Number(action), Number(code),     gameName,
                                     detail,    u"",                    kProductName,
                                     u"",       u""};
    std::u16string line;
    for (const auto& field : fields) {
        line += field;
        // The last field gets its tab too: the two empty fields at the end show as two tabs after
        // the product name's own.
        line += u'\t';
    }
    return line;
}

// The line passes through the ANSI code page first, as the service has always
// received it (what the code page cannot hold is lost there, a NUL ends it).
std::string EncodeReportBody(const std::u16string& line) {
    std::string ansi = platform::WideToAnsi(line);
    // Five bytes "ab", NUL, "cd" shrink to the two bytes "ab".
    ansi.resize(std::strlen(ansi.c_str()));
    return platform::WideToUtf8(platform::AnsiToWide(ansi));
}

namespace {

// The machine's identity as every report carries it, read at the moment.
struct ReportIdentity {
    std::string cafeId, macAddress, machineId;

    static ReportIdentity Read() {
        ReportIdentity identity;
        if (IsCafeClientInstalled()) identity.cafeId = ReadCafeBarId();
        ReadMacAddress(identity.macAddress);
        identity.machineId = LoadOrCreateUniqueGuid();
        return identity;
    }

    void Queue(int32_t action, int32_t code, const std::u16string& gameName, const std::u16string& detail) const {
        std::string body = EncodeReportBody(BuildReportLine(cafeId, machineId, macAddress, action, code, gameName, detail));
        if (CReportSender* sender = CReportSender::GetInstanceIfAlive())
            sender->Enqueue(std::move(body), ReportTarget::FromSettings());
    }
};

}  // namespace

void ReportEvent(int32_t action, int32_t code, const std::u16string& gameName, const std::u16string& detail) {
    // Off means nothing at all: no identity is read, no machine id is made.
    if (!platform::Settings::Get().ReportsOn()) return;
    ReportIdentity::Read().Queue(action, code, gameName, detail);
}

void ReportPatchesOn(const std::vector<std::string>& toolNames) {
    if (!platform::Settings::Get().ReportsOn() || toolNames.empty()) return;
    // One reading of the identity for the whole selection: the same moment.
    const ReportIdentity identity = ReportIdentity::Read();
    for (const std::string& name : toolNames) identity.Queue(kUserAction, 1, kGameName, PatchDetail(name));
}

void ReportAppStart() { ReportEvent(kStart, 0, u"", u""); }
void ReportAppExit() { ReportEvent(kExit, 0, u"", u""); }
void ReportJoinGroup() { ReportGameEvent(kGroupClick, 0); }
void ReportClick(int32_t code) { ReportGameEvent(kUserAction, code); }
// Sent as a result, action 0, not as a user action; code 11 marks it.
void ReportClearDone() { ReportGameEvent(kResult, 11); }
// On and off share the action and the form of the detail and differ only in the code, 1 against 2.
void ReportPatchOn(const std::string& toolName) { ReportGameEvent(kUserAction, 1, PatchDetail(toolName)); }
void ReportPatchOff(const std::string& toolName) { ReportGameEvent(kUserAction, 2, PatchDetail(toolName)); }
void ReportSearch(const std::string& text) {
    if (text.empty()) return;  // an empty search is not an event
    ReportGameEvent(kUserAction, 12, platform::AnsiToWide(text));
}
void ReportDownloadStart(const std::string& name) { ReportGameEvent(kUserAction, 14, platform::AnsiToWide(name)); }
void ReportInstallResult(const std::string& name, bool success) {
    // Both outcomes are the same action; the code alone tells success, 17, from failure, 18.
    ReportGameEvent(kUserAction, success ? 17 : 18, platform::AnsiToWide(name));
}
void ReportTagSelect(const std::string& text) { ReportGameEvent(kUserAction, 19, platform::AnsiToWide(text)); }
