#pragma once

#include <QString>
#include <optional>

namespace telvane {

// Whether the application starts when the user logs in.
class LoginItem
{
public:
    virtual ~LoginItem() = default;

    virtual bool isEnabled() const = 0;
    // Registers or unregisters the application; the reason when that failed, none on success.
    virtual std::optional<QString> setEnabled(bool enabled) = 0;
};

} // namespace telvane
