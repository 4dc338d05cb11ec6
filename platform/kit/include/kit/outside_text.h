#pragma once

#include <string>
#include <string_view>

namespace kit::outside_text {

// Names that come from outside (show files, the show folder, the web
// service) may carry characters that hide, break or reverse the text around
// them where it is shown or logged: C0 and C1 controls, DEL, line and
// paragraph separators and the bidirectional marks, embeddings, overrides
// and isolates. These functions make each such character, and each byte that
// is not UTF-8, harmless; every other character (Cyrillic, Japanese, Arabic,
// Hebrew letters ...) stays as it is.

enum class LineBreaks { Replace, Keep };

// For the screen: each one becomes U+FFFD. With LineBreaks::Keep a line feed
// stays, for texts whose lines are meant.
std::string ForScreen(std::string_view utf8, LineBreaks lineBreaks = LineBreaks::Replace);

// For logs: each character becomes a visible \uXXXX, each stray byte \xNN,
// so one log line stays one line and says what the name holds.
std::string ForLog(std::string_view utf8);

} // namespace kit::outside_text
