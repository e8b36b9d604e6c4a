#pragma once

#include <QObject>
#include <QString>

namespace telvane {

// Which page the main window shows. There is one router for the life of the process; it keeps its
// page while the window is closed, so the window reopens where the user left it.
class AppRouter : public QObject
{
    Q_OBJECT

public:
    struct Page
    {
        enum class Kind { source, home, settings, setup, folderSteps, connectWeb };

        Kind kind = Kind::home;
        // For `source`: "local" (the video folder) or "remote" (the web server library).
        QString source;

        static Page sourcePage(const QString& identifier) { return {Kind::source, identifier}; }
        static Page home() { return {Kind::home, {}}; }
        static Page settings() { return {Kind::settings, {}}; }
        static Page setup() { return {Kind::setup, {}}; }
        static Page folderSteps() { return {Kind::folderSteps, {}}; }
        static Page connectWeb() { return {Kind::connectWeb, {}}; }

        friend bool operator==(const Page& a, const Page& b)
        {
            return a.kind == b.kind && (a.kind != Kind::source || a.source == b.source);
        }
    };

    static AppRouter& shared();

    Page page() const { return m_page; }
    // Notifies on every assignment, also of the page already shown.
    void setPage(const Page& page);
    // Asks the main window to come up at `page` with the models it last showed; nothing happens
    // before it has been shown once. For the web pages' own links, which know no models.
    void requestWindow(const Page& page) { emit windowRequested(page); }

signals:
    void pageChanged();
    void windowRequested(const telvane::AppRouter::Page& page);

private:
    AppRouter() = default;

    Page m_page;
};

} // namespace telvane
