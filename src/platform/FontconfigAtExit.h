#pragma once

namespace telvane {

// Keeps the application object's destruction from loading fontconfig's whole configuration and
// font cache. Call once, after the application object exists.
void releaseFontconfigCheaplyAtExit();

} // namespace telvane
