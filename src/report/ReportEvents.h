#pragma once
// The usage reports: one line of 17 tab-terminated fields per event, built on
// the caller's thread and handed to the background sender (CReportSender),
// which posts them in order. Senders never fail or wait; a lost report is not
// retried. The setting "reports" turns them all off.
// Texts given to the senders are narrow texts in the ANSI code page.
#include <cstdint>
#include <string>
#include <vector>

// The report line for one event, with the identity values given.
std::u16string BuildReportLine(const std::string& cafeId, const std::string& machineId, const std::string& macAddress,
                               int32_t action, int32_t code, const std::u16string& gameName,
                               const std::u16string& detail);
// The body bytes: the line through the ANSI code page, then as UTF-8.
std::string EncodeReportBody(const std::u16string& line);

// Gathers the machine identity, builds the line and queues it for posting.
// With the setting "reports" off it does nothing: no line, no machine id.
void ReportEvent(int32_t action, int32_t code, const std::u16string& gameName, const std::u16string& detail);

void ReportAppStart();
void ReportAppExit();
void ReportJoinGroup();
// 1002, 1003: the exit rating answers; 1008, 1009, 1010: the clear flow's steps.
void ReportClick(int32_t code);
void ReportClearDone();
void ReportPatchOn(const std::string& toolName);
// ReportPatchOn for each of a selection turned on at once, in its order.
void ReportPatchesOn(const std::vector<std::string>& toolNames);
void ReportPatchOff(const std::string& toolName);
void ReportSearch(const std::string& text);
void ReportDownloadStart(const std::string& name);
void ReportInstallResult(const std::string& name, bool success);
void ReportTagSelect(const std::string& text);
