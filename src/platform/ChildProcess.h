#pragma once

class QProcess;

namespace telvane {

// Makes the child started by `process` receive SIGTERM when this process dies, however it dies,
// so that a crashed application never leaves a child holding its resources.
void endWithParent(QProcess& process);

} // namespace telvane
