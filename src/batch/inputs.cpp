#include "batch/inputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "batch/messages.h"
#include "batch/standard_streams.h"

namespace hemlet::batch {

namespace {

// The whole content of a list; "-" is standard input.
bool readList(const std::string& name, std::string& text, int& err)
{
    const int fd = name == "-" ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        err = EISDIR;
        return false;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? errno : 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    if (fd != STDIN_FILENO)
        ::close(fd);
    return err == 0;
}

// One name a line (a CR before the LF is no part of it), or one before each
// NUL; empty entries are passed over.
void splitList(const std::string& text, bool nulSeparated, std::vector<std::string>& names)
{
    const char separator = nulSeparated ? '\0' : '\n';
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find(separator, pos);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(pos, end - pos);
        if (!nulSeparated && !name.empty() && name.back() == '\r')
            name.pop_back();
        if (!name.empty())
            names.push_back(std::move(name));
        pos = end + 1;
    }
}

bool matches(const std::vector<std::string>& globs, const std::string& name)
{
    return std::any_of(globs.begin(), globs.end(),
                       [&](const std::string& g) { return ::fnmatch(g.c_str(), name.c_str(), 0) == 0; });
}

// The regular files under folder whose names match, in name order, folders
// among them walked where they come. Links inside are not followed, so no
// walk can go round in a circle.
void walk(const std::string& folder, const std::vector<std::string>& globs, Inputs& inputs)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        printError(shownName(folder) + ": フォルダーを読み込めません（" + systemReason(errno) + "）");
        inputs.folderUnreadable = true;
        return;
    }
    std::vector<std::string> entries;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            entries.push_back(name);
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end());
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    for (const auto& name : entries) {
        const std::string path = prefix + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            walk(path, globs, inputs);
        else if (S_ISREG(st.st_mode) && matches(globs, name))
            inputs.names.push_back(path);
    }
}

void add(const Job& job, const std::string& name, Inputs& inputs)
{
    struct stat st {};
    if (job.recursive && name != "-" && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        walk(name, job.includes, inputs);
    else
        inputs.names.push_back(name);  // a folder without --recursive is refused when its turn comes
}

}  // namespace

Inputs gatherInputs(const Job& job)
{
    Inputs inputs;
    std::size_t next = 0;  // the next command-line name
    const auto namesUpTo = [&](std::size_t position) {
        for (; next < position && next < job.files.size(); ++next)
            add(job, job.files[next], inputs);
    };
    for (const auto& list : job.fileLists) {
        namesUpTo(list.position);
        std::string text;
        int err = 0;
        if (!readList(list.name, text, err)) {
            const std::string shown = shownName(inputLabel(list.name));
            printError(shown + ": ファイルの一覧を読み込めません（" + systemReason(err) + "）");
            inputs.listUnreadable = true;
            return inputs;
        }
        std::vector<std::string> names;
        splitList(text, job.nulSeparated, names);
        // A name in a list is always a file's, "-" too.
        for (const auto& name : names)
            add(job, name == "-" ? "./-" : name, inputs);
    }
    namesUpTo(job.files.size());
    return inputs;
}

}  // namespace hemlet::batch
