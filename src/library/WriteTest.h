#pragma once

#include <QString>

namespace telvane::SetupView {

// Whether the application can keep its data in `path`: creates the ".telvane" folder there if it
// is missing, writes and removes a probe file in it, and removes the folder again when the test
// created it. A folder that existed before is left as it was. Blocks on the file system: call it
// off the main thread.
bool canSaveData(const QString& path);

} // namespace telvane::SetupView
