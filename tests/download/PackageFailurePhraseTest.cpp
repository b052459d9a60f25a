// Each package failure's cause in the player's words: a download's from its
// outcome, the install's own from its cause.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "catalogue/DownloadToFile.h"
#include "download/PackageFailurePhrase.h"
#include "outcome/OutcomeWords.h"
#include "platform/TextCodec.h"

namespace {

std::string Phrase(const std::string& cause, const Outcome& outcome = {}) {
    return platform::WideToUtf8(PackageFailurePhrase(cause, outcome));
}

// A failed download's outcome gives the words, whatever its English cause says.
TEST(PackageFailurePhrase, NamesEachDownloadCauseByItsOutcome) {
    const std::pair<Outcome, std::string> rows[] = {
        {Outcome::Transfer(TransferCode::kConnectionLost, "https://h"), "服务器断开了连接"},
        {Outcome::Write(WriteCode::kNoSpace), "磁盘空间不足"},
        {Outcome::Http(404, "https://h"), "服务器返回了 HTTP 状态 404"},
        {Outcome::Http(503, "https://h"), "稍后再试"},
        {Outcome::Proxy(ProxyCode::kUnreachable, "http://p:3128 (https_proxy)", "https://h"), "代理服务器"},
        {Outcome::Address(AddressCode::kRedirectToHttp, "https://h", "http://h/kz_1.zip"), "http://h/kz_1.zip"},
        {Outcome::Content(ContentCode::kHtmlPage, "https://h"), "登录网络"},
        {Outcome::Tls(TlsCode::kUntrusted, "https://h"), "CA 证书文件"},
    };
    for (const auto& [outcome, phrase] : rows) {
        const std::string cause = CliWords(outcome);
        SCOPED_TRACE(cause);
        EXPECT_NE(Phrase(cause, outcome).find(phrase), std::string::npos) << Phrase(cause, outcome);
    }
    // The engine's own refusal of an address that names no file: not an https:// matter.
    EXPECT_EQ(Phrase("not a file address: https://h/x"), "补丁的下载地址不是文件地址");
}

TEST(PackageFailurePhrase, NamesEachInstallCauseAndNeverSaysNothing) {
    const std::pair<std::string, std::string> rows[] = {
        {"damaged archive", "文件已损坏"},
        {"no space left", "磁盘空间不足"},
        {"not enough free space (need 12.0 MB, have 1.0 MB)", "磁盘空间不足"},
        {"the package unpacks to more than 4096 MB (max_unpacked_mb)", "补丁解压后超过大小上限"},
        {"the package has more than 10000 entries (max_package_entries)", "补丁包含的文件过多"},
        {"refused entry name in the archive", "补丁中有不安全的文件名"},
        {"refused package name", "补丁中有不安全的文件名"},
        {"no NPK files in the package", "补丁中没有NPK文件"},
        {"cannot copy a.NPK", "无法写入文件"},
        {"the package is password-protected", "补丁有密码保护，无法解压"},
        {"the package uses a compression method the program cannot read: Deflate64",
         "补丁使用了无法读取的压缩方式（Deflate64）"},
        {"an entry inflates more than 200 times: likely a zip bomb", "补丁解压后异常膨胀，疑似压缩炸弹"},
        {"Some libcurl text", "下载或安装出错"},
        {"", "下载或安装出错"},
    };
    for (const auto& [cause, phrase] : rows) EXPECT_EQ(Phrase(cause), phrase) << cause;
}

}  // namespace
