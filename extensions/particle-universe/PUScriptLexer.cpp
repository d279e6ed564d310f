#include "PUScriptLexer.h"

#include <cstdio>

namespace talvik2d {

void deletePUScriptTokens(PUScriptTokenList& tokens) {
    for (PUScriptTokenItem* token : tokens) delete token;
    tokens.clear();
}

namespace {
enum class State { Ready, LineComment, BlockComment, Word, Variable, Slash, Quoted };

bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }
bool isBreak(unsigned char c) { return c == '\r' || c == '\n'; }
bool isPunct(unsigned char c) { return c == '{' || c == '}' || c == ':'; }

PUScriptTokenKind classify(const std::string& text) {
    if (text.size() == 1) {
        switch (text[0]) {
        case '\r':
        case '\n':
            return TK_NEWLINE;
        case '{':
            return TK_OPEN_BRACE;
        case '}':
            return TK_CLOSE_BRACE;
        case ':':
            return TK_COLON;
        default:
            break;
        }
    }
    if (!text.empty() && text[0] == '$') return TK_VARIABLE;
    if (text.size() < 2) return TK_WORD;
    if (text.front() == '"' && text.back() == '"') return TK_QUOTED;
    return TK_WORD;
}
} // namespace

void PUScriptTokenizer::emitToken(const std::string& lexeme, uint32_t line, const std::string& source,
                                  PUScriptTokenList& tokens) {
    const PUScriptTokenKind kind = classify(lexeme);
    // Runs of line breaks (blank lines, CR LF) make one token.
    if (kind == TK_NEWLINE && !tokens.empty() && tokens.back()->kind == TK_NEWLINE) return;
    auto* token = new PUScriptTokenItem;
    token->text = lexeme;
    token->sourceFile = source;
    token->kind = kind;
    token->line = line;
    tokens.push_back(token);
}

void PUScriptTokenizer::tokenize(const std::string& text, const std::string& source, PUScriptTokenList& tokens) {
    State state = State::Ready;
    std::string lexeme;
    uint32_t line = 1;
    unsigned char previous = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Word and Variable, and Slash for anything but a comment opener.
        auto wordByte = [&] {
            if (isBlank(c)) {
                emitToken(lexeme, line, source, tokens);
                state = State::Ready;
            } else if (isBreak(c) || isPunct(c)) {
                emitToken(lexeme, line, source, tokens);
                lexeme.assign(1, static_cast<char>(c));
                emitToken(lexeme, line, source, tokens);
                state = State::Ready;
            } else {
                lexeme.push_back(static_cast<char>(c));
            }
        };
        switch (state) {
        case State::Ready:
            if (previous == '/' && c == '/') {
                lexeme.clear();
                state = State::LineComment;
            } else if (previous == '/' && c == '*') {
                lexeme.clear();
                state = State::BlockComment;
            } else if (isBlank(c)) {
            } else if (isBreak(c)) {
                lexeme.assign(1, static_cast<char>(c));
                emitToken(lexeme, line, source, tokens);
            } else if (c == '"') {
                lexeme.assign(1, '"');
                state = State::Quoted;
            } else if (c == '$') {
                lexeme.assign(1, '$');
                state = State::Variable;
            } else {
                lexeme.assign(1, static_cast<char>(c));
                state = c == '/' ? State::Slash : State::Word;
            }
            break;
        case State::LineComment:
            if (isBreak(c)) state = State::Ready;
            break;
        case State::BlockComment:
            if (c == '/' && previous == '*') state = State::Ready;
            break;
        case State::Word:
        case State::Variable:
            wordByte();
            break;
        case State::Slash:
            if (c == '/') {
                lexeme.clear();
                state = State::LineComment;
            } else if (c == '*') {
                lexeme.clear();
                state = State::BlockComment;
            } else {
                state = State::Word;
                wordByte();
            }
            break;
        case State::Quoted:
            if (c == '\\') {
            } else if (c == '"' && previous == '\\') {
                lexeme.push_back('"');
            } else if (c == '"') {
                lexeme.push_back('"');
                emitToken(lexeme, line, source, tokens);
                state = State::Ready;
            } else if (previous == '\\') {
                lexeme.push_back('\\');
                lexeme.push_back(static_cast<char>(c));
            } else {
                lexeme.push_back(static_cast<char>(c));
            }
            break;
        }
        if (c == '\r' || (c == '\n' && previous != '\r')) ++line;
        previous = c;
    }
    if ((state == State::Word || state == State::Variable) && !lexeme.empty()) {
        emitToken(lexeme, line, source, tokens);
    } else if (state == State::Quoted) {
        std::printf("Exception\n");
    }
}

} // namespace talvik2d
