#pragma once

#include "render/textmeasure.h"

#include <QSizeF>
#include <QString>

#include <cstddef>
#include <unordered_map>

namespace kavrel {

// Remembers what another measurer said. Text measures the same every time on the fixed measuring
// device, so the page renderers of a print or export find the figures that the frame surfaces
// (at zoom 1) already measured, and the pages of a merge job after the first measure nothing.
class CachedTextMeasurer : public TextMeasurer {
public:
    explicit CachedTextMeasurer(TextMeasurer& source, std::size_t capacity = 50000);

    QSizeF Measure(const QString& text, const FontSpec& font) override;

    std::size_t Size() const { return cache_.size(); }
    void Clear() { cache_.clear(); }

private:
    struct Key {
        QString Text;
        FontSpec Font;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept;
    };

    TextMeasurer& source_;
    std::size_t capacity_;
    std::unordered_map<Key, QSizeF, KeyHash> cache_;
};

} // namespace kavrel
