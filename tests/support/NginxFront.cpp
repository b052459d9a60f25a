/*
 * Writes an nginx configuration into a temporary folder and runs nginx on it through
 * LoopbackDaemon. Start picks the port and puts it into both the configuration and the daemon's
 * readiness check, so origin() is of use only after Start. nginx records requests in the folder's
 * access log, which AccessLog reads back.
 */
#include "support/NginxFront.h"

#include <unistd.h>

namespace testsupport {

namespace {

constexpr char kNginx[] = "/usr/sbin/nginx";

}  // namespace

bool NginxFront::Available() { return ::access(kNginx, X_OK) == 0; }

NginxFront::NginxFront(const PkiFiles& pki, std::string serviceOrigin) : m_pki(pki), m_service(std::move(serviceOrigin)) {}

std::string NginxFront::AccessLog() const { return ReadFile(m_dir / "access.log"); }

std::string NginxFront::origin() const { return "https://localhost:" + std::to_string(m_port); }

bool NginxFront::Start() {
    m_port = FreeLoopbackPort();
    // A proxy_pass ending in "/" replaces the matched prefix: /svc/front/tag/list reaches the
    // service as /front/tag/list. An exact "location =" wins over the prefix around it, so one
    // path under /busy-packages/ answers 503 while the rest pass through. "daemon off" keeps nginx
    // as the spawned child, so ending that process ends the server.
    const std::string dir = m_dir.path().string();
    // One process, no user switch: the test's files stay readable to it.
    const std::string conf =
        "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + dir + "/nginx.pid;\n"
        "error_log " + dir + "/error.log warn;\n"
        "events { worker_connections 64; }\n"
        "http {\n"
        "  log_format protocol '$server_protocol $request_uri $status';\n"
        "  access_log " + dir + "/access.log protocol;\n"
        "  client_body_temp_path " + dir + "/body; proxy_temp_path " + dir + "/proxy;\n"
        "  fastcgi_temp_path " + dir + "/fastcgi; uwsgi_temp_path " + dir + "/uwsgi; scgi_temp_path " + dir + "/scgi;\n"
        "  gzip on; gzip_min_length 1; gzip_proxied any; gzip_types application/json text/html application/javascript;\n"
        "  server {\n"
        "    listen 127.0.0.1:" + std::to_string(m_port) + " ssl http2;\n"
        "    ssl_certificate " + m_pki.serverCert.string() + ";\n"
        "    ssl_certificate_key " + m_pki.serverKey.string() + ";\n"
        "    location /svc/ { proxy_pass " + m_service + "/; proxy_ssl_verify off; proxy_http_version 1.1; }\n"
        "    location /busy-packages/ { proxy_pass " + m_service + "/; proxy_ssl_verify off; }\n"
        "    location = /busy-packages/front/userTool/startGameData { return 503; }\n"
        "    location /busy-pages/ { proxy_pass " + m_service + "/; proxy_ssl_verify off; }\n"
        "    location = /busy-pages/front/toolInfo/list { return 503; }\n"
        "    location /dead/ { proxy_pass https://127.0.0.1:1/; proxy_connect_timeout 2s; }\n"
        "    location /busy/ { return 503; }\n"
        "    location /slow/ { return 504; }\n"
        "    location /portal/ { default_type text/html;\n"
        "      return 200 '<html><head><title>Wi-Fi</title></head><body>Log in to use the network</body></html>'; }\n"
        "  }\n"
        "}\n";
    WriteFile(m_dir / "nginx.conf", conf);
    // -e sends messages from before the configuration is read to the same error log; what nginx
    // prints goes to nginx.out, which error() quotes.
    return m_daemon.Start(kNginx, {"-p", dir, "-c", dir + "/nginx.conf", "-e", dir + "/error.log"}, m_port,
                          m_dir / "nginx.out");
}

}  // namespace testsupport
