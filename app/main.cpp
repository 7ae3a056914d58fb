// The installer's entry: the application object, the embedded payload and
// resources, and the framework's start on the window system or the console.
#include "app/setup_app.h"
#include "desktop/registry_entries.h"
#include "engine/install_worker.h"
#include "payload/embedded_catalogue.h"
#include "platform/dialog/window_system.h"
#include "platform/win/dll_search.h"
#include "res/installer_resources.h"

qz::CSetUpApp theApp;

int main(int argc, char** argv) {
  // Before anything can load a DLL by name: the program may lie in a folder
  // that others can write.
  win::RestrictDllSearchToSystemFolder();
  qz::InitializeRegistryViewFlag();
  qz::UseCatalogue(qz::EmbeddedCatalogue());
  win::UseResources(qz::InstallerResources());
  win::AfxWinMain(argc, argv, win::WindowSystemBackend());
}
