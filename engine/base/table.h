// The growable tables of the engine: parallel arrays of one 16-bit capacity, a record pointer per
// slot (null for an empty slot), the table's own columns and the index map. A new record takes the
// first empty slot from 0 upward; slots are never compacted, so an index stays valid until its
// record is deleted. Growth adds a fixed step to every array at once, or changes nothing.
#pragma once

#include "base/error.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <tuple>
#include <utility>

namespace qvtable {

// Allocation fault injection for tests: the allocation that comes `n` allocations from now fails
// (0: the next one); a negative n never fails. Counts table arrays and records made through
// newRecord().
inline int32_t failCountdown = -1;
inline void failAllocationAfter(int32_t n) {
    failCountdown = n;
}
inline bool allocationFails() {
    if (failCountdown < 0)
        return false;
    return failCountdown-- == 0;
}

template <class T> std::unique_ptr<T[]> newArray(std::size_t n) {
    if (allocationFails())
        return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
}

template <class Record, class... Args> Record* newRecord(Args&&... args) {
    if (allocationFails())
        return nullptr;
    return new (std::nothrow) Record(std::forward<Args>(args)...);
}

// ---- Records a model or a shape owns one of -----------------------------------------------------

// Replaces the owned record by a new empty one; null with -16 reported, the old record kept, when
// memory runs out.
template <class Record> Record* replaceByNew(Record*& owned) {
    Record* fresh = new (std::nothrow) Record;
    if (!fresh) {
        setEngineError(kErrMemory);
        return nullptr;
    }
    delete owned;
    owned = fresh;
    return fresh;
}

// Replaces the owned record by a copy of the source's (nothing without one); false when the copy
// cannot be made, the old record kept.
template <class Record> bool takeCopyOf(Record*& owned, const Record* source) {
    if (!source)
        return true;
    Record* copy = source->clone();
    if (!copy)
        return false;
    delete owned;
    owned = copy;
    return true;
}

} // namespace qvtable

// One parallel array of a table and the value of its entries in an empty slot.
template <class T, T EmptyValue> struct TableColumn {
    using Type = T;
    static constexpr T empty = EmptyValue;
};
using IndexColumn = TableColumn<int32_t, -1>; // an owner, a parent, a user: -1 none
using CountColumn = TableColumn<uint16_t, 0>;

