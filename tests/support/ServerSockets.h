#pragma once
// Ends the connections an in-process HTTP server has accepted on its ports.
//
// The server library waits out its keep-alive time on idle connections before
// its threads let go, so stopping a server whose client keeps a connection in
// its pool would take 5 s. Shutting down the accepted sockets (those whose
// local port is one of the server's) ends those waits at once. Call it after
// the server stopped listening, before joining its thread.
#include <functional>
#include <thread>
#include <vector>

namespace testsupport {

void ShutDownAcceptedConnections(const std::vector<int>& ports);

// A server thread (and the threads it starts) with SIGPIPE blocked: the
// library writes TLS records with plain socket writes, and a client that left
// before its answer would otherwise end the whole process.
std::thread StartServerThread(std::function<void()> serve);

}  // namespace testsupport
