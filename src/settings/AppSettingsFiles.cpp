// The two small JSON files the media server reads from its data directory.
#include "settings/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>

namespace telvane {

namespace {

std::optional<QJsonObject> readObject(const QString& path)
{
    // Like the preference file: a FIFO would block the reading for ever, and no file of ours is
    // anywhere near this large. Such a file reads as no file.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > UnreadableStore::maxBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// QJsonObject keeps its keys sorted, so the indented form is also the sorted one. The server
// reads these files at any time: it must never see a half-written one. The system's reason when
// the file could not be written.
std::optional<QString> writeObject(const QString& path, const QJsonObject& object)
{
    QSaveFile file(path);
    // Unbuffered: a full disk fails the write itself. Buffered, the failure came only with the
    // flush inside commit, which still put an empty file in the old one's place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

QString AppSettings::configPath() const
{
    return m_dataDir + QStringLiteral("/local/config.json");
}

QString AppSettings::originalsPath() const
{
    return m_dataDir + QStringLiteral("/local/originals.json");
}

std::optional<QString> AppSettings::readMediaRoot(const QString& path)
{
    const std::optional<QJsonObject> object = readObject(path);
    if (!object)
        return std::nullopt;
    const QJsonValue root = object->value(QLatin1String("mediaRoot"));
    if (!root.isString() || root.toString().isEmpty())
        return std::nullopt;
    return root.toString();
}

void AppSettings::writeMediaConfig()
{
    if (!hasMediaRoot()) {
        QFile::remove(configPath());
        m_mediaConfigUnsaved = false;
        noteWrite(QStringLiteral("config.json"), std::nullopt);
        return;
    }
    // Every member but these two belongs to the server and is kept as the file holds it.
    QJsonObject object = readObject(configPath()).value_or(QJsonObject());
    object.insert(QStringLiteral("mediaRoot"), *m_mediaRoot);
    if (!object.contains(QLatin1String("coversFolder")))
        object.insert(QStringLiteral("coversFolder"), QJsonValue::Null);
    const std::optional<QString> failure = writeObject(configPath(), object);
    m_mediaConfigUnsaved = failure.has_value();
    noteWrite(QStringLiteral("config.json"),
              failure ? std::optional<QString>(settingsProblem(*failure)) : std::nullopt);
}

void AppSettings::syncFromServerConfig()
{
    const std::optional<QString> fileRoot = readMediaRoot(configPath());
    if (!fileRoot || m_mediaRoot == fileRoot)
        return;
    setMediaRoot(fileRoot);
}

QString AppSettings::originalsMode() const
{
    if (const std::optional<QJsonObject> object = readObject(originalsPath())) {
        const QString mode = object->value(QLatin1String("mode")).toString();
        if (mode == QLatin1String("keep") || mode == QLatin1String("trash"))
            return mode;
    }
    return m_keepOriginals ? QStringLiteral("keep") : QStringLiteral("trash");
}

void AppSettings::setOriginalsMode(const QString& mode)
{
    setKeepOriginals(mode == QLatin1String("keep"));
    const QJsonObject object{{QStringLiteral("mode"), mode}, {QStringLiteral("chosen"), true}};
    QDir().mkpath(m_dataDir + QStringLiteral("/local"));
    const std::optional<QString> failure = writeObject(originalsPath(), object);
    m_originalsUnsaved = failure ? std::optional<QString>(mode) : std::nullopt;
    noteWrite(QStringLiteral("originals.json"),
              failure ? std::optional<QString>(settingsProblem(*failure)) : std::nullopt);
}

void AppSettings::retryDataFiles()
{
    if (m_mediaConfigUnsaved)
        writeMediaConfig();
    if (const std::optional<QString> mode = m_originalsUnsaved) {
        // Only the file: the preference that goes with it is written already.
        const QJsonObject object{{QStringLiteral("mode"), *mode}, {QStringLiteral("chosen"), true}};
        const std::optional<QString> failure = writeObject(originalsPath(), object);
        if (!failure)
            m_originalsUnsaved.reset();
        noteWrite(QStringLiteral("originals.json"),
                  failure ? std::optional<QString>(settingsProblem(*failure)) : std::nullopt);
    }
}

QString AppSettings::settingsProblem(const QString& reason)
{
    return tr("Couldn't save your settings: %1").arg(reason);
}

QString AppSettings::whyNotWritable(const QFileInfo& file)
{
    // QSettings says only that it could not write. Writing as much beside the file tells why.
    QDir().mkpath(file.absolutePath());
    QTemporaryFile probe(file.absolutePath() + QStringLiteral("/.write-test-XXXXXX"));
    if (!probe.open())
        return probe.errorString();
    const QByteArray bytes(std::max<qint64>(file.size(), 4096), '\n');
    if (probe.write(bytes) != bytes.size() || !probe.flush())
        return probe.errorString();
    return tr("the file could not be written");
}

} // namespace telvane
