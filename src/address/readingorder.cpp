#include "address/readingorder.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace kavrel {

namespace {

icu::Collator* JapaneseCollator()
{
    // One per thread: a collator is not to be shared between threads.
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getJapanese(), status));
        if (U_FAILURE(status))
            c.reset();
        return c;
    }();
    return collator.get();
}

} // namespace

QByteArray ReadingSortKey(const QString& reading, const QString& name)
{
    const QString& text = reading.trimmed().isEmpty() ? name : reading;
    const icu::UnicodeString u(false, reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
    icu::Collator* collator = JapaneseCollator();
    if (!collator)
        return text.toUtf8();
    QByteArray key(64, Qt::Uninitialized);
    int32_t n = collator->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (n > key.size()) {
        key.resize(n);
        n = collator->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    }
    // The key ends in a zero byte, which plain byte comparison does not need.
    key.truncate(n > 0 ? n - 1 : 0);
    return key;
}

} // namespace kavrel
