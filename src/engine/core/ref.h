#pragma once
// Checked handles: a Ref turns empty when what it points at is destroyed, so nothing dangles.
#include <memory>
#include <stdexcept>

namespace platform {

// A required part (child, component, object of a class) was not there. The engine catches it at
// the edge of the operation that asked, logs it once, and the frame goes on.
class MissingPart : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every scene object and component owns a life token; Refs watch it.
using LifeToken = std::shared_ptr<const char>;
inline LifeToken newLifeToken() {
    return std::make_shared<const char>(0);
}

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { reset(p); }
    template <class U>
    Ref(const Ref<U>& o) : ptr_(o.ptr_), life_(o.life_) {}

    void reset(T* p = nullptr) {
        ptr_ = p;
        life_ = p ? std::weak_ptr<const char>(p->lifeToken()) : std::weak_ptr<const char>();
    }
    T* get() const { return life_.expired() ? nullptr : ptr_; }
    // Following an empty reference is a missing part, not a crash.
    T* operator->() const { return &**this; }
    T& operator*() const {
        T* p = get();
        if (!p) throw MissingPart("a reference points at nothing (never set, or destroyed)");
        return *p;
    }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    template <class U>
    friend class Ref;
    T* ptr_ = nullptr;
    std::weak_ptr<const char> life_;
};

}  // namespace platform
