/*
 * Turns the bodies of the server's JSON answers into the values the home screen shows. A body is
 * first parsed into an object, then its fields are read one by one, and a count that is missing or
 * of the wrong type becomes 0 instead of spoiling the rest. The setup answer fills the folder
 * line, the conversion values and the originals, while the web channels answer touches the web
 * line alone, so the two can arrive in either order. An answer that cannot be parsed never clears
 * a statistics line.
 */
#include "library/HomeStats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <limits>

namespace telvane {

namespace {

std::optional<QJsonObject> objectOf(const std::optional<QByteArray>& body)
{
    if (!body)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// A JSON integer: a number with no fractional part that fits `Int`. A fraction or a boolean is
// not an integer, so it reads as missing.
template <typename Int> std::optional<Int> integerOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The upper bound is the negated minimum, a power of two that a double holds exactly, whereas
    // the maximum of a 64-bit type would round up. For int, 2147483647 passes, 2147483648 does
    // not, and neither does 2.5. The conversion below is defined only inside this range.
    if (!std::isfinite(number) || std::trunc(number) != number ||
        number < double(std::numeric_limits<Int>::min()) ||
        number >= -double(std::numeric_limits<Int>::min()))
        return std::nullopt;
    return Int(number);
}

int intOr0(const QJsonValue& value)
{
    return integerOf<int>(value).value_or(0);
}

// "bytes" is any number taken as a 64-bit integer, truncated toward zero.
qint64 bytesOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = std::trunc(value.toDouble());
    if (!std::isfinite(number) || number < -0x1p63 || number >= 0x1p63)
        return 0;
    return qint64(number);
}

qsizetype arrayLength(const QJsonValue& value)
{
    return value.isArray() ? value.toArray().size() : 0;
}

} // namespace

int HomeStats::percentOf(double progress)
{
    // Truncation follows the binary value: 0.29 * 100 is slightly below 29 and gives 28. Nothing
    // is clamped to 100, so 1.5 gives 150.
    const double percent = std::trunc(progress * 100);
    if (!std::isfinite(percent) || percent < double(std::numeric_limits<int>::min()) ||
        percent > double(std::numeric_limits<int>::max()))
        return 0;
    return int(percent);
}

void HomeStats::serverNotRunning()
{
    folderStats.reset();
    webStats.reset();
}

void HomeStats::noVideoFolder()
{
    converting.reset();
    originals.reset();
    convertingElsewhere.reset();
}

void HomeStats::takeSetupAnswer(const std::optional<QByteArray>& body)
{
    const std::optional<QJsonObject> answer = objectOf(body);
    // A failed answer clears the same three values as a missing folder, but folderStats keeps the
    // line last read.
    if (!answer) {
        noVideoFolder();
        return;
    }
    const QJsonValue library = answer->value(QLatin1String("library"));
    const int videos =
        library.isObject() ? intOr0(library.toObject().value(QLatin1String("total"))) : 0;
    const qsizetype channels = arrayLength(answer->value(QLatin1String("channels")));
    // "1 video", "12 videos": digits without grouping, as the server counts them.
    folderStats = tr("%n video(s)", nullptr, videos) + QStringLiteral(" · ") +
                  tr("%n channel(s)", nullptr, int(channels));

    // Cleared before reading, so an answer without "convert", or with no active batch, ends a
    // batch reported earlier.
    converting.reset();
    convertingElsewhere.reset();
    const QJsonValue convert = answer->value(QLatin1String("convert"));
    if (convert.isObject()) {
        const QJsonObject object = convert.toObject();
        const QJsonValue elsewhere = object.value(QLatin1String("elsewhere"));
        if (elsewhere.isObject()) {
            const QJsonObject holder = elsewhere.toObject();
            const QJsonValue host = holder.value(QLatin1String("host"));
            // The optional is set in both cases, since its presence alone says that another server
            // converts; an unnamed host gives an empty string too.
            convertingElsewhere = holder.value(QLatin1String("here")).toBool() || !host.isString()
                                      ? QString()
                                      : host.toString();
        }
        const QJsonValue batch = object.value(QLatin1String("batch"));
        // Both conditions are needed. With active 1 and a batch of finished 3, total 12 and
        // progress 0.25, the result is {3, 12, 25}.
        if (intOr0(object.value(QLatin1String("active"))) > 0 && batch.isObject()) {
            const QJsonObject running = batch.toObject();
            const QJsonValue progress = running.value(QLatin1String("progress"));
            converting = Converting{intOr0(running.value(QLatin1String("finished"))),
                                    intOr0(running.value(QLatin1String("total"))),
                                    progress.isDouble() ? percentOf(progress.toDouble()) : 0};
        }
    }

    const QJsonValue kept = answer->value(QLatin1String("originals"));
    if (kept.isObject()) {
        const QJsonObject object = kept.toObject();
        originals = Originals{intOr0(object.value(QLatin1String("files"))),
                              bytesOf(object.value(QLatin1String("bytes")))};
    } else {
        originals.reset();
    }
}

void HomeStats::takeWebChannelsAnswer(const std::optional<QByteArray>& body)
{
    const std::optional<QJsonObject> answer = objectOf(body);
    if (!answer)
        return;
    webStats =
        tr("%n channel(s)", nullptr, int(arrayLength(answer->value(QLatin1String("channels")))));
}

} // namespace telvane
