/*
 * Builds a small video folder on disk while the object is constructed, and describes what it holds
 * so that a test can compare a server's answers with it. The constructor walks the fixed clip
 * table, makes the channel folders and fills the files, gathering the outcome in one flag. A
 * failure is not thrown, so callers ask ok() before relying on the files and encoded() before
 * expecting real durations. The files stay on disk when the object goes.
 */
#pragma once

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace telvane::test {

// A video folder of three short clips in two channel folders, encoded by ffmpeg where it is
// installed; elsewhere files that only have video names and some bytes.
class VideoLibrary
{
public:
    struct Clip
    {
        QString path; // relative to the folder, with "/"
        QString channel;
        int seconds;
    };

    explicit VideoLibrary(const QString& root) : m_root(root)
    {
        // findExecutable() searches PATH, so the second look at a fixed place still finds ffmpeg
        // when PATH has been cut down.
        QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (ffmpeg.isEmpty() && QFileInfo(QStringLiteral("/usr/bin/ffmpeg")).isExecutable())
            ffmpeg = QStringLiteral("/usr/bin/ffmpeg");
        m_encoded = !ffmpeg.isEmpty();
        for (const Clip& clip : clips()) {
            const QString file = filePath(clip.path);
            QDir().mkpath(QFileInfo(file).path());
            // m_ok stands first, so after one failure the && skips the writing of the remaining
            // clips, though their folders are still made.
            m_ok = m_ok && (m_encoded ? encode(ffmpeg, clip, file) : writeBytes(file));
        }
    }

    static QList<Clip> clips()
    {
        // The lengths differ so that the channels can be told apart by their sums: Cartoons is 2 +
        // 3 = 5 s, News is 4 s.
        return {{QStringLiteral("Cartoons/Colour Bars.mp4"), QStringLiteral("Cartoons"), 2},
                {QStringLiteral("Cartoons/Test Card.mkv"), QStringLiteral("Cartoons"), 3},
                {QStringLiteral("News/Evening Bulletin.mp4"), QStringLiteral("News"), 4}};
    }

    QString root() const { return m_root; }
    QString filePath(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }
    // Whether the clips are real videos with a length.
    bool encoded() const { return m_encoded; }
    bool ok() const { return m_ok; }

private:
    static bool encode(const QString& ffmpeg, const Clip& clip, const QString& file)
    {
        const QString seconds = QString::number(clip.seconds);
        const int status =
            runCommand(ffmpeg, {QStringLiteral("-nostdin"),
                                QStringLiteral("-loglevel"),
                                QStringLiteral("error"),
                                QStringLiteral("-y"),
                                QStringLiteral("-f"),
                                QStringLiteral("lavfi"),
                                QStringLiteral("-i"),
                                QStringLiteral("testsrc=size=320x180:rate=15:duration=") + seconds,
                                QStringLiteral("-f"),
                                QStringLiteral("lavfi"),
                                QStringLiteral("-i"),
                                QStringLiteral("sine=frequency=440:duration=") + seconds,
                                QStringLiteral("-c:v"),
                                QStringLiteral("mpeg4"),
                                QStringLiteral("-q:v"),
                                QStringLiteral("6"),
                                QStringLiteral("-c:a"),
                                QStringLiteral("aac"),
                                QStringLiteral("-shortest"),
                                file});
        // Exit status 0 alone is not enough: a missing file has size 0 and a nearly empty one
        // stays under the limit, and both count as failures.
        return status == 0 && QFileInfo(file).size() > 1000;
    }

    static bool writeBytes(const QString& file)
    {
        // The array starts without defined contents; the loop sets each byte, to a value from 0 to
        // 255, before it is written.
        QByteArray bytes(8192, Qt::Uninitialized);
        for (char& byte : bytes)
            byte = char(QRandomGenerator::global()->bounded(256));
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    }

    QString m_root;
    bool m_encoded = false;
    bool m_ok = true;
};

} // namespace telvane::test
