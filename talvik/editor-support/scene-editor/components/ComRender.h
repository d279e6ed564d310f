#pragma once

#include <string>

#include "scene/graph/Component.h"

namespace talvik2d {

class Node;

// Keeps one render node (sprite, tile map, particle system, armature or widget) among its owner's
// children while the component is on the owner and the owner is in the scene.
class ComRender : public Component {
public:
    static const char* const COMPONENT_NAME;

    static ComRender* create();
    static ComRender* create(Node* node, const char* name);
    static Ref* createInstance();
    ~ComRender() override;

    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;
    // Reads an EditorComponentRecord; true when a render node was built.
    bool deserialize(void* record) override;

    virtual Node* getNode() const { return _render; }
    virtual void setNode(Node* node);

protected:
    // Scripts' `new` makes one without create, empty or with a node (retained) and a name.
    ComRender();
    ComRender(Node* node, const std::string& name);

private:
    void attach();
    void detach();
    // The armature named by the first "armature_data" element of a JSON or binary JSON description.
    Node* armatureNode(const std::string& filePath, const std::string& extension, const void* record);

    Node* _render = nullptr;
};

} // namespace talvik2d
