#pragma once

namespace telvane {

class AppSettings;

// Reads the preference file again and takes over what it holds that differs from the model:
// the video folder, the port, the keep-awake mode and whether originals are kept. Another
// process of the user (the settings screen, the command line) may have written it. Apart from
// the video folder, whose absence means none, a key the file does not hold is no news and is not
// written back; a file that cannot be read changes nothing. The server sees a change at its next
// start.
void reloadPreferences(AppSettings& settings);

} // namespace telvane
