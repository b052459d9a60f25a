#include "service/StandInService.h"

#include <cstdio>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <fstream>

#include "service/CatalogueAnswers.h"
#include "service/FormBody.h"
#include "service/GamePathAnswer.h"
#include "service/ReportCheck.h"
#include "support/ServerSockets.h"

namespace service {

namespace {

constexpr std::string_view kRedirected = "/redirected";
// Request bodies are limited to 1048576 bytes on both listeners.
constexpr size_t kMaxBody = 1 << 20;
constexpr const char* kJson = "application/json;charset=UTF-8";

// Drops the redirect prefix, so "/redirected/front/tag/list" is treated as "/front/tag/list" when
// faults and catalogue answers are chosen.
std::string LogicalPath(const std::string& path) {
    if (path.compare(0, kRedirected.size(), kRedirected) == 0) return path.substr(kRedirected.size());
    return path;
}

// Sends the first half of `bytes`, then fails the provider so that the connection drops.
void SetCutContent(httplib::Response& res, std::string bytes, const char* type) {
    // Shared ownership keeps the bytes alive until the provider has finished, after this function
    // has returned. The full size is announced but half is sent: of 101 bytes, 50 go out.
    auto shared = std::make_shared<std::string>(std::move(bytes));
    const size_t total = shared->size();
    const size_t limit = total / 2;
    res.body.clear();
    res.set_content_provider(
        total, type,
        [shared, limit](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset >= limit) return false;
            return sink.write(shared->data() + offset, limit - offset);
        });
}

const char* TypeOfFile(const std::string& name) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) return "image/png";
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0) return "application/zip";
    return "application/octet-stream";
}

// Both strings are inserted as they are, so they must already be valid HTML text.
std::string PageHtml(const std::string& title, const std::string& text) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head>\n<body><h1>" + title + "</h1><p>" + text + "</p></body></html>\n";
}

// The server library adds these entries to the request headers itself; they did not come from the
// client and are kept out of the recorded report.
bool IsPseudoHeader(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

}  // namespace

bool IsLoopbackAddress(const std::string& address) {
    if (address == "localhost" || address == "::1") return true;
    in_addr parsed{};
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) return false;
    return (ntohl(parsed.s_addr) >> 24) == 127;
}

StandInService::StandInService(ServiceConfig config) : m_config(std::move(config)) {}

// The listener threads use this object, so they must be joined before its members go.
StandInService::~StandInService() { Stop(); }

// Without a configured origin the result depends on the bound port, which is known once Start has
// bound it.
std::string StandInService::origin() const {
    if (!m_config.publicOrigin.empty()) return m_config.publicOrigin;
    return "https://localhost:" + std::to_string(m_port);
}

std::string StandInService::gamePathOrigin() const { return "https://localhost:" + std::to_string(m_gamePathPort); }

void StandInService::ConfigureServer(httplib::Server& server, int threads) {
    // No SO_REUSEPORT: a second service on a busy port must fail, not share the port.
    // TCP_NODELAY: headers and body go out in separate writes, and Nagle's wait for
    // the delayed ACK would cost 40 ms per answer.
    server.set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server.set_payload_max_length(kMaxBody);
    server.set_keep_alive_max_count(1000);
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);
    // Every answer crosses the line, a refused or unknown address's too: a
    // connection's handshakes are paid by its first answer, whatever it is.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (m_config.line.roundTripMs <= 0 ||
            !m_faults.Wait(m_config.line.FirstByteWait(req.remote_addr + ":" + std::to_string(req.remote_port))))
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = 503;  // the service is stopping
        return httplib::Server::HandlerResponse::Handled;
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty() && !res.content_provider_)
            res.set_content(ErrorAnswer(res.status, res.status == 404 ? "not found" : "request refused").body, kJson);
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(ErrorAnswer(500, "internal error").body, kJson);
    });
}

