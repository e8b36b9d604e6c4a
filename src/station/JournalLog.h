#pragma once

#include <QString>

namespace telvane {

// The service's lines on standard error. Under systemd, where standard error is the journal's
// stream, each line carries the kernel-style "<N>" priority prefix the journal reads, so that
// `journalctl --user -u telvane-server -p warning` finds the failures; in a terminal the lines
// are plain. Qt's own messages take the same way.
class JournalLog
{
public:
    enum class Priority { error = 3, warning = 4, notice = 5, info = 6, debug = 7 };

    // Decides once, from $JOURNAL_STREAM, whether standard error is the journal, and routes
    // Qt's messages here.
    static void install();
    static void write(Priority priority, const QString& text);
    // Whether standard error is the journal's stream, given the variable's value and the
    // device and inode of standard error.
    static bool isJournalStream(const QByteArray& variable, quint64 device, quint64 inode);
};

} // namespace telvane
