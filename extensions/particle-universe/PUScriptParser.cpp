#include "PUScriptParser.h"

#include <cstdio>

namespace talvik2d {

PUScriptSyntaxNode::~PUScriptSyntaxNode() {
    for (PUScriptSyntaxNode* child : children) delete child;
}

void deletePUSyntaxNodes(PUScriptSyntaxList& nodes) {
    for (PUScriptSyntaxNode* node : nodes) delete node;
    nodes.clear();
}

namespace {
PUScriptSyntaxNode* makeNode(const PUScriptTokenItem& token, PUSyntaxNodeKind kind, bool unquote = false) {
    auto* node = new PUScriptSyntaxNode;
    node->text = token.text;
    if (unquote) node->text = token.text.size() < 2 ? std::string() : token.text.substr(1, token.text.size() - 2);
    node->sourceFile = token.sourceFile;
    node->line = token.line;
    node->kind = kind;
    return node;
}

bool isWordOrQuoted(const PUScriptTokenItem* token) {
    return token && (token->kind == TK_WORD || token->kind == TK_QUOTED);
}

// A word stays as it is, anything else becomes an unquoted SN_QUOTED.
PUScriptSyntaxNode* wordOrQuoted(const PUScriptTokenItem& token) {
    return token.kind == TK_WORD ? makeNode(token, SN_WORD) : makeNode(token, SN_QUOTED, true);
}

void adopt(PUScriptSyntaxNode* parent, PUScriptSyntaxNode* child) {
    child->parent = parent;
    parent->children.push_back(child);
}
} // namespace

void ScriptParser::parse(PUScriptSyntaxList& nodes, const PUScriptTokenList& tokens) {
    enum class State { Ready, Object } state = State::Ready;
    PUScriptSyntaxNode* current = nullptr;
    const size_t count = tokens.size();
    auto at = [&](size_t index) -> const PUScriptTokenItem* { return index < count ? tokens[index] : nullptr; };
    // Nesting past the limit ends the parse (the rest is dropped): the tree is walked recursively later.
    bool tooDeep = false;
    auto insert = [&](PUScriptSyntaxNode* node) {
        if (current) {
            size_t depth = 0;
            for (const PUScriptSyntaxNode* p = current; p; p = p->parent) ++depth;
            if (depth >= kPUScriptMaxDepth) {
                delete node;
                tooDeep = true;
                return;
            }
            adopt(current, node);
        } else {
            node->parent = nullptr;
            nodes.push_back(node);
        }
    };
    auto up = [&] {
        if (current) current = current->parent;
    };

    for (size_t i = 0; i < count && !tooDeep; ++i) {
        const PUScriptTokenItem& token = *tokens[i];
        if (state == State::Ready) {
            if (token.kind == TK_CLOSE_BRACE) {
                up();
                insert(makeNode(token, SN_CLOSE_BRACE));
                up();
            } else if (token.kind == TK_WORD && token.text == "import") {
                // "import" target, any token, source. An unfinished one at the end is dropped.
                const PUScriptTokenItem* target = at(i + 1);
                if (!isWordOrQuoted(target))
                    std::printf("Except,expected import target at line :%d,ScriptParser::parse", token.line);
                if (!target) break;
                auto* node = makeNode(token, SN_IMPORT);
                adopt(node, wordOrQuoted(*target));
                const PUScriptTokenItem* source = at(i + 3);
                if (!isWordOrQuoted(source))
                    std::printf("expected import source at line :%d,ScriptParser::parse", node->line);
                if (!source) {
                    delete node;
                    break;
                }
                adopt(node, wordOrQuoted(*source));
                insert(node);
                i += 3;
            } else if (token.kind == TK_WORD && token.text == "set") {
                const PUScriptTokenItem* variable = at(i + 1);
                if (!variable || variable->kind != TK_VARIABLE) std::printf("Exception");
                if (!variable) break;
                auto* node = makeNode(token, SN_VARIABLE_SET);
                adopt(node, makeNode(*variable, SN_VARIABLE));
                const PUScriptTokenItem* value = at(i + 2);
                if (!isWordOrQuoted(value))
                    std::printf("expected variable value at line %d ScriptParser::parse\n", node->line);
                if (!value) {
                    delete node;
                    break;
                }
                adopt(node, wordOrQuoted(*value));
                insert(node);
                i += 2;
            } else if (token.kind == TK_WORD) {
                auto* node = makeNode(token, SN_WORD);
                insert(node);
                if (tooDeep) break;
                current = node;
                state = State::Object;
            }
            continue;
        }
        // Object
        switch (token.kind) {
        case TK_OPEN_BRACE: {
            auto* node = makeNode(token, SN_OPEN_BRACE);
            insert(node);
            if (tooDeep) break;
            current = node;
            state = State::Ready;
            break;
        }
        case TK_CLOSE_BRACE:
            up();
            if (current && current->kind == SN_OPEN_BRACE && current->parent) up();
            insert(makeNode(token, SN_CLOSE_BRACE));
            up();
            state = State::Ready;
            break;
        case TK_COLON: {
            auto* node = makeNode(token, SN_COLON);
            size_t j = i + 1;
            while (j < count && tokens[j]->kind == TK_NEWLINE) ++j;
            if (!isWordOrQuoted(at(j)))
                std::printf("expected object identifier at line %d ScriptParser::parse\n", token.line);
            while (isWordOrQuoted(at(j))) {
                adopt(node, wordOrQuoted(*tokens[j]));
                ++j;
            }
            insert(node);
            i = j - 1; // the loop's step lands on the first token not taken
            break;
        }
        case TK_VARIABLE:
            insert(makeNode(token, SN_VARIABLE));
            break;
        case TK_WORD:
            insert(makeNode(token, SN_WORD));
            break;
        case TK_QUOTED:
            insert(makeNode(token, SN_QUOTED, true));
            break;
        case TK_NEWLINE: {
            size_t j = i + 1;
            while (j < count && tokens[j]->kind == TK_NEWLINE) ++j;
            if (j >= count || tokens[j]->kind != TK_OPEN_BRACE) {
                up();
                state = State::Ready;
            }
            break;
        }
        }
    }
}

} // namespace talvik2d
