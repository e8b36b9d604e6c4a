#include "screens/Confirmation.h"

#include "screens/widgets/ButtonRole.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

namespace telvane::Confirmation {

namespace {

// Room beside a title in a window manager's title bar: its icon and its three or four buttons.
constexpr int titleBarRoom = 160;
constexpr int narrowest = 400;

int widthFor(const QWidget* parent, const QString& question)
{
    // Title bars use a bold face, often a little larger than the text's.
    QFont title = QApplication::font("QMdiSubWindowTitleBar");
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.15);
    int width = std::max(narrowest, QFontMetrics(title).horizontalAdvance(question) + titleBarRoom);
    if (const QScreen* screen = parent ? parent->screen() : QApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width() - 40);
    return width;
}

} // namespace

Alert make(QWidget* parent, const QString& question, const QString& message,
           const QString& destructive)
{
    Alert alert;
    auto* box = new QMessageBox(parent);
    alert.box = box;
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(question);
    box->setTextFormat(Qt::PlainText);
    box->setText(question);
    box->setInformativeText(message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* act = box->addButton(destructive, QMessageBox::DestructiveRole);
    applyButtonRole(act, ButtonRole::destructive);
    alert.destructive = act;
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    cancel->setText(QCoreApplication::translate("Confirmation", "Cancel"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The message box sizes itself from its layout's minimum when it shows: a spacer across the
    // layout's columns makes that minimum wide enough. Added last, as a change of text or icon
    // builds the layout anew.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(widthFor(parent, question), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return alert;
}

} // namespace telvane::Confirmation
