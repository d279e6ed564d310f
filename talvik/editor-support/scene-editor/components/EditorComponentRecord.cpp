#include "editor-support/scene-editor/components/EditorComponentRecord.h"

#include "editor-support/scene-editor/legacy/BinaryJsonLoader.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/widget-readers/WidgetReader.h"

namespace talvik2d {

const BinaryJsonNode* EditorComponentRecord::member(int index) const {
    if (!hasBinary() || index < 0 || index >= BinaryJsonNode::getChildCount(node, loader)) return nullptr;
    return BinaryJsonNode::getChild(node, index, loader);
}

const BinaryJsonNode* EditorComponentRecord::member(int parent, int index) const {
    const BinaryJsonNode* outer = member(parent);
    if (!outer || index < 0 || index >= BinaryJsonNode::getChildCount(outer, loader)) return nullptr;
    return BinaryJsonNode::getChild(outer, index, loader);
}

bool EditorComponentRecord::memberText(int index, std::string* out) const {
    const BinaryJsonNode* found = member(index);
    if (!found) return false;
    *out = BinaryJsonNode::getValue(found, loader);
    return true;
}

bool EditorComponentRecord::memberText(int parent, int index, std::string* out) const {
    const BinaryJsonNode* found = member(parent, index);
    if (!found) return false;
    *out = BinaryJsonNode::getValue(found, loader);
    return true;
}

int EditorComponentRecord::memberCount(int index) const {
    const BinaryJsonNode* found = member(index);
    return found ? BinaryJsonNode::getChildCount(found, loader) : 0;
}

bool readComponentFileRecord(const EditorComponentRecord& record, int fileDataMember, ComponentFileRecord* out) {
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    if (record.json) {
        const JsonValue& object = *record.json;
        const char* className = json->getString(object, "classname", nullptr);
        if (!className) return false;
        out->className = className;
        const char* name = json->getString(object, "name", nullptr);
        out->componentName = name ? name : "";
        const JsonValue& fileData = json->getMember(object, "fileData");
        if (fileData.isNull()) return false;
        if (const char* path = json->getString(fileData, "path", nullptr)) {
            out->hasPath = true;
            out->path = path;
        }
        if (const char* plist = json->getString(fileData, "plistFile", nullptr)) {
            out->hasPlist = true;
            out->plistFile = plist;
        }
        out->resourceType = json->getInt(fileData, "resourceType", -1);
        return true;
    }
    if (!record.hasBinary()) return false;
    if (!record.memberText(1, &out->className)) return false;
    record.memberText(2, &out->componentName);
    if (record.memberCount(fileDataMember) <= 0) return false;
    out->hasPath = record.memberText(fileDataMember, 0, &out->path);
    out->hasPlist = record.memberText(fileDataMember, 1, &out->plistFile);
    // A missing member reads as the empty text, as every position does.
    std::string type;
    record.memberText(fileDataMember, 2, &type);
    out->resourceType = talvikstudio::WidgetReader::getInstance()->intFromText(type.c_str());
    return true;
}

} // namespace talvik2d
