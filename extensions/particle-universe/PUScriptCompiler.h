#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "PUScriptParser.h"

namespace talvik2d {

class Ref;

enum PUAbstractNodeKind : int32_t { AN_ATOM = 1, AN_OBJECT = 2, AN_PROPERTY = 3 };

class PUAbstractNode;
using PUAbstractNodeList = std::list<PUAbstractNode*>;

class PUAbstractNode {
public:
    explicit PUAbstractNode(PUAbstractNode* parentNode, PUAbstractNodeKind nodeKind)
        : kind(nodeKind), parent(parentNode) {}
    virtual ~PUAbstractNode() = default;
    virtual PUAbstractNode* cloneNode() const = 0;
    virtual std::string getText() const = 0;

    std::string sourceFile;
    uint32_t line = 0;
    PUAbstractNodeKind kind;
    PUAbstractNode* parent;
    // What a translator made of this node; not owned. Read it through puContextAs: any kind of object can
    // stand where a hostile script puts a block.
    Ref* context = nullptr;
};

class PUAtomAbstractNode : public PUAbstractNode {
public:
    explicit PUAtomAbstractNode(PUAbstractNode* parentNode) : PUAbstractNode(parentNode, AN_ATOM) {}
    PUAbstractNode* cloneNode() const override;
    std::string getText() const override { return value; }
    std::string value;
};

class PUPropertyAbstractNode : public PUAbstractNode {
public:
    explicit PUPropertyAbstractNode(PUAbstractNode* parentNode) : PUAbstractNode(parentNode, AN_PROPERTY) {}
    ~PUPropertyAbstractNode() override;
    PUAbstractNode* cloneNode() const override;
    std::string getText() const override { return name; }
    std::string name;
    PUAbstractNodeList values; // owned
};

class PUObjectAbstractNode : public PUAbstractNode {
public:
    explicit PUObjectAbstractNode(PUAbstractNode* parentNode) : PUAbstractNode(parentNode, AN_OBJECT) {}
    ~PUObjectAbstractNode() override;
    PUAbstractNode* cloneNode() const override;
    std::string getText() const override { return className; }
    std::string name;
    std::string className;
    PUAbstractNodeList children; // owned
    PUAbstractNodeList values;   // owned
};

// Reads particle and material scripts once per path and keeps their abstract trees for the process.
class PUScriptCompiler {
public:
    static PUScriptCompiler* getInstance();
    ~PUScriptCompiler();

    // The cached top-level nodes of the path, or null; isFirstCompile tells whether this call read the file.
    const PUAbstractNodeList* compile(const std::string& path, bool& isFirstCompile);
    // Compiles text as if it were the file at path (the cache is shared with compile).
    const PUAbstractNodeList* compileText(const std::string& text, const std::string& path, bool& isFirstCompile);

    bool buildAbstractTree(const PUScriptSyntaxList& nodes, const std::string& path);
    void visitSyntaxNode(const PUScriptSyntaxNode* node);
    void visitSyntaxList(const PUScriptSyntaxList& nodes);

    // Drops the cached tree of a path (for tools that compile throwaway text, such as fuzzers); nothing that
    // was translated from it keeps pointers into it.
    void removeCached(const std::string& path);

    // Files read so far (cache misses that went to the file utilities).
    unsigned int fileReadCount() const { return _fileReads; }

    // What stopped the script at path from being read whole ("line 12: ..."), or null when nothing did: a body
    // the file ends inside, a statement outside any object, a brace that closes nothing, no object at all. What
    // came before the fault is in the compiled nodes.
    const std::string* faultOf(const std::string& path) const;

private:
    PUScriptCompiler() = default;
    void insert(PUAbstractNode* node);

    std::map<std::string, PUAbstractNodeList> _cache;
    std::map<std::string, std::string> _faults;
    PUAbstractNode* _current = nullptr;
    PUAbstractNodeList* _output = nullptr;
    unsigned int _fileReads = 0;
};

} // namespace talvik2d
