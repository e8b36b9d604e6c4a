#pragma once

#include "platform/LoginItem.h"
#include "platform/VolumeLookup.h"
#include "platform/Workspace.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSettings>
#include <functional>

namespace telvane::test {

// A fresh home whose preference file is the one the model will use. QSettings resolves its
// folders once per process, so the path is pointed at each new home explicitly.
class SettingsHome
{
public:
    SettingsHome()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.configHome());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home.configHome());
    }

    ScopedHome& home() { return m_home; }
    QString preferenceFile() const
    {
        return m_home.configHome() + QStringLiteral("/Telvane/Telvane Server.conf");
    }
    QByteArray preferenceBytes() const
    {
        QFile file(preferenceFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Writes the preference file by hand, as the INI text it holds.
    void writePreferenceText(const QByteArray& text) const
    {
        QDir().mkpath(QFileInfo(preferenceFile()).absolutePath());
        QFile file(preferenceFile());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
    }
    QVariant preference(const QString& key) const
    {
        return QSettings(QStringLiteral("Telvane"), QStringLiteral("Telvane Server")).value(key);
    }

private:
    ScopedHome m_home;
};

class FakeLoginItem : public LoginItem
{
public:
    bool enabled = false;
    std::optional<QString> failure;
    QList<bool> requests;

    bool isEnabled() const override { return enabled; }
    std::optional<QString> setEnabled(bool on) override
    {
        requests.append(on);
        if (!failure)
            enabled = on;
        return failure;
    }
};

class FakeVolumes : public VolumeLookup
{
public:
    QSet<QString> online;
    QHash<QString, QUrl> remount;
    mutable int checks = 0;
    // Runs at every check, before it is answered: lets a test bring a share back mid-way.
    std::function<void(int check)> onCheck;

    bool isOnlineDirectory(const QString& path) const override
    {
        ++checks;
        if (onCheck)
            onCheck(checks);
        return online.contains(path);
    }
    std::optional<QUrl> remountUrl(const QString& path) const override
    {
        const auto found = remount.constFind(path);
        return found == remount.constEnd() ? std::nullopt : std::optional<QUrl>(*found);
    }
};

class FakeWorkspace : public Workspace
{
public:
    QList<QUrl> remounts;

    void openUrl(const QUrl&) override {}
    void revealFolder(const QString&) override {}
    void openRemountUrl(const QUrl& url) override { remounts.append(url); }
};

} // namespace telvane::test
