#pragma once

#include "screens/widgets/ButtonRole.h"
#include "screens/widgets/RoundedPanel.h"

#include <QString>
#include <optional>

class QLabel;
class QPushButton;

namespace telvane {

class CaptionLabel;
class ElidedLabel;
class FlowLayout;

// One video source as a card: its symbol beside its name and kind, where it is, a one-line status
// (orange when it is a problem) with an optional statistics line, and a row of the source's
// buttons lined up with the text. The caller gives every field and adds the buttons; setContent
// can be called again at any time without touching the buttons.
class SourceCard : public RoundedPanel
{
    Q_OBJECT

public:
    struct Content
    {
        QString icon; // a system symbol name, see SymbolIcons
        QString name;
        QString kind;
        QString location;
        QString status;
        std::optional<QString> stats;
        bool statusIsProblem = false;

        bool operator==(const Content&) const = default;
    };

    explicit SourceCard(QWidget* parent = nullptr);

    void setContent(const Content& content);
    const Content& content() const { return m_content; }

    // Appends a button to the card's button row; the card owns it.
    QPushButton* addButton(const QString& label, ButtonRole role = ButtonRole::normal);

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateIcon();
    void describeButtons();

    Content m_content;
    QLabel* m_icon;
    QLabel* m_name;
    CaptionLabel* m_kind;
    ElidedLabel* m_location;
    CaptionLabel* m_status;
    CaptionLabel* m_stats;
    FlowLayout* m_buttons;
};

} // namespace telvane
