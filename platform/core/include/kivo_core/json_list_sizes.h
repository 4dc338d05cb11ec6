#pragma once

#include <QByteArray>

#include <map>
#include <optional>
#include <string>

namespace cmn {

// A list of a JSON text that holds more entries than allowed for its key.
struct OversizedList
{
    std::string key;
    size_t entries = 0;
    size_t most = 0;
};

// Counts the entries of every list that is the value of one of the keys, at
// any depth, in one pass over the bytes and without building the document:
// parsing a document of hundreds of thousands of objects takes seconds, and
// a file must be refused before that. The text is not validated here; a
// malformed one gives no answer or a wrong one, and the parser refuses it.
std::optional<OversizedList> FindOversizedList(const QByteArray& json, const std::map<std::string, size_t>& most);

} // namespace cmn
