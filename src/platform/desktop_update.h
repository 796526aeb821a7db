#pragma once
#include <memory>

#include "platform/gtk_window_shell.h"
#include "update/updater.h"

namespace orvel {

// The updater of this desktop: the download base and the signing key built
// into the program, reports by window label, the hand-over started detached,
// and an exit that saves open editors first.
std::shared_ptr<Updater> make_desktop_updater(GtkWindowShell& shell, const SemVer& version);

}  // namespace orvel
