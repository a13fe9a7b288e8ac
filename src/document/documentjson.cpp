/*
 * Converts a Document to and from the JSON schema that the batch dump and build commands use.
 * DocumentToJson writes the page settings and every slot from kFirstSlot to kLastSlot in order,
 * naming stored pictures by their files in the template's picture folder. DocumentFromJson parses
 * into a copy of the document through JsonReader. Each of its helpers checks one value and leaves
 * the field unchanged when its key is absent. On a bad value, a helper writes one line into the
 * shared error string and returns false. Only when every section, every frame and the z-order
 * check pass is the copy moved into doc, so any failure leaves doc as it was.
 */
#include "document/documentjson.h"

#include "common/numbers.h"
#include "common/picturefile.h"
#include "common/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace kavrel {

namespace {

// A high surrogate not followed by a low one, or a low one without its high one: no
// character at all, so no file can hold it.
bool HasLoneSurrogate(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // Example: a high surrogate followed by a low one is a valid pair, so i skips over the low
        // half. A high surrogate at the end or before an ordinary character returns true, and so
        // does a low surrogate with no high one before it.
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

// A float in its shortest decimal form, so 0.1f is written 0.1 and not 0.10000000149.
double JsonFloat(float value) { return ShortestFloat(value).toDouble(); }

// A null image is written as JSON null. Otherwise the file name is written with the image's size,
// which the reader accepts but never reads.
QJsonValue PictureJson(const QImage& image, const QString& file)
{
    if (image.isNull())
        return QJsonValue::Null;
    return QJsonObject{{"file", file}, {"width", image.width()}, {"height", image.height()}};
}

// Text falls out of the switch to "text", as does any value outside the three cases.
QString KindName(FrameKindValue kind)
{
    switch (kind) {
    case FrameKindValue::Shape: return QStringLiteral("shape");
    case FrameKindValue::Picture: return QStringLiteral("picture");
    case FrameKindValue::Text: break;
    }
    return QStringLiteral("text");
}

// Reading: each helper checks one value and says what is wrong with it in one line.
class JsonReader {
public:
    explicit JsonReader(QString& error) : error_(error) {}

    // Always returns false so callers can write "return Fail(...)"; the message replaces whatever
    // error held before.
    bool Fail(const QString& where, const QString& what)
    {
        error_ = where + QStringLiteral(": ") + what;
        return false;
    }

    // Refuses on the first key of object that is not in keys; an empty object always passes.
    bool KnownKeys(const QJsonObject& object, const QString& where, std::initializer_list<const char*> keys)
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool known = false;
            for (const char* k : keys)
                known = known || it.key() == QLatin1String(k);
            if (!known)
                return Fail(where, QStringLiteral("unknown key \"%1\"").arg(it.key()));
        }
        return true;
    }

    // present tells the caller whether to read the object's members. A missing key is not an error
    // and leaves out untouched.
    bool Object(const QJsonObject& parent, const char* key, const QString& where, QJsonObject& out, bool& present)
    {
        present = parent.contains(QLatin1String(key));
        if (!present)
            return true;
        const QJsonValue v = parent.value(QLatin1String(key));
        if (!v.isObject())
            return Fail(Join(where, key), QStringLiteral("expected an object"));
        out = v.toObject();
        return true;
    }

