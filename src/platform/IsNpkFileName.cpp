/*
 * Compares an upper-cased copy of the last four characters, folding only ASCII letters.
 */
#include "platform/IsNpkFileName.h"

bool IsNpkFileName(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext == ".NPK";
}
