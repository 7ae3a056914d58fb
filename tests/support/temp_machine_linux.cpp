// The emulated machine of a test: a folder of its own, named by
// QZ_SYSTEM_ROOT, and removed with everything on it afterwards.
#include <stdlib.h>

#include "platform/host/file_system.h"
#include "platform/host/machine.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_machine.h"

namespace qztest {

bool UseMachineArchitecture(const char* architecture) {
  PutEnv("QZ_MACHINE_ARCH", architecture);
  return true;
}

void TempMachine::SetUp() {
  folder_.emplace("qz-machine");
  root_ = folder_->Path();
  ::setenv("QZ_SYSTEM_ROOT", root_.c_str(), 1);
  ::unsetenv("TMP");
  ::unsetenv("TEMP");
  win::ReloadMachine();
  RecordDialogs();
}

void TempMachine::TearDown() {
  win::RemovePrivateTemporaryFolder();
  for (const char* name : {"TMP", "TEMP", "COMSPEC"}) ::unsetenv(name);
  StopRecording();
  folder_.reset();
}

}  // namespace qztest
