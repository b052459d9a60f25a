/*
 * Finds game.prefix with a line scan instead of a full YAML parser. Lines cuts the text, KeyColon
 * splits keys from values, and ScalarValue removes quotes and comments. ReadLutrisPrefix tracks
 * whether it is inside game and how deep that block's own keys stand. The string views point into
 * the caller's text, which must stay alive during the call.
 */
#include "env/ReadLutrisPrefix.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// "key: value" or "key:"; the position of the separating colon, or npos.
size_t KeyColon(std::string_view content) {
    // A colon counts only at the end or before a space: "prefix: C:/g" splits at 6, and the colon
    // of "C:/g" is no separator.
    for (size_t i = 0; i < content.size(); ++i)
        if (content[i] == ':' && (i + 1 == content.size() || content[i + 1] == ' ')) return i;
    return std::string_view::npos;
}

// A scalar value as YAML reads it: quoted ('' escapes a quote; "\" escapes in
// double quotes) or plain, where " #" starts a comment. False when a quote is
// never closed.
bool ScalarValue(std::string_view raw, std::string& value) {
    value.clear();
    if (raw.empty()) return true;
    const char quote = raw.front();
    if (quote == '\'' || quote == '"') {
        for (size_t i = 1; i < raw.size(); ++i) {
            char c = raw[i];
            if (c == quote) {
                // Inside single quotes two quotes stand for one: 'it''s' gives it's. A lone quote
                // closes the value, and whatever follows it is ignored.
                if (quote == '\'' && i + 1 < raw.size() && raw[i + 1] == '\'') {
                    value += '\'';
                    ++i;
                    continue;
                }
                return true;
            }
            if (quote == '"' && c == '\\' && i + 1 < raw.size()) {
                char next = raw[++i];
                value += next == 'n' ? '\n' : next == 't' ? '\t' : next;
                continue;
            }
            value += c;
        }
        return false;
    }
    // "/g/a #old" becomes "/g/a", while "/g/a#1" has no space before the sign and stays whole.
    // Without a comment npos makes substr take everything.
    size_t comment = raw.find(" #");
    value = std::string(TrimRight(raw.substr(0, comment)));
    return true;
}

}  // namespace

bool ReadLutrisPrefix(std::string_view text, std::string& prefix, std::string& error) {
    prefix.clear();
    if (text.find('\0') != std::string_view::npos) {
        error = "a NUL byte in the file";
        return false;
    }
    bool inGame = false;
    size_t childIndent = 0;  // the indent of game's own keys, once seen
    int number = 0;
    for (std::string_view line : Lines(text)) {
        ++number;
        size_t indent = line.find_first_not_of(' ');
        if (indent == std::string_view::npos) continue;
        std::string_view content = TrimRight(line.substr(indent));
        // A line of only spaces and tabs is trimmed to nothing and skipped here, before the tab
        // test could reject the file.
        if (content.empty() || content.front() == '#') continue;
        if (content.front() == '\t') {
            error = "line " + std::to_string(number) + ": a tab in the indent";
            return false;
        }
        if (indent == 0) {
            if (content == "---" || content == "...") continue;
            size_t colon = KeyColon(content);
            if (colon == std::string_view::npos) {
                error = "line " + std::to_string(number) + ": not \"key: value\"";
                return false;
            }
            inGame = content.substr(0, colon) == "game";
            childIndent = 0;
            continue;
        }
        if (!inGame) continue;
        // Indents are above 0 here, so 0 can mean not yet known. The first key under game sets the
        // depth: if that is 2, a prefix key at indent 4 belongs to a nested block and is skipped.
        if (childIndent == 0) childIndent = indent;
        if (indent != childIndent || content.front() == '-') continue;
        size_t colon = KeyColon(content);
        if (colon == std::string_view::npos || content.substr(0, colon) != "prefix") continue;
        std::string value;
        std::string_view raw = content.substr(colon + 1);
        // With nothing after the colon the search gives npos; min limits it to the size, since
        // removing more is undefined.
        raw.remove_prefix(std::min(raw.find_first_not_of(' '), raw.size()));
        if (!ScalarValue(raw, value)) {
            error = "line " + std::to_string(number) + ": the prefix's quote is not closed";
            return false;
        }
        // The loop goes on: a later prefix key overrides this one, and the remaining lines are
        // still checked.
        prefix = (value == "~" || value == "null") ? std::string() : value;
    }
    return true;
}
