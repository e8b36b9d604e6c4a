/*
 * Chooses the program and arguments that mount a share again. Each fstab entry is turned into a
 * URL the same way as a mounted share, so the two can be compared; gio is the fallback.
 */
#include "platform/RemountCommand.h"

#include "platform/RemountUrl.h"

namespace telvane {

std::optional<RemountCommand> remountCommand(const QUrl& url, const QList<FstabEntry>& fstab,
                                             const QString& mountProgram, const QString& gioProgram)
{
    if (!mountProgram.isEmpty()) {
        for (const FstabEntry& entry : fstab) {
            // Skips entries without a folder to mount on, such as swap, whose mount point field is
            // no absolute path.
            if (!entry.usersMayMount || !entry.mountPoint.startsWith(QLatin1Char('/')))
                continue;
            const std::optional<QUrl> share = remountUrlForMount(entry.fsType, entry.source);
            if (share &&
                share->matches(url, QUrl::StripTrailingSlash | QUrl::NormalizePathSegments))
                return RemountCommand{mountProgram, {entry.mountPoint}};
        }
    }
    if (!gioProgram.isEmpty())
        // Encoded, so that a share name with spaces stays one well-formed URI for gio.
        return RemountCommand{gioProgram,
                              {QStringLiteral("mount"), QString::fromUtf8(url.toEncoded())}};
    return std::nullopt;
}

} // namespace telvane
