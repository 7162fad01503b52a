/*
 * Text shown to the user is never simply turned back into bytes where the bytes are known:
 * nativeChoice compares shown forms and, on a match, returns the bytes it was given.
 */
#include "common/gui/NativePaths.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>

#include "common/core/path_names.h"

namespace hemlet {

QString shownPath(std::string_view nativePath) { return QString::fromStdString(files::readablePath(nativePath)); }

std::string nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

std::string nativePathOfUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    // Fully encoded, the path is plain ASCII, so toLatin1 loses nothing; "%83" then becomes the
    // single byte 0x83.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

std::string absoluteNativePath(const std::string& nativePath)
{
    if (!nativePath.empty() && nativePath.front() == '/')
        return nativePath;
    // The working folder in bytes: QDir would hand it over as QString.
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).native();
    if (error)
        folder = hemlet::nativePath(QDir::currentPath());
    // The root folder already ends in "/"; an empty folder becomes "/", so the result is still
    // absolute.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + nativePath;
}

QUrl fileUrlOf(const std::string& nativePath)
{
    // A "%" in a name becomes "%25", so strict parsing accepts it and nativePathOfUrl gets the
    // same bytes back.
    return QUrl::fromEncoded(
        "file://" + QByteArray::fromStdString(absoluteNativePath(nativePath)).toPercentEncoding("/"), QUrl::StrictMode);
}

std::string nativeChoice(const QString& chosen, const std::string& folderNative, const std::string& nameNative)
{
    if (folderNative.empty())
        return nativePath(chosen);
    // The closing "/" keeps "/a/b" from matching "/a/bc/x".
    const std::string folder = folderNative.back() == '/' ? folderNative : folderNative + '/';
    const QString folderShown = shownPath(folder);
    if (!chosen.startsWith(folderShown))
        return nativePath(chosen);
    const QString name = chosen.mid(folderShown.size());
    if (!nameNative.empty() && name == shownPath(nameNative))
        return folder + nameNative;
    return folder + nativePath(name);
}

}  // namespace hemlet
