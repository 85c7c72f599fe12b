// An array of plain values (trivially copyable) that grows without copying them. A large scene's
// corner and triangle arrays double a score of times while a file is read; a vector copies every
// value into a fresh block each time, and each fresh page costs a fault to touch. Here a block of
// a megabyte or more is a mapping of its own, which grows by moving its page tables (mremap):
// the values stay where they are in memory and only the pages added are ever touched. Smaller
// blocks live on the heap.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <type_traits>
#include <unistd.h>
#include <utility>

namespace zbuf {

template <class T> class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "the values are moved as bytes");

public:
    GrowingArray() = default;
    GrowingArray(const GrowingArray& other) { *this = other; }
    GrowingArray& operator=(const GrowingArray& other) {
        if (this != &other) {
            size_ = 0;
            reserve(other.size_);
            if (other.size_ > 0)
                std::memcpy(static_cast<void*>(data_), other.data_, other.size_ * sizeof(T));
            size_ = other.size_;
        }
        return *this;
    }
    GrowingArray(GrowingArray&& other) noexcept { swap(other); }
    GrowingArray& operator=(GrowingArray&& other) noexcept {
        if (this != &other) {
            release();
            swap(other);
        }
        return *this;
    }
    ~GrowingArray() { release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

    // Keeps the block, as a vector does, so that the next file read into it touches no new page.
    void clear() { size_ = 0; }
    void reserve(std::size_t n) {
        if (n > capacity_)
            regrow(n);
    }
    void push_back(const T& value) {
        if (size_ == capacity_)
            regrow(grown(size_ + 1));
        ::new (static_cast<void*>(data_ + size_)) T(value);
        ++size_;
    }
    // Values added are value-initialised.
    void resize(std::size_t n) {
        if (n > capacity_)
            regrow(grown(n));
        for (std::size_t i = size_; i < n; ++i)
            ::new (static_cast<void*>(data_ + i)) T();
        size_ = n;
    }
    // Gives the block back.
    void release() {
        if (mappedBytes_ > 0)
            ::munmap(data_, mappedBytes_);
        else
            std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = mappedBytes_ = 0;
    }

private:
    static constexpr std::size_t kMappedFrom = std::size_t(1) << 20;

    std::size_t grown(std::size_t needed) const {
        return needed > 2 * capacity_ ? needed : 2 * capacity_;
    }
    static std::size_t pageRounded(std::size_t bytes) {
        const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
        return (bytes + page - 1) / page * page;
    }
    void regrow(std::size_t n) {
        if (n > std::size_t(-1) / 2 / sizeof(T))
            throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        void* block = nullptr;
        if (mappedBytes_ > 0) {
            const std::size_t mapped = pageRounded(bytes);
            block = ::mremap(data_, mappedBytes_, mapped, MREMAP_MAYMOVE);
            if (block == MAP_FAILED)
                throw std::bad_alloc();
            mappedBytes_ = mapped;
        } else if (bytes >= kMappedFrom) {
            const std::size_t mapped = pageRounded(bytes);
            block =
                ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (block == MAP_FAILED)
                throw std::bad_alloc();
            if (size_ > 0)
                std::memcpy(block, static_cast<const void*>(data_), size_ * sizeof(T));
            std::free(data_);
            mappedBytes_ = mapped;
        } else {
            block = std::realloc(static_cast<void*>(data_), bytes);
            if (!block)
                throw std::bad_alloc();
        }
        data_ = static_cast<T*>(block);
        capacity_ = mappedBytes_ > 0 ? mappedBytes_ / sizeof(T) : n;
    }
    void swap(GrowingArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        std::swap(mappedBytes_, other.mappedBytes_);
    }

    T* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
    std::size_t mappedBytes_ = 0; // 0: a heap block
};

} // namespace zbuf
