// SIGINT and SIGTERM end the program at its next wait, through the same
// clean way out as every other exit.
#pragma once

namespace zelk::platform {

void InstallSignalHandlers();
// The signal that arrived (0 if none).
int PendingSignal();

}  // namespace zelk::platform
