/*
 * Turns the service's JSON into image and collection values and derives the texts shown for them.
 * The small readers treat an absent member and a JSON null alike, as "no value", and throw
 * FormatError for a member of the wrong kind. Both fromJson functions are built on these readers,
 * and readList runs fromJson over an array, so a collection's nested images take the same path as
 * a reply that is a plain image list. An exception from one record therefore ends the whole read.
 */
#include "features/backgrounds/background_records.h"

#include "base/errors.h"

#include <QStringList>
#include <cmath>
#include <limits>

namespace qv::backgrounds {

namespace {

constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// The pointer refers into json itself, so it may be used only while that value lives unchanged.
const Json* member(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::optional<QString> optionalText(const Json& json, const char* key) {
    const Json* value = member(json, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw FormatError(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
    return fromStd(value->get<std::string>());
}

QString requiredText(const Json& json, const char* key) {
    auto text = optionalText(json, key);
    if (!text)
        throw FormatError(QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
    return *text;
}

// Only an absent or null member gives no value. A number that jsonWhole cannot give within the
// qint64 range throws, so a caller's value_or(0) never hides a bad number.
std::optional<qint64> optionalWhole(const Json& json, const char* key) {
    const Json* value = member(json, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        throw FormatError(QStringLiteral("\"%1\" is not a number").arg(QLatin1String(key)));
    auto whole = jsonWhole(*value, kMin, kMax, Fraction::Drop);
    if (!whole)
        throw FormatError(QStringLiteral("\"%1\" is out of range").arg(QLatin1String(key)));
    return whole;
}

// More lenient than the other readers: text that parses in neither ISO form counts as no time
// instead of failing the record. A member that is not text still throws, through optionalText.
std::optional<QDateTime> optionalTime(const Json& json, const char* key) {
    const auto text = optionalText(json, key);
    if (!text)
        return std::nullopt;
    QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(*text, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// Elements that are not objects are skipped, so the list can be shorter than the array: [{…}, 5,
// null] yields at most one record. An object that breaks the rules of T throws, and the records
// already read are lost with it. A reply that is no object gives an empty list.
template <typename T> std::vector<T> readList(const Json& reply, std::string_view key) {
    std::vector<T> list;
    const auto it = reply.is_object() ? reply.find(key) : reply.end();
    if (!reply.is_object() || it == reply.end() || it->is_null())
        return list;
    if (!it->is_array())
        throw FormatError(QStringLiteral("\"%1\" is not a list").arg(fromStd(std::string(key))));
    for (const Json& element : *it)
        if (element.is_object())
            list.push_back(T::fromJson(element));
    return list;
}

} // namespace

BackgroundImage BackgroundImage::fromJson(const Json& json) {
    if (!json.is_object())
        throw FormatError(QStringLiteral("an image is not an object"));
    BackgroundImage image;
    image.id = requiredText(json, "id");
    image.collectionId = requiredText(json, "collection_id");
    image.url = optionalText(json, "url");
    image.thumbnailUrl = optionalText(json, "thumbnail_url");
    image.originalFilename =
        optionalText(json, "original_filename").value_or(QStringLiteral("image"));
    image.displayName = optionalText(json, "display_name");
    // Only the name and fit mode come from the nested object; the collection's id is always the
    // top-level "collection_id".
    if (const Json* collection = member(json, "collection")) {
        if (!collection->is_object())
            throw FormatError(QStringLiteral("\"collection\" is not an object"));
        image.collectionName = optionalText(*collection, "name");
        image.collectionDefaultFitMode = optionalText(*collection, "default_fit_mode");
    }
    image.mimeType = optionalText(json, "mime_type");
    // Zero stands for "not known" in these three: aspectLabel answers "unknown" for a zero height,
    // and imageTooltip leaves out the line concerned.
    image.width = optionalWhole(json, "width").value_or(0);
    image.height = optionalWhole(json, "height").value_or(0);
    image.fileSizeBytes = optionalWhole(json, "file_size_bytes").value_or(0);
    image.position = optionalWhole(json, "position");
    image.createdAt = optionalTime(json, "created_at");
    return image;
}

QString BackgroundImage::name() const {
    if (displayName && !displayName->isEmpty())
        return *displayName;
    // lastIndexOf gives -1 without a dot and 0 for a leading one; both keep the whole name, so
    // ".png" does not become empty. "a.tar.gz" becomes "a.tar".
    const qsizetype dot = originalFilename.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return originalFilename;
    return originalFilename.left(dot);
}

// The order of the tests decides the label. 1920×1080 gives 1.778 and 2560×1080 gives 2.37: the
// first falls within 5 % of 16:9 (about 1.69 to 1.87), the second passes on to "wide". 1000×1040
// gives 0.96, not below 0.95, and so is "square"; 1600×1200 gives 1.33 and reaches "landscape".
// The zero check must stay first, as it guards the division.
QString BackgroundImage::aspectLabel() const {
    if (height == 0)
        return QStringLiteral("unknown");
    const double r = static_cast<double>(width) / static_cast<double>(height);
    const double wide = 16.0 / 9.0;
    if (std::abs(r - wide) / wide < 0.05)
        return QStringLiteral("16:9");
    if (r < 0.95)
        return QStringLiteral("portrait");
    if (std::abs(r - 1.0) < 0.05)
        return QStringLiteral("square");
    if (r >= wide)
        return QStringLiteral("wide");
    return QStringLiteral("landscape");
}

ImageCollection ImageCollection::fromJson(const Json& json) {
    if (!json.is_object())
        throw FormatError(QStringLiteral("a collection is not an object"));
    ImageCollection collection;
    collection.id = requiredText(json, "id");
    collection.name = optionalText(json, "name").value_or(QStringLiteral("Untitled"));
    if (const Json* system = member(json, "is_system")) {
        if (!system->is_boolean())
            throw FormatError(QStringLiteral("\"is_system\" is not a flag"));
        collection.isSystem = system->get<bool>();
    }
    collection.position = optionalWhole(json, "position").value_or(0);
    collection.defaultFitMode = optionalText(json, "default_fit_mode");
    // Taken as sent and not compared with the number of images read below.
    collection.imageCount = optionalWhole(json, "image_count").value_or(0);
    collection.images = readImages(json, "images");
    return collection;
}

std::vector<ImageCollection> readCollections(const Json& reply, std::string_view key) {
    return readList<ImageCollection>(reply, key);
}

std::vector<BackgroundImage> readImages(const Json& reply, std::string_view key) {
    return readList<BackgroundImage>(reply, key);
}

// The unit is chosen before rounding: 1536 bytes are 1.5 KB and print as "2 KB", while 1048576 is
// the first count printed in MB, as "1.0 MB".
QString imageSizeText(qint64 bytes) {
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1048576)
        return QStringLiteral("%1 KB").arg(std::llround(static_cast<double>(bytes) / 1024.0));
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / 1048576.0, 0, 'f', 1);
}

QString imageTooltip(const BackgroundImage& image) {
    QStringList lines{image.name()};
    if (image.width > 0 && image.height > 0)
        lines << QStringLiteral("%1 × %2").arg(image.width).arg(image.height);
    if (image.fileSizeBytes > 0)
        lines << imageSizeText(image.fileSizeBytes);
    return lines.join(QLatin1Char('\n'));
}

} // namespace qv::backgrounds
