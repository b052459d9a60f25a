#include <gtest/gtest.h>

#include "platform/RedactUrl.h"

namespace {

TEST(RedactUrl, UserAndPasswordNeverPrint) {
    const std::pair<std::string, std::string> rows[] = {
        {"https://user:pw@host/", "https://***@host/"},
        {"https://user:pw@host:9443/front/tag/list", "https://***@host:9443/front/tag/list"},
        {"https://user@host", "https://***@host"},
        {"https://us@er:p@ss@host/a", "https://***@host/a"},  // the last "@" ends the user part
        {"https://user:pw@host?x=1", "https://***@host?x=1"},
        {"user:pw@host:443", "***@host:443"},  // a host without a scheme
        // Unchanged: no user part, or an "@" outside the authority.
        {"https://host/", "https://host/"},
        {"https://host/a@b.zip", "https://host/a@b.zip"},
        {"https://host?mail=a@b", "https://host?mail=a@b"},
        {"https://host#a@b", "https://host#a@b"},
        {"/path/a@b://x", "/path/a@b://x"},
        {"https:///a@b", "https:///a@b"},
        {"", ""},
    };
    for (const auto& [url, printed] : rows) EXPECT_EQ(platform::RedactUrl(url), printed) << url;
}

}  // namespace