template <class Record, class... Columns> class Table {
public:
    static constexpr uint16_t kMaxCapacity = std::numeric_limits<uint16_t>::max();

    explicit Table(uint16_t step) : step_(step) {}
    ~Table() { free(); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Frees what the table held, then makes `capacity` empty slots; false (and an empty table of
    // capacity 0) when memory runs out.
    bool allocate(uint16_t capacity) {
        free();
        Arrays arrays;
        if (!makeArrays(arrays, capacity))
            return false;
        arrays_ = std::move(arrays);
        capacity_ = capacity;
        reserved_ = capacity;
        for (uint16_t n = 0; n < capacity_; ++n)
            clearSlot(n);
        return true;
    }

    // Deletes every record and frees the arrays; the capacity becomes 0.
    void free() {
        for (uint16_t n = 0; n < capacity_; ++n)
            delete std::get<0>(arrays_)[n];
        arrays_ = Arrays();
        capacity_ = 0;
        reserved_ = 0;
        firstFree_ = 0;
    }

    uint16_t capacity() const { return capacity_; }
    uint16_t step() const { return step_; }
    bool inRange(int32_t n) const { return n >= 0 && n < capacity_; }
    bool holds(int32_t n) const { return inRange(n) && records()[n] != nullptr; }
    Record* at(int32_t n) const { return inRange(n) ? records()[n] : nullptr; }

    // The first empty slot from 0 upward, -1 when every slot is taken.
    int32_t firstEmpty() const {
        for (uint16_t n = firstFree_; n < capacity_; ++n)
            if (!records()[n]) {
                firstFree_ = n;
                return n;
            }
        firstFree_ = capacity_;
        return -1;
    }

    // Adds `step` empty slots to every array. Returns the first new slot (the old capacity), or
    // -1 with the table unchanged: -16 is reported when memory runs out; a table at the 16-bit
    // limit refuses silently and its creating operation reports why nothing was made.
    int32_t grow() { return grow(step_); }
    int32_t grow(uint16_t step) {
        if (step == 0 || std::size_t(capacity_) + step > kMaxCapacity)
            return -1;
        const uint16_t newCapacity = uint16_t(capacity_ + step);
        if (newCapacity > reserved_) {
            // The arrays are allocated half again larger than asked, so that a table filled
            // record by record is copied only a few times; the capacity still grows by the step.
            const uint16_t reserve = uint16_t(std::min<std::size_t>(
                std::max<std::size_t>(newCapacity, std::size_t(capacity_) * 3 / 2), kMaxCapacity));
            Arrays arrays;
            if (!makeArrays(arrays, reserve)) {
                setEngineError(kErrMemory);
                return -1;
            }
            copyArrays(arrays, std::index_sequence_for<Record*, int32_t, Columns...>());
            arrays_ = std::move(arrays);
            reserved_ = reserve;
        } else if (!reservedGrowthAllowed()) {
            setEngineError(kErrMemory);
            return -1;
        }
        const uint16_t first = capacity_;
        capacity_ = newCapacity;
        for (uint16_t n = first; n < capacity_; ++n)
            clearSlot(n);
        return first;
    }

    // The first empty slot, growing by `step` when there is none; -1 when the table cannot grow.
    int32_t takeSlot() { return takeSlot(step_); }
    int32_t takeSlot(uint16_t step) {
        const int32_t n = firstEmpty();
        return n >= 0 ? n : grow(step);
    }

    // Puts a record into an empty slot of the table; the table owns it from then on.
    void put(int32_t n, Record* record) { records()[n] = record; }

    // Creates a record in the first empty slot (growing by `step` when needed); its index, or -1
    // when the table cannot grow or memory runs out (-16 reported), with nothing created.
    template <class... Args> int32_t create(uint16_t step, Args&&... args) {
        const int32_t n = takeSlot(step);
        if (n < 0)
            return -1;
        Record* record = qvtable::newRecord<Record>(std::forward<Args>(args)...);
        if (!record) {
            setEngineError(kErrMemory);
            return -1;
        }
        put(n, record);
        return n;
    }

    // Deletes the record of slot n and empties the slot: its columns and index-map entry go back
    // to their empty values.
    void erase(int32_t n) {
        if (!inRange(n))
            return;
        delete records()[n];
        clearSlot(uint16_t(n));
    }

    // Gives up the record of slot n without deleting it and empties the slot.
    Record* detach(int32_t n) {
        if (!inRange(n))
            return nullptr;
        Record* record = records()[n];
        clearSlot(uint16_t(n));
        return record;
    }

    // Column I (0 for the first of Columns) of slot n; n must be in range.
    template <std::size_t I> auto& column(int32_t n) { return std::get<I + 2>(arrays_)[n]; }
    template <std::size_t I> const auto& column(int32_t n) const {
        return std::get<I + 2>(arrays_)[n];
    }

    // The index map: table index -> file index while saving, file index -> table index while
    // loading. Reads outside the table give -1.
    int32_t indexMap(int32_t n) const { return inRange(n) ? indexMapArray()[n] : -1; }
    // Entry n is set after the table grows by one step when n is not below the capacity. An index
    // that one step does not bring into the table (or a negative one) comes only from a damaged
    // file and is refused, as is growth that fails: false, nothing set.
    bool setIndexMap(int32_t n, int32_t value) {
        if (n < 0)
            return false;
        if (n >= capacity_) {
            if (n >= int32_t(capacity_) + step_ || grow() < 0)
                return false;
        }
        indexMapArray()[n] = value;
        return true;
    }
    void clearIndexMap() {
        for (uint16_t n = 0; n < capacity_; ++n)
            indexMapArray()[n] = -1;
    }

private:
    using Arrays = std::tuple<std::unique_ptr<Record*[]>, std::unique_ptr<int32_t[]>,
                              std::unique_ptr<typename Columns::Type[]>...>;

    Record** records() const { return std::get<0>(arrays_).get(); }
    int32_t* indexMapArray() const { return std::get<1>(arrays_).get(); }

    // Every array of the new capacity, or none of them.
    static bool makeArrays(Arrays& arrays, uint16_t capacity) {
        const std::size_t n = capacity ? capacity : 1;
        bool ok = true;
        std::apply(
            [&](auto&... array) {
                ((ok = ok && (array = qvtable::newArray<
                                  typename std::remove_reference_t<decltype(array)>::element_type>(
                                  n)) != nullptr),
                 ...);
            },
            arrays);
        if (!ok)
            arrays = Arrays();
        return ok;
    }

    // Growth into reserved slots allocates nothing, but counts for the fault injection as the
    // arrays of a growth would, so that a table fails at the same growth as it always has.
    static bool reservedGrowthAllowed() {
        for (std::size_t k = 0; k < std::tuple_size_v<Arrays>; ++k)
            if (qvtable::allocationFails())
                return false;
        return true;
    }

    template <std::size_t... I> void copyArrays(Arrays& to, std::index_sequence<I...>) const {
        ((copyArray(std::get<I>(to).get(), std::get<I>(arrays_).get())), ...);
    }
    template <class T> void copyArray(T* to, const T* from) const {
        for (uint16_t n = 0; n < capacity_; ++n)
            to[n] = from[n];
    }

    void clearSlot(uint16_t n) {
        records()[n] = nullptr;
        firstFree_ = std::min(firstFree_, n);
        indexMapArray()[n] = -1;
        clearColumns(n, std::index_sequence_for<Columns...>());
    }
    template <std::size_t... I> void clearColumns(uint16_t n, std::index_sequence<I...>) {
        (void)n; // a table without columns of its own
        ((std::get<I + 2>(arrays_)[n] = std::tuple_element_t<I, std::tuple<Columns...>>::empty),
         ...);
    }

    Arrays arrays_;
    uint16_t capacity_ = 0;
    uint16_t reserved_ = 0; // slots the arrays hold, at least the capacity
    // No slot below it is empty: the search for an empty slot starts there.
    mutable uint16_t firstFree_ = 0;
    uint16_t step_;
};
