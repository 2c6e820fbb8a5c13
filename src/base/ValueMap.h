#pragma once
// OrderedMap<V>: a string-keyed map that keeps insertion order.
//
// The backend's JSON objects, the data maps of persistent objects and the static data
// sets are all read and written in member order (the first member of a query answer,
// the first store record in map order, request parameters in insertion order), so the
// game's maps keep it too. Lookups are linear for small maps; from INDEX_THRESHOLD
// entries on a hash index is kept beside the entries, so building and reading a data
// set of thousands of records stays linear.
//
// Setting an existing key replaces its value in place (the key keeps its position).
// Iterators and references are invalidated by insertion and erasure, as with a vector.
// Not thread-safe (main thread only): even const lookups may build the index.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kestrix {

template <class V>
class OrderedMap {
  public:
    using Entry = std::pair<std::string, V>;
    using iterator = typename std::vector<Entry>::iterator;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    static constexpr size_t INDEX_THRESHOLD = 16;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries) {
        for (const auto& e : entries) Set(e.first, e.second);
    }
    // A copy rebuilds its own index when it needs one.
    OrderedMap(const OrderedMap& other) : _entries(other._entries) {}
    OrderedMap& operator=(const OrderedMap& other) {
        if (this != &other) {
            _entries = other._entries;
            _index.reset();
        }
        return *this;
    }
    OrderedMap(OrderedMap&&) noexcept = default;
    OrderedMap& operator=(OrderedMap&&) noexcept = default;

    size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    iterator begin() { return _entries.begin(); }
    iterator end() { return _entries.end(); }
    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }
    const Entry& front() const { return _entries.front(); }

    // The value under `key`, or nullptr.
    V* Find(std::string_view key) {
        const size_t i = IndexOf(key);
        return i == NPOS ? nullptr : &_entries[i].second;
    }
    const V* Find(std::string_view key) const {
        const size_t i = IndexOf(key);
        return i == NPOS ? nullptr : &_entries[i].second;
    }
    bool Contains(std::string_view key) const { return IndexOf(key) != NPOS; }

    // Stores `value` under `key`: replaces in place, or appends a new entry.
    V& Set(std::string key, V value) {
        const size_t i = IndexOf(key);
        if (i != NPOS) {
            _entries[i].second = std::move(value);
            return _entries[i].second;
        }
        return Append(std::move(key), std::move(value));
    }
    // The value under `key`, appending a default one when absent.
    V& operator[](std::string_view key) {
        const size_t i = IndexOf(key);
        if (i != NPOS) return _entries[i].second;
        return Append(std::string(key), V{});
    }
    // Removes `key`; false when it was absent.
    bool Erase(std::string_view key) {
        const size_t i = IndexOf(key);
        if (i == NPOS) return false;
        _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(i));
        _index.reset();
        return true;
    }
    void clear() {
        _entries.clear();
        _index.reset();
    }
    void reserve(size_t n) { _entries.reserve(n); }

    friend bool operator==(const OrderedMap& a, const OrderedMap& b) {
        return a._entries == b._entries;
    }

  private:
    static constexpr size_t NPOS = static_cast<size_t>(-1);

    V& Append(std::string key, V value) {
        _entries.emplace_back(std::move(key), std::move(value));
        if (_index) _index->emplace(_entries.back().first, _entries.size() - 1);
        return _entries.back().second;
    }

    size_t IndexOf(std::string_view key) const {
        if (_entries.size() < INDEX_THRESHOLD) {
            for (size_t i = 0; i < _entries.size(); ++i) {
                if (_entries[i].first == key) return i;
            }
            return NPOS;
        }
        if (!_index) BuildIndex();
        auto it = _index->find(key);
        return it == _index->end() ? NPOS : it->second;
    }

    void BuildIndex() const {
        _index = std::make_unique<Index>();
        _index->reserve(_entries.size() * 2);
        for (size_t i = 0; i < _entries.size(); ++i) _index->emplace(_entries[i].first, i);
    }

    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using Index = std::unordered_map<std::string, size_t, KeyHash, std::equal_to<>>;
    std::vector<Entry> _entries;
    // Built on the first lookup of a large map; kept up to date by appends. Held
    // apart so that a small map stays small.
    mutable std::unique_ptr<Index> _index;
};

}  // namespace Kestrix
