#pragma once
// The stand-in service for test programs: a demo catalogue, a certificate
// authority and the service on free loopback ports, all inside temp folders.
//
//   service::testing::RunningService svc;          // or RunningService(options)
//   ASSERT_TRUE(svc.Start()) << svc.error();
//   platform::Settings::Set(svc.Settings());        // program settings pointing at it
//   ... talk HTTPS to svc.catalogueUrl(), trusting svc.caFile() ...
//   svc.SetFault("cut@/files/*");                   // faults while it runs
//   auto reports = svc.Reports();                   // accepted reports, in order
//
// The demo data and the authority are made once per process and shared read-only
// by every instance (an untrusted-certificate instance gets its own authority);
// each instance has its own report log and fault plan.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Settings.h"
#include "service/StandInService.h"

namespace service::testing {

struct RunningServiceOptions {
    int largePackageMb = 0;                        // > 0: tool kLargeToolId gets an NPK this large
    int toolCount = 0;                             // > 0: the catalogue is filled up to this many tools
    int ownIconSize = 0;                           // > 0: each filled-up tool has an icon of its own, this size
    std::string signingKey = "KZTEST0123456789ABCD";  // 20 characters; empty refuses every report
    bool untrustedCert = false;                    // serve a leaf of an authority caFile() does not hold
    bool gamePathPort = true;                      // also serve the game-path query
    SimulatedLine line;                            // a round trip and rate for every answer
};

class RunningService {
public:
    explicit RunningService(RunningServiceOptions options = {});
    ~RunningService();
    RunningService(const RunningService&) = delete;
    RunningService& operator=(const RunningService&) = delete;

    // Makes (or reuses) the data and starts serving; false with error() on failure.
    bool Start();
    void Stop();
    const std::string& error() const { return m_error; }

    std::string catalogueUrl() const;  // "https://localhost:<port>"
    std::string gamePathUrl() const;   // "https://localhost:<game-path port>"
    std::string reportHost() const;    // "localhost:<port>"
    std::string reportUrl() const;     // "https://localhost:<port>/commonReport/report"
    int port() const;
    int gamePathPort() const;
    const std::filesystem::path& caFile() const { return m_caFile; }
    const std::string& signingKey() const { return m_options.signingKey; }
    const std::filesystem::path& dataDir() const { return m_dataDir; }
    std::filesystem::path reportLogFile() const;

    // Defaults with catalogue_url, gamepath_url, report_host, signing_key, the three
    // page addresses and ca_file pointing at this service.
    platform::Settings Settings() const;
    // Every report the service accepted so far, as read back from its log.
    std::vector<RecordedReport> Reports() const;

    // Sets a fault from "mode[:ms][@path]"; false for a bad fault text.
    bool SetFault(const std::string& faultText);
    void ClearFaults();
    FaultPlan& faults();
    const CatalogueModel& catalogue() const;
    StandInService& server() { return *m_server; }

private:
    RunningServiceOptions m_options;
    std::string m_error;
    std::filesystem::path m_dataDir;
    std::filesystem::path m_caFile;
    std::filesystem::path m_certFile;
    std::filesystem::path m_keyFile;
    std::filesystem::path m_ownDir;  // report log, untrusted authority
    std::unique_ptr<StandInService> m_server;
};

}  // namespace service::testing
