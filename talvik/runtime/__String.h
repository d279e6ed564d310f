#pragma once

#include <string>

#include "runtime/Ref.h"

namespace talvik2d {

class DataVisitor;

// The reference-counted text object of the legacy containers.
class __String : public Ref, public Clonable {
public:
    __String() = default;
    explicit __String(const char* text) : _string(text ? text : "") {}
    explicit __String(const std::string& text) : _string(text) {}
    ~__String() override = default;

    // Same length and bytes; false for null or any other class.
    virtual bool equalsObject(const Ref* other) const;
    virtual void dispatchToVisitor(DataVisitor* visitor) const;
    __String* clone() const override;

    static __String* create(const std::string& text);
    // The whole text of a file read through the file rules; empty when it cannot be read.
    static __String* createWithContentsOfFile(const std::string& filename);
    // The text is cut at 102399 characters.
    static __String* createWithFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

    // Replaces the text; false (text unchanged) when the work buffer cannot be allocated.
    bool assignFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    const char* getCString() const { return _string.c_str(); }
    const std::string& getString() const { return _string; }
    unsigned int length() const { return static_cast<unsigned int>(_string.length()); }
    // strcmp of the held text with text (null compares as the empty text).
    int compare(const char* text) const;

private:
    std::string _string;
};

} // namespace talvik2d
