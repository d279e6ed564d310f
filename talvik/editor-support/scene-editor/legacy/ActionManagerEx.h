#pragma once

#include <string>
#include <unordered_map>

#include "editor-support/scene-editor/legacy/ActionObject.h"

namespace talvik2d {

// The older UI files' actions, kept per file and played and stopped by file and action name. A file's
// key is its name after the last '/', so ui/main.json and main.json share one entry.
class ActionManagerEx : public Ref {
public:
    static ActionManagerEx* getInstance();
    static void destroyInstance();

    void initWithJson(const std::string& fileName, const JsonValue& animation, Ref* root);
    void initWithBinary(const std::string& fileName, Ref* root, BinaryJsonLoader* loader, const BinaryJsonNode* node);

    ActionObject* getActionByName(const std::string& fileName, const std::string& actionName);
    ActionObject* playActionByName(const std::string& fileName, const std::string& actionName);
    ActionObject* playActionByName(const std::string& fileName, const std::string& actionName, CallFunc* endCallback);
    ActionObject* stopActionByName(const std::string& fileName, const std::string& actionName);
    void releaseActions();

    // The list stored for a file, or null when the file has none.
    const Vector<ActionObject*>* getActionList(const std::string& fileName) const;
    static std::string fileKey(const std::string& fileName);

private:
    ActionManagerEx() = default;
    ~ActionManagerEx() override;

    std::unordered_map<std::string, Vector<ActionObject*>> _actionLists;
};

} // namespace talvik2d
