#pragma once

class QProcess;

namespace telvane {

// Makes the child started by `process` receive SIGTERM when this process dies, however it dies,
// so that a crashed application never leaves a child holding its resources. Its output pipe is
// also made larger where the system allows.
void endWithParent(QProcess& process);

} // namespace telvane
