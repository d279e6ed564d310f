#include "runtime/Properties.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

#include "device/FileUtils.h"
#include "runtime/Data.h"
#include "runtime/Log.h"
#include "runtime/Mat4.h"
#include "runtime/Quaternion.h"
#include "runtime/Vec2.h"
#include "runtime/Vec3.h"
#include "runtime/Vec4.h"

namespace talvik2d {

namespace {

const char* const kWhiteSpace = " \t\n\v\f\r";
// Longer lines are read as several.
const size_t kMaxLineLength = 2047;
// Real files nest a handful of levels; the reader and the resolution recurse once per level.
const int kMaxNamespaceDepth = 64;
// Inheritance copies namespaces; a small text can otherwise ask for copies without end.
const size_t kMaxInheritedNamespaces = size_t(1) << 16;

bool isWhiteSpace(char c) { return c != '\0' && std::strchr(kWhiteSpace, c) != nullptr; }

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// "${name}" as a whole; the name goes to *name.
bool isReference(const char* text, std::string* name) {
    size_t length = std::strlen(text);
    if (length < 4 || text[0] != '$' || text[1] != '{' || text[length - 1] != '}') return false;
    if (name) name->assign(text + 2, length - 3);
    return true;
}

// strtok over one line: skips leading delimiters, then takes the characters up to the next delimiter
// and steps over that delimiter.
class LineTokens {
public:
    explicit LineTokens(const std::string& line) : _line(line) {}

