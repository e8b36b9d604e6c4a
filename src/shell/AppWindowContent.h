#pragma once

#include "windows/AppRouter.h"

#include <QCoreApplication>
#include <QString>
#include <QUrl>
#include <optional>

namespace telvane {

// What the main window's page frame shows, as a pure function of the router's page and the
// models' state.
struct AppWindowContent
{
    enum class Body { home, settings, setup, connectWeb, starting, studio };

    struct Inputs
    {
        bool running = false;
        std::optional<QString> portNotice;
        bool hasMediaRoot = false;
        bool folderOnline = true;
        bool hasRemountURL = false;
        QString folderName;
        QUrl localURL;
        std::optional<QString> saveProblem;
    };

    Body body = Body::home;
    // Every page but home sits in the frame with the "Home" button.
    bool framed = false;
    std::optional<QString> portNotice;
    std::optional<QString> offlineText;
    // A setting or secret that could not be written, on the pages where settings are changed.
    std::optional<QString> saveProblem;
    bool reconnectButton = false;
    QUrl studioUrl;
    // A different identity gets a fresh web view.
    QString studioIdentity;

    static AppWindowContent compute(const AppRouter::Page& page, const Inputs& inputs);

    Q_DECLARE_TR_FUNCTIONS(AppWindowContent)

    friend bool operator==(const AppWindowContent&, const AppWindowContent&) = default;
};

} // namespace telvane
