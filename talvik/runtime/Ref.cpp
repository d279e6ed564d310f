#include "runtime/Ref.h"

#include "runtime/AutoreleasePool.h"
#include "runtime/ScriptEngineRegistry.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace talvik2d {

namespace {
// Records are also made on loader threads (the armature reader parses on its worker).
std::atomic<unsigned int> g_lastObjectId{0};
int g_freeHolds = 0;
std::vector<Ref*>* g_heldFrees = nullptr;
int g_scriptCalls = 0;
int g_turns = 0;
// One of g_freeHolds, taken by script code and kept until a settling point.
bool g_scriptHold = false;

void endScriptHold() {
    // A destructor run here may call scripts (a callback's end tells the host), which takes the hold again and,
    // inside a turn, keeps it past that call: the rest of the queue would then go only at the turn's end, after
    // what comes next (a restart's new game) met the old objects. Settled until no call took it again.
    while (g_scriptHold && g_scriptCalls == 0) {
        g_scriptHold = false;
        Ref::endHoldFrees();
    }
}
} // namespace

Ref::Ref() : _referenceCount(1), _ID(g_lastObjectId.fetch_add(1, std::memory_order_relaxed) + 1) {}

Ref::~Ref() {
    // Deleted some other way while it waited: it must not be deleted again.
    if (_freeHeld && g_heldFrees) {
        auto it = std::find(g_heldFrees->begin(), g_heldFrees->end(), this);
        if (it != g_heldFrees->end()) g_heldFrees->erase(it);
    }
    ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstalledEngine();
    if (!engine) return;
    if (_scriptID != 0 || engine->getScriptKind() == ScriptKind::JAVASCRIPT) engine->removeScriptObject(this);
}

void Ref::freeOrHold() {
    if (g_freeHolds == 0) {
        delete this;
        return;
    }
    // Retained and released again while it waits (through a pointer kept elsewhere): queued once.
    if (_freeHeld) return;
    if (!g_heldFrees) g_heldFrees = new std::vector<Ref*>();
    g_heldFrees->push_back(this);
    _freeHeld = true;
}

void Ref::holdFrees() { ++g_freeHolds; }

void Ref::endHoldFrees() {
    if (g_freeHolds == 0 || --g_freeHolds > 0) return;
    // Destructors release what they hold; with no hold those go at once, and a hold they open queues anew.
    while (g_heldFrees && !g_heldFrees->empty() && g_freeHolds == 0) {
        std::vector<Ref*> waiting;
        waiting.swap(*g_heldFrees);
        for (size_t i = 0; i < waiting.size(); ++i) {
            Ref* object = waiting[i];
            object->_freeHeld = false;
            // Taken again meanwhile: it lives on with its new owners.
            if (object->_referenceCount == 0) delete object;
            if (g_freeHolds > 0) {
                // A destructor began a hold: the rest wait for it.
                g_heldFrees->insert(g_heldFrees->end(), waiting.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                    waiting.end());
                for (auto it = waiting.begin() + static_cast<std::ptrdiff_t>(i) + 1; it != waiting.end(); ++it)
                    (*it)->_freeHeld = true;
                return;
            }
        }
    }
}

void Ref::scriptCallBegins() {
    if (g_scriptCalls++ == 0 && !g_scriptHold) {
        g_scriptHold = true;
        holdFrees();
    }
}

void Ref::scriptCallEnds() {
    if (g_scriptCalls == 0 || --g_scriptCalls > 0) return;
    if (g_turns == 0) endScriptHold();
}

Ref::Turn::Turn() { ++g_turns; }

Ref::Turn::~Turn() {
    if (--g_turns == 0) endScriptHold();
}

void Ref::settleFrees() { endScriptHold(); }

bool Ref::freesHeld() { return g_freeHolds > 0; }

size_t Ref::heldFreeCount() { return g_heldFrees ? g_heldFrees->size() : 0; }

Ref* Ref::autorelease() {
    AutoreleasePoolStack::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace talvik2d
