// Paths between the system's bytes and the windows. A name need not be UTF-8
// (Shift_JIS names come in archives made on Windows) and QString cannot carry
// such bytes back, so the program keeps the bytes and shows a readable form.
#pragma once

#include <QString>
#include <QUrl>
#include <string>
#include <string_view>

namespace hemlet {

// The readable form of a path: valid UTF-8 names as they are, others decoded
// as code page 932.
QString shownPath(std::string_view nativePath);

// A path typed or chosen as text, in the system's bytes.
std::string nativePath(const QString& path);

// The bytes of a local file URL's path: file URLs carry them percent-encoded,
// which QUrl keeps; toLocalFile would go through QString. Empty for another URL.
std::string nativePathOfUrl(const QUrl& url);

// The path made absolute against the working folder, in bytes.
std::string absoluteNativePath(const std::string& nativePath);

// A file URL for the path, made absolute, with its bytes percent-encoded.
QUrl fileUrlOf(const std::string& nativePath);

// Maps a path a dialog handed back as text to the system's bytes. A dialog
// that lists names through QString shows the readable forms; what it hands
// back inside the proposed folder (absolute, in bytes) gets the folder's own
// bytes, and the proposed name chosen unchanged gets its own bytes too.
// Anything else is taken as typed.
std::string nativeChoice(const QString& chosen, const std::string& folderNative, const std::string& nameNative);

}  // namespace hemlet