    // As with every reader here, a missing key leaves field untouched, so the document keeps its
    // current value.
    bool String(const QJsonObject& o, const char* key, const QString& where, QString& field)
    {
        if (!o.contains(QLatin1String(key)))
            return true;
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString())
            return Fail(Join(where, key), QStringLiteral("expected a string"));
        const QString text = v.toString();
        if (HasLoneSurrogate(text))
            return Fail(Join(where, key), QStringLiteral("lone UTF-16 surrogate in the string"));
        field = text;
        return true;
    }

    bool Bool(const QJsonObject& o, const char* key, const QString& where, bool& field)
    {
        if (!o.contains(QLatin1String(key)))
            return true;
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isBool())
            return Fail(Join(where, key), QStringLiteral("expected true or false"));
        field = v.toBool();
        return true;
    }

    bool Float(const QJsonObject& o, const char* key, const QString& where, float& field)
    {
        if (!o.contains(QLatin1String(key)))
            return true;
        const QJsonValue v = o.value(QLatin1String(key));
        // A magnitude beyond FLT_MAX would not fit in a float, so such a value is refused just
        // like a non-number.
        if (!v.isDouble() || std::fabs(v.toDouble()) > FLT_MAX)
            return Fail(Join(where, key), QStringLiteral("expected a number"));
        field = static_cast<float>(v.toDouble());
        return true;
    }

    template <typename T>
    bool Whole(const QJsonObject& o, const char* key, const QString& where, T& field, double min, double max)
    {
        if (!o.contains(QLatin1String(key)))
            return true;
        const QJsonValue v = o.value(QLatin1String(key));
        const double d = v.toDouble();
        if (!v.isDouble() || d != std::floor(d) || d < min || d > max)
            return Fail(Join(where, key), QStringLiteral("expected a whole number from %1 to %2")
                                              .arg(static_cast<std::int64_t>(min))
                                              .arg(static_cast<std::int64_t>(max)));
        // The checks above keep d whole and within [min, max], so this cast drops no fraction.
        field = static_cast<T>(d);
        return true;
    }

    bool Int16(const QJsonObject& o, const char* key, const QString& where, std::int16_t& field)
    {
        return Whole(o, key, where, field, INT16_MIN, INT16_MAX);
    }

    // A picture: null, a path, or {"file": path, "width": .., "height": ..} (the size is only told).
    bool Picture(const QJsonObject& o, const QString& where, const QString& baseFolder, QImage& picture)
    {
        if (!o.contains(QLatin1String("picture")))
            return true;
        const QJsonValue v = o.value(QLatin1String("picture"));
        const QString at = Join(where, "picture");
        QString file;
        // null clears the picture, and no file is read.
        if (v.isNull()) {
            picture = QImage();
            return true;
        }
        if (v.isString()) {
            file = v.toString();
        } else if (v.isObject()) {
            const QJsonObject p = v.toObject();
            if (!KnownKeys(p, at, {"file", "width", "height"}))
                return false;
            // width and height are allowed in the object but never read; only file matters.
            if (!p.value(QLatin1String("file")).isString())
                return Fail(at, QStringLiteral("expected \"file\" with a path"));
            file = p.value(QLatin1String("file")).toString();
        } else {
            return Fail(at, QStringLiteral("expected null, a file path or an object with \"file\""));
        }
        if (file.isEmpty())
            return Fail(at, QStringLiteral("empty file path"));
        if (HasLoneSurrogate(file))
            return Fail(at, QStringLiteral("lone UTF-16 surrogate in the file path"));
        // Relative paths are joined to baseFolder. When there is no baseFolder, the path is used
        // exactly as written.
        const QString path = QFileInfo(file).isAbsolute() || baseFolder.isEmpty() ? file : QDir(baseFolder).filePath(file);
        QString reason;
        // The file is read during the load, so an unreadable picture fails the whole load and
        // reports ReadPictureFile's reason.
        const QImage image = ReadPictureFile(path, &reason);
        if (image.isNull())
            return Fail(at, QStringLiteral("cannot read picture file %1 (%2)").arg(path, reason));
        picture = image;
        return true;
    }

    static QString Join(const QString& where, const char* key)
    {
        // Example: Join("frames[3]", "text") gives "frames[3].text", and an empty where gives just
        // "text".
        return where.isEmpty() ? QString::fromLatin1(key) : where + u'.' + QLatin1String(key);
    }

private:
    // A reference to the caller's error string, so the reader must not outlive that string.
    QString& error_;
};

// Line breaks in memory are CR LF; a hand-written "\n" becomes one.
QString NormaliseLineBreaks(const QString& text) { return ReplaceLineBreaks(text, QStringLiteral("\r\n")); }

} // namespace

QString TemplateLayoutName(TemplateLayout layout)
{
    switch (layout) {
    case TemplateLayout::Intermediate: return QStringLiteral("intermediate");
    case TemplateLayout::Oldest: return QStringLiteral("oldest");
    case TemplateLayout::Current: break;
    }
    return QStringLiteral("current");
}

