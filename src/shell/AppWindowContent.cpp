/*
 * Decides what the page frame shows without touching a widget. compute() maps the router's page to
 * a body, then adds the notices and, for studio bodies, the address and identity. The view
 * compares the result with its last one to tell whether the body must be replaced.
 */
#include "shell/AppWindowContent.h"

#include "windows/ServerUrls.h"

namespace telvane {

AppWindowContent AppWindowContent::compute(const AppRouter::Page& page, const Inputs& inputs)
{
    using Kind = AppRouter::Page::Kind;
    AppWindowContent content;
    content.framed = page.kind != Kind::home;
    if (page.kind == Kind::home || page.kind == Kind::settings)
        content.saveProblem = inputs.saveProblem;
    switch (page.kind) {
    case Kind::home:
        content.body = Body::home;
        break;
    case Kind::settings:
        content.body = Body::settings;
        break;
    case Kind::setup:
        content.body = Body::setup;
        break;
    case Kind::connectWeb:
        content.body = Body::connectWeb;
        break;
    case Kind::folderSteps:
        // With no server to answer the address, the placeholder stands in. Once it runs, the body
        // changes from starting to studio, which makes the view load the page.
        if (!inputs.running) {
            content.body = Body::starting;
            break;
        }
        content.body = Body::studio;
        content.studioIdentity = QStringLiteral("folderSteps");
        content.studioUrl = serverPageUrl(inputs.localURL, QStringLiteral("studio/setup"),
                                          QStringLiteral("source"), QStringLiteral("local"));
        break;
    case Kind::source:
        if (!inputs.running) {
            content.body = Body::starting;
            break;
        }
        content.body = Body::studio;
        content.studioIdentity = page.source;
        content.studioUrl = serverPageUrl(inputs.localURL, QStringLiteral("studio"),
                                          QStringLiteral("source"), page.source);
        content.portNotice = inputs.portNotice;
        // For "local" with a chosen folder that is offline, a remount URL gives the network share
        // text and the button; without one, the drive text stands alone.
        if (page.source == QLatin1String("local") && inputs.hasMediaRoot && !inputs.folderOnline) {
            content.reconnectButton = inputs.hasRemountURL;
            content.offlineText =
                inputs.hasRemountURL
                    ? tr("Your video folder “%1” is offline: its network share isn't connected.")
                          .arg(inputs.folderName)
                    : tr("Your video folder “%1” is offline. Plug in its drive.")
                          .arg(inputs.folderName);
        }
        break;
    }
    return content;
}

} // namespace telvane
