#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PUScriptLexer.h"

namespace talvik2d {

enum PUSyntaxNodeKind : int32_t {
    SN_VARIABLE = 0,
    SN_VARIABLE_SET = 1,
    SN_WORD = 2,
    SN_IMPORT = 3,
    SN_QUOTED = 4,
    SN_OPEN_BRACE = 5,
    SN_CLOSE_BRACE = 6,
    SN_COLON = 7,
};

struct PUScriptSyntaxNode {
    ~PUScriptSyntaxNode();
    std::string text;
    std::string sourceFile;
    uint32_t line = 0;
    PUSyntaxNodeKind kind = SN_WORD;
    std::vector<PUScriptSyntaxNode*> children; // owned
    PUScriptSyntaxNode* parent = nullptr;
};

// Syntax nodes nested deeper than this end the parse; scripts nest four or five levels.
constexpr size_t kPUScriptMaxDepth = 256;

using PUScriptSyntaxList = std::vector<PUScriptSyntaxNode*>;
void deletePUSyntaxNodes(PUScriptSyntaxList& nodes);

// Tokens to a forest of syntax nodes mirroring the text. Problems are printed to stdout; parsing goes on.
class ScriptParser {
public:
    void parse(PUScriptSyntaxList& nodes, const PUScriptTokenList& tokens);
};

} // namespace talvik2d
