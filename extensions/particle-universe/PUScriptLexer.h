#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace talvik2d {

enum PUScriptTokenKind : int32_t {
    TK_OPEN_BRACE = 0,
    TK_CLOSE_BRACE = 1,
    TK_COLON = 2,
    TK_VARIABLE = 3,
    TK_WORD = 4,
    TK_QUOTED = 5,
    TK_NEWLINE = 6,
};

struct PUScriptTokenItem {
    std::string text;
    std::string sourceFile;
    PUScriptTokenKind kind = TK_WORD;
    uint32_t line = 0;
};

// Owned by whoever tokenized; deletePUScriptTokens frees them.
using PUScriptTokenList = std::vector<PUScriptTokenItem*>;
void deletePUScriptTokens(PUScriptTokenList& tokens);

// Particle and material script text to tokens in one pass over the bytes (NULs and any byte value
// included; the text's length is what counts).
class PUScriptTokenizer {
public:
    void tokenize(const std::string& text, const std::string& source, PUScriptTokenList& tokens);
    void emitToken(const std::string& lexeme, uint32_t line, const std::string& source, PUScriptTokenList& tokens);
};

} // namespace talvik2d
