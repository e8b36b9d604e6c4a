#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace telvane::test {

// The label under `root` showing exactly `text`, as the user sees it; null when none is shown.
inline QLabel* shownLabel(QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text && label->isVisibleTo(root))
            return label;
    return nullptr;
}

// The shown label whose text begins with `prefix`.
inline QLabel* shownLabelStartingWith(QWidget* root, const QString& prefix)
{
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text().startsWith(prefix) && label->isVisibleTo(root))
            return label;
    return nullptr;
}

inline QAbstractButton* shownButton(QWidget* root, const QString& text)
{
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->text() == text && button->isVisibleTo(root))
            return button;
    return nullptr;
}

} // namespace telvane::test
