/*
 * Runs an HTTPS test service on two layers: demo data and certificates cached for the whole
 * process, and a small folder per instance for what must not be shared. Start() takes the shared
 * files, swaps in another certificate if asked, then configures and starts the server. Addresses
 * and settings are built from the live ports on each call, so they are of use only after Start()
 * has succeeded. Stop() keeps the server object and the folder, so the report log stays readable
 * until destruction.
 */
#include "service/testing/RunningService.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>

#include "service/demo/DemoCatalogue.h"
#include "support/TempDir.h"
#include "support/TestPki.h"

namespace service::testing {

namespace {

// A cached outcome, good or failed; a set `dir` marks the entry as already tried.
struct SharedFiles {
    std::unique_ptr<testsupport::TempDir> dir;
    std::filesystem::path dataDir;
    testsupport::PkiFiles pki;
    bool ok = false;
    std::string error;
};

// One data folder per large-package size, tool count and icon size, each with
// its authority, made once per process.
const SharedFiles& Shared(int largePackageMb, int toolCount, int ownIconSize) {
    static std::mutex mutex;
    static std::map<std::tuple<int, int, int>, SharedFiles> cache;
    // Held while the files are made, so a second caller with the same options waits for the
    // finished entry. The returned reference stays valid after unlocking because map nodes do not
    // move.
    std::lock_guard lock(mutex);
    SharedFiles& files = cache[{largePackageMb, toolCount, ownIconSize}];
    // A failed entry has its folder object too, so its failure is returned again without another
    // try.
    if (files.dir) return files;
    files.dir = std::make_unique<testsupport::TempDir>();
    files.dataDir = *files.dir / "data";
    DemoOptions options;
    options.largePackageMb = largePackageMb;
    options.toolCount = toolCount;
    options.ownIconSize = ownIconSize;
    files.ok = !files.dir->path().empty() &&
               GenerateDemoCatalogue(files.dataDir, options, files.error) &&
               testsupport::MakePki(*files.dir / "pki", files.pki, "KZ Service Test CA");
    if (!files.ok && files.error.empty()) files.error = "cannot make the test certificates";
    return files;
}

// mkdtemp replaces the X's inside `pattern` itself, so the string then holds the real folder name.
// An empty path means failure.
std::filesystem::path MakeOwnDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kzservice-XXXXXX").string();
    return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

}  // namespace

RunningService::RunningService(RunningServiceOptions options) : m_options(std::move(options)) {}

RunningService::~RunningService() {
    // The service stops before its folder goes, as the report log lies in it. The error_code form
    // keeps a failed removal from throwing out of the destructor.
    Stop();
    std::error_code ec;
    if (!m_ownDir.empty()) std::filesystem::remove_all(m_ownDir, ec);
}

bool RunningService::Start() {
    const SharedFiles& shared = Shared(m_options.largePackageMb, m_options.toolCount, m_options.ownIconSize);
    if (!shared.ok) {
        m_error = shared.error;
        return false;
    }
    m_dataDir = shared.dataDir;
    m_caFile = shared.pki.caCert;
    m_certFile = shared.pki.serverCert;
    m_keyFile = shared.pki.serverKey;
    if (m_ownDir.empty()) m_ownDir = MakeOwnDir();
    if (m_ownDir.empty()) {
        m_error = "cannot make a temp folder";
        return false;
    }
    if (m_options.untrustedCert) {
        testsupport::PkiFiles other;
        if (!testsupport::MakePki(m_ownDir / "untrusted", other, "KZ Untrusted CA")) {
            m_error = "cannot make the untrusted certificates";
            return false;
        }
        // Only the served pair changes. m_caFile still names the shared authority, so a client
        // that trusts it must refuse this certificate.
        m_certFile = other.serverCert;
        m_keyFile = other.serverKey;
    }
    ServiceConfig config;
    config.dataDir = m_dataDir;
    config.certFile = m_certFile;
    config.keyFile = m_keyFile;
    config.port = 0;
    config.gamePathPort = m_options.gamePathPort ? 0 : -1;
    config.signingKey = m_options.signingKey;
    config.reportLog = reportLogFile();
    // A thread per open connection: enough for a client that downloads and
    // reports side by side over kept connections.
    config.threads = 32;
    config.silentHold = std::chrono::seconds(120);
    config.line = m_options.line;
    m_server = std::make_unique<StandInService>(config);
    return m_server->Start(m_error);
}

void RunningService::Stop() {
    if (m_server) m_server->Stop();
}

// Before Start() has made a server both ports are 0, and so are those in the addresses below.
int RunningService::port() const { return m_server ? m_server->port() : 0; }
int RunningService::gamePathPort() const { return m_server ? m_server->gamePathPort() : 0; }
std::string RunningService::catalogueUrl() const { return "https://localhost:" + std::to_string(port()); }
std::string RunningService::gamePathUrl() const { return "https://localhost:" + std::to_string(gamePathPort()); }
std::string RunningService::reportHost() const { return "localhost:" + std::to_string(port()); }
std::string RunningService::reportUrl() const { return "https://" + reportHost() + "/commonReport/report"; }
std::filesystem::path RunningService::reportLogFile() const { return m_ownDir / "reports.log"; }

platform::Settings RunningService::Settings() const {
    platform::Settings settings = platform::Settings::Defaults();
    settings.catalogue_url = catalogueUrl();
    settings.gamepath_url = gamePathUrl();
    settings.report_host = reportHost();
    settings.signing_key = m_options.signingKey;
    settings.group_url = catalogueUrl() + "/pages/group.html";
    settings.tutorial_url = catalogueUrl() + "/pages/tutorial.html";
    settings.product_url = catalogueUrl() + "/pages/product.html";
    settings.ca_file = m_caFile.string();
    return settings;
}

std::vector<RecordedReport> RunningService::Reports() const { return ReportLog::ReadAll(reportLogFile()); }

bool RunningService::SetFault(const std::string& faultText) {
    std::string path;
    Fault fault;
    if (!m_server || !FaultPlan::Parse(faultText, path, fault)) return false;
    m_server->faults().Set(path, fault);
    return true;
}

void RunningService::ClearFaults() {
    if (m_server) m_server->faults().Clear();
}

// These two need a server, so call them only after Start() has made one.
FaultPlan& RunningService::faults() { return m_server->faults(); }
const CatalogueModel& RunningService::catalogue() const { return m_server->catalogue(); }

}  // namespace service::testing
