#pragma once

#include "screens/ScreenPalettes.h"
#include "screens/TextFit.h"
#include "screens/Untranslated.h"
#include "screens/widgets/ButtonRole.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

namespace telvane::test {

// The visible push buttons narrower than their text and margins, which draw the text cut.
inline QStringList squeezedButtons(QWidget* root)
{
    QStringList problems;
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (button->isVisibleTo(root) && button->width() < button->sizeHint().width())
            problems << QStringLiteral("button “%1” is %2 px wide, its text needs %3")
                            .arg(button->text())
                            .arg(button->width())
                            .arg(button->sizeHint().width());
    return problems;
}

// The visible buttons that remove or delete, found by their role whatever their language.
inline QList<QPushButton*> destructiveButtons(QWidget* root)
{
    QList<QPushButton*> found;
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (button->isVisible() &&
            button->property("buttonRole").toInt() == int(ButtonRole::destructive))
            found << button;
    return found;
}

// Looks at windows as a German user does: gathers the texts left in English and the texts
// that do not fit, with the window's name, and saves each picture as "de-{name}….png".
class GermanLook
{
public:
    // The catalogues of translations/: false when they cannot be read.
    bool readCatalogues()
    {
        m_catalogue =
            Catalogue::read(QStringLiteral(TELVANE_TRANSLATIONS_DIR "/telvane-server_de.ts"),
                            QStringLiteral(TELVANE_TRANSLATIONS_DIR "/telvane-server_en.ts"));
        return m_catalogue.isComplete();
    }
    const Catalogue& catalogue() const { return m_catalogue; }

    // The page alone in a window, as the main window holds it: the setup wizard and the web
    // server form at most `maxWidth` wide, centred in a scrolling column.
    static QWidget* framed(QWidget* page, int maxWidth = 0)
    {
        auto* window = new QWidget;
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        if (maxWidth > 0) {
            auto* scroll = new QScrollArea(window);
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            auto* holder = new QWidget;
            auto* row = new QHBoxLayout(holder);
            row->setContentsMargins(0, 0, 0, 0);
            page->setMaximumWidth(maxWidth);
            row->addStretch();
            row->addWidget(page, 1);
            row->addStretch();
            scroll->setWidget(holder);
            layout->addWidget(scroll);
        } else {
            layout->addWidget(page);
        }
        window->resize(860, 760);
        window->show();
        return window;
    }

    // The window's English texts, then at each width the texts that do not fit; a window that
    // cannot be as narrow as the main window's narrowest is a layout that does not hold.
    void at(QWidget* window, const QString& name)
    {
        for (int turn = 0; turn < 3; ++turn) {
            QApplication::processEvents();
            QTest::qWait(10);
        }
        m_problems << untranslatedTexts(shownTexts(window), m_catalogue, name);
        const QSize before = window->size();
        for (int width : screenWidths()) {
            const QString at = resizeTo(window, width);
            if (window->width() != width)
                m_problems << QStringLiteral("%1 at %2: the window can't be narrower than %3 px")
                                  .arg(name, at)
                                  .arg(window->width());
            m_problems << problemsHere(window, QStringLiteral("de-") + name, at, false);
            for (const QString& problem : squeezedButtons(window))
                m_problems << QStringLiteral("%1 at %2: %3").arg(name, at, problem);
        }
        window->resize(before);
        QApplication::processEvents();
    }

    // The window's English texts alone, for a window whose layout is not ours.
    void texts(QWidget* window, const QString& name)
    {
        QApplication::processEvents();
        m_problems << untranslatedTexts(shownTexts(window), m_catalogue, name);
    }

    // The confirmation `page` shows, which is then cancelled; false when none shows.
    bool confirmation(QWidget* page, const QString& name)
    {
        QMessageBox* box = nullptr;
        if (!waitUntil([&] { return (box = page->findChild<QMessageBox*>()) && box->isVisible(); }))
            return false;
        m_problems << untranslatedTexts(shownTexts(box), m_catalogue, name);
        for (const QString& problem : textsThatDoNotFit(box) + squeezedButtons(box))
            m_problems << name + QStringLiteral(": ") + problem;
        box->grab().save(screenshotPath(QStringLiteral("de-") + name));
        box->reject();
        return waitUntil([&] { return !page->findChild<QMessageBox*>(); });
    }

    // The menu's items as it is now, and its picture.
    bool menu(QMenu* menu, const QString& name)
    {
        QApplication::processEvents();
        QTest::qWait(20);
        m_problems << untranslatedTexts(shownTexts(menu), m_catalogue, name);
        menu->popup(QPoint(0, 0));
        if (!QTest::qWaitForWindowExposed(menu))
            return false;
        menu->grab().save(screenshotPath(QStringLiteral("de-") + name));
        menu->hide();
        return true;
    }

    // What was found since the last call, each named by its window.
    QStringList take() { return std::exchange(m_problems, {}); }

private:
    Catalogue m_catalogue;
    QStringList m_problems;
};

} // namespace telvane::test
