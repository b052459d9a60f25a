#include "cli/CliConsole.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/TextCodec.h"

CliConsole::CliConsole(bool verbose) : m_err(stderr), m_terminal(isatty(STDOUT_FILENO) == 1) {
    if (verbose) return;
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved < 0 || null < 0) {
        if (saved >= 0) close(saved);
        if (null >= 0) close(null);
        return;
    }
    FILE* err = fdopen(saved, "w");
    if (!err) {
        close(saved);
        close(null);
        return;
    }
    dup2(null, STDERR_FILENO);
    close(null);
    m_err = err;
    m_ownErr = true;
}

CliConsole::~CliConsole() {
    EndStatus();
    std::fflush(stdout);
    if (m_ownErr) std::fclose(m_err);
}

void CliConsole::Out(const std::string& utf8) {
    EndStatus();
    std::fprintf(stdout, "%s\n", utf8.c_str());
}

void CliConsole::Error(const std::string& utf8) {
    EndStatus();
    std::fflush(stdout);
    std::fprintf(m_err, "kzdnfbox-cli: %s\n", utf8.c_str());
    std::fflush(m_err);
}

void CliConsole::Note(const std::string& utf8) {
    EndStatus();
    std::fflush(stdout);
    std::fprintf(m_err, "%s\n", utf8.c_str());
    std::fflush(m_err);
}

void CliConsole::Status(const std::string& utf8) {
    if (m_terminal) {
        std::fprintf(stdout, "\r\033[K%s", utf8.c_str());
        m_statusOpen = true;
    } else {
        std::fprintf(stdout, "%s\n", utf8.c_str());
    }
    std::fflush(stdout);
}

void CliConsole::EndStatus() {
    if (!m_statusOpen) return;
    std::fprintf(stdout, "\n");
    m_statusOpen = false;
}

std::string CliConsole::FromAnsi(const std::string& ansi) {
    return platform::WideToUtf8(platform::AnsiToWide(ansi));
}

std::string CliConsole::FromWide(const std::u16string& wide) { return platform::WideToUtf8(wide); }
