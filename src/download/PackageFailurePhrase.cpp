#include "download/PackageFailurePhrase.h"

#include "outcome/OutcomeWords.h"
#include "platform/TextCodec.h"

namespace {

// With the position fixed at 0, rfind can match only at the start and does not search the rest of
// the text.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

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
    // The engine's refusal, before any transfer, of an address that names no file.
    {"not a file address", "补丁的下载地址不是文件地址"},
};

// A method the program cannot read is named, so that the player does not
// fetch the same package again in the hope it was damaged on the way.
constexpr char kUnreadableMethod[] = "the package uses a compression method the program cannot read: ";

}  // namespace

std::u16string PackageFailurePhrase(const std::string& cause, const Outcome& outcome) {
    if (!outcome.ok() && outcome.domain != OutcomeDomain::kArchive) return platform::Utf8ToWide(PlayerWords(outcome));
    if (StartsWith(cause, kUnreadableMethod))
        return platform::Utf8ToWide("补丁使用了无法读取的压缩方式（" + cause.substr(sizeof kUnreadableMethod - 1) + "）");
    for (const Phrase& phrase : kPhrases)
        if (StartsWith(cause, phrase.cause)) return platform::Utf8ToWide(phrase.words);
    return u"下载或安装出错";
}
