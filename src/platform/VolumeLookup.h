#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace telvane {

// Facts about the volume that holds a path.
class VolumeLookup
{
public:
    virtual ~VolumeLookup() = default;

    // The URL from which the network share holding `path` can be mounted again; none for a
    // folder on a local drive or when it cannot be told.
    virtual std::optional<QUrl> remountUrl(const QString& path) const = 0;
};

} // namespace telvane
