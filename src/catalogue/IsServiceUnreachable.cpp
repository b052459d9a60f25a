/*
 * Sorts a libcurl result by a fixed list of codes and keeps no state; a code outside the list,
 * such as CURLE_OK, CURLE_RECV_ERROR or CURLE_FILESIZE_EXCEEDED, takes the default and counts as
 * reached.
 */
#include "catalogue/IsServiceUnreachable.h"

#include <curl/curl.h>

bool IsServiceUnreachable(int curlCode) {
    switch (curlCode) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return true;
        default:
            return false;
    }
}
