#pragma once

#include <atomic>

// A setting that a reload (SIGHUP) may change while connections read it on their threads: reads
// and writes are atomic, and it reads like the plain value it wraps.
template <class T> class Reloadable
{
public:
    Reloadable(T value = T()) : m_value(value) {}
    Reloadable(const Reloadable &other) : m_value(other.get()) {}
    Reloadable &operator=(const Reloadable &other)
    {
        set(other.get());
        return *this;
    }
    Reloadable &operator=(T value)
    {
        set(value);
        return *this;
    }
    operator T() const { return get(); }
    T get() const { return m_value.load(std::memory_order_relaxed); }
    void set(T value) { m_value.store(value, std::memory_order_relaxed); }

private:
    std::atomic<T> m_value;
};
