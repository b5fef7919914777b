#pragma once
// What the native-ads client's worker threads hand to the main thread: a flag raised with release
// ordering after the data it guards is stored, read with acquire ordering before that data is
// read; and a loader that belongs to one component only.

#include <atomic>
#include <memory>

namespace VorsaSdkScript::Display {

class HandOverFlag {
public:
    HandOverFlag() = default;
    // A copy of a component copies the flag's value as it is now.
    HandOverFlag(const HandOverFlag& other) : value_(other.value_.load(std::memory_order_acquire)) {}
    HandOverFlag& operator=(const HandOverFlag& other) {
        value_.store(other.value_.load(std::memory_order_acquire), std::memory_order_release);
        return *this;
    }
    HandOverFlag& operator=(bool value) {
        value_.store(value, std::memory_order_release);
        return *this;
    }
    operator bool() const { return value_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> value_{false};
};

// A loader whose handlers point at the component that built it: a copy of the component starts
// without one, so no handler ever reaches a component that did not subscribe it.
template <class T>
class OwnLoader {
public:
    OwnLoader() = default;
    OwnLoader(const OwnLoader&) {}
    OwnLoader& operator=(const OwnLoader&) { return *this; }
    OwnLoader& operator=(std::unique_ptr<T> loader) {
        loader_ = std::move(loader);
        return *this;
    }
    T* operator->() const { return loader_.get(); }
    T& operator*() const { return *loader_; }
    explicit operator bool() const { return loader_ != nullptr; }
    // Destroys the loader; after it none of its handlers runs.
    void reset() { loader_.reset(); }

private:
    std::unique_ptr<T> loader_;
};

}  // namespace VorsaSdkScript::Display
