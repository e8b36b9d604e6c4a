// The two small JSON files the media server reads from its data directory.
#include "settings/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace telvane {

namespace {

std::optional<QJsonObject> readObject(const QString& path)
{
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
// reads these files at any time: it must never see a half-written one.
void writeObject(const QString& path, const QJsonObject& object)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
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
        return;
    }
    // Every member but these two belongs to the server and is kept as the file holds it.
    QJsonObject object = readObject(configPath()).value_or(QJsonObject());
    object.insert(QStringLiteral("mediaRoot"), *m_mediaRoot);
    if (!object.contains(QLatin1String("coversFolder")))
        object.insert(QStringLiteral("coversFolder"), QJsonValue::Null);
    writeObject(configPath(), object);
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
    writeObject(originalsPath(), object);
}

} // namespace telvane
