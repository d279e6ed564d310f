#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace talvik2d {

// A function handed to the engine thread (Scheduler::performFunctionInTalvikThread,
// Director::performInEngineThread). It owns what it captured, move-only owners such as OwnedRef included:
// they are let go right after the function ran, or when the task is dropped unrun (its scheduler ended), and
// in both cases on the engine thread, the one thread where reference counts may change.
class EngineTask {
public:
    EngineTask() = default;
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, EngineTask> && std::is_invocable_v<D&>>>
    EngineTask(F&& function) { // NOLINT: takes any function, as the std::function it replaces did
        if (isEmpty(function)) return;
        _body = std::make_unique<Body<D>>(std::forward<F>(function));
    }
    EngineTask(EngineTask&&) noexcept = default;
    EngineTask& operator=(EngineTask&&) noexcept = default;

    explicit operator bool() const { return _body != nullptr; }

    // Once: what the function holds goes as soon as it returns.
    void run() {
        std::unique_ptr<Base> body = std::move(_body);
        if (body) body->call();
    }

private:
    struct Base {
        virtual ~Base() = default;
        virtual void call() = 0;
    };
    template <class D> struct Body final : Base {
        template <class G> explicit Body(G&& g) : function(std::forward<G>(g)) {}
        void call() override { function(); }
        D function;
    };

    template <class D> static bool isEmpty(const D& function) {
        if constexpr (std::is_pointer_v<D>)
            return function == nullptr;
        else if constexpr (std::is_same_v<D, std::function<void()>>)
            return !function;
        else
            return false;
    }

    std::unique_ptr<Base> _body;
};

// One reference to an engine object that travels with an EngineTask: taken over from whoever retained it on
// the engine thread, moved but never copied (a copy would count on the thread making it), released where it
// is destroyed.
template <class T> class OwnedRef {
public:
    explicit OwnedRef(T* object) : _object(object) {}
    OwnedRef(OwnedRef&& other) noexcept : _object(std::exchange(other._object, nullptr)) {}
    OwnedRef& operator=(OwnedRef&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(_object, std::exchange(other._object, nullptr));
            if (old) old->release();
        }
        return *this;
    }
    OwnedRef(const OwnedRef&) = delete;
    OwnedRef& operator=(const OwnedRef&) = delete;
    ~OwnedRef() {
        if (_object) _object->release();
    }

    T* get() const { return _object; }
    T* operator->() const { return _object; }
    // The reference passes to the caller (engine thread), who releases it or hands it on.
    T* handOver() { return std::exchange(_object, nullptr); }

private:
    T* _object;
};

} // namespace talvik2d
