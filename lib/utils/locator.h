#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace mosalo {

// Typed registry of the application-wide singletons. Start-up registers them in a fixed
// order; reset() destroys them in the reverse order. Tests build and reset their own set.
class Locator final {
public:
    Locator() = default;
    ~Locator();
    Locator(const Locator &) = delete;
    Locator &operator=(const Locator &) = delete;

    // Registers `instance` as the one T. Registering a second T replaces the first.
    template <class T>
    T &registerSingleton(std::shared_ptr<T> instance)
    {
        if (!instance)
            throw std::invalid_argument("Locator: cannot register a null instance");
        T &ref = *instance;
        put(typeid(T), std::shared_ptr<void>(std::move(instance)));
        return ref;
    }

    template <class T, class... Args>
    T &emplace(Args &&...args)
    {
        return registerSingleton<T>(std::make_shared<T>(std::forward<Args>(args)...));
    }

    // The registered T; asking for a type nobody registered is a programming fault.
    template <class T>
    [[nodiscard]] T &get() const
    {
        if (T *found = find<T>())
            return *found;
        throw std::logic_error(
            std::string("Locator: no instance registered for ") + typeid(T).name());
    }

    template <class T>
    [[nodiscard]] T *find() const
    {
        return static_cast<T *>(lookup(typeid(T)));
    }

    template <class T>
    [[nodiscard]] bool isRegistered() const
    {
        return find<T>() != nullptr;
    }

    template <class T>
    void unregister()
    {
        remove(typeid(T));
    }

    void reset();

private:
    void put(std::type_index type, std::shared_ptr<void> instance);
    void remove(std::type_index type);
    [[nodiscard]] void *lookup(std::type_index type) const;

    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> entries_;
};

Locator &locator();

} // namespace mosalo
