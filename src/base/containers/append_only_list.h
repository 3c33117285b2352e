#pragma once

// A list that only grows, or starts again empty, whose copies share their
// items. A state that keeps every line of a sermon is copied on each change;
// with a plain list, keeping one more line copied every line kept so far. A
// copy here holds the shared items and how many of them it sees, so a copy
// that sees all of them appends in place: the others never look past their
// own count. A copy that sees fewer than are stored copies its items first.
//
// Items keep their address, and iterators stay valid, while any copy holds
// them, also when another copy appends. Copies that append must all live on
// one thread.

#include <QList>
#include <QtGlobal>
#include <algorithm>
#include <compare>
#include <cstddef>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>

namespace qv {

template <typename T> class AppendOnlyList {
    using Items = std::deque<T>;

public:
    // By position, since appending to a deque invalidates its own iterators.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return (*items_)[size_t(at_)]; }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return *(*this + n); }
        const_iterator& operator++() { return ++at_, *this; }
        const_iterator operator++(int) { return std::exchange(*this, *this + 1); }
        const_iterator& operator--() { return --at_, *this; }
        const_iterator operator--(int) { return std::exchange(*this, *this - 1); }
        const_iterator& operator+=(difference_type n) { return at_ += n, *this; }
        const_iterator& operator-=(difference_type n) { return at_ -= n, *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return a.at_ - b.at_;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.at_ == b.at_;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.at_ <=> b.at_;
        }

    private:
        friend class AppendOnlyList;
        const_iterator(const Items* items, difference_type at) : items_(items), at_(at) {}
        const Items* items_ = nullptr;
        difference_type at_ = 0;
    };
    using value_type = T;
    using iterator = const_iterator;

    AppendOnlyList() = default;
    AppendOnlyList(const AppendOnlyList&) = default;
    AppendOnlyList& operator=(const AppendOnlyList&) = default;
    // A list moved from is empty, not a count without items.
    AppendOnlyList(AppendOnlyList&& other) noexcept
        : items_(std::move(other.items_)), size_(std::exchange(other.size_, 0)) {}
    AppendOnlyList& operator=(AppendOnlyList&& other) noexcept {
        items_ = std::move(other.items_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }
    AppendOnlyList(std::initializer_list<T> items) { append(items.begin(), items.end()); }
    AppendOnlyList(const QList<T>& items) // NOLINT(google-explicit-constructor)
    {
        append(items.begin(), items.end());
    }

    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    bool empty() const { return size_ == 0; }

    const T& operator[](qsizetype i) const {
        Q_ASSERT(i >= 0 && i < size_);
        return (*items_)[size_t(i)];
    }
    const T& at(qsizetype i) const { return (*this)[i]; }
    const T& first() const { return at(0); }
    const T& last() const { return at(size_ - 1); }
    const T& front() const { return first(); }
    const T& back() const { return last(); }

    const_iterator begin() const { return {items_.get(), 0}; }
    const_iterator end() const { return {items_.get(), size_}; }

    void append(T item) {
        own();
        items_->push_back(std::move(item));
        ++size_;
    }
    void push_back(T item) { append(std::move(item)); }
    // The next append starts new items; the copies keep theirs.
    void clear() {
        items_.reset();
        size_ = 0;
    }

    QList<T> toList() const { return QList<T>(begin(), end()); }
    // Made from the same items: one of the two is the other, grown.
    bool sharesItemsWith(const AppendOnlyList& other) const {
        return items_ && items_ == other.items_;
    }

    friend bool operator==(const AppendOnlyList& a, const AppendOnlyList& b) {
        if (a.size_ != b.size_)
            return false;
        return a.items_ == b.items_ || std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator==(const AppendOnlyList& a, const QList<T>& b) {
        return a.size_ == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    template <typename It> void append(It from, It to) {
        for (; from != to; ++from)
            append(*from);
    }
    // Items this copy may append to: none yet, or others appended past it.
    void own() {
        if (!items_)
            items_ = std::make_shared<Items>();
        else if (qsizetype(items_->size()) != size_)
            items_ = std::make_shared<Items>(items_->begin(), items_->begin() + size_);
    }

    std::shared_ptr<Items> items_;
    qsizetype size_ = 0;
};

} // namespace qv
