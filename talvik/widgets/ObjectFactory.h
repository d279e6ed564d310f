#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace talvik2d {

class Ref;

// Creates engine objects by class name for the editor's loaders. The table is filled by explicit
// registration functions when the factory is first asked for, never by static initialisers.
class ObjectFactory {
public:
    using Instance = std::function<Ref*()>;

    struct TypeRecord {
        TypeRecord() = default;
        TypeRecord(const std::string& name, const Instance& creator) : className(name), create(creator) {}
        std::string className;
        Instance create;
    };

    static ObjectFactory* getInstance();
    static void destroyInstance();

    // An autoreleased object of that class; null for a class nobody registered.
    Ref* createObject(const std::string& name) const;
    Ref* createByClassName(const std::string& name) const { return createObject(name); }
    // The first record under a name wins; later ones are ignored, so registering twice is harmless.
    void registerType(const TypeRecord& record);
    void addType(const TypeRecord& record) { registerType(record); }
    bool isRegistered(const std::string& name) const { return _types.count(name) != 0; }
    size_t size() const { return _types.size(); }

private:
    ObjectFactory() = default;

    std::unordered_map<std::string, TypeRecord> _types;
};

namespace ui {
// Registers the widget classes the editor files name.
void registerWidgetClasses(ObjectFactory* factory);
} // namespace ui

} // namespace talvik2d
