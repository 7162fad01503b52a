/*
 * Works out names for the file writer by string handling and by asking the file system about
 * links. Both link walks read a link through linkText and give up after kMostLinks, but
 * resolveLinks follows only the last name of a path, while refusedLink checks the folders on the
 * way too. Work file names are made by hiddenName and recognised by isWorkFileName, which must
 * agree on their form.
 */
#include "common/core/file_writer_names.h"

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace hemlet::files {

namespace {

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kMostLinks = 40;  // as the kernel follows, so that a loop of links ends

// readlink cuts a long text without an error, so a result that fills the buffer is read again into
// one twice the size. The size may be reported as 0, hence the 256.
std::optional<std::string> linkText(const std::string& path, const struct stat& st)
{
    std::string target(st.st_size > 0 ? std::size_t(st.st_size) + 1 : 256, '\0');
    ssize_t n;
    while ((n = ::readlink(path.c_str(), target.data(), target.size())) >= ssize_t(target.size()))
        target.resize(target.size() * 2);
    // An empty text counts as a failure too, because both callers look at its first character.
    if (n <= 0)
        return std::nullopt;
    target.resize(std::size_t(n));
    return target;
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::string resolveLinks(std::string path)
{
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::optional<std::string> target = linkText(path, st);
        if (!target)
            return path;
        // A relative text starts from the link's own folder: "c/d" read from the link "/a/b"
        // becomes "/a/c/d".
        if (target->front() != '/') {
            const auto slash = path.rfind('/');
            if (slash != std::string::npos)
                target->insert(0, path, 0, slash + 1);
        }
        path = std::move(*target);
    }
    return path;  // a loop of links: opening it fails with ELOOP
}

std::optional<std::string> refusedLink(const std::string& path)
{
    // The path walked name by name as the kernel walks it; a link's text
    // takes the place of its name.
    std::deque<std::string> names;
    // Empty parts are dropped, so "a//b/" gives "a" and "b".
    const auto split = [&names](const std::string& text, bool front) {
        std::deque<std::string> parts;
        for (std::size_t at = 0; at <= text.size();) {
            std::size_t slash = text.find('/', at);
            if (slash == std::string::npos)
                slash = text.size();
            if (slash > at)
                parts.push_back(text.substr(at, slash - at));
            at = slash + 1;
        }
        names.insert(front ? names.begin() : names.end(), parts.begin(), parts.end());
    };
    split(path, false);
    std::string reached = !path.empty() && path.front() == '/' ? "/" : "";
    const uid_t me = ::geteuid();
    for (int hops = 0; !names.empty();) {
        const std::string name = std::move(names.front());
        names.pop_front();
        if (name == ".")
            continue;
        const std::string next = joined(reached, name);
        struct stat st {};
        // ".." is kept in the path for the system to resolve, since the parent of a folder reached
        // so far is not found by cutting text. A name that cannot be examined is walked past, not
        // refused.
        if (name == ".." || ::lstat(next.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            reached = next;
            continue;
        }
        struct stat folder {};
        if (::stat(reached.empty() ? "." : reached.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) &&
            (folder.st_mode & S_IWOTH) && st.st_uid != me && st.st_uid != folder.st_uid)
            return next;
        const std::optional<std::string> target = linkText(next, st);
        if (!target || ++hops > kMostLinks)
            return std::nullopt;  // the system's own walk fails there
        if (target->front() == '/')
            reached = "/";
        // The link's names go before those still to walk: in "/tmp/l/x" with l naming "d", reached
        // stays "/tmp" and "d", "x" follow.
        split(*target, true);
    }
    return std::nullopt;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/a" the part before the slash is empty, so the root is returned by name; the result is
    // never empty, as hiddenName needs.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Failures are ignored: the callers have already renamed their file by then.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The clean-up of leftovers deletes by this test, so it accepts only what hiddenName can make: 3 +
// 6 = 9 characters, the last six from kLetters.
bool isWorkFileName(const std::string& name)
{
    if (name.size() != 9 || name.compare(0, 3, ".hm") != 0)
        return false;
    for (std::size_t i = 3; i < name.size(); ++i)
        if (std::string_view(kLetters).find(name[i]) == std::string_view::npos)
            return false;
    return true;
}

std::string hiddenName(const std::string& folder)
{
    // One generator for each thread, so that no lock is needed.
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name = folder + (folder.back() == '/' ? ".hm" : "/.hm");
    // The 1 taken off keeps the string's closing zero out of the choice.
    for (int i = 0; i < 6; ++i)
        name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

int createHidden(const std::string& folder, mode_t mode, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = hiddenName(folder);
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // O_EXCL makes a name already taken, even by a link, fail with EEXIST; only then is
        // another name tried.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace hemlet::files
