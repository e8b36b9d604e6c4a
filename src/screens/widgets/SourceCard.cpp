/*
 * Builds a card from nested layouts: an icon column beside three rows of text, with a wrapping row
 * of buttons below. The constructor makes the labels once, and later calls only change what they
 * show. The last content given is kept, because the icon and the buttons' descriptions are worked
 * out from it again after the call that brought it. Buttons and content may come in any order, as
 * either one refreshes the descriptions.
 */
#include "screens/widgets/SourceCard.h"

#include "screens/widgets/CaptionLabel.h"
#include "screens/widgets/ElidedLabel.h"
#include "screens/widgets/FlowLayout.h"
#include "screens/widgets/StatusColors.h"
#include "screens/widgets/SymbolIcons.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace telvane {

namespace {

constexpr int iconColumn = 36;
constexpr int iconSize = 28;
// The button row starts under the text column: the icon column plus the row's spacing.
constexpr int textIndent = 50;

} // namespace

SourceCard::SourceCard(QWidget* parent) : RoundedPanel(12, parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The button row grows taller as the card grows narrower, so the layout around the card has to
    // ask for its height at a given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);

    auto* top = new QHBoxLayout;
    // The gap is 50 - 36 = 14 pixels, which starts the text 50 pixels in, level with the button
    // row's left margin.
    top->setSpacing(textIndent - iconColumn);
    m_icon = new QLabel(this);
    m_icon->setFixedWidth(iconColumn);
    m_icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    top->addWidget(m_icon, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    m_name = new QLabel(this);
    // Left to itself a QLabel guesses whether its text is rich text, and a name that contains
    // markup would not show as it is.
    m_name->setTextFormat(Qt::PlainText);
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    m_kind = new CaptionLabel({}, CaptionLabel::Size::body, this);
    m_kind->setWordWrap(false);
    title->addWidget(m_name);
    title->addWidget(m_kind);
    title->addStretch();
    text->addLayout(title);

    m_location = new ElidedLabel(this);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(m_location->font().pointSizeF() * 0.93);
    m_location->setFont(mono);
    QPalette secondary = m_location->palette();
    secondary.setColor(QPalette::WindowText, StatusColors::secondary(palette()));
    m_location->setPalette(secondary);
    text->addWidget(m_location);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(4);
    m_status = new CaptionLabel({}, CaptionLabel::Size::body, this);
    m_status->setWordWrap(false);
    m_stats = new CaptionLabel({}, CaptionLabel::Size::body, this);
    m_stats->setWordWrap(false);
    m_stats->hide();
    statusRow->addWidget(m_status);
    statusRow->addWidget(m_stats);
    statusRow->addStretch();
    text->addLayout(statusRow);
    top->addLayout(text, 1);
    column->addLayout(top);

    // The buttons wrap onto a second line rather than widen the card past a narrow window.
    m_buttons = new FlowLayout(nullptr, 8);
    m_buttons->setContentsMargins(textIndent, 0, 0, 0);
    column->addLayout(m_buttons);
}

void SourceCard::setContent(const Content& content)
{
    // Compared before m_content is overwritten. The null pixmap covers the first call, where an
    // empty icon name would equal the default one and the icon would never be set.
    const bool iconChanged = content.icon != m_content.icon || m_icon->pixmap().isNull();
    m_content = content;
    m_name->setText(content.name);
    m_kind->setText(content.kind);
    m_location->setFullText(content.location);
    m_status->setText(content.status);
    m_status->setColor(content.statusIsProblem ? StatusColors::orange(palette()) : QColor());
    m_stats->setVisible(content.stats.has_value());
    // Statistics of "12 videos" show as "· 12 videos" after the status; without any, the label is
    // hidden and emptied.
    m_stats->setText(content.stats ? QStringLiteral("· ") + *content.stats : QString());
    if (iconChanged)
        updateIcon();
    describeButtons();
}

QPushButton* SourceCard::addButton(const QString& label, ButtonRole role)
{
    auto* button = new QPushButton(label, this);
    // In a dialog, an auto-default button can be pressed by Enter while the focus is elsewhere.
    button->setAutoDefault(false);
    applyButtonRole(button, role);
    m_buttons->insertWidget(m_buttons->count(), button);
    describeButtons();
    return button;
}

// Called whenever the content or the set of buttons changes. The name "Films" with the kind
// "Folder" gives "Films · Folder"; with an empty kind it is the name alone.
void SourceCard::describeButtons()
{
    // Two cards each have an "Open" and a "Remove": a screen reader tells them apart by the
    // source the card is about.
    const QString source = m_content.kind.isEmpty()
                               ? m_content.name
                               : m_content.name + QStringLiteral(" · ") + m_content.kind;
    // addButton makes the card the parent of its buttons, so the direct children are enough.
    for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        button->setAccessibleDescription(source);
}

void SourceCard::changeEvent(QEvent* event)
{
    RoundedPanel::changeEvent(event);
    // The icon and the location's text colour are computed from the palette and then stored, so
    // they do not follow a theme change by themselves.
    if (event->type() == QEvent::PaletteChange) {
        updateIcon();
        QPalette secondary = m_location->palette();
        secondary.setColor(QPalette::WindowText, StatusColors::secondary(palette()));
        m_location->setPalette(secondary);
    }
}

// Asks for the icon at the screen's own resolution to keep it sharp: 28 pixels at a ratio of 2 is
// a request for 56 by 56 device pixels.
void SourceCard::updateIcon()
{
    const QIcon icon = SymbolIcons::icon(m_content.icon, palette().color(QPalette::WindowText));
    m_icon->setPixmap(icon.pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
}

} // namespace telvane
