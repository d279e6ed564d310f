#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace talvik2d {

class Data;
class Mat4;
class Quaternion;
class Vec2;
class Vec3;
class Vec4;

// A text file of nested namespaces holding "name = value" lines (the format of material files), read once
// into a tree and answered through typed getters that parse the stored text on every call.
//
// Not reference-counted: the caller of createNonRefCounted owns the result and deletes it; a namespace owns
// the namespaces nested in it. Failures show as null, false or default results, never as exceptions.
// A namespace that inherits from itself, directly or through a cycle of parent ids, or from a namespace that
// encloses it, is refused with a log line and keeps its own content. A text nesting deeper
// than 64 levels, or whose inheritance would copy more than 65536 namespaces, is refused whole (null).
class Properties {
public:
    struct Property {
        std::string name;
        std::string value;
        Property(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
    };

    enum class Type {
        NONE = 0,
        STRING = 1,
        NUMBER = 2,
        VECTOR2 = 3,
        VECTOR3 = 4,
        VECTOR4 = 5,
        MATRIX = 6,
    };

    // url: a file name, optionally followed by "#" and a "/"-separated path of namespace ids. Null for an
    // empty url or a path that matches nothing; a file that cannot be read gives an empty root namespace.
    static Properties* createNonRefCounted(const std::string& url);

    ~Properties();
    Properties& operator=(const Properties&) = delete;

    const char* getNamespace() const { return _namespace.c_str(); }
    const char* getId() const { return _id.c_str(); }

    // The first nested namespace whose id (or name, with searchNames) equals id; with recurse, each nested
    // namespace's own namespaces are searched right after it.
    Properties* getNamespace(const char* id, bool searchNames = false, bool recurse = true) const;

    // Walks the nested namespaces; null at the end, after which the walk starts over.
    Properties* getNextNamespace();
    // Walks the properties, returning names; the one returned becomes the current property.
    const char* getNextProperty();
    void rewind();

    // A null name means the current property (see getNextProperty).
    const char* getString(const char* name = nullptr, const char* defaultValue = nullptr) const;
    bool exists(const char* name) const;
    Type getType(const char* name = nullptr) const;
    bool getBool(const char* name = nullptr, bool defaultValue = false) const;
    int getInt(const char* name = nullptr) const;
    long getLong(const char* name = nullptr) const;
    float getFloat(const char* name = nullptr) const;
    bool getVec2(const char* name, Vec2* out) const;
    bool getVec3(const char* name, Vec3* out) const;
    bool getVec4(const char* name, Vec4* out) const;
    bool getMat4(const char* name, Mat4* out) const;
    bool getQuaternionFromAxisAngle(const char* name, Quaternion* out) const;
    bool getColor(const char* name, Vec3* out) const;
    bool getColor(const char* name, Vec4* out) const;

    static bool parseVec2(const char* str, Vec2* out);
    static bool parseVec3(const char* str, Vec3* out);
    static bool parseVec4(const char* str, Vec4* out);
    static bool parseAxisAngle(const char* str, Quaternion* out);
    static bool parseColor(const char* str, Vec3* out);
    static bool parseColor(const char* str, Vec4* out);

    // With a name: the first property of that name takes the value, or one is appended. With a null name:
    // the current property takes it (false when there is none). A null value counts as empty.
    bool setString(const char* name, const char* value);

    const char* getVariable(const char* name, const char* defaultValue = nullptr) const;
    void setVariable(const char* name, const char* value);

private:
    // Namespaces whose inheritance is being resolved, and the namespaces taken out of the tree meanwhile.
    struct Resolution;

    Properties();
    // Reads the namespace's body from the shared text at once.
    Properties(const Data* data, ssize_t* dataIdx, const std::string& name, const std::string& id,
               const std::string& parentID, Properties* parent);
    // A copy keeps its source's parent link.
    Properties(const Properties& copy);

    void readProperties();
    void skipWhiteSpace();
    std::string readLine();
    // After "{" was consumed or found on the header line: a nested namespace whose body is read now.
    void addNestedNamespace(const std::string& name, const std::string& id, const std::string& parentID);

    // depth: how deep this namespace lies below the root.
    void resolveInheritance(const char* id, int depth, Resolution& resolution);
    // Whether other lies somewhere below this namespace.
    bool encloses(const Properties* other) const;
    // The namespaces in this subtree, this one included, and how many levels it spans.
    size_t subtreeSize() const;
    int subtreeHeight() const;
    void mergeWith(const Properties* overrides);
    Properties* clone() const;
    const Property* findProperty(const char* name) const;
    const Property* currentProperty() const;
    // The outermost namespace's variable of that name, for setVariable.
    Property* findOutermostVariable(const std::string& name);

    static const size_t BEFORE_FIRST = static_cast<size_t>(-1);

    const Data* _data = nullptr;
    ssize_t* _dataIdx = nullptr;
    std::string _namespace;
    std::string _id;
    std::string _parentID;
    std::vector<Property> _properties;
    size_t _propertiesItr = BEFORE_FIRST;
    std::vector<Properties*> _namespaces;
    size_t _namespacesItr = BEFORE_FIRST;
    std::unique_ptr<std::vector<Property>> _variables;
    Properties* _parent = nullptr;
    int _depth = 0;        // levels below the root, while the text is read
    bool _tooDeep = false; // on the root: the text nests deeper than the reader allows
    // On the root only: namespaces replaced during inheritance. Copies made before may still name them as
    // parents (for variable look-ups), so they live as long as the tree.
    std::vector<Properties*> _retired;
};

} // namespace talvik2d
