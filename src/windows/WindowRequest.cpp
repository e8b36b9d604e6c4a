/*
 * Turns a request about the application's windows into a JSON message and back. The "show" or
 * "hide" member selects the kind, and further members carry the page, path or activation token.
 * Reading is stricter than writing: an unknown page or a malformed path refuses the whole message.
 */
#include "windows/WindowRequest.h"

#include "platform/WindowActivation.h"

#include <QRegularExpression>

namespace telvane {

namespace {

using Kind = AppRouter::Page::Kind;

// Read in both directions; a kind without a row is written as an empty name, which is refused on
// reading.
constexpr std::pair<Kind, const char*> kPageNames[] = {
    {Kind::source, "source"},           {Kind::home, "home"},
    {Kind::settings, "settings"},       {Kind::setup, "setup"},
    {Kind::folderSteps, "folderSteps"}, {Kind::connectWeb, "connectWeb"},
};

QString pageName(const AppRouter::Page& page)
{
    for (const auto& [kind, name] : kPageNames)
        if (kind == page.kind)
            return QLatin1String(name);
    return {};
}

std::optional<Kind> pageKind(const QString& name)
{
    for (const auto& [kind, text] : kPageNames)
        if (name == QLatin1String(text))
            return kind;
    return std::nullopt;
}

// The page windows show the server's own pages: a path of plain segments, never a way out of
// the server's address.
bool isPagePath(const QString& path)
{
    // Lowercase words joined by single slashes: "admin/upload" passes, while "", "/admin",
    // "admin//upload" and "../admin" do not.
    static const QRegularExpression segments(QStringLiteral("^[a-z]+(/[a-z]+)*$"));
    return segments.match(path).hasMatch();
}

} // namespace

QJsonObject WindowRequest::toJson() const
{
    QJsonObject message;
    // Inside the members, Kind is the request's own enumeration, so the router's is spelled out in
    // full. A page window with path "admin/upload" becomes {"show":"page","path":"admin/upload"}.
    switch (kind) {
    case Kind::mainWindow:
        message.insert(QStringLiteral("show"), QStringLiteral("main"));
        if (page) {
            message.insert(QStringLiteral("page"), pageName(*page));
            if (page->kind == AppRouter::Page::Kind::source)
                message.insert(QStringLiteral("source"), page->source);
        }
        break;
    case Kind::pageWindow:
        message.insert(QStringLiteral("show"), QStringLiteral("page"));
        message.insert(QStringLiteral("path"), path);
        break;
    case Kind::hideMainWindow:
        message.insert(QStringLiteral("hide"), QStringLiteral("main"));
        break;
    }
    if (!activationToken.isEmpty())
        message.insert(QStringLiteral("token"), activationToken);
    return message;
}

std::optional<WindowRequest> WindowRequest::fromJson(const QJsonObject& message)
{
    WindowRequest request;
    const QString show = message.value(QStringLiteral("show")).toString();
    if (show == QLatin1String("main")) {
        request.kind = Kind::mainWindow;
        // Without "page" the request stands and names no page; a name that is not in the table
        // refuses it.
        if (message.contains(QStringLiteral("page"))) {
            const std::optional<AppRouter::Page::Kind> kind =
                pageKind(message.value(QStringLiteral("page")).toString());
            if (!kind)
                return std::nullopt;
            request.page = AppRouter::Page{*kind, {}};
            if (*kind == AppRouter::Page::Kind::source)
                request.page->source = message.value(QStringLiteral("source")).toString();
        }
    } else if (show == QLatin1String("page")) {
        request.kind = Kind::pageWindow;
        // A missing path, or one that is not a string, reads as empty and fails the check below.
        request.path = message.value(QStringLiteral("path")).toString();
        if (!isPagePath(request.path))
            return std::nullopt;
    } else if (message.value(QStringLiteral("hide")).toString() == QLatin1String("main")) {
        request.kind = Kind::hideMainWindow;
    } else {
        return std::nullopt;
    }
    const QString token = message.value(QStringLiteral("token")).toString();
    // An implausible token is dropped without refusing the request, which then goes on with none.
    if (WindowActivation::isPlausibleToken(token))
        request.activationToken = token;
    return request;
}

} // namespace telvane
