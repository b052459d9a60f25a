#pragma once
// Whether a libcurl result means the service could not be reached at all: the
// connection was refused, the host not found, TLS failed (a certificate not
// trusted included) or the time ran out. An answer that arrived, whatever its
// status or content, and a limit that ended it are not.
bool IsServiceUnreachable(int curlCode);
