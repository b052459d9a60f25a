// Each package failure's cause in the player's words, from the causes the
// download gives (made by DownloadFailureCause itself) and the install's own.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "catalogue/DownloadToFile.h"
#include "download/PackageFailurePhrase.h"
#include "platform/TextCodec.h"

namespace {

std::string Phrase(const std::string& cause) { return platform::WideToUtf8(PackageFailurePhrase(cause)); }

DownloadResult Failed(int code, int status = 0, int writeErrno = 0) {
    DownloadResult result;
    result.code = code;
    result.httpStatus = status;
    result.writeErrno = writeErrno;
    result.errorText = curl_easy_strerror(static_cast<CURLcode>(code));
    return result;
}

TEST(PackageFailurePhrase, NamesEachDownloadCause) {
    struct Row {
        DownloadResult result;
        std::string phrase;
    };
    DownloadResult tooSlow = Failed(CURLE_OPERATION_TIMEDOUT, 200);
    tooSlow.limitCause = TooSlowCause(60);
    DownloadResult tooLarge = Failed(CURLE_FILESIZE_EXCEEDED, 200);
    tooLarge.limitCause = PackageLimit().Cause();
    const Row rows[] = {
        {Failed(CURLE_RECV_ERROR, 200), "服务器断开了连接"},
        {Failed(CURLE_PARTIAL_FILE, 200), "服务器断开了连接"},
        {Failed(CURLE_GOT_NOTHING), "服务器断开了连接"},
        {Failed(CURLE_WRITE_ERROR, 200, ENOSPC), "磁盘空间不足"},
        {Failed(CURLE_HTTP_RETURNED_ERROR, 404), "服务器返回了 HTTP 状态 404"},
        {Failed(CURLE_OPERATION_TIMEDOUT), "连接服务器超时"},
        {Failed(CURLE_COULDNT_CONNECT), "服务器拒绝了连接"},
        {Failed(CURLE_COULDNT_RESOLVE_HOST), "找不到服务器地址"},
        {Failed(CURLE_PEER_FAILED_VERIFICATION), "ca_file"},
        {Failed(CURLE_UNSUPPORTED_PROTOCOL), "https://"},
        {tooSlow, "传输过慢"},
        {tooLarge, "补丁文件超过大小上限"},
    };
    for (const Row& row : rows) {
        const std::string cause = DownloadFailureCause(row.result, "http://host/kz_1.zip");
        SCOPED_TRACE(cause);
        EXPECT_NE(Phrase(cause).find(row.phrase), std::string::npos) << Phrase(cause);
    }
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