// On failure `error` holds the reason and no listener thread has been started. The model is loaded
// before the threads start, since handlers read it without a lock.
bool StandInService::Start(std::string& error) {
    if (!IsLoopbackAddress(m_config.bindAddress)) {
        error = "refusing to listen on " + m_config.bindAddress + ": the service is for loopback only";
        return false;
    }
    if (!LoadCatalogue(m_config.dataDir / "catalogue.json", m_model, error)) return false;
    // Without a log path the pointer stays null, and ServeReport accepts reports without recording
    // them.
    if (!m_config.reportLog.empty()) m_reportLog = std::make_unique<ReportLog>(m_config.reportLog);

    m_main = std::make_unique<httplib::SSLServer>(m_config.certFile.c_str(), m_config.keyFile.c_str());
    if (!m_main->is_valid()) {
        error = "cannot use the certificate " + m_config.certFile.string() + " with its key";
        return false;
    }
    ConfigureServer(*m_main, m_config.threads);
    RegisterMainRoutes();
    // Port 0 lets the system choose a free port, and `m_port` then holds the real one; a failed
    // bind to a fixed port becomes -1.
    m_port = m_config.port == 0 ? m_main->bind_to_any_port(m_config.bindAddress)
                                : (m_main->bind_to_port(m_config.bindAddress, m_config.port) ? m_config.port : -1);
    if (m_port <= 0) {
        error = "cannot listen on " + m_config.bindAddress + ":" + std::to_string(m_config.port);
        return false;
    }
    // A negative setting means no second listener, and 0 again means any free port.
    if (m_config.gamePathPort >= 0) {
        m_gamePath = std::make_unique<httplib::SSLServer>(m_config.certFile.c_str(), m_config.keyFile.c_str());
        ConfigureServer(*m_gamePath, 4);
        RegisterGamePathRoutes();
        m_gamePathPort = m_config.gamePathPort == 0
                             ? m_gamePath->bind_to_any_port(m_config.bindAddress)
                             : (m_gamePath->bind_to_port(m_config.bindAddress, m_config.gamePathPort)
                                    ? m_config.gamePathPort
                                    : -1);
        if (m_gamePathPort <= 0) {
            error = "cannot listen on " + m_config.bindAddress + ":" + std::to_string(m_config.gamePathPort);
            // Both listeners are still without threads here, so dropping the two servers is enough
            // to give up the main port as well.
            m_gamePath.reset();
            m_main.reset();
            return false;
        }
        m_gamePathThread = testsupport::StartServerThread([this] { m_gamePath->listen_after_bind(); });
    }
    m_mainThread = testsupport::StartServerThread([this] { m_main->listen_after_bind(); });
    // Waits up to about 2 s, 1000 rounds of 2 ms, for the listeners to report that they are
    // running, so that a caller's first request or an early Stop meets a started server.
    for (int i = 0; i < 1000 && !(m_main->is_running() && (!m_gamePath || m_gamePath->is_running())); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

// May be called again, as the destructor does after an explicit Stop: the pointers and the threads
// are tested first. The joins come last, because a listener thread returns only after its server
// has been told to stop.
void StandInService::Stop() {
    m_faults.Release();
    if (m_main) m_main->stop();
    if (m_gamePath) m_gamePath->stop();
    testsupport::ShutDownAcceptedConnections({m_port, m_gamePathPort});
    if (m_mainThread.joinable()) m_mainThread.join();
    if (m_gamePathThread.joinable()) m_gamePathThread.join();
}

void StandInService::Guarded(httplib::Server& server, const std::string& pattern, bool post,
                             std::function<void(const httplib::Request&, httplib::Response&, const Fault&)> handler) {
    auto wrapped = [this, handler](const httplib::Request& req, httplib::Response& res) {
        const std::string path = LogicalPath(req.path);
        const Fault fault = m_faults.Take(path);
        switch (fault.mode) {
            case FaultMode::Delay:
                if (m_faults.Wait(std::chrono::milliseconds(fault.delayMs))) return;
                break;
            case FaultMode::Silent:
                m_faults.Hold(m_config.silentHold);
                res.status = 503;
                return;
            case FaultMode::Redirect:
                if (req.path == path) {
                    res.set_redirect(std::string(kRedirected) + req.target.substr(0, req.target.find('#')), 302);
                    return;
                }
                break;
            default:
                break;
        }
        handler(req, res, fault);
        if (fault.mode == FaultMode::ServerError) {
            res.status = 500;
        } else if (fault.mode == FaultMode::BadJson && !res.content_provider_) {
            res.set_content("{\"code\":200,\"data\":[{\"toolInfoId\":1001,\"toolName\":", kJson);
        } else if (fault.mode == FaultMode::Cut && !res.content_provider_ && !res.body.empty()) {
            SetCutContent(res, std::move(res.body), kJson);
        }
        m_config.line.PaceBody(res, [this](std::chrono::milliseconds pause) { return m_faults.Wait(pause); });
    };
    const std::string full = "(?:/redirected)?" + pattern;
    if (post)
        server.Post(full, wrapped);
    else
        server.Get(full, wrapped);
}

void StandInService::RegisterMainRoutes() {
    auto catalogue = [this](const httplib::Request& req, httplib::Response& res, const Fault& fault) {
        ServeCatalogue(req, res, fault);
    };
    // The five paths share one handler; Respond tells them apart by the logical path.
    for (const char* path : {"/front/gameInfo/list", "/front/tag/list", "/front/toolInfo/list",
                             "/front/toolInfo/listAll", "/front/userTool/startGameData"})
        Guarded(*m_main, path, true, catalogue);
    // A file name starts with a letter, digit or underscore and holds no slash, so ".." and
    // subfolders do not match. It has at most 128 characters.
    Guarded(*m_main, "/files/(icons|packages)/([A-Za-z0-9_][A-Za-z0-9_.-]{0,127})", false,
            [this](const httplib::Request& req, httplib::Response& res, const Fault& fault) {
                ServeFile(req, res, fault);
            });
    Guarded(*m_main, "/commonReport/report", true,
            [this](const httplib::Request& req, httplib::Response& res, const Fault&) { ServeReport(req, res); });
    static const std::pair<const char*, const char*> pages[] = {
        {"group", "加入玩家群 (demo support group page)"},
        {"tutorial", "补丁使用教程：把输出文件夹里的 NPK 文件拖进游戏的 ImagePacks2 文件夹。"},
        {"product", "KZDNFBox 产品页 (demo product page)"}};
    for (const auto& [name, text] : pages) {
        // Each page is built once at registration, and its handler keeps a copy.
        std::string html = PageHtml(name, text);
        Guarded(*m_main, std::string("/pages/") + name + "\\.html", false,
                [html](const httplib::Request&, httplib::Response& res, const Fault&) {
                    res.set_content(html, "text/html;charset=UTF-8");
                });
    }
    if (m_config.controlEndpoint) {
        // Registered without Guarded, so a fault or a simulated round trip cannot hold up the
        // request that clears it.
        m_main->Post("/_control/(fault|clear)",
                     [this](const httplib::Request& req, httplib::Response& res) { ServeControl(req, res); });
    }
}

void StandInService::RegisterGamePathRoutes() {
    Guarded(*m_gamePath, "/queryGamePath\\.htm", false,
            [this](const httplib::Request& req, httplib::Response& res, const Fault&) {
                NoteCatalogueRequest(req.target);
                std::string callback;
                const bool hasCallback = req.has_param("callback");
                if (hasCallback) callback = req.get_param_value("callback");
                // A null pointer marks a missing callback; `callback` is declared outside the test
                // so that its address stays valid for this call.
                Answer answer = GamePathAnswer(m_model, hasCallback ? &callback : nullptr,
                                               req.get_param_value("GameId"));
                res.status = answer.status;
                res.set_content(answer.body, answer.status == 200 ? "application/javascript;charset=UTF-8" : kJson);
            });
}

void StandInService::ServeCatalogue(const httplib::Request& req, httplib::Response& res, const Fault&) {
    // The path is noted with its redirect prefix, which lets a reader of the notes tell a followed
    // redirect from a direct request.
    NoteCatalogueRequest(req.path + " " + req.body);
    CatalogueAnswers answers(m_model, origin());
    Answer answer = answers.Respond(LogicalPath(req.path), req.body);
    res.status = answer.status;
    res.set_content(answer.body, kJson);
}

void StandInService::ServeFile(const httplib::Request& req, httplib::Response& res, const Fault& fault) {
    const std::string folder = req.matches[1];
    const std::string name = req.matches[2];
    const std::filesystem::path file = m_config.dataDir / "files" / folder / name;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) {
        res.status = 404;
        return;
    }
    // The provider runs after this method returns and must be copyable, hence the shared stream.
    // Each request opens its own, so one request's seeks do not move another's.
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    if (!*in) {
        res.status = 404;
        return;
    }
    // The range itself is answered by the server library (206 with the rest).
    if (req.has_header("Range")) NoteRangeRequest(req.get_header_value("Range") + " " + req.path);
    // The full size is still announced below. With Cut, a 1000-byte file stops at 500, and a range
    // starting at 600 gets no bytes.
    const size_t limit = fault.mode == FaultMode::Cut ? static_cast<size_t>(size / 2) : static_cast<size_t>(size);
    const int pauseMs = fault.mode == FaultMode::Slow ? fault.delayMs : 0;
    res.set_content_provider(static_cast<size_t>(size), TypeOfFile(name),
                             [this, in, limit, pauseMs](size_t offset, size_t length, httplib::DataSink& sink) {
                                 if (offset >= limit) return false;
                                 // A transfer from offset 0 starts at once and pauses before each
                                 // later piece; a range that starts further on also pauses before
                                 // its first.
                                 if (pauseMs > 0 && offset > 0 && m_faults.Wait(std::chrono::milliseconds(pauseMs)))
                                     return false;
                                 char buffer[64 * 1024];
                                 // Small pieces when slow, so that even a small package arrives in several.
                                 const size_t piece = pauseMs > 0 ? 4096 : sizeof buffer;
                                 // The smallest of the requested rest, the cut limit and the piece
                                 // size wins: a slow 10000-byte file goes out as 4096, 4096 and
                                 // 1808 bytes.
                                 const size_t want = std::min({length, limit - offset, piece});
                                 in->seekg(static_cast<std::streamoff>(offset));
                                 in->read(buffer, static_cast<std::streamsize>(want));
                                 const auto got = in->gcount();
                                 // Nothing read means the file no longer has the announced bytes,
                                 // so the transfer fails.
                                 if (got <= 0) return false;
                                 return sink.write(buffer, static_cast<size_t>(got));
                             });
}

void StandInService::NoteRangeRequest(const std::string& line) {
    std::lock_guard<std::mutex> guard(m_noteLock);
    m_rangeRequests.push_back(line);
    if (m_printRanges) std::printf("kzdnfbox-service: range %s\n", line.c_str());
}

// Returns a copy, so the caller can read it while workers add more lines.
std::vector<std::string> StandInService::RangeRequests() const {
    std::lock_guard<std::mutex> guard(m_noteLock);
    return m_rangeRequests;
}

void StandInService::NoteCatalogueRequest(std::string line) {
    std::lock_guard<std::mutex> guard(m_noteLock);
    // The newest ones are enough for a test; a long serve keeps no more.
    constexpr size_t kKept = 1000;
    // The oldest line goes before the new one is added, so the list stays at 1000 at most.
    if (m_catalogueRequests.size() >= kKept) m_catalogueRequests.erase(m_catalogueRequests.begin());
    m_catalogueRequests.push_back(std::move(line));
}

std::vector<std::string> StandInService::CatalogueRequests() const {
    std::lock_guard<std::mutex> guard(m_noteLock);
    return m_catalogueRequests;
}

void StandInService::ClearCatalogueRequests() {
    std::lock_guard<std::mutex> guard(m_noteLock);
    m_catalogueRequests.clear();
}

void StandInService::ServeReport(const httplib::Request& req, httplib::Response& res) {
    // Turns an absent header into the null pointer CheckReport expects. The value lives in the
    // caller's string, so each header needs its own, valid until the check is done.
    auto header = [&req](const char* name, std::string& value) -> const std::string* {
        if (!req.has_header(name)) return nullptr;
        value = req.get_header_value(name);
        return &value;
    };
    std::string sign, project, business;
    ReportVerdict verdict = CheckReport(m_config.signingKey, header("sign", sign), header("ProjectId", project),
                                        header("businessId", business), req.body);
    Answer answer;
    switch (verdict) {
        case ReportVerdict::MissingHeader: answer = ErrorAnswer(400, "sign, ProjectId and businessId required"); break;
        case ReportVerdict::WrongProject: answer = ErrorAnswer(403, "unknown project or business"); break;
        case ReportVerdict::BadSignature: answer = ErrorAnswer(401, "bad signature"); break;
        case ReportVerdict::NoKey: answer = ErrorAnswer(503, "no signing key configured"); break;
        case ReportVerdict::Accepted: {
            RecordedReport report;
            report.time = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
            for (const auto& [name, value] : req.headers)
                if (!IsPseudoHeader(name)) report.headers.emplace_back(name, value);
            report.body = req.body;
            // Success is reported after Append has returned true; a failed write becomes a 500.
            answer = (!m_reportLog || m_reportLog->Append(report)) ? Answer{200, "{\"code\":200,\"msg\":\"success\"}"}
                                                                   : ErrorAnswer(500, "cannot record the report");
            break;
        }
    }
    res.status = answer.status;
    res.set_content(answer.body, kJson);
}

void StandInService::ServeControl(const httplib::Request& req, httplib::Response& res) {
    if (req.matches[1] == "clear") {
        m_faults.Clear();
        res.set_content("{\"code\":200,\"msg\":\"faults cleared\"}", kJson);
        return;
    }
    std::string path;
    Fault fault;
    FormBody form(req.body);
    // A text that does not parse returns before Set, so the faults already in force stay
    // unchanged.
    if (!FaultPlan::Parse(form.Get("fault").value_or(""), path, fault)) {
        Answer answer = ErrorAnswer(400, "fault must be mode[:ms][@path]");
        res.status = answer.status;
        res.set_content(answer.body, kJson);
        return;
    }
    m_faults.Set(path, fault);
    res.set_content("{\"code\":200,\"msg\":\"fault set\"}", kJson);
}

}  // namespace service
