#include "editor-support/scene-editor/loader/ExportVerifier.h"

#include <cstring>
#include <new>
#include <string>

#include "ExportFormat_generated.h"
#include "editor-support/scene-editor/loader/EditorTypes.h"
#include "editor-support/scene-editor/loader/NodeReaderProtocol.h"
#include "runtime/ReadBudget.h"

namespace talvik2d {

using namespace talvik2d::sceneexport;
using talvikstudio::tableOf;

std::string exportText(const flatbuffers::String* s) { return s ? s->str() : std::string(); }

namespace {

bool sameText(const std::string& text, const flatbuffers::String* s) {
    const size_t size = s ? s->size() : 0;
    return text.size() == size && (size == 0 || std::memcmp(text.data(), s->data(), size) == 0);
}

thread_local NodeBuilderMemo* t_memo = nullptr;
// The budget of the buffer being verified: nodes and their options each take a unit (a tab's nested trees
// too), and a node of a heavy class its weight. The verifier's own limit counts every table, those inside options too, a few to a node.
thread_local ReadBudget* t_budget = nullptr;
constexpr uint64_t kTablesPerUnit = 4;

bool takeUnit() { return !t_budget || t_budget->take(); }

// A node whose class costs more to build than a plain node takes the difference too.
bool takeWeight(const NodeTree* node) {
    const unsigned weight = NodeBuilderMemo::builderOf(node).weight;
    return !t_budget || weight <= 1 || t_budget->take(weight - 1);
}

bool verifyOptions(flatbuffers::Verifier& v, const Options* options, const NodeTree* node) {
    if (!options) return true;
    if (!takeUnit()) return false;
    const flatbuffers::Table* table = tableOf(options);
    if (!table->VerifyTableStart(v) || !table->VerifyOffset(v, Options::VT_DATA)) return false;
    const flatbuffers::Table* data = tableOf(options->data());
    const EditorNodeBuilder builder = NodeBuilderMemo::builderOf(node);
    const bool ok = builder.reader ? builder.reader->verifyOptions(v, data) : v.VerifyTable(options->data());
    return ok && v.EndTable();
}

// Timelines and their frames take their units before the generated check walks them (it may count every
// table, but only against the verifier's own limit).
bool countAction(flatbuffers::Verifier& v, const NodeAction* action) {
    if (!action) return true;
    const flatbuffers::Table* table = tableOf(action);
    if (!table->VerifyTableStart(v) || !table->VerifyOffset(v, NodeAction::VT_TIMELINES) ||
        !v.VerifyVector(action->timelines()))
        return false;
    if (const auto* timelines = action->timelines()) {
        for (flatbuffers::uoffset_t i = 0; i < timelines->size(); ++i) {
            const TimelineTable* timeline = timelines->Get(i);
            const flatbuffers::Table* line = tableOf(timeline);
            if (!takeUnit() || !line->VerifyTableStart(v) || !line->VerifyOffset(v, TimelineTable::VT_FRAMES) ||
                !v.VerifyVector(timeline->frames()))
                return false;
            if (timeline->frames() && t_budget && !t_budget->take(timeline->frames()->size())) return false;
            v.EndTable();
        }
    }
    return v.EndTable();
}

} // namespace

// Memos nest: the outermost one serves the loads inside it.
NodeBuilderMemo::NodeBuilderMemo() : _outer(t_memo) {
    if (!_outer) t_memo = this;
}

NodeBuilderMemo::~NodeBuilderMemo() {
    if (t_memo == this) t_memo = nullptr;
}

EditorNodeBuilder NodeBuilderMemo::builderOf(const NodeTree* node) {
    NodeBuilderMemo* memo = t_memo;
    if (!memo) return editorNodeBuilder(exportText(node->classname()), exportText(node->customClassName()));
    for (const Entry& entry : memo->_entries)
        if (sameText(entry.className, node->classname()) && sameText(entry.customClassName, node->customClassName()))
            return entry.builder;
    Entry entry{exportText(node->classname()), exportText(node->customClassName()), EditorNodeBuilder()};
    entry.builder = editorNodeBuilder(entry.className, entry.customClassName);
    memo->_entries.push_back(entry);
    return entry.builder;
}

bool verifyNodeTree(flatbuffers::Verifier& v, const NodeTree* node) {
    if (!node) return true;
    if (!takeUnit()) return false;
    const flatbuffers::Table* table = tableOf(node);
    // Class names first: the options are checked as the table they name.
    if (!table->VerifyTableStart(v) || !table->VerifyOffset(v, NodeTree::VT_CLASSNAME) ||
        !v.VerifyString(node->classname()) || !table->VerifyOffset(v, NodeTree::VT_CUSTOMCLASSNAME) ||
        !v.VerifyString(node->customClassName()) || !takeWeight(node) || !table->VerifyOffset(v, NodeTree::VT_OPTIONS) ||
        !verifyOptions(v, node->options(), node) || !table->VerifyOffset(v, NodeTree::VT_CHILDREN) ||
        !v.VerifyVector(node->children()))
        return false;
    if (const auto* children = node->children()) {
        for (flatbuffers::uoffset_t i = 0; i < children->size(); ++i)
            if (!verifyNodeTree(v, children->Get(i))) return false;
    }
    return v.EndTable();
}

const uint8_t* alignedBytes(const uint8_t* bytes, size_t size, std::unique_ptr<uint32_t[]>* storage) {
    if (reinterpret_cast<uintptr_t>(bytes) % alignof(uint32_t) == 0) return bytes;
    storage->reset(new (std::nothrow) uint32_t[(size + 3) / 4]);
    if (!*storage) return nullptr;
    std::memcpy(storage->get(), bytes, size);
    return reinterpret_cast<const uint8_t*>(storage->get());
}

bool verifyExportBuffer(const uint8_t* data, size_t size, const std::string& fileName) {
    NodeBuilderMemo memo;
    if (!data || size < sizeof(flatbuffers::uoffset_t) || size >= FLATBUFFERS_MAX_BUFFER_SIZE) return false;
    if (reinterpret_cast<uintptr_t>(data) % alignof(flatbuffers::uoffset_t) != 0) return false;
    const flatbuffers::uoffset_t rootOffset = flatbuffers::ReadScalar<flatbuffers::uoffset_t>(data);
    if (rootOffset == 0 || rootOffset >= size) return false;
    ReadBudget budget("ZXLoader", fileName, size);
    struct Scope {
        ReadBudget* outer;
        explicit Scope(ReadBudget* budget) : outer(t_budget) { t_budget = budget; }
        ~Scope() { t_budget = outer; }
    } scope(&budget);
    flatbuffers::Verifier::Options options;
    options.max_depth = kExportMaxTableDepth;
    options.max_tables = static_cast<flatbuffers::uoffset_t>(budget.limit() * kTablesPerUnit);
    flatbuffers::Verifier v(data, size, options);
    const ExportRoot* root = flatbuffers::GetRoot<ExportRoot>(data);
    const flatbuffers::Table* table = tableOf(root);
    return table->VerifyTableStart(v) && table->VerifyOffset(v, ExportRoot::VT_VERSION) &&
           v.VerifyString(root->version()) && table->VerifyOffset(v, ExportRoot::VT_TEXTURES) &&
           v.VerifyVector(root->textures()) && v.VerifyVectorOfStrings(root->textures()) &&
           table->VerifyOffset(v, ExportRoot::VT_TEXTURESPNG) && v.VerifyVector(root->texturesPng()) &&
           v.VerifyVectorOfStrings(root->texturesPng()) && table->VerifyOffset(v, ExportRoot::VT_NODETREE) &&
           verifyNodeTree(v, root->nodeTree()) && table->VerifyOffset(v, ExportRoot::VT_ACTION) &&
           countAction(v, root->action()) && v.VerifyTable(root->action()) &&
           table->VerifyOffset(v, ExportRoot::VT_ANIMATIONLIST) && v.VerifyVector(root->animationList()) &&
           v.VerifyVectorOfTables(root->animationList()) && v.EndTable();
}

} // namespace talvik2d
