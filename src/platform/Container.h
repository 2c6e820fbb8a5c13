#pragma once
// A small dependency-injection container: single instances by type.
//
//   Container c;
//   c.BindSingle<AppConfig>([](Container&) { return std::make_shared<AppConfig>(); }, true);
//   c.Start();                        // makes the eagerly bound instances, in binding order
//   auto config = c.Resolve<AppConfig>();
//
// A type is made once, on Start (eager) or on its first Resolve; a factory may resolve
// other types. Resolving an unbound type gives nullptr after a log line; a binding that
// (directly or through others) needs itself is refused the same way.
//
// Thread safety: main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/Log.h"

namespace Kestrix {

class Container {
  public:
    static constexpr const char* LOG_TAG = "Container";

    template <class T>
    using Factory = std::function<std::shared_ptr<T>(Container&)>;

    template <class T>
    void BindSingle(Factory<T> factory, bool eager = false) {
        Binding binding;
        binding.name = typeid(T).name();
        binding.eager = eager;
        binding.make = [factory = std::move(factory)](Container& c) -> std::shared_ptr<void> {
            return factory(c);
        };
        const std::type_index key(typeid(T));
        if (!_bindings.contains(key)) _order.push_back(key);
        _bindings[key] = std::move(binding);
    }
    // Binds an instance made elsewhere.
    template <class T>
    void BindInstance(std::shared_ptr<T> instance) {
        BindSingle<T>([instance](Container&) { return instance; });
    }

    template <class T>
    std::shared_ptr<T> Resolve() {
        return std::static_pointer_cast<T>(ResolveKey(std::type_index(typeid(T))));
    }
    template <class T>
    bool IsBound() const {
        return _bindings.contains(std::type_index(typeid(T)));
    }

    // Makes every eagerly bound instance, in binding order.
    void Start() {
        for (const auto& key : _order) {
            if (_bindings.at(key).eager) ResolveKey(key);
        }
    }

  private:
    struct Binding {
        std::string name;
        bool eager = false;
        bool making = false;
        std::function<std::shared_ptr<void>(Container&)> make;
        std::shared_ptr<void> instance;
    };

    std::shared_ptr<void> ResolveKey(std::type_index key) {
        auto it = _bindings.find(key);
        if (it == _bindings.end()) {
            Log::Tagged(LogLevel::Error, LOG_TAG, std::string("No binding for ") + key.name());
            return nullptr;
        }
        Binding& binding = it->second;
        if (binding.instance) return binding.instance;
        if (binding.making) {
            Log::Tagged(LogLevel::Error, LOG_TAG, "Binding needs itself: " + binding.name);
            return nullptr;
        }
        binding.making = true;
        auto made = binding.make(*this);
        // `binding` may have moved if the factory bound more types: look it up again.
        Binding& again = _bindings.at(key);
        again.making = false;
        again.instance = made;
        return made;
    }

    std::map<std::type_index, Binding> _bindings;
    std::vector<std::type_index> _order;
};

}  // namespace Kestrix
