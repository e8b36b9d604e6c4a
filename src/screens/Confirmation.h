#pragma once

#include <QString>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace telvane {

// The screens' alerts: the question with its explanation under it, a destructive
// button drawn as one, and "Cancel", which is the default and the Escape button. The alert is wide
// enough for the question in its title bar as well: a desktop without decorations shows no title,
// and one with them cuts a long title in the middle.
namespace Confirmation {

struct Alert
{
    QMessageBox* box = nullptr;
    QAbstractButton* destructive = nullptr;
};

// Window-modal on `parent`'s window, deleted when closed; the caller opens it.
Alert make(QWidget* parent, const QString& question, const QString& message,
           const QString& destructive);

} // namespace Confirmation

} // namespace telvane
