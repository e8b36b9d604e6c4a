#include "screens/widgets/ButtonRole.h"

#include "screens/widgets/StatusColors.h"

#include <QPushButton>

namespace telvane {

void applyButtonRole(QPushButton* button, ButtonRole role)
{
    QPalette palette = button->palette();
    switch (role) {
    case ButtonRole::normal:
        palette = QPalette();
        break;
    // Only the enabled look changes: a disabled button keeps the style's disabled colours, so
    // that it reads as disabled whatever its role.
    case ButtonRole::prominent:
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Button, palette.color(group, QPalette::Highlight));
            palette.setColor(group, QPalette::ButtonText,
                             palette.color(group, QPalette::HighlightedText));
        }
        break;
    case ButtonRole::destructive:
        for (auto group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::ButtonText, StatusColors::red());
        break;
    }
    button->setPalette(palette);
    button->setProperty("buttonRole", int(role));
}

} // namespace telvane
