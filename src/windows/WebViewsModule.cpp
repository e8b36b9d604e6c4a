#include "windows/EngineWebViews.h"

// The one entry of the web views' library, looked up by WebEngineLoader once it is loaded.
extern "C" Q_DECL_EXPORT telvane::WebViews* telvane_web_views()
{
    static telvane::EngineWebViews* views = [] {
        telvane::EngineWebViews::prepareLateStart();
        return new telvane::EngineWebViews;
    }();
    return views;
}