QJsonObject DocumentToJson(const Document& doc, TemplateLayout layout, const QString& templatePath)
{
    // Every picture path written below starts with the template's picture folder and a slash.
    const QString folder = TemplatePictureFolder(templatePath) + u'/';
    QJsonArray frames;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        const FrameRecord& r = doc.Frames[slot];
        // Only slots that SlotHasStoredPicture accepts get a picture entry; every other slot
        // writes null.
        const bool stored = SlotHasStoredPicture(doc, slot);
        frames.append(QJsonObject{
            {"slot", slot},
            {"kind", KindName(FrameKindOf(r, slot))},
            {"text", r.Text},
            {"fontName", r.FontName},
            {"fontSize", JsonFloat(r.FontSize)},
            {"left", r.LeftMm},
            {"top", r.TopMm},
            {"width", r.WidthMm},
            {"height", r.HeightMm},
            {"bold", r.Bold},
            {"italic", r.Italic},
            {"underline", r.Underline},
            {"color", static_cast<qint64>(r.Color)},
            {"style", r.Style},
            {"flagText", r.FlagText},
            {"inUse", r.InUse},
            {"zOrder", r.ZOrder},
            {"picture", stored ? PictureJson(doc.Frames.FramePicture(slot), folder + FramePictureFileName(slot))
                               : QJsonValue(QJsonValue::Null)},
        });
    }
    // "layout" and each frame's "kind" are written for whoever reads the dump; DocumentFromJson
    // accepts these keys but ignores them.
    return QJsonObject{
        {"layout", TemplateLayoutName(layout)},
        {"paper", QJsonObject{{"width", JsonFloat(doc.PaperWidthMm)}, {"height", JsonFloat(doc.PaperHeightMm)}}},
        {"printOffset", QJsonObject{{"left", doc.PrintOffsetLeft}, {"top", doc.PrintOffsetTop}}},
        {"underlay",
            QJsonObject{{"left", doc.UnderlayLeftMm}, {"top", doc.UnderlayTopMm},
                {"extraWidth", doc.UnderlayExtraWidthMm}, {"extraHeight", doc.UnderlayExtraHeightMm},
                {"picture", PictureJson(doc.UnderlayPicture, folder + UnderlayPictureFileName())}}},
        {"frames", frames},
    };
}

