#include "screens/widgets/ButtonRole.h"

#include "screens/widgets/Contrast.h"
#include "screens/widgets/StatusColors.h"

#include <QPushButton>

namespace telvane {

namespace {

// The style draws a button's face a shade off the colour it is given: the desktop's default
// style lightens a dark colour by up to a fifth and takes some of its saturation, then draws it
// in a gradient that starts a quarter lighter still. The lightest of that is what the text must
// read against, with a little room for the default button's tint.
QColor lightestFace(const QColor& button)
{
    QColor face = button.lighter(100 + qMax(1, (180 - qGray(button.rgb())) / 6));
    face.setHsv(face.hue(), face.saturation() * 3 / 4, face.value());
    return face.lighter(130);
}

// `face`, moved away from `text` until the text reads on it however the style shades it.
QColor faceFor(const QColor& face, const QColor& text)
{
    QColor shade = face;
    for (int step = 0; step < 50 && (Contrast::ratio(text, shade) < Contrast::kText ||
                                     Contrast::ratio(text, lightestFace(shade)) < Contrast::kText);
         ++step)
        shade = Contrast::reaching(shade, text, Contrast::ratio(text, shade) + 0.25);
    return shade;
}

// `text`, moved away from `face` until it reads on it however the style shades it.
QColor textFor(const QColor& text, const QColor& face)
{
    return Contrast::reaching(Contrast::reaching(text, face, Contrast::kText), lightestFace(face),
                              Contrast::kText);
}

} // namespace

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
            const QColor text = palette.color(group, QPalette::HighlightedText);
            palette.setColor(group, QPalette::Button,
                             faceFor(palette.color(group, QPalette::Highlight), text));
            palette.setColor(group, QPalette::ButtonText, text);
        }
        break;
    case ButtonRole::destructive:
        for (auto group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(
                group, QPalette::ButtonText,
                textFor(StatusColors::red(palette), palette.color(group, QPalette::Button)));
        break;
    }
    button->setPalette(palette);
    button->setProperty("buttonRole", int(role));
}

} // namespace telvane
