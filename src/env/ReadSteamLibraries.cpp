/*
 * Turns Steam's nested key/value text into a list of library paths in three stages: VdfTokenizer
 * cuts tokens, ParseObject builds a tree of VdfNode by recursion, and CollectPaths picks the paths
 * from it. Collecting starts after the whole text has parsed, so a failure leaves the list empty.
 * The recursive calls share one tokenizer, so a parent resumes right after its child's closing
 * brace.
 */
#include "env/ReadSteamLibraries.h"


namespace {

// Bounds the recursion, so that deep nesting in a file cannot exhaust the stack: depth 32 is
// accepted, 33 is an error.
constexpr int kMaxDepth = 32;

struct VdfNode {
    std::string key;
    std::string value;  // for a text value
    std::vector<VdfNode> children;
    bool isObject = false;
};

enum class TokenKind { Text, Open, Close, End, Bad };

class VdfTokenizer {
public:
    explicit VdfTokenizer(std::string_view text) : m_text(text) {}

    // Braces and the end leave text as it was, so its content counts only when Text is returned.
    TokenKind Next(std::string& text) {
        SkipSpaceAndComments();
        if (m_pos >= m_text.size()) return TokenKind::End;
        char c = m_text[m_pos];
        if (c == '{' || c == '}') {
            ++m_pos;
            return c == '{' ? TokenKind::Open : TokenKind::Close;
        }
        text.clear();
        if (c == '"') return Quoted(text);
        // The first character is known to be no space, brace or quote, so a bare token takes at
        // least one and the parser advances. A "//" inside it is kept: a//b is one token.
        while (m_pos < m_text.size() && !IsSpace(m_text[m_pos]) && m_text[m_pos] != '{' && m_text[m_pos] != '}' &&
               m_text[m_pos] != '"')
            text += m_text[m_pos++];
        return TokenKind::Text;
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void SkipSpaceAndComments() {
        while (m_pos < m_text.size()) {
            if (IsSpace(m_text[m_pos])) {
                ++m_pos;
            } else if (m_text.substr(m_pos, 2) == "//") {
                size_t end = m_text.find('\n', m_pos);
                m_pos = end == std::string_view::npos ? m_text.size() : end;
            } else {
                return;
            }
        }
    }

    TokenKind Quoted(std::string& text) {
        for (++m_pos; m_pos < m_text.size(); ++m_pos) {
            char c = m_text[m_pos];
            if (c == '"') {
                ++m_pos;
                return TokenKind::Text;
            }
            // "D:\\Steam" in the file becomes D:\Steam, and \" adds a quote without closing the
            // token.
            if (c == '\\' && m_pos + 1 < m_text.size()) {
                char next = m_text[++m_pos];
                text += next == 'n' ? '\n' : next == 't' ? '\t' : next;
                continue;
            }
            text += c;
        }
        return TokenKind::Bad;
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

// Reads key/value pairs until the closing brace (or the end of the text at the top level).
bool ParseObject(VdfTokenizer& tokens, VdfNode& object, int depth, std::string& error) {
    if (depth > kMaxDepth) {
        error = "nested too deeply";
        return false;
    }
    std::string key, value;
    while (true) {
        TokenKind kind = tokens.Next(key);
        // The end of the text is right only at depth 0 and a closing brace only below it; the
        // opposite cases are errors.
        if (kind == TokenKind::End) {
            if (depth == 0) return true;
            error = "a \"{\" is never closed";
            return false;
        }
        if (kind == TokenKind::Close) {
            if (depth > 0) return true;
            error = "a \"}\" without its \"{\"";
            return false;
        }
        if (kind != TokenKind::Text) {
            error = kind == TokenKind::Bad ? "a quote is never closed" : "a \"{\" where a key belongs";
            return false;
        }
        VdfNode child;
        child.key = key;
        kind = tokens.Next(value);
        // For "0" { "path" "/g" } the key 0 is followed by Open; the recursive call stores path
        // and takes the closing brace, and this loop goes on with the next key.
        if (kind == TokenKind::Open) {
            child.isObject = true;
            if (!ParseObject(tokens, child, depth + 1, error)) return false;
        } else if (kind == TokenKind::Text) {
            child.value = value;
        } else {
            error = kind == TokenKind::Bad ? "a quote is never closed" : "the key \"" + key + "\" has no value";
            return false;
        }
        object.children.push_back(std::move(child));
    }
}

// Folds only A to Z, whatever the locale.
bool EqualsFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool IsNumber(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Two layouts are read: "1" "/g" gives the path directly, and "1" { "path" "/g" } holds it in an
// object. In the direct layout the number test keeps out other text values.
void CollectPaths(const VdfNode& folders, std::vector<std::string>& paths) {
    for (const VdfNode& entry : folders.children) {
        if (!entry.isObject) {
            if (IsNumber(entry.key) && !entry.value.empty()) paths.push_back(entry.value);
            continue;
        }
        for (const VdfNode& field : entry.children)
            if (!field.isObject && EqualsFolded(field.key, "path") && !field.value.empty()) {
                paths.push_back(field.value);
                // The first filled path of an object is taken, so an entry adds at most one
                // library.
                break;
            }
    }
}

}  // namespace

bool ReadSteamLibraries(std::string_view text, std::vector<std::string>& paths, std::string& error) {
    paths.clear();
    VdfTokenizer tokens(text);
    VdfNode root;
    if (!ParseObject(tokens, root, 0, error)) return false;
    for (const VdfNode& node : root.children)
        if (node.isObject && EqualsFolded(node.key, "libraryfolders")) CollectPaths(node, paths);
    return true;
}
