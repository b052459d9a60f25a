#include "download/PackageFailurePhrase.h"

#include <charconv>

#include "catalogue/ServiceFailure.h"
#include "platform/TextCodec.h"

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The transfer's causes, said as the catalogue's failures are.
bool TransferFailure(const std::string& cause, ServiceFailure& failure) {
    static constexpr char kStatus[] = "HTTP status ";
    if (StartsWith(cause, kStatus)) {
        const char* digits = cause.c_str() + sizeof kStatus - 1;
        std::from_chars(digits, cause.c_str() + cause.size(), failure.httpStatus);
        failure.cause = ServiceFailureCause::kHttpStatus;
    } else if (cause == "timeout") {
        failure.cause = ServiceFailureCause::kTimedOut;
    } else if (cause == "untrusted certificate") {
        failure.cause = ServiceFailureCause::kCertificateUntrusted;
    } else if (cause == "connection refused") {
        failure.cause = ServiceFailureCause::kRefused;
    } else if (cause == "host not found") {
        failure.cause = ServiceFailureCause::kHostNotFound;
    } else if (cause == "the connection broke off") {
        failure.cause = ServiceFailureCause::kConnectionLost;
    } else if (StartsWith(cause, "the transfer was too slow")) {
        failure.cause = ServiceFailureCause::kTooSlow;
    } else if (StartsWith(cause, "not an HTTPS address") || StartsWith(cause, "not a file address")) {
        failure.cause = ServiceFailureCause::kPlainHttpRefused;
    } else {
        return false;
    }
    return true;
}

struct Phrase {
    const char* cause;  // the cause, or its start
    const char* words;
};

// The package's own causes: the store, the unpacking and the installer's.
const Phrase kPhrases[] = {
    {"no space left", "磁盘空间不足"},
    {"not enough free space", "磁盘空间不足"},
    {"damaged archive", "文件已损坏"},
    {"an entry inflates", "补丁解压后异常膨胀，疑似压缩炸弹"},
    {"the package is password-protected", "补丁有密码保护，无法解压"},
    {"the package is larger than", "补丁文件超过大小上限"},
    {"the package unpacks to more than", "补丁解压后超过大小上限"},
    {"the package has more than", "补丁包含的文件过多"},
    {"refused", "补丁中有不安全的文件名"},
    {"NPK names that differ only in letter case", "补丁中有重名的NPK文件"},
    {"no NPK files in the package", "补丁中没有NPK文件"},
    {"cannot write", "无法写入文件"},
    {"cannot copy", "无法写入文件"},
    {"package no longer in the selection", "补丁已不在所选列表中"},
    {"download queue full", "下载队列已满"},
};

// A method the program cannot read is named, so that the player does not
// fetch the same package again in the hope it was damaged on the way.
constexpr char kUnreadableMethod[] = "the package uses a compression method the program cannot read: ";

}  // namespace

std::u16string PackageFailurePhrase(const std::string& cause) {
    ServiceFailure failure;
    if (TransferFailure(cause, failure)) return platform::Utf8ToWide(DescribeForPlayer(failure));
    if (StartsWith(cause, kUnreadableMethod))
        return platform::Utf8ToWide("补丁使用了无法读取的压缩方式（" + cause.substr(sizeof kUnreadableMethod - 1) + "）");
    for (const Phrase& phrase : kPhrases)
        if (StartsWith(cause, phrase.cause)) return platform::Utf8ToWide(phrase.words);
    return u"下载或安装出错";
}
