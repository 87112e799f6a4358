#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace tallyvane {

// A list kept in chunks that copies share: a copy costs one pointer per chunk, and a change copies
// only a chunk it touches that a copy still holds. So a writer on another thread may keep a copy
// while it encodes the list and this one goes on changing at its ends without copying the whole.
// Elements are read through const iterators (random access); they change only at the ends or by
// building a new list. One thread changes the list; copies may be read on any thread.
template <class T> class ChunkedList {
    using Chunk = std::vector<T>;

public:
    static constexpr std::size_t kChunkSize = 512;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        const_iterator(const ChunkedList* list, std::size_t index)
            : m_list(list)
            , m_index(index)
        {
        }
        reference operator*() const { return (*m_list)[m_index]; }
        pointer operator->() const { return &(*m_list)[m_index]; }
        reference operator[](difference_type offset) const { return *(*this + offset); }
        const_iterator& operator++() { return *this += 1; }
        const_iterator operator++(int)
        {
            auto before = *this;
            ++*this;
            return before;
        }
        const_iterator& operator--() { return *this -= 1; }
        const_iterator operator--(int)
        {
            auto before = *this;
            --*this;
            return before;
        }
        const_iterator& operator+=(difference_type offset)
        {
            m_index = static_cast<std::size_t>(static_cast<difference_type>(m_index) + offset);
            return *this;
        }
        const_iterator& operator-=(difference_type offset) { return *this += -offset; }
        friend const_iterator operator+(const_iterator at, difference_type offset) { return at += offset; }
        friend const_iterator operator+(difference_type offset, const_iterator at) { return at += offset; }
        friend const_iterator operator-(const_iterator at, difference_type offset) { return at -= offset; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b)
        {
            return static_cast<difference_type>(a.m_index) - static_cast<difference_type>(b.m_index);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_index == b.m_index; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.m_index <=> b.m_index; }

    private:
        const ChunkedList* m_list = nullptr;
        std::size_t m_index = 0;
    };
    using iterator = const_iterator;
    using value_type = T;
    using size_type = std::size_t;

    ChunkedList() = default;
    template <class Iterator> ChunkedList(Iterator first, Iterator last) { append(first, last); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const T& operator[](std::size_t index) const
    {
        const std::size_t at = m_front + index;
        return (*m_chunks[at / kChunkSize])[at % kChunkSize];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[m_size - 1]; }
    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, m_size }; }

    void push_back(T value)
    {
        lastChunkWithRoom().push_back(std::move(value));
        ++m_size;
    }
    template <class Iterator> void append(Iterator first, Iterator last)
    {
        for (; first != last; ++first)
            push_back(*first);
    }
    // Drops the first `count` elements; a chunk a copy still holds is let go, not changed.
    void eraseFront(std::size_t count)
    {
        m_front += count;
        m_size -= count;
        const std::size_t whole = m_size == 0 ? m_chunks.size() : m_front / kChunkSize;
        m_chunks.erase(m_chunks.begin(), m_chunks.begin() + static_cast<std::ptrdiff_t>(whole));
        m_front = m_size == 0 ? 0 : m_front % kChunkSize;
    }

    // Keeps the first `count` elements; a chunk a copy still holds is copied, not changed.
    void truncate(std::size_t count)
    {
        if (count == 0) {
            m_chunks.clear();
            m_front = m_size = 0;
            return;
        }
        const std::size_t end = m_front + count;
        m_chunks.resize((end + kChunkSize - 1) / kChunkSize);
        auto& last = m_chunks.back();
        const auto keep = static_cast<std::ptrdiff_t>(end - (m_chunks.size() - 1) * kChunkSize);
        if (last.use_count() > 1) {
            auto copy = std::make_shared<Chunk>();
            copy->reserve(kChunkSize);
            copy->assign(last->begin(), last->begin() + keep);
            last = std::move(copy);
        } else {
            std::atomic_thread_fence(std::memory_order_acquire);
            last->erase(last->begin() + keep, last->end());
        }
        m_size = count;
    }

private:
    Chunk& lastChunkWithRoom()
    {
        if (m_chunks.empty() || m_chunks.back()->size() == kChunkSize) {
            m_chunks.push_back(std::make_shared<Chunk>());
            m_chunks.back()->reserve(kChunkSize);
        } else if (m_chunks.back().use_count() > 1) {
            auto copy = std::make_shared<Chunk>();
            copy->reserve(kChunkSize);
            copy->assign(m_chunks.back()->begin(), m_chunks.back()->end());
            m_chunks.back() = std::move(copy);
        } else {
            // The last copy holding it was let go on another thread: its reads come before this change.
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        return *m_chunks.back();
    }

    std::vector<std::shared_ptr<Chunk>> m_chunks;
    // Elements of the first chunk already erased.
    std::size_t m_front = 0;
    std::size_t m_size = 0;
};

} // namespace tallyvane
