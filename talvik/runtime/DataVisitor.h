#pragma once

namespace talvik2d {

class __String;
class __Array;
class __Dictionary;

// Receives a legacy container from its dispatchToVisitor, one overload per container class.
class DataVisitor {
public:
    virtual ~DataVisitor() = default;
    virtual void visit(const __String* value) = 0;
    virtual void visit(const __Array* value) = 0;
    virtual void visit(const __Dictionary* value) = 0;
};

} // namespace talvik2d