bool DocumentFromJson(const QJsonObject& json, Document& doc, QString& error, const QString& baseFolder)
{
    JsonReader in(error);
    // Working on a copy lets any failure below return while doc is still untouched.
    Document next = doc;
    if (!in.KnownKeys(json, QString(), {"layout", "paper", "printOffset", "underlay", "frames"}))
        return false;

    // o and present are reused for each section, and present decides whether o is read at all.
    QJsonObject o;
    bool present = false;
    if (!in.Object(json, "paper", QString(), o, present))
        return false;
    // Each section checks its keys before its values, and the && chain stops at the first failure.
    if (present
        && !(in.KnownKeys(o, "paper", {"width", "height"}) && in.Float(o, "width", "paper", next.PaperWidthMm)
            && in.Float(o, "height", "paper", next.PaperHeightMm)))
        return false;

    if (!in.Object(json, "printOffset", QString(), o, present))
        return false;
    if (present
        && !(in.KnownKeys(o, "printOffset", {"left", "top"})
            && in.String(o, "left", "printOffset", next.PrintOffsetLeft)
            && in.String(o, "top", "printOffset", next.PrintOffsetTop)))
        return false;

    if (!in.Object(json, "underlay", QString(), o, present))
        return false;
    if (present
        && !(in.KnownKeys(o, "underlay", {"left", "top", "extraWidth", "extraHeight", "picture"})
            && in.Int16(o, "left", "underlay", next.UnderlayLeftMm) && in.Int16(o, "top", "underlay", next.UnderlayTopMm)
            && in.Whole(o, "extraWidth", "underlay", next.UnderlayExtraWidthMm, kUnderlayExtraMin, kUnderlayExtraMax)
            && in.Whole(o, "extraHeight", "underlay", next.UnderlayExtraHeightMm, kUnderlayExtraMin, kUnderlayExtraMax)
            && in.Picture(o, "underlay", baseFolder, next.UnderlayPicture)))
        return false;

    if (json.contains(QLatin1String("frames"))) {
        const QJsonValue framesValue = json.value(QLatin1String("frames"));
        if (!framesValue.isArray())
            return in.Fail("frames", QStringLiteral("expected an array of %1 frames").arg(kSlotCount));
        const QJsonArray frames = framesValue.toArray();
        // The array must hold exactly kSlotCount frames; a shorter list is refused rather than
        // filling only some of the slots.
        if (frames.size() != kSlotCount)
            return in.Fail("frames", QStringLiteral("expected %1 frames, found %2").arg(kSlotCount).arg(frames.size()));
        for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
            // Messages index the array from 0, so frames[0] is slot 1.
            const QString where = QStringLiteral("frames[%1]").arg(slot - kFirstSlot);
            const QJsonValue v = frames.at(slot - kFirstSlot);
            if (!v.isObject())
                return in.Fail(where, QStringLiteral("expected an object"));
            const QJsonObject f = v.toObject();
            if (!in.KnownKeys(f, where,
                    {"slot", "kind", "text", "fontName", "fontSize", "left", "top", "width", "height", "bold",
                        "italic", "underline", "color", "style", "flagText", "inUse", "zOrder", "picture"}))
                return false;
            // slot is optional, but when given it must match the position. A non-number reads as
            // -1, which never equals a slot.
            if (f.contains(QLatin1String("slot")) && f.value(QLatin1String("slot")).toDouble(-1) != slot)
                return in.Fail(where + QStringLiteral(".slot"), QStringLiteral("expected %1 (frames are slots 1 to 52 in order)").arg(slot));
            FrameRecord& r = next.Frames[slot];
            // The picture starts as the slot's current one, so a frame without a "picture" key
            // keeps its picture.
            QImage picture = next.Frames.FramePicture(slot);
            if (!(in.String(f, "text", where, r.Text) && in.String(f, "fontName", where, r.FontName)
                    && in.Float(f, "fontSize", where, r.FontSize) && in.Int16(f, "left", where, r.LeftMm)
                    && in.Int16(f, "top", where, r.TopMm) && in.Int16(f, "width", where, r.WidthMm)
                    && in.Int16(f, "height", where, r.HeightMm) && in.Bool(f, "bold", where, r.Bold)
                    && in.Bool(f, "italic", where, r.Italic) && in.Bool(f, "underline", where, r.Underline)
                    && in.Whole(f, "color", where, r.Color, 0, UINT32_MAX) && in.Int16(f, "style", where, r.Style)
                    && in.String(f, "flagText", where, r.FlagText) && in.Bool(f, "inUse", where, r.InUse)
                    && in.Int16(f, "zOrder", where, r.ZOrder) && in.Picture(f, where, baseFolder, picture)))
                return false;
            // This runs even when "text" is absent, so existing text is normalised as well.
            r.Text = NormaliseLineBreaks(r.Text);
            // A null "picture" leaves picture null and needs no check. A real image is allowed
            // only when FrameKindOf, looking at the record as just updated, finds a picture frame.
            const bool pictureGiven = f.contains(QLatin1String("picture")) && !picture.isNull();
            if (pictureGiven && FrameKindOf(r, slot) != FrameKindValue::Picture)
                return in.Fail(where + QStringLiteral(".picture"),
                    QStringLiteral("only a picture frame holds a picture (its text must be %1)").arg(PictureMarker(slot)));
            // Written back only after the check, so a null "picture" clears the slot's picture.
            next.Frames.FramePicture(slot) = picture;
        }
    }
    // This runs whether or not "frames" was given, over the records as they now stand.
    if (!next.Frames.ZOrderIsPermutation())
        return in.Fail("frames", QStringLiteral("zOrder values must be 1 to 52, each once"));

    doc = std::move(next);
    return true;
}

bool DocumentFromJson(const QByteArray& json, Document& doc, QString& error, const QString& baseFolder)
{
    QJsonParseError parse;
    const QJsonDocument parsed = QJsonDocument::fromJson(json, &parse);
    // On a parse error, the message reports the offset and Qt's description, and doc is not
    // touched.
    if (parse.error != QJsonParseError::NoError) {
        error = QStringLiteral("JSON at offset %1: %2").arg(parse.offset).arg(parse.errorString());
        return false;
    }
    // A top-level array or any other non-object value is refused before the object overload runs.
    if (!parsed.isObject()) {
        error = QStringLiteral("JSON: expected an object at the top");
        return false;
    }
    return DocumentFromJson(parsed.object(), doc, error, baseFolder);
}

} // namespace kavrel
