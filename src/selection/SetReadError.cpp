/*
 * Turns a read failure into words, by two switches over the same codes: English with the detail
 * appended for the command line, Chinese without it for the window. A new failure code needs a
 * case in both.
 */
#include "selection/SetReadError.h"

namespace {

const char* FailureText(SetReadFailure failure) {
    switch (failure) {
        case SetReadFailure::None: return "no error";
        case SetReadFailure::NotASet: return "this is neither a share code nor a patch set file";
        case SetReadFailure::NewerFormat: return "the set was made by a newer version of the program; update it first";
        case SetReadFailure::Damaged: return "the share code is damaged (its checksum does not match); copy it again";
        case SetReadFailure::Truncated: return "the set is cut short; copy the whole code or file again";
        case SetReadFailure::TooLarge: return "the set is larger than any set this program takes";
        case SetReadFailure::Invalid: return "the set holds something no set may hold";
        case SetReadFailure::Unreadable: return "the set file cannot be read";
    }
    // Reached by a value that has no case above.
    return "unknown error";
}

const char* FailureWords(SetReadFailure failure) {
    switch (failure) {
        case SetReadFailure::None: return "";
        case SetReadFailure::NotASet: return "这不是分享码，也不是补丁组合文件";
        case SetReadFailure::NewerFormat: return "这个补丁组合来自更新版本的盒子，请先升级";
        case SetReadFailure::Damaged: return "分享码已损坏（校验不符），请重新复制";
        case SetReadFailure::Truncated: return "分享码或文件不完整，请复制完整";
        case SetReadFailure::TooLarge: return "补丁组合太大，无法导入";
        case SetReadFailure::Invalid: return "补丁组合的内容有误";
        case SetReadFailure::Unreadable: return "无法读取补丁组合文件";
    }
    // A value without a case yields no words at all, the same as None.
    return "";
}

}  // namespace

std::string SetReadErrorText(const SetReadError& error) {
    std::string text = FailureText(error.failure);
    // Damaged comes from DecodeShareCode with an empty detail and so ends without a colon;
    // Unreadable gets the file and the cause appended.
    if (!error.detail.empty()) text += ": " + error.detail;
    return text;
}

std::string SetReadErrorWords(const SetReadError& error) { return FailureWords(error.failure); }
