/*
 * Finds a JSON list with more entries than its key allows, in one pass over the bytes and without
 * building a document. A stack holds one Level per open object or list; commas and first tokens
 * drive the entry counts. A list is checked when it closes, so inner lists are judged before the
 * ones around them. Limits match on the key alone, at any depth.
 */
#include "kivo_core/json_list_sizes.h"

#include <algorithm>
#include <vector>

namespace cmn {

namespace {

struct Level
{
    bool list = false;
    bool expectValue = true; // a list: the next token starts an entry
    bool expectKey = true;   // an object: the next string is a key
    std::string key;         // an object: the last key; a list: its own key
    size_t entries = 0;
};

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::optional<OversizedList> FindOversizedList(const QByteArray& json, const std::map<std::string, size_t>& most)
{
    std::vector<Level> stack;
    const char* p = json.constData();
    const char* end = p + json.size();
    // Counts an entry at its first token, not at the comma, so an empty list has 0 entries. A
    // nested list or object counts as one entry of the list around it.
    auto startValue = [&] {
        if (!stack.empty() && stack.back().list && stack.back().expectValue) {
            ++stack.back().entries;
            stack.back().expectValue = false;
        }
    };
    while (p < end) {
        const char c = *p;
        if (IsSpace(c)) {
            ++p;
            continue;
        }
        if (c == '"') {
            const char* from = ++p;
            // A backslash takes the next byte with it, so an escaped quote does not end the
            // string. That step can pass the end, hence the std::min below. Keys are kept raw,
            // with escapes not decoded.
            while (p < end && *p != '"')
                p += *p == '\\' ? 2 : 1;
            if (!stack.empty() && !stack.back().list && stack.back().expectKey) {
                stack.back().key.assign(from, static_cast<size_t>(std::min(p, end) - from));
                stack.back().expectKey = false;
            } else {
                startValue();
            }
            ++p;
            continue;
        }
        switch (c) {
        case '{':
        case '[': {
            startValue();
            Level level;
            level.list = c == '[';
            // Only a list that is directly an object's value takes a key; a list inside a list
            // keeps an empty one.
            if (level.list && !stack.empty() && !stack.back().list)
                level.key = stack.back().key;
            stack.push_back(level);
            break;
        }
        case '}':
        case ']':
            if (!stack.empty()) {
                const Level done = stack.back();
                stack.pop_back();
                if (done.list) {
                    const auto limit = most.find(done.key);
                    // With a limit of 1 for "a", {"a":[1,[2,3]]} counts 1 and the inner list, so 2
                    // > 1 and the list is reported.
                    if (limit != most.end() && done.entries > limit->second)
                        return OversizedList{done.key, done.entries, limit->second};
                }
            }
            break;
        case ',':
            if (!stack.empty()) {
                stack.back().expectValue = true;
                stack.back().expectKey = true;
            }
            break;
        case ':':
            break;
        default:
            startValue(); // a number or a literal; its other bytes start nothing
            break;
        }
        ++p;
    }
    return std::nullopt;
}

} // namespace cmn
