/*
 * Keeps one hook for the whole program; while none is set, reachStep returns 0.
 */
#include "common/core/file_writer_steps.h"

namespace hemlet::files {

namespace {

StepHook stepHook = nullptr;

}  // namespace

void setStepHookForTesting(StepHook hook) { stepHook = hook; }

int reachStep(WriteStep step) { return stepHook ? stepHook(step) : 0; }

}  // namespace hemlet::files
