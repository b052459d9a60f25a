#pragma once
// The stand-in for the program's three outside services, on loopback HTTPS:
//   main port (9443): the catalogue paths, the files they point to, the report
//                     endpoint, placeholder pages, and (on request) a fault control;
//   game-path port (9198): "/queryGamePath.htm" as JSONP.
// Start() loads the data folder and binds both ports; Stop() (or the destructor)
// wakes held requests, stops both servers and joins their threads.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/CatalogueModel.h"
#include "service/FaultPlan.h"
#include "service/ReportLog.h"
#include "service/SimulatedLine.h"

namespace httplib {
class SSLServer;
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace service {

struct ServiceConfig {
    std::filesystem::path dataDir;   // holds catalogue.json and files/
    std::filesystem::path certFile;  // PEM server certificate
    std::filesystem::path keyFile;   // PEM private key
    std::string bindAddress = "127.0.0.1";  // loopback only
    int port = 9443;                 // 0 picks a free port
    int gamePathPort = 9198;         // 0 picks a free port; -1 serves no game-path port
    std::string signingKey;          // empty: every report is refused (503)
    std::filesystem::path reportLog; // empty: accepted reports are not written
    std::string publicOrigin;        // empty: "https://localhost:<port>"
    bool controlEndpoint = false;    // POST /_control/fault and /_control/clear
    int threads = 16;
    SimulatedLine line;              // a round trip per answer and a rate; none by default
    std::chrono::milliseconds silentHold{std::chrono::minutes(10)};
};

class StandInService {
public:
    explicit StandInService(ServiceConfig config);
    ~StandInService();
    StandInService(const StandInService&) = delete;
    StandInService& operator=(const StandInService&) = delete;

    // False with a message in `error` when the data cannot be loaded, the address
    // is not loopback, the certificate is unusable or a port cannot be bound.
    bool Start(std::string& error);
    void Stop();

    int port() const { return m_port; }
    int gamePathPort() const { return m_gamePathPort; }
    std::string origin() const;          // completes package addresses
    std::string gamePathOrigin() const;  // "https://localhost:<game-path port>"
    FaultPlan& faults() { return m_faults; }
    const CatalogueModel& catalogue() const { return m_model; }
    const ServiceConfig& config() const { return m_config; }
    // The range requests for files so far, "<Range header> <path>", in order
    // (the serve command also prints each on standard output).
    std::vector<std::string> RangeRequests() const;
    void SetPrintRangeRequests(bool print) { m_printRanges = print; }
    // The catalogue posts and game-path queries so far, in the order they
    // came (the newest 1000): "<path> <form>" and "<path>?<query>".
    std::vector<std::string> CatalogueRequests() const;
    void ClearCatalogueRequests();

private:
    void NoteRangeRequest(const std::string& line);
    void NoteCatalogueRequest(std::string line);
    void RegisterMainRoutes();
    void RegisterGamePathRoutes();
    void Guarded(httplib::Server& server, const std::string& pattern, bool post,
                 std::function<void(const httplib::Request&, httplib::Response&, const Fault&)> handler);
    void ServeCatalogue(const httplib::Request& req, httplib::Response& res, const Fault& fault);
    void ServeFile(const httplib::Request& req, httplib::Response& res, const Fault& fault);
    void ServeReport(const httplib::Request& req, httplib::Response& res);
    void ServeControl(const httplib::Request& req, httplib::Response& res);
    void ConfigureServer(httplib::Server& server, int threads);

    ServiceConfig m_config;
    CatalogueModel m_model;
    FaultPlan m_faults;
    std::unique_ptr<ReportLog> m_reportLog;
    std::unique_ptr<httplib::SSLServer> m_main;
    std::unique_ptr<httplib::SSLServer> m_gamePath;
    std::thread m_mainThread;
    std::thread m_gamePathThread;
    int m_port = 0;
    int m_gamePathPort = 0;
    mutable std::mutex m_noteLock;
    std::vector<std::string> m_rangeRequests;
    std::vector<std::string> m_catalogueRequests;
    bool m_printRanges = false;
};

// True for 127.0.0.0/8, ::1 and "localhost".
bool IsLoopbackAddress(const std::string& address);

}  // namespace service
