#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>
#include <optional>

namespace telvane {

// The last lines of the media server's output, from which a short failure reason is told. Lines
// are assembled across reads: the bytes after a read's last line break wait for the next read.
class OutputTail
{
    Q_DECLARE_TR_FUNCTIONS(OutputTail)

public:
    static constexpr int maxLines = 40;
    // A line longer than this without a break is left to the log alone.
    static constexpr qsizetype maxPendingBytes = 1 << 20;

    void append(QByteArrayView data);
    // The output has ended: a last line without a break is taken in.
    void finish();
    void clear();

    QStringList lines() const { return m_lines; }
    std::optional<QString> reason() const;

private:
    QStringList m_lines;
    QByteArray m_pending;
    bool m_overlong = false;
};

} // namespace telvane
