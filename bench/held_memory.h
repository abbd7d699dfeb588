#pragma once

// Every byte a benchmark program holds through malloc, and the most held at once since a
// mark: glibc's allocator is wrapped, so that Qt's arrays count as well as new. Include it in
// one source file of a benchmark program only: it defines malloc and its kin.
#include <QtGlobal>

#include <atomic>
#include <cstddef>

#include <malloc.h>

extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void __libc_free(void *);

namespace spotmira::bench {

class HeldMemory {
public:
    static qint64 held() { return s_held.load(); }
    static qint64 peak() { return s_peak.load(); }
    // Starts counting the peak from now; the bytes held now.
    static qint64 startPeak()
    {
        s_peak.store(s_held.load());
        return s_held.load();
    }
    static void change(qint64 bytes)
    {
        const qint64 now = s_held.fetch_add(bytes) + bytes;
        qint64 peak = s_peak.load();
        while (now > peak && !s_peak.compare_exchange_weak(peak, now)) {
        }
    }

private:
    static inline std::atomic<qint64> s_held{0};
    static inline std::atomic<qint64> s_peak{0};
};

} // namespace spotmira::bench

extern "C" void *malloc(size_t size)
{
    void *p = __libc_malloc(size);
    if (p)
        spotmira::bench::HeldMemory::change(qint64(malloc_usable_size(p)));
    return p;
}

extern "C" void free(void *p)
{
    if (p)
        spotmira::bench::HeldMemory::change(-qint64(malloc_usable_size(p)));
    __libc_free(p);
}

extern "C" void *calloc(size_t count, size_t size)
{
    void *p = __libc_calloc(count, size);
    if (p)
        spotmira::bench::HeldMemory::change(qint64(malloc_usable_size(p)));
    return p;
}

extern "C" void *realloc(void *old, size_t size)
{
    const qint64 before = old ? qint64(malloc_usable_size(old)) : 0;
    void *p = __libc_realloc(old, size);
    if (p)
        spotmira::bench::HeldMemory::change(qint64(malloc_usable_size(p)) - before);
    else if (size == 0)
        spotmira::bench::HeldMemory::change(-before);
    return p;
}
