#include "PUScriptCompiler.h"

#include <string>

#include "PUScriptParser.h"
#include "device/FileUtils.h"
#include "runtime/Data.h"

namespace talvik2d {

namespace {
void deleteAll(PUAbstractNodeList& nodes) {
    for (PUAbstractNode* node : nodes) delete node;
    nodes.clear();
}

bool isUnclosed(const PUScriptSyntaxNode* node) {
    return node->kind == SN_WORD && !node->children.empty() && node->children.back()->kind == SN_OPEN_BRACE;
}

bool isObject(const PUScriptSyntaxNode* node) {
    const auto& kids = node->children;
    const size_t n = kids.size();
    return isUnclosed(node) ||
           (n >= 2 && kids[n - 1]->kind == SN_CLOSE_BRACE && kids[n - 2]->kind == SN_OPEN_BRACE);
}

// The first thing that keeps the script from being read whole, as "line N: what", or "".
std::string firstFault(const PUScriptSyntaxList& nodes, uint32_t lastLine) {
    if (nodes.empty()) return "line 1: no object in it";
    for (const PUScriptSyntaxNode* node : nodes) {
        if (node->kind == SN_IMPORT || node->kind == SN_VARIABLE_SET) continue;
        if (node->kind == SN_CLOSE_BRACE)
            return "line " + std::to_string(node->line) + ": a closing brace that closes nothing";
        if (!isObject(node)) return "line " + std::to_string(node->line) + ": a statement outside any object";
        if (!isUnclosed(node)) continue;
        // The innermost body the file ends inside.
        const PUScriptSyntaxNode* open = node->children.back();
        for (;;) {
            const auto& inside = open->children;
            if (inside.empty() || !isUnclosed(inside.back())) break;
            open = inside.back()->children.back();
        }
        return "line " + std::to_string(lastLine) + ": the file ends inside the body opened on line " +
               std::to_string(open->line);
    }
    return std::string();
}

void cloneInto(const PUAbstractNodeList& from, PUAbstractNodeList& to, PUAbstractNode* newParent) {
    for (const PUAbstractNode* node : from) {
        PUAbstractNode* copy = node->cloneNode();
        copy->parent = newParent;
        to.push_back(copy);
    }
}
} // namespace

PUAbstractNode* PUAtomAbstractNode::cloneNode() const {
    auto* node = new PUAtomAbstractNode(parent);
    node->sourceFile = sourceFile;
    node->line = line;
    node->value = value;
    return node;
}

PUPropertyAbstractNode::~PUPropertyAbstractNode() { deleteAll(values); }

PUAbstractNode* PUPropertyAbstractNode::cloneNode() const {
    auto* node = new PUPropertyAbstractNode(parent);
    node->sourceFile = sourceFile;
    node->line = line;
    node->name = name;
    cloneInto(values, node->values, node);
    return node;
}

PUObjectAbstractNode::~PUObjectAbstractNode() {
    deleteAll(children);
    deleteAll(values);
}

PUAbstractNode* PUObjectAbstractNode::cloneNode() const {
    auto* node = new PUObjectAbstractNode(parent);
    node->sourceFile = sourceFile;
    node->line = line;
    node->context = context;
    node->name = name;
    node->className = className;
    cloneInto(children, node->children, node);
    cloneInto(values, node->values, node);
    return node;
}

PUScriptCompiler* PUScriptCompiler::getInstance() {
    static PUScriptCompiler instance;
    return &instance;
}

PUScriptCompiler::~PUScriptCompiler() {
    for (auto& entry : _cache) deleteAll(entry.second);
}

const PUAbstractNodeList* PUScriptCompiler::compile(const std::string& path, bool& isFirstCompile) {
    auto found = _cache.find(path);
    if (found != _cache.end()) {
        isFirstCompile = false;
        return &found->second;
    }
    ++_fileReads;
    // The whole file, NUL bytes included: the lexer reads every byte up to the length.
    const Data data = FileUtils::getInstance()->getDataFromFile(path);
    std::string text;
    if (!data.isNull())
        text.assign(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
    return compileText(text, path, isFirstCompile);
}

const PUAbstractNodeList* PUScriptCompiler::compileText(const std::string& text, const std::string& path,
                                                        bool& isFirstCompile) {
    auto found = _cache.find(path);
    if (found != _cache.end()) {
        isFirstCompile = false;
        return &found->second;
    }
    PUScriptTokenList tokens;
    PUScriptTokenizer().tokenize(text, path, tokens);
    PUScriptSyntaxList nodes;
    ScriptParser().parse(nodes, tokens);
    const std::string fault = firstFault(nodes, tokens.empty() ? 1 : tokens.back()->line);
    if (fault.empty()) _faults.erase(path);
    else _faults[path] = fault;
    const bool built = buildAbstractTree(nodes, path);
    deletePUSyntaxNodes(nodes);
    deletePUScriptTokens(tokens);
    isFirstCompile = true;
    return built ? &_cache[path] : nullptr;
}

const std::string* PUScriptCompiler::faultOf(const std::string& path) const {
    const auto found = _faults.find(path);
    return found == _faults.end() ? nullptr : &found->second;
}

void PUScriptCompiler::removeCached(const std::string& path) {
    _faults.erase(path);
    auto found = _cache.find(path);
    if (found == _cache.end()) return;
    deleteAll(found->second);
    _cache.erase(found);
}

bool PUScriptCompiler::buildAbstractTree(const PUScriptSyntaxList& nodes, const std::string& path) {
    if (nodes.empty()) return false;
    PUAbstractNodeList output;
    _current = nullptr;
    _output = &output;
    visitSyntaxList(nodes);
    _output = nullptr;
    _current = nullptr;
    PUAbstractNodeList& entry = _cache[path];
    entry.splice(entry.end(), output);
    return true;
}

void PUScriptCompiler::visitSyntaxList(const PUScriptSyntaxList& nodes) {
    for (const PUScriptSyntaxNode* node : nodes) visitSyntaxNode(node);
}

void PUScriptCompiler::insert(PUAbstractNode* node) {
    if (!_current) {
        _output->push_back(node);
    } else if (_current->kind == AN_PROPERTY) {
        static_cast<PUPropertyAbstractNode*>(_current)->values.push_back(node);
    } else {
        static_cast<PUObjectAbstractNode*>(_current)->children.push_back(node);
    }
}

void PUScriptCompiler::visitSyntaxNode(const PUScriptSyntaxNode* node) {
    const auto& kids = node->children;
    if (kids.empty()) {
        auto* atom = new PUAtomAbstractNode(_current);
        atom->value = node->text;
        atom->sourceFile = node->sourceFile;
        atom->line = node->line;
        insert(atom);
        return;
    }
    const size_t n = kids.size();
    // A body the file ends inside is an object all the same: what it holds so far is kept.
    const bool unclosed = kids[n - 1]->kind == SN_OPEN_BRACE;
    if (unclosed || (n >= 2 && kids[n - 1]->kind == SN_CLOSE_BRACE && kids[n - 2]->kind == SN_OPEN_BRACE)) {
        const size_t body = unclosed ? n - 1 : n - 2;
        auto* object = new PUObjectAbstractNode(_current);
        object->sourceFile = node->sourceFile;
        object->line = node->line;
        object->className = node->text;
        size_t i = 0;
        if (kids[0]->kind == SN_WORD) {
            object->name = kids[0]->text;
            i = 1;
        }
        for (; i < body; ++i) {
            auto* atom = new PUAtomAbstractNode(object);
            atom->value = kids[i]->text;
            atom->sourceFile = kids[i]->sourceFile;
            atom->line = kids[i]->line;
            object->values.push_back(atom);
        }
        insert(object);
        PUAbstractNode* saved = _current;
        _current = object;
        for (const PUScriptSyntaxNode* child : kids[body]->children) visitSyntaxNode(child);
        _current = saved;
        return;
    }
    auto* property = new PUPropertyAbstractNode(_current);
    property->sourceFile = node->sourceFile;
    property->line = node->line;
    property->name = node->text;
    insert(property);
    PUAbstractNode* saved = _current;
    _current = property;
    for (const PUScriptSyntaxNode* child : kids) visitSyntaxNode(child);
    _current = saved;
}

} // namespace talvik2d
