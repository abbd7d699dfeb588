#include "spots/extract_field.h"

// SPOTMIRA_PORTABLE_ONLY leaves the SSE2 code out, so that the portable code other
// processors run is built and tested on this one too.
#if defined(__SSE2__) && !defined(SPOTMIRA_PORTABLE_ONLY)
#define SPOTMIRA_SSE2 1
#include <emmintrin.h>
#endif

namespace spotmira {

QString ExtractField(const QString &text, QChar separator, quint8 index)
{
    if (index == 0)
        return {};
    qsizetype start = 0;
    for (int field = 1; field < index; ++field) {
        const qsizetype next = text.indexOf(separator, start);
        if (next < 0)
            return {};
        start = next + 1;
    }
    const qsizetype end = text.indexOf(separator, start);
    return text.mid(start, end < 0 ? -1 : end - start);
}

void SplitFields(QStringView text, QChar separator, std::span<QStringView> fields)
{
    // One walk over the characters, eight at a time where the processor offers it: the
    // fields are a few characters each, too short for a search call per field to pay
    // (QStringView::indexOf per field, like a plain walk, takes twice as long over a fetch's
    // lines). Once the last separator is passed, every further field is empty.
    const char16_t *const begin = text.utf16();
    const char16_t *const end = begin + text.size();
    const char16_t sep = separator.unicode();
    const char16_t *start = begin;
    size_t field = 0;
    const auto cut = [&](const char16_t *p) {
        fields[field++] = QStringView(start, p - start);
        start = p + 1;
        return field == fields.size();
    };
    const char16_t *p = begin;
#if defined(SPOTMIRA_SSE2)
    const __m128i wanted = _mm_set1_epi16(short(sep));
    for (; end - p >= 8 && field < fields.size(); p += 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Two mask bits per character: the lower of each pair names it.
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(chars, wanted))) & 0x5555u;
        for (; mask; mask &= mask - 1) {
            if (cut(p + __builtin_ctz(mask) / 2))
                return;
        }
    }
#endif
    for (; p < end && field < fields.size(); ++p) {
        if (*p == sep && cut(p))
            return;
    }
    if (field < fields.size())
        fields[field++] = QStringView(start, end - start);
    for (; field < fields.size(); ++field)
        fields[field] = {};
}

} // namespace spotmira