    bool next(const char* delimiters, std::string* token) {
        size_t start = _line.find_first_not_of(delimiters, _pos);
        if (start == std::string::npos) {
            _pos = _line.size();
            return false;
        }
        size_t end = _line.find_first_of(delimiters, start);
        if (end == std::string::npos) {
            *token = _line.substr(start);
            _pos = _line.size();
        } else {
            *token = _line.substr(start, end - start);
            _pos = end + 1;
        }
        return true;
    }

private:
    const std::string& _line;
    size_t _pos = 0;
};

} // namespace

struct Properties::Resolution {
    // Ids of the namespaces waiting for their parent to be resolved: a parent among them is a cycle. Ids, not
    // pointers: resolving copies namespaces, and a copy is the same namespace.
    std::vector<std::string> waiting;
    std::vector<Properties*>* retired = nullptr;
    size_t copied = 0;
    bool exhausted = false;
};

Properties::Properties() = default;

Properties::Properties(const Data* data, ssize_t* dataIdx, const std::string& name, const std::string& id,
                       const std::string& parentID, Properties* parent)
    : _data(data), _dataIdx(dataIdx), _namespace(name), _id(id), _parentID(parentID), _parent(parent) {
    _depth = parent ? parent->_depth + 1 : 0;
    readProperties();
    rewind();
    _data = nullptr;
    _dataIdx = nullptr;
}

Properties::Properties(const Properties& copy)
    : _namespace(copy._namespace), _id(copy._id), _parentID(copy._parentID), _properties(copy._properties),
      _parent(copy._parent) {
    _namespaces.reserve(copy._namespaces.size());
    for (const Properties* nested : copy._namespaces) _namespaces.push_back(new Properties(*nested));
}

Properties::~Properties() {
    for (Properties* nested : _namespaces) delete nested;
    for (Properties* retired : _retired) delete retired;
}

Properties* Properties::createNonRefCounted(const std::string& url) {
    if (url.empty()) return nullptr;

    std::string fileName = url;
    std::vector<std::string> path;
    size_t hash = url.rfind('#');
    if (hash != std::string::npos) {
        fileName = url.substr(0, hash);
        std::string rest = url.substr(hash + 1);
        size_t start = 0;
        while (true) {
            size_t slash = rest.find('/', start);
            path.push_back(rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
    }

    FileUtils* files = FileUtils::getInstance();
    Data data = files ? files->getDataFromFile(fileName) : Data();
    ssize_t dataIdx = 0;
    auto* root = new Properties(&data, &dataIdx, std::string(), std::string(), std::string(), nullptr);
    if (root->_tooDeep) {
        log("Properties: '%s' nests namespaces deeper than %d levels; refused", fileName.c_str(), kMaxNamespaceDepth);
        delete root;
        return nullptr;
    }

    Resolution resolution;
    resolution.retired = &root->_retired;
    root->resolveInheritance(nullptr, 0, resolution);
    if (resolution.exhausted) {
        log("Properties: inheritance in '%s' would copy more than %zu namespaces; refused", fileName.c_str(),
            kMaxInheritedNamespaces);
        delete root;
        return nullptr;
    }

    Properties* selected = root;
    for (const std::string& element : path) {
        Properties* match = nullptr;
        for (Properties* nested : selected->_namespaces) {
            if (nested->_id == element) {
                match = nested;
                break;
            }
        }
        selected = match;
        if (!selected) break;
    }
    if (!selected) {
        delete root;
        return nullptr;
    }
    if (selected == root) return root;
    Properties* result = selected->clone();
    delete root;
    return result;
}

void Properties::skipWhiteSpace() {
    const char* bytes = reinterpret_cast<const char*>(_data->getBytes());
    while (*_dataIdx < _data->getSize() && isWhiteSpace(bytes[*_dataIdx])) ++*_dataIdx;
}

std::string Properties::readLine() {
    const char* bytes = reinterpret_cast<const char*>(_data->getBytes());
    ssize_t start = *_dataIdx;
    ssize_t end = start;
    while (end < _data->getSize() && bytes[end] != '\n' && static_cast<size_t>(end - start) < kMaxLineLength) ++end;
    *_dataIdx = end;
    return std::string(bytes + start, static_cast<size_t>(end - start));
}

void Properties::readProperties() {
    if (_depth > kMaxNamespaceDepth) {
        Properties* root = this;
        while (root->_parent) root = root->_parent;
        root->_tooDeep = true;
        *_dataIdx = _data->getSize(); // the whole text is refused: read no further
        return;
    }
    bool inComment = false;
    while (true) {
        skipWhiteSpace();
        if (*_dataIdx >= _data->getSize()) return;
        const std::string line = readLine();

        if (inComment) {
            const std::string right = line.substr(0, line.find_last_not_of(kWhiteSpace) + 1);
            if (startsWith(line, "*/") || (right.size() >= 2 && right.compare(right.size() - 2, 2, "*/") == 0)) {
                inComment = false;
            }
            continue;
        }
        if (startsWith(line, "/*")) {
            inComment = true;
            continue;
        }
        if (startsWith(line, "//")) continue;

        if (line.find('=') != std::string::npos) {
            size_t nameStart = line.find_first_not_of('=');
            if (nameStart == std::string::npos) return;
            size_t nameEnd = line.find('=', nameStart);
            if (nameEnd == std::string::npos || nameEnd + 1 >= line.size()) return;
            const std::string name = trimmed(line.substr(nameStart, nameEnd - nameStart));
            const std::string value = trimmed(line.substr(nameEnd + 1));
            std::string variable;
            if (isReference(name.c_str(), &variable)) {
                setVariable(variable.c_str(), value.c_str());
            } else {
                _properties.emplace_back(name, value);
            }
            continue;
        }

        LineTokens tokens(line);
        std::string name;
        if (!tokens.next(" \t\n{", &name)) return;
        name = trimmed(name);
        if (name.empty() || name[0] == '}') return;
        std::string id;
        if (tokens.next(":{", &id)) id = trimmed(id);
        std::string parentID;
        if (line.find(':') != std::string::npos && tokens.next("{", &parentID)) parentID = trimmed(parentID);

        if (line.find('{') != std::string::npos) {
            size_t firstClose = line.find('}');
            if (firstClose != std::string::npos && firstClose == line.find_last_not_of(kWhiteSpace)) {
                // "name id {}": an empty namespace, nothing to read.
                auto* empty = new Properties();
                empty->_namespace = name;
                empty->_id = id;
                empty->_parentID = parentID;
                empty->_parent = this;
                _namespaces.push_back(empty);
            } else {
                addNestedNamespace(name, id, parentID);
            }
            continue;
        }

        // The "{" may stand on a line of its own.
        skipWhiteSpace();
        const char* bytes = reinterpret_cast<const char*>(_data->getBytes());
        if (*_dataIdx < _data->getSize() && bytes[*_dataIdx] == '{') {
            ++*_dataIdx;
            addNestedNamespace(name, id, parentID);
        } else {
            _properties.emplace_back(name, id);
        }
    }
}

void Properties::addNestedNamespace(const std::string& name, const std::string& id, const std::string& parentID) {
    _namespaces.push_back(new Properties(_data, _dataIdx, name, id, parentID, this));
}

void Properties::resolveInheritance(const char* id, int depth, Resolution& resolution) {
    Properties* derived = id ? getNamespace(id) : getNextNamespace();
    while (derived && !resolution.exhausted) {
        Properties* parent = derived->_parentID.empty() ? nullptr : getNamespace(derived->_parentID.c_str());
        if (parent) {
            const bool cycle = parent == derived ||
                               std::find(resolution.waiting.begin(), resolution.waiting.end(), parent->_id) !=
                                   resolution.waiting.end() ||
                               parent->encloses(derived);
            if (cycle) {
                log("Properties: namespace '%s' ('%s') inherits from '%s' in a cycle; the parent is ignored",
                    derived->_namespace.c_str(), derived->_id.c_str(), derived->_parentID.c_str());
            } else if (depth + parent->subtreeHeight() > kMaxNamespaceDepth) {
                log("Properties: namespace '%s' ('%s') would nest deeper than %d levels; the parent is ignored",
                    derived->_namespace.c_str(), derived->_id.c_str(), kMaxNamespaceDepth);
            } else {
                resolution.waiting.push_back(derived->_id);
                resolveInheritance(parent->_id.c_str(), depth, resolution);
                resolution.waiting.pop_back();
                if (resolution.exhausted) return;

                // The overrides, the parent's namespaces and what merging may copy again.
                resolution.copied += 2 * derived->subtreeSize() + parent->subtreeSize();
                if (resolution.copied > kMaxInheritedNamespaces) {
                    resolution.exhausted = true;
                    return;
                }
                std::unique_ptr<Properties> overrides(new Properties(*derived));
                // Copied before the derived namespace's own nested ones go: the parent may be one of them.
                std::vector<Properties*> inherited;
                inherited.reserve(parent->_namespaces.size());
                for (const Properties* nested : parent->_namespaces) inherited.push_back(new Properties(*nested));
                resolution.retired->insert(resolution.retired->end(), derived->_namespaces.begin(),
                                           derived->_namespaces.end());
                derived->_namespaces = std::move(inherited);
                derived->_namespacesItr = BEFORE_FIRST;
                derived->_properties = parent->_properties;
                derived->_propertiesItr = BEFORE_FIRST;
                derived->mergeWith(overrides.get());
            }
        }
        derived->resolveInheritance(nullptr, depth + 1, resolution);
        derived = id ? nullptr : getNextNamespace();
    }
}

bool Properties::encloses(const Properties* other) const {
    for (const Properties* nested : _namespaces)
        if (nested == other || nested->encloses(other)) return true;
    return false;
}

size_t Properties::subtreeSize() const {
    size_t size = 1;
    for (const Properties* nested : _namespaces) size += nested->subtreeSize();
    return size;
}

int Properties::subtreeHeight() const {
    int height = 0;
    for (const Properties* nested : _namespaces) height = std::max(height, nested->subtreeHeight() + 1);
    return height;
}

void Properties::mergeWith(const Properties* overrides) {
    for (const Property& property : overrides->_properties) {
        const char* value = overrides->getString(property.name.c_str());
        const std::string copy = value ? value : "";
        setString(property.name.c_str(), copy.c_str());
    }
    for (const Properties* theirs : overrides->_namespaces) {
        bool merged = false;
        const size_t count = _namespaces.size();
        for (size_t i = 0; i < count; ++i) {
            Properties* mine = _namespaces[i];
            if (mine->_namespace == theirs->_namespace && mine->_id == theirs->_id) {
                mine->mergeWith(theirs);
                merged = true;
            }
        }
        if (!merged) _namespaces.push_back(new Properties(*theirs));
    }
}

Properties* Properties::clone() const {
    auto* result = new Properties();
    result->_namespace = _namespace;
    result->_id = _id;
    result->_parentID = _parentID;
    result->_properties = _properties;
    result->_namespaces.reserve(_namespaces.size());
    for (const Properties* nested : _namespaces) {
        Properties* child = nested->clone();
        child->_parent = result;
        result->_namespaces.push_back(child);
    }
    return result;
}

Properties* Properties::getNamespace(const char* id, bool searchNames, bool recurse) const {
    if (!id) return nullptr;
    for (Properties* nested : _namespaces) {
        const std::string& key = searchNames ? nested->_namespace : nested->_id;
        if (key == id) return nested;
        if (recurse) {
            Properties* found = nested->getNamespace(id, searchNames, true);
            if (found) return found;
        }
    }
    return nullptr;
}

Properties* Properties::getNextNamespace() {
    _namespacesItr = _namespacesItr == BEFORE_FIRST ? 0 : _namespacesItr + 1;
    if (_namespacesItr >= _namespaces.size()) {
        _namespacesItr = BEFORE_FIRST;
        return nullptr;
    }
    return _namespaces[_namespacesItr];
}

const char* Properties::getNextProperty() {
    _propertiesItr = _propertiesItr == BEFORE_FIRST ? 0 : _propertiesItr + 1;
    if (_propertiesItr >= _properties.size()) {
        _propertiesItr = BEFORE_FIRST;
        return nullptr;
    }
    return _properties[_propertiesItr].name.c_str();
}

void Properties::rewind() {
    _propertiesItr = BEFORE_FIRST;
    _namespacesItr = BEFORE_FIRST;
}

const Properties::Property* Properties::findProperty(const char* name) const {
    for (const Property& property : _properties) {
        if (property.name == name) return &property;
    }
    return nullptr;
}

const Properties::Property* Properties::currentProperty() const {
    if (_propertiesItr == BEFORE_FIRST || _propertiesItr >= _properties.size()) return nullptr;
    return &_properties[_propertiesItr];
}

const char* Properties::getString(const char* name, const char* defaultValue) const {
    std::string variable;
    if (name && isReference(name, &variable)) return getVariable(variable.c_str(), defaultValue);
    const Property* property = name ? findProperty(name) : currentProperty();
    if (!property) return defaultValue;
    if (isReference(property->value.c_str(), &variable)) return getVariable(variable.c_str(), defaultValue);
    return property->value.c_str();
}

bool Properties::exists(const char* name) const { return name && findProperty(name) != nullptr; }

Properties::Type Properties::getType(const char* name) const {
    const char* value = getString(name);
    if (!value) return Type::NONE;
    const long commas = std::count(value, value + std::strlen(value), ',');
    if (commas > 0) {
        switch (commas) {
        case 1:
            return Type::VECTOR2;
        case 2:
            return Type::VECTOR3;
        case 3:
            return Type::VECTOR4;
        case 15:
            return Type::MATRIX;
        default:
            return Type::STRING;
        }
    }
    const char* c = value;
    if (*c == '-') ++c;
    if (!std::isdigit(static_cast<unsigned char>(*c))) return Type::STRING;
    int points = 0;
    for (++c; *c; ++c) {
        if (*c == '.') {
            if (++points > 1) return Type::STRING;
        } else if (!std::isdigit(static_cast<unsigned char>(*c))) {
            return Type::STRING;
        }
    }
    return Type::NUMBER;
}

bool Properties::getBool(const char* name, bool defaultValue) const {
    const char* value = getString(name);
    if (!value) return defaultValue;
    return std::strcmp(value, "true") == 0;
}

int Properties::getInt(const char* name) const {
    const char* value = getString(name);
    int result = 0;
    if (!value || std::sscanf(value, "%d", &result) != 1) return 0;
    return result;
}

long Properties::getLong(const char* name) const {
    const char* value = getString(name);
    long result = 0;
    if (!value || std::sscanf(value, "%ld", &result) != 1) return 0;
    return result;
}

float Properties::getFloat(const char* name) const {
    const char* value = getString(name);
    float result = 0.0f;
    if (!value || std::sscanf(value, "%f", &result) != 1) return 0.0f;
    return result;
}

bool Properties::getVec2(const char* name, Vec2* out) const { return parseVec2(getString(name), out); }

bool Properties::getVec3(const char* name, Vec3* out) const { return parseVec3(getString(name), out); }

bool Properties::getVec4(const char* name, Vec4* out) const { return parseVec4(getString(name), out); }

bool Properties::getQuaternionFromAxisAngle(const char* name, Quaternion* out) const {
    return parseAxisAngle(getString(name), out);
}

bool Properties::getColor(const char* name, Vec3* out) const { return parseColor(getString(name), out); }

bool Properties::getColor(const char* name, Vec4* out) const { return parseColor(getString(name), out); }

bool Properties::getMat4(const char* name, Mat4* out) const {
    const char* value = getString(name);
    float m[16];
    bool read = value &&
                std::sscanf(value, "%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f", &m[0], &m[1], &m[2], &m[3], &m[4],
                            &m[5], &m[6], &m[7], &m[8], &m[9], &m[10], &m[11], &m[12], &m[13], &m[14], &m[15]) == 16;
    if (out) {
        if (read) {
            out->set(m);
        } else {
            out->setIdentity();
        }
    }
    return read;
}

bool Properties::parseVec2(const char* str, Vec2* out) {
    float x = 0.0f, y = 0.0f;
    bool read = str && std::sscanf(str, "%f,%f", &x, &y) == 2;
    if (!read) x = y = 0.0f;
    if (out) out->set(x, y);
    return read;
}

bool Properties::parseVec3(const char* str, Vec3* out) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    bool read = str && std::sscanf(str, "%f,%f,%f", &x, &y, &z) == 3;
    if (!read) x = y = z = 0.0f;
    if (out) out->set(x, y, z);
    return read;
}

bool Properties::parseVec4(const char* str, Vec4* out) {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    bool read = str && std::sscanf(str, "%f,%f,%f,%f", &x, &y, &z, &w) == 4;
    if (!read) x = y = z = w = 0.0f;
    if (out) out->set(x, y, z, w);
    return read;
}

bool Properties::parseAxisAngle(const char* str, Quaternion* out) {
    float x = 0.0f, y = 0.0f, z = 0.0f, degrees = 0.0f;
    bool read = str && std::sscanf(str, "%f,%f,%f,%f", &x, &y, &z, &degrees) == 4;
    if (out) {
        if (read) {
            *out = Quaternion(Vec3(x, y, z), degrees * 0.017453292f);
        } else {
            out->setIdentity();
        }
    }
    return read;
}

bool Properties::parseColor(const char* str, Vec3* out) {
    unsigned int color = 0;
    bool read = str && std::strlen(str) == 7 && str[0] == '#' && std::sscanf(str + 1, "%x", &color) == 1;
    if (out) *out = read ? Vec3::fromColor(color) : Vec3();
    return read;
}

bool Properties::parseColor(const char* str, Vec4* out) {
    unsigned int color = 0;
    bool read = str && std::strlen(str) == 9 && str[0] == '#' && std::sscanf(str + 1, "%x", &color) == 1;
    if (out) *out = read ? Vec4::fromColor(color) : Vec4();
    return read;
}

bool Properties::setString(const char* name, const char* value) {
    const char* text = value ? value : "";
    if (name) {
        for (Property& property : _properties) {
            if (property.name == name) {
                property.value = text;
                return true;
            }
        }
        _properties.emplace_back(name, text);
        return true;
    }
    if (_propertiesItr == BEFORE_FIRST || _propertiesItr >= _properties.size()) return false;
    _properties[_propertiesItr].value = text;
    return true;
}

const char* Properties::getVariable(const char* name, const char* defaultValue) const {
    if (!name) return defaultValue;
    for (const Properties* level = this; level; level = level->_parent) {
        if (!level->_variables) continue;
        for (const Property& variable : *level->_variables) {
            if (variable.name == name) return variable.value.c_str();
        }
    }
    return defaultValue;
}

Properties::Property* Properties::findOutermostVariable(const std::string& name) {
    Property* found = nullptr;
    for (Properties* level = this; level; level = level->_parent) {
        if (!level->_variables) continue;
        for (Property& variable : *level->_variables) {
            if (variable.name == name) {
                found = &variable;
                break;
            }
        }
    }
    return found;
}

void Properties::setVariable(const char* name, const char* value) {
    if (!name) return;
    const char* text = value ? value : "";
    Property* existing = findOutermostVariable(name);
    if (existing) {
        existing->value = text;
        return;
    }
    if (!_variables) _variables.reset(new std::vector<Property>());
    _variables->emplace_back(name, text);
}

} // namespace talvik2d
