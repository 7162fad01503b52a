// The inputs of a job in the order given: the names on the command line, the
// names the lists hold, and with --recursive the files under each folder.
#pragma once

#include <string>
#include <vector>

#include "batch/options.h"

namespace hemlet::batch {

struct Inputs {
    std::vector<std::string> names;
    bool listUnreadable = false;    // a --files-from list could not be read: the job is not run
    bool folderUnreadable = false;  // some folder could not be walked; the files found are done
};

// Problems are printed as they are met.
Inputs gatherInputs(const Job& job);

}  // namespace hemlet::batch
