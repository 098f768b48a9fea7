#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

// Shared objects looked up by type: every asker of one type gets the same instance, created on
// first use and destroyed with the registry (children die in reverse order of creation).
class TypeRegistry {
public:
    TypeRegistry() = default;
    TypeRegistry(const TypeRegistry &) = delete;
    TypeRegistry &operator=(const TypeRegistry &) = delete;
    ~TypeRegistry() {
        while (!m_creationOrder.empty()) {
            m_objects.erase(m_creationOrder.back());
            m_creationOrder.pop_back();
        }
    }

    // The instance of T, default-constructed on first use.
    template <typename T> T &get() {
        return getOr<T>([] { return std::make_unique<T>(); });
    }

    // The instance of T, made by `factory` on first use.
    template <typename T> T &getOr(const std::function<std::unique_ptr<T>()> &factory) {
        const std::type_index key(typeid(T));
        auto found = m_objects.find(key);
        if (found == m_objects.end()) {
            found =
                m_objects
                    .emplace(key, Holder(factory().release(), [](void *p) { delete static_cast<T *>(p); }))
                    .first;
            m_creationOrder.push_back(key);
        }
        return *static_cast<T *>(found->second.get());
    }

    // Replaces (or first places) the instance of T; used at start-up for objects built elsewhere.
    template <typename T> T &put(std::unique_ptr<T> object) {
        const std::type_index key(typeid(T));
        if (m_objects.erase(key) > 0)
            std::erase(m_creationOrder, key);
        m_creationOrder.push_back(key);
        auto placed =
            m_objects.emplace(key, Holder(object.release(), [](void *p) { delete static_cast<T *>(p); }));
        return *static_cast<T *>(placed.first->second.get());
    }

    template <typename T> bool contains() const { return m_objects.contains(std::type_index(typeid(T))); }

private:
    using Holder = std::unique_ptr<void, void (*)(void *)>;
    std::unordered_map<std::type_index, Holder> m_objects;
    std::vector<std::type_index> m_creationOrder;
};
