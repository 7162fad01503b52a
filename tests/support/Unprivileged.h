// Permission failures cannot be seen as root, which reads and writes anything.
// A test that needs them re-runs itself as an unprivileged user.
#pragma once

namespace hemlet::test {

// True in the re-run child (and when the tests already run unprivileged):
// the caller then does the real work.
bool runningUnprivileged();

// From root: re-runs the current test in this binary as user 65534 and returns
// the child's exit status (0 when its test passed). Returns -1 when setpriv is missing.
int rerunCurrentTestUnprivileged();

// From root: re-runs the current test unprivileged and expects it to pass
// (skipped when setpriv is missing). The caller returns right after.
void expectUnprivilegedRerunPasses();

}  // namespace hemlet::test
