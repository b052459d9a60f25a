/*
 * Turns the words after the program name into the fields of CommandLine, and holds the help text.
 * The first word picks the command; the rest are read left to right as flags, with small helpers
 * that take a flag's value and fill `error` when it is unfit. Reading stops at the first refusal,
 * and fields set before it keep their new values. Flags are not tied to a command here; only the
 * folder that setup or generate needs is checked, after the last flag.
 */
#include "service/CommandLine.h"

#include "service/FormBody.h"

namespace service {

// One string literal, so the caller frees nothing. Nothing ties it to Parse: a flag or range
// changed there has to be changed here by hand.
const char* CommandLine::Usage() {
    return "usage:\n"
           "  kzdnfbox-service setup --state DIR [--large-mb N]\n"
           "      makes the certificates, the signing key and the demo catalogue in DIR, once\n"
           "  kzdnfbox-service generate --out DIR [--large-mb N] [--tools N]\n"
           "      writes the demo catalogue into DIR (--tools: filled up to N tools)\n"
           "  kzdnfbox-service serve [--state DIR] [--data DIR] [--cert FILE --key FILE]\n"
           "      [--bind 127.0.0.1] [--port 9443] [--gamepath-port 9198] [--signing-key-file FILE]\n"
           "      [--report-log FILE] [--public-origin URL] [--fault MODE[:N][@PATH]]...\n"
           "      [--untrusted-cert] [--control] [--threads N] [--line RTT_MS,KBIT_S]\n"
           "      port 0 picks a free port; --gamepath-port -1 serves no game-path port.\n"
           "      The signing key comes from --signing-key-file, <state>/signing_key or\n"
           "      KZDNFBOX_SIGNING_KEY. Fault modes: delay, slow (file pieces with a pause),\n"
           "      silent, cut, error500, badjson, redirect; PATH is exact, a prefix ending in *, or * (default).\n"
           "      N is milliseconds for delay and slow, the number of requests hit for cut and error500.\n"
           "      Files answer range requests; each is printed as a \"range\" line.\n"
           "      --line simulates a player's line: every answer waits RTT_MS before its first\n"
           "      byte (three times on a new connection, for its handshakes) and the bodies share\n"
           "      KBIT_S kbit/s (e.g. --line 40,50000; 0 turns either off).\n";
}

bool CommandLine::Parse(const std::vector<std::string>& args, std::string& error) {
    // No words at all counts as a request for help, not an error; words after a help word are not
    // looked at.
    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        command = Command::Help;
        return true;
    }
    if (args[0] == "setup")
        command = Command::Setup;
    else if (args[0] == "generate")
        command = Command::Generate;
    else if (args[0] == "serve")
        command = Command::Serve;
    else {
        error = "unknown command " + args[0];
        return false;
    }
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Takes the next word whatever it looks like, which is how "-1" reaches --gamepath-port.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = flag + " needs a value";
                return false;
            }
            // Moves the loop's own index, so the value is not read again as a flag: for "serve
            // --port 0", i goes from 1 to 2 here and the loop then ends at 3. `flag` stays bound
            // to the earlier word, so later messages still name it.
            out = args[++i];
            return true;
        };
        auto number = [&](int& out, int low, int high) {
            std::string text;
            if (!value(text)) return false;
            std::optional<int> parsed = ParseDecimal(text);
            // Both bounds are allowed: --port takes 65535 and refuses 65536. `out` is written only
            // after this check, so a refused number leaves the default in place.
            if (!parsed || *parsed < low || *parsed > high) {
                error = flag + " needs a number from " + std::to_string(low) + " to " + std::to_string(high);
                return false;
            }
            out = *parsed;
            return true;
        };
        auto path = [&](std::filesystem::path& target) {
            std::string text;
            if (!value(text)) return false;
            target = text;
            return true;
        };
        std::string text;
        // Stays true for the flags that take no value.
        bool ok = true;
        if (flag == "--state") ok = path(state);
        else if (flag == "--out") ok = path(out);
        else if (flag == "--large-mb") ok = number(largePackageMb, 0, 2000);
        else if (flag == "--tools") ok = number(toolCount, 0, 1000000);
        else if (flag == "--data") ok = path(config.dataDir);
        else if (flag == "--cert") ok = path(config.certFile);
        else if (flag == "--key") ok = path(config.keyFile);
        else if (flag == "--bind") ok = value(config.bindAddress);
        else if (flag == "--port") ok = number(config.port, 0, 65535);
        else if (flag == "--gamepath-port") ok = number(config.gamePathPort, -1, 65535);
        else if (flag == "--signing-key-file") ok = path(signingKeyFile);
        else if (flag == "--report-log") ok = path(config.reportLog);
        else if (flag == "--public-origin") ok = value(config.publicOrigin);
        else if (flag == "--threads") ok = number(config.threads, 1, 256);
        else if (flag == "--control") config.controlEndpoint = true;
        else if (flag == "--line") {
            ok = value(text);
            // Parsed only when a value was there, so that the "needs a value" message is not
            // replaced.
            if (ok && !SimulatedLine::Parse(text, config.line)) {
                error = "bad line " + text + " (RTT_MS,KBIT_S, e.g. 40,50000)";
                return false;
            }
        }
        else if (flag == "--untrusted-cert") untrustedCert = true;
        else if (flag == "--fault") {
            std::string path;
            Fault fault;
            ok = value(text);
            if (ok && !FaultPlan::Parse(text, path, fault)) {
                error = "bad fault " + text + " (MODE[:MS][@PATH])";
                return false;
            }
            // Repeated --fault flags add up in the order given, while a repeated single-value flag
            // keeps its last value.
            if (ok) faults.emplace_back(path, fault);
        } else {
            error = "unknown flag " + flag;
            return false;
        }
        // The helper that failed has already filled `error`.
        if (!ok) return false;
    }
    // Checked after the loop because flags may come in any order; an empty value, as in --state
    // "", is refused here too.
    if ((command == Command::Setup && state.empty()) || (command == Command::Generate && out.empty())) {
        error = command == Command::Setup ? "setup needs --state DIR" : "generate needs --out DIR";
        return false;
    }
    return true;
}

}  // namespace service
