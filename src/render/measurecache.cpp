/*
 * Answers measurements from a hash map keyed by text and font, asking the wrapped measurer only on
 * a miss and keeping its answer; once the map holds capacity entries it is emptied whole before
 * the next one is stored.
 */
#include "render/measurecache.h"

#include <QHashFunctions>

namespace kavrel {

CachedTextMeasurer::CachedTextMeasurer(TextMeasurer& source, std::size_t capacity)
    : source_(source)
    , capacity_(capacity)
{
}

std::size_t CachedTextMeasurer::KeyHash::operator()(const Key& k) const noexcept
{
    // Bold, italic and underline become bits 0, 1 and 2, so fonts differing only in style hash
    // apart.
    const unsigned styles = (k.Font.Bold ? 1u : 0u) | (k.Font.Italic ? 2u : 0u) | (k.Font.Underline ? 4u : 0u);
    return qHashMulti(0, k.Text, k.Font.Face, k.Font.PointSize, styles);
}

QSizeF CachedTextMeasurer::Measure(const QString& text, const FontSpec& font)
{
    Key key{text, font};
    if (const auto it = cache_.find(key); it != cache_.end())
        return it->second;
    const QSizeF size = source_.Measure(text, font);
    // A long merge run meets new texts with every record; start afresh rather than grow.
    if (cache_.size() >= capacity_)
        cache_.clear();
    cache_.emplace(std::move(key), size);
    return size;
}

} // namespace kavrel
