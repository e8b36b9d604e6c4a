/*
 * Stores the new page before signalling, so slots read the current one.
 */
#include "windows/AppRouter.h"

namespace telvane {

AppRouter& AppRouter::shared()
{
    static AppRouter* router = new AppRouter;
    return *router;
}

void AppRouter::setPage(const Page& page)
{
    m_page = page;
    emit pageChanged();
}

} // namespace telvane
